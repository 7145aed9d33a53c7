// The hex view's layout and scrolling arithmetic, over plain numbers: the HexLayout record, its
// computation from the measured font cell, the client rectangle and the settings, the scroll
// limits, the scroll-bar values and the scroll targets. No window, no font, no device context:
// the control measures the character "0", then hands the numbers here.
//
// What happens at the edges:
// - A character width or row height below 1 (a font whose "0" measures 0) counts as 1, and one
//   above kMaxCellExtent counts as kMaxCellExtent, so nothing divides by zero and no product
//   leaves 32 bits.
// - Address digits above kMaxAddressDigits (the setter takes 8 bits) count as that maximum.
// - The whole content must stay addressable by signed 32-bit client coordinates: bytes per row
//   are cut to the largest count whose columns fit into 0x7FFFFFFF pixels. Only a single-line
//   control with tens of millions of bytes (or an absurd bytes-per-row setting) reaches that.
// - rcClient is the client area without scroll bars. In multi-line mode the layout decides which
//   bars the data needs and lays itself out in the room beside them: the width left beside the
//   vertical bar decides the row length. So the layout depends on the window's size alone,
//   never on whether a bar happens to be shown, and showing the bars it asks for changes
//   nothing in it.
// - Rectangles are handled in 64 bits and saturated to 32 bits; the row count of the data is
//   computed in 64 bits, so a length near 0xFFFFFFFF does not wrap to a small number of rows.
#pragma once

#include "HexTypes.h"

// The computed layout of one hex view (all fields 32-bit; x positions in content coordinates,
// 0 at the left edge of the address column before horizontal scrolling).
struct HexLayout {
    UINT nFullRows;       // rows that fit completely into rcView
    UINT nLastRowHeight;  // height of the partly visible bottom row; nRowHeight when none
    UINT nVisibleRows;    // nFullRows, plus one when a partial row exists
    UINT nRowHeight;
    UINT nCharWidth;
    UINT nBytesPerRow;  // never 0 once computed
    UINT nHexLeft;
    UINT nHexWidth;  // (3n - 1) cells plus the 5-pixel gap behind the column
    UINT nCharsLeft;   // 0 when the character column is hidden
    UINT nCharsWidth;  // 0 when the character column is hidden
    UINT nAddressLeft;   // always 0
    UINT nAddressWidth;  // digits plus the 5-pixel gap; 0 when the address column is hidden
    RECT rcView;         // client rectangle, inset by 5 on every side in multi-line mode
};

namespace hexview {

constexpr LONG kViewInset = 5;      // multi-line mode insets the view by this much
constexpr UINT kColumnGap = 5;      // behind the address and the hex column
constexpr UINT kMaxCellExtent = 0x10000;
constexpr UINT kMaxAddressDigits = 255;
constexpr UINT kMaxContentWidth = 0x7FFFFFFF;

// Everything the layout depends on, as the control holds it.
struct LayoutInput {
    int nCharWidth;  // advance width of "0" in the control's font
    int nRowHeight;  // height of the text extent of "0"
    RECT rcClient;   // the client area as it is without scroll bars
    int nVertBarWidth;   // room the vertical scroll bar takes when shown
    int nHorzBarHeight;  // room the horizontal scroll bar takes when shown
    bool bMultiLine;  // ES_MULTILINE
    UINT nBytesPerRowSetting;
    bool bAutoBytesPerRow;
    UINT nAddressDigits;
    bool bShowAddress;
    bool bShowCharacters;
    HexPos nLength;
    // Room for the map of the whole file at the right edge of the client area, beside the
    // vertical bar (multi-line mode only); 0 without the map.
    int nMapWidth = 0;
};

struct LayoutResult {
    HexLayout layout;
    HexPos nMaxTopRow;
    UINT nMaxHorzOffset;
    UINT nContentWidth;  // right edge of the last shown column's text
    HexPos nTotalRows;   // rows the data fills
    bool bVertBar;       // the vertical bar is needed: nMaxTopRow > 0
    bool bHorzBar;       // the horizontal bar is needed: nMaxHorzOffset > 0
    UINT nAddressDigits;  // digits the address column shows: the setting, or more when the
                          // last address needs them
    RECT rcMap;  // the map's strip in client coordinates: rcView's height, at the right edge of
                 // the client area less kMapMargin; empty without the map
};

// The map leaves kMapMargin pixels of its room free on its right.
constexpr LONG kMapMargin = 3;

// The layout record and the scroll limits for the given inputs.
LayoutResult ComputeLayout(const LayoutInput& input);

// Width and height of rcView (never negative).
UINT ViewWidth(const HexLayout& layout);
UINT ViewHeight(const HexLayout& layout);

// Pulls the two scroll positions back into the limits of a new layout.
void ClampScrollPositions(const LayoutResult& result, HexPos& nTopRow, UINT& nHorzOffset);

// The target of ScrollRows and ScrollPixels: position + delta, not below 0, not above nMax.
// Saturating, so a large delta neither wraps nor overflows.
HexPos ScrollTarget(HexPos nPosition, long long nDelta, HexPos nMax);

// Rows that WM_MOUSEWHEEL scrolls for a wheel delta: delta / -120, truncated towards zero.
// Positive deltas (away from the user) give negative rows: towards the start of the data.
int WheelRows(short nWheelDelta);

// Values of one scroll bar, as SCROLLINFO carries them (nMin always 0). bShow false: hide the
// bar and ignore the rest. Horizontal counts beyond the signed 32-bit range saturate at
// 0x7FFFFFFF.
struct ScrollBarValues {
    bool bShow;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
};

// The vertical bar counts rows while they fit into its signed 32 bits. Beyond that (files of
// many GiB) the bar's positions are a scale of kScaledRowRange + 1 steps over the top rows
// 0..nMaxTopRow: position 0 is row 0 and the last position is exactly the last top row, so the
// thumb reaches the first and the last row; positions between map to rows in proportion.
constexpr int kScaledRowRange = 0x40000000;

ScrollBarValues VerticalScrollBar(const HexLayout& layout, HexPos nTopRow, HexPos nMaxTopRow);
// The top row for a position of the vertical bar as VerticalScrollBar made it (thumb tracking),
// and the bar's position for a top row.
HexPos TopRowFromScrollPosition(const HexLayout& layout, int nPos, HexPos nMaxTopRow);
int ScrollPositionFromTopRow(const HexLayout& layout, HexPos nTopRow, HexPos nMaxTopRow);

// Digits of the hex address of the data's last byte (1 for data of at most 16 bytes; 0 without
// data), so that the address column can grow to show the last address whole.
UINT AddressDigitsFor(HexPos nLength);
ScrollBarValues HorizontalScrollBar(const HexLayout& layout, UINT nHorzOffset,
                                    UINT nMaxHorzOffset);

}  // namespace hexview
