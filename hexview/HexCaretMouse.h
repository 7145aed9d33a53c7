// The hex view's caret, selection and mouse arithmetic over plain numbers: which byte and digit a
// point maps to, where the caret goes for a byte and digit, how far ScrollIntoView scrolls, the
// drag-detection rectangle, the auto-scroll step and delay by distance, and the selection rules.
// The controllers (HexMouseController.h) keep these results in the view's state and the control
// calls the platform; these functions only compute.
//
// Pixel coordinates are signed, positions unsigned; everything is computed in 64 bits and
// positions never wrap. What happens at the edges:
// - No data (nLength 0, also with a non-null pointer): PointToPosition gives kNone, and the
//   caret has no place. The mouse and keyboard handlers must treat a control of length 0 like
//   one without data: kNone must never become a caret position that is then read or written.
// - A layout that was never computed (nBytesPerRow, nCharWidth or nRowHeight 0): every point
//   maps to byte 0, high digit; the caret has no place; ScrollIntoView leaves the view alone.
#pragma once

#include <optional>

#include "HexLayout.h"

namespace hexview {

// A caret position: a byte and one of its two digits.
struct HexPosition {
    HexPos nPos;
    bool bHighNibble;  // true: the first, high-order digit
};

// The byte and digit under a client point, always a byte of the data when there is data: the
// nearest digit boundary in the point's row. Points left of the hex column give the first byte
// of their row, points right of it the last byte, low digit; points past the data the last byte,
// low digit. With nLength 0: {kNone, false}.
HexPosition PointToPosition(POINT pt, const HexLayout& layout, HexPos nTopRow, UINT nHorzOffset,
                            HexPos nLength);

// Where PlaceCaret shows the caret: a block one character wide (less where cut 2 pixels beyond
// either side of rcView) and one pixel lower than its row, starting one pixel below the row top.
// bVisible false: the byte lies outside the visible rows or beyond the view's sides (or there is
// no data or no layout), and the caret is removed. The control also removes it while it lacks
// the keyboard focus; that test is the caller's.
struct CaretPlacement {
    bool bVisible;
    LONG x;
    LONG y;
    UINT nWidth;
    UINT nHeight;
};

CaretPlacement CaretGeometry(const HexLayout& layout, HexPos nTopRow, UINT nHorzOffset,
                             HexPos nLength, HexPos nPos, bool bHighNibble);

// Whether the system caret must be created again for a placement (it is only moved otherwise).
bool CaretNeedsCreating(bool bCaretCreated, UINT nCaretWidth, UINT nCaretHeight,
                        const CaretPlacement& placement);

// The scroll positions that ScrollIntoView asks for. bSetTopRow: call SetTopRow(nTopRow);
// bSetHorzOffset: call SetHorzOffset(nHorzOffset). Both values are already clamped to the
// limits given. The ends may come in either order.
struct ScrollIntoViewResult {
    bool bSetTopRow;
    HexPos nTopRow;
    bool bSetHorzOffset;
    UINT nHorzOffset;
};

// A view shorter than one row counts as one row high here, so that the byte asked for becomes
// the top row instead of the row below it.
ScrollIntoViewResult ScrollIntoView(HexPos nFirst, HexPos nLast, const HexLayout& layout,
                                    HexPos nTopRow, UINT nHorzOffset, HexPos nMaxTopRow,
                                    UINT nMaxHorzOffset);

// Inside when left <= x < right and top <= y < bottom.
bool IsPointInRect(const RECT& rect, POINT pt);

// The drag-detection rectangle around a button-down point, cxDrag by cyDrag (the system's drag
// size), halves rounded down; and the rectangle that no point lies in, once a drag has begun.
RECT DragDetectRect(POINT pt, int cxDrag, int cyDrag);
constexpr RECT kNoDragRect{-1, -1, -1, -1};

// Timer ticks without a step between two auto-scroll steps, for a distance in pixels beyond the
// top or bottom edge of the view: 7 at 1 to 3 pixels, one less for every 5 more, 1 from 29 on.
WORD AutoScrollDelay(long long nDistance);

// What a mouse move during a drag does with the auto-scroll timer.
struct DragAutoScroll {
    enum class Action {
        kStop,   // inside the view, or not multi-line: StopAutoScroll
        kStart,  // above or below the view: StartAutoScroll(point, nStep, nDelay)
        kKeep,   // only beside the view or on its bottom edge: the timer stays as it is
    };
    Action action;
    int nStep;  // -1 upwards, +1 downwards
    WORD nDelay;
};

DragAutoScroll AutoScrollForDragPoint(POINT pt, const RECT& rcView, bool bMultiLine);

// One tick of the auto-scroll timer: a step happens when the countdown is 0, and the countdown
// starts again from the delay; so a step comes on every (delay + 1)-th tick.
struct AutoScrollTick {
    bool bStep;
    WORD nCountdown;
};

AutoScrollTick TickAutoScroll(WORD nCountdown, WORD nDelay);

// Whether two ends in the control's 32-bit form make a selection (neither is kNone).
bool HasSelection(UINT nSelStart, UINT nSelEnd);

// SetSelection's rule for each end: one that is present and not below nLength becomes
// nLength - 1 (none without data). The ends are not reordered.
std::optional<HexPos> ClampSelectionEnd(std::optional<HexPos> end, HexPos nLength);

}  // namespace hexview
