// The hex view's point-to-byte mapping, caret geometry, ScrollIntoView, drag and auto-scroll
// arithmetic and selection rules (see HexCaretMouse.h for the edge rules).
#include "HexCaretMouse.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace hexview {

namespace {

// PointToPosition divides by the character width and the row height, CaretGeometry and
// ScrollIntoView by the bytes per row, so each of them tests here before its first division.
bool HasLayout(const HexLayout& layout) {
    return layout.nBytesPerRow != 0 && layout.nCharWidth != 0 && layout.nRowHeight != 0;
}

}  // namespace

HexPosition PointToPosition(POINT pt, const HexLayout& layout, HexPos nTopRow, UINT nHorzOffset,
                            HexPos nLength) {
    if (nLength == 0) return {kNone, false};
    if (!HasLayout(layout)) return {0, true};

    const Wide cw = layout.nCharWidth;
    const Wide rh = layout.nRowHeight;
    const Wide bpr = layout.nBytesPerRow;

    // Half a character is added so that the division into cells rounds to the nearest digit
    // boundary. With 8-pixel characters and no scrolling, 3 pixels into the column gives 7, cell
    // 0, and 5 pixels gives 13 minus 4, that is 9, cell 1.
    Wide x = Wide{pt.x} - layout.rcView.left + nHorzOffset + cw / 2;
    Wide y = Wide{pt.y} - layout.rcView.top;
    y = std::clamp<Wide>(y, 0, rh * layout.nVisibleRows);
    const Wide nHexLeft = layout.nHexLeft;
    // The maximum keeps the right limit from falling below the left one, which std::clamp
    // requires.
    const Wide nHexRight = nHexLeft + std::max<Wide>(layout.nHexWidth, kColumnGap) - kColumnGap;
    x = std::clamp<Wide>(x, nHexLeft, nHexRight) - nHexLeft;

    const Wide nRow = y / rh;
    const Wide nCell = x / cw;
    // Each byte takes three cells: its two digits and a blank. Cell 7 is byte 2 of the row, low
    // digit; cell 8, the blank after it, gives the same.
    const Wide nPos = (static_cast<Wide>(nTopRow) + nRow) * bpr + nCell / 3;
    if (static_cast<HexPos>(nPos) >= nLength) return {nLength - 1, false};
    return {static_cast<HexPos>(nPos), nCell % 3 == 0};
}

CaretPlacement CaretGeometry(const HexLayout& layout, HexPos nTopRow, UINT nHorzOffset,
                             HexPos nLength, HexPos nPos, bool bHighNibble) {
    const CaretPlacement hidden{false, 0, 0, 0, 0};
    if (nLength == 0 || !HasLayout(layout)) return hidden;

    const Wide cw = layout.nCharWidth;
    const Wide rh = layout.nRowHeight;
    const Wide bpr = layout.nBytesPerRow;
    const Wide nFirst = static_cast<Wide>(nTopRow) * bpr;
    const Wide nEnd = (static_cast<Wide>(nTopRow) + layout.nVisibleRows) * bpr;
    const Wide nByte = static_cast<Wide>(nPos);
    // Passing this test also makes the difference from nFirst non-negative, which the row and
    // column below rely on.
    if (nByte < nFirst || nByte >= nEnd) return hidden;

    const Wide nRow = (nByte - nFirst) / bpr;
    const Wide nColumn = (nByte - nFirst) % bpr;
    // The last visible row may have a height of its own, and the caret must not use the full row
    // height there.
    const Wide nHeight = nRow == Wide{layout.nVisibleRows} - 1 ? layout.nLastRowHeight : rh;

    const Wide nViewLeft = layout.rcView.left;
    const Wide nViewRight = layout.rcView.right;
    // Column 2, low digit, with 8-pixel characters lies 8 * 7 = 56 pixels right of the hex
    // column's start, less the scroll offset.
    Wide x = nViewLeft + layout.nHexLeft + cw * (3 * nColumn + (bHighNibble ? 0 : 1)) -
             nHorzOffset;
    const Wide y = Wide{layout.rcView.top} + nRow * rh + 1;
    Wide w = cw;

    if (x + cw <= nViewLeft - 2 || x > nViewRight) return hidden;
    if (x < nViewLeft - 2) {
        // Only the part from 2 pixels left of the view onwards remains: with the view at 0, x -5
        // and width 8 become x -2 and width 5.
        w = x + cw - (nViewLeft - 2);
        x = nViewLeft - 2;
    }
    if (x + w > nViewRight + 2) w = nViewRight + 2 - x;

    return {true, SaturateToLong(x), SaturateToLong(y), static_cast<UINT>(w),
            static_cast<UINT>(nHeight - 1)};
}

bool CaretNeedsCreating(bool bCaretCreated, UINT nCaretWidth, UINT nCaretHeight,
                        const CaretPlacement& placement) {
    // Only the size counts, because a system caret gets its size when it is created; a new
    // position alone needs just a move.
    return !(bCaretCreated && nCaretWidth == placement.nWidth &&
             nCaretHeight == placement.nHeight);
}

