// The hex view's geometry (see HexGeometry.h).
#include "HexGeometry.h"

namespace hexview {

// Answers questions about points, carets, columns and scrolling by passing the one stored
// LayoutResult to the free layout functions, unpacking the view's small structs into plain
// arguments and packing the answers again. The methods are const and keep no scroll position:
// painting and hit testing agree only when their callers pass the same one.
std::optional<HexCaret> HexGeometry::HitTest(POINT pt, const HexScrollPosition& scroll,
                                             HexPos length) const {
    // Without bytes there is no position to name, so the caller gets none.
    if (length == 0) return std::nullopt;
    const HexPosition position =
        PointToPosition(pt, m_result.layout, scroll.topRow, scroll.horzOffset, length);
    return HexCaret{position.nPos, position.bHighNibble};
}

CaretPlacement HexGeometry::CaretRect(const HexScrollPosition& scroll, HexPos length,
                                      const HexCaret& caret) const {
    return CaretGeometry(m_result.layout, scroll.topRow, scroll.horzOffset, length, caret.byte,
                         caret.highDigit);
}

RECT HexGeometry::AddressColumn(const HexScrollPosition& scroll) const {
    return AddressColumnRect(m_result.layout, scroll.horzOffset);
}

RECT HexGeometry::HexColumn(const HexScrollPosition& scroll) const {
    return HexColumnRect(m_result.layout, scroll.horzOffset);
}

RECT HexGeometry::CharColumn(const HexScrollPosition& scroll) const {
    return CharColumnRect(m_result.layout, scroll.horzOffset);
}

ScrollIntoViewResult HexGeometry::ScrollTargetFor(const HexRange& range,
                                                  const HexScrollPosition& scroll) const {
    return ScrollIntoView(range.start, range.end, m_result.layout, scroll.topRow, scroll.horzOffset,
                          m_result.nMaxTopRow, m_result.nMaxHorzOffset);
}

HexScrollPosition HexGeometry::Clamped(const HexScrollPosition& scroll) const {
    // ClampScrollPositions changes its arguments in place, so it gets copies; top row 90 with a
    // limit of 70 comes back as 70.
    HexPos nTopRow = scroll.topRow;
    UINT nHorzOffset = scroll.horzOffset;
    ClampScrollPositions(m_result, nTopRow, nHorzOffset);
    return {nTopRow, nHorzOffset};
}

}  // namespace hexview
