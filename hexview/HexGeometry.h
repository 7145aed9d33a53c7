// The hex view's geometry: from the character cell and the settings (a LayoutInput), the layout
// record and the scroll limits, and from those, which byte and digit lie under a point, where the
// caret stands, and the rectangles of the three columns. Painting and the mouse both ask this one
// record, so what is drawn where and what a click hits cannot drift apart.
//
// A geometry made with no arguments is the one of a control that was never laid out: every point
// maps to byte 0, high digit; the caret has no place; nothing scrolls (see HexCaretMouse.h).
#pragma once

#include <optional>

#include "HexCaret.h"
#include "HexCaretMouse.h"
#include "HexLayout.h"
#include "HexRowText.h"
#include "HexScrollPosition.h"
#include "HexSelection.h"

namespace hexview {

class HexGeometry {
public:
    HexGeometry() = default;
    explicit HexGeometry(const LayoutResult& result) : m_result(result) {}

    static HexGeometry Compute(const LayoutInput& input) {
        return HexGeometry(ComputeLayout(input));
    }

    const HexLayout& Layout() const { return m_result.layout; }
    const LayoutResult& Result() const { return m_result; }
    HexPos MaxTopRow() const { return m_result.nMaxTopRow; }
    // The vertical bar's position for a top row, and the top row for a bar position (the bar
    // counts rows, or a scale of them for data with more rows than its 32 bits count).
    int VertScrollPosition(HexPos nTopRow) const {
        return ScrollPositionFromTopRow(m_result.layout, nTopRow, m_result.nMaxTopRow);
    }
    HexPos TopRowForScrollPosition(int nPos) const {
        return TopRowFromScrollPosition(m_result.layout, nPos, m_result.nMaxTopRow);
    }
    UINT MaxHorzOffset() const { return m_result.nMaxHorzOffset; }
    // The visible rows; Page Up and Page Down move by one less.
    UINT VisibleRows() const { return m_result.layout.nVisibleRows; }
    UINT BytesPerRow() const { return m_result.layout.nBytesPerRow; }
    UINT AddressDigits() const { return m_result.nAddressDigits; }

    // The byte and digit under a client point; none without data (length 0).
    std::optional<HexCaret> HitTest(POINT pt, const HexScrollPosition& scroll,
                                    HexPos length) const;

    // Where the caret of a byte and digit is drawn, or bVisible false (see CaretGeometry).
    CaretPlacement CaretRect(const HexScrollPosition& scroll, HexPos length,
                             const HexCaret& caret) const;

    // The columns' rectangles in client coordinates at a scroll position, and the rectangle
    // that painting is clipped to.
    RECT AddressColumn(const HexScrollPosition& scroll) const;
    RECT HexColumn(const HexScrollPosition& scroll) const;
    RECT CharColumn(const HexScrollPosition& scroll) const;
    RECT PaintClip() const { return PaintClipRect(m_result.layout); }

    // The scroll positions that bring a range into view (see ScrollIntoView in HexCaretMouse.h).
    ScrollIntoViewResult ScrollTargetFor(const HexRange& range,
                                         const HexScrollPosition& scroll) const;

    // A scroll position pulled back into this geometry's limits.
    HexScrollPosition Clamped(const HexScrollPosition& scroll) const;

private:
    LayoutResult m_result{};
};

// A 64-bit count narrowed to 32 bits, saturating at 0xFFFFFFFF.
inline UINT NarrowPosition(HexPos pos) {
    return static_cast<UINT>(std::min<HexPos>(pos, kNone));
}

}  // namespace hexview