// Works out the rows and the horizontal offset independently, each moving only as far as needed.
// Either flag can be set without the other, and a value whose flag is false is the current one.
ScrollIntoViewResult ScrollIntoView(HexPos nFirst, HexPos nLast, const HexLayout& layout,
                                    HexPos nTopRow, UINT nHorzOffset, HexPos nMaxTopRow,
                                    UINT nMaxHorzOffset) {
    ScrollIntoViewResult result{false, nTopRow, false, nHorzOffset};
    if (!HasLayout(layout)) return result;
    if (nFirst > nLast) std::swap(nFirst, nLast);

    const Wide bpr = layout.nBytesPerRow;
    const Wide cw = layout.nCharWidth;
    const Wide first = static_cast<Wide>(nFirst);
    const Wide last = static_cast<Wide>(nLast);
    const Wide nFirstVisible = static_cast<Wide>(nTopRow) * bpr;
    const Wide nPage = std::max<Wide>(layout.nFullRows, 1) * bpr;
    const Wide nEndVisible = nFirstVisible + nPage;

    // -1 means that the top row stays; the rows computed below are never negative.
    Wide nNewTop = -1;
    if (first <= nFirstVisible && last >= nEndVisible) {
        // The range covers every complete row.
    } else if (last - first > nPage) {
        // A range longer than the page shows its nearer end. With 16 bytes per row, 10 full rows
        // and top row 20, the range 400 to 700 puts row 25 on top, while 100 to 300 gives (300 +
        // 16 - 160) / 16 = 9, so that row 18, which holds byte 300, is the last complete one.
        nNewTop = first > nFirstVisible ? first / bpr : (last + bpr - nPage) / bpr;
    } else if (first < nFirstVisible) {
        nNewTop = first / bpr;
    } else if (last >= nEndVisible) {
        nNewTop = (last + bpr - nPage) / bpr;  // the row of nLast becomes the last complete row
    }
    if (nNewTop >= 0) {
        result.bSetTopRow = true;
        result.nTopRow = std::min(static_cast<HexPos>(nNewTop), nMaxTopRow);
    }

    const Wide nViewLeft = layout.rcView.left;
    const Wide nViewRight = layout.rcView.right;
    const Wide nColumnLeft = nViewLeft + layout.nHexLeft - Wide{nHorzOffset};
    Wide x1 = nColumnLeft + cw * 3 * (first % bpr);
    Wide x2 = nColumnLeft + cw * (3 * (last % bpr) + 2);
    // A range over several rows can begin in a later column than it ends: with 16 bytes per row,
    // bytes 14 to 17 stand in columns 14 and 1.
    if (x1 > x2) std::swap(x1, x2);

    bool bScrollHorz = true;
    Wide nNewOffset = 0;
    if (x1 <= nViewLeft && x2 >= nViewRight) {
        bScrollHorz = false;  // the range is wider than the view
    } else if (x1 < nViewLeft) {
        // Brings x1 to the view's left edge: at offset 40, an x1 that lies 24 pixels left of the
        // view gives offset 16.
        nNewOffset = Wide{nHorzOffset} + x1 - nViewLeft;
    } else if (x2 >= nViewRight) {
        // The view's width, not its right edge: in multi-line mode this leaves the 5-pixel inset
        // free behind the digit.
        nNewOffset = Wide{nHorzOffset} + x2 - (nViewRight - nViewLeft);
    } else {
        bScrollHorz = false;
    }
    if (bScrollHorz) {
        result.bSetHorzOffset = true;
        result.nHorzOffset = static_cast<UINT>(std::clamp<Wide>(nNewOffset, 0, nMaxHorzOffset));
    }
    return result;
}

bool IsPointInRect(const RECT& rect, POINT pt) {
    return rect.left <= pt.x && pt.x < rect.right && rect.top <= pt.y && pt.y < rect.bottom;
}

RECT DragDetectRect(POINT pt, int cxDrag, int cyDrag) {
    const Wide cx = std::max(cxDrag, 0);
    const Wide cy = std::max(cyDrag, 0);
    // The odd pixel goes to the right and the bottom, so the full size is kept: a width of 5
    // reaches from x - 2 to x + 3, the right edge excluded. A size of 0 gives an empty rectangle.
    return {SaturateToLong(pt.x - cx / 2), SaturateToLong(pt.y - cy / 2),
            SaturateToLong(pt.x + cx / 2 + cx % 2), SaturateToLong(pt.y + cy / 2 + cy % 2)};
}

WORD AutoScrollDelay(long long nDistance) {
    // A distance of 12 gives 13 / 5 = 2 and so a delay of 5. The cap of 6 keeps the delay from
    // falling below 1.
    const long long nFaster = nDistance < 0 ? 0 : std::min<long long>((nDistance + 1) / 5, 6);
    return static_cast<WORD>(7 - nFaster);
}

DragAutoScroll AutoScrollForDragPoint(POINT pt, const RECT& rcView, bool bMultiLine) {
    using Action = DragAutoScroll::Action;
    if (!bMultiLine || IsPointInRect(rcView, pt)) return {Action::kStop, 0, 0};
    if (pt.y < rcView.top) {
        return {Action::kStart, -1, AutoScrollDelay(Wide{rcView.top} - pt.y)};
    }
    if (pt.y > rcView.bottom) {
        return {Action::kStart, +1, AutoScrollDelay(Wide{pt.y} - rcView.bottom)};
    }
    // Reached with y equal to the bottom as well, since IsPointInRect excludes that edge and the
    // test above needs y to be greater.
    return {Action::kKeep, 0, 0};
}

// Keeps no state, so the caller must store the returned countdown for the next tick. From 2 with
// delay 2 it goes 1, 0, then a step and 2 again.
AutoScrollTick TickAutoScroll(WORD nCountdown, WORD nDelay) {
    if (nCountdown > 0) return {false, static_cast<WORD>(nCountdown - 1)};
    return {true, nDelay};
}

bool HasSelection(UINT nSelStart, UINT nSelEnd) {
    return nSelStart != kNone && nSelEnd != kNone;
}

std::optional<HexPos> ClampSelectionEnd(std::optional<HexPos> end, HexPos nLength) {
    if (!end || *end < nLength) return end;
    // Must come before the subtraction, which would wrap for an unsigned 0. An end that was absent
    // has already been returned as it was.
    if (nLength == 0) return std::nullopt;
    return nLength - 1;
}

}  // namespace hexview
