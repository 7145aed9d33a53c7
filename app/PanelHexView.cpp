// The hex view of the main dialog's panel.
#include "PanelHexView.h"

#include <algorithm>

#include <cinttypes>
#include <cstdio>

#include "BackgroundExtraction.h"
#include "Colors.h"
#include "CaretValues.h"
#include "ExtractProgress.h"
#include "Messages.h"
#include "Resource.h"

namespace {

constexpr const char* kUseSelectionText = "Use selection as range";

// The light theme's colours of the view.
constexpr COLORREF kAddressBackground = 0xC0C0E0;
constexpr COLORREF kCharactersBackground = 0xC0E0C0;
constexpr COLORREF kHexBackground = 0xE0C0C0;
constexpr COLORREF kTextColor = 0;
constexpr COLORREF kViewBackground = RGB(210, 210, 210);

// The dark theme's: the light ones' hues at these lightnesses (HSL), with light grey text.
constexpr double kDarkColumnLightness = 0.2;
constexpr double kDarkViewLightness = 0.16;
constexpr COLORREF kDarkTextColor = RGB(232, 232, 232);

}  // namespace

// The range takes sixteen command ids, 0x8110 to 0x811f, one for each reading in the submenu. A
// reading beyond the sixteenth would get an id that leads to no handler here, so the range has to
// grow with what CaretValues returns.
BEGIN_MESSAGE_MAP(CPanelHexView, CHexEditBase)
    ON_COMMAND(CPanelHexView::kUseSelectionCommand, &CPanelHexView::OnUseSelectionAsRange)
    ON_WM_PAINT()
    ON_COMMAND_RANGE(CPanelHexView::kFirstValueCommand, CPanelHexView::kFirstValueCommand + 15,
                     &CPanelHexView::OnUseValueAsLength)
END_MESSAGE_MAP()

CPanelHexView::Palette CPanelHexView::ThemePalette(bool bDark) {
    if (!bDark) return Palette{kAddressBackground, kCharactersBackground, kHexBackground, kTextColor, kViewBackground};
    return Palette{colors::WithLightness(kAddressBackground, kDarkColumnLightness),
                   colors::WithLightness(kCharactersBackground, kDarkColumnLightness),
                   colors::WithLightness(kHexBackground, kDarkColumnLightness), kDarkTextColor,
                   colors::WithLightness(kViewBackground, kDarkViewLightness)};
}

// The theme is asked for on every call and nothing is remembered between calls. The first three
// setters are passed false and only the last one gets bRepaint, so one request covers all four
// changes.
void CPanelHexView::ApplyThemePalette(bool bRepaint) {
    const Palette palette = ThemePalette(IsDarkTheme() != FALSE);
    SetAddressColors(palette.address, palette.text, false);
    SetCharacterColors(palette.characters, palette.text, false);
    SetHexColors(palette.hex, palette.text, false);
    SetBackgroundColor(palette.background, bRepaint);
}

void CPanelHexView::OnPaint() {
    // The colours are set before the base class draws, so this paint already uses them. It passes
    // false because a repaint asked for from within a paint would bring on another paint, and that
    // one the next.
    ApplyThemePalette(false);
    CHexEditBase::OnPaint();
}

bool CPanelHexView::GetSelectionRange(hexview::HexPos& nFirst, hexview::HexPos& nLast) const {
    const std::optional<hexview::HexRange> range = m_state.selection.Range();
    if (!range || !HasBytes()) return false;
    nFirst = range->First();
    // A selection can reach past the data, so its last byte is cut to the data's last one: 10 to
    // 20 over 16 bytes gives 10 to 15. One that starts at 16 or later gives a first byte above the
    // last, hence false. Both results have been written by then, so they count only after true.
    nLast = std::min<hexview::HexPos>(range->Last(), m_nLength - 1);
    return nFirst <= nLast;
}

void CPanelHexView::GoTo(hexview::HexPos nPos) {
    // A position at or behind the end changes nothing: selection, scroll position and caret all
    // stay.
    if (!HasBytes() || nPos >= m_nLength) return;
    EnsureLayout();
    Change([&](hexview::HexStateEditor& editor) {
        m_state.selection.anchor.reset();
        editor.SetSelection(std::optional<hexview::HexPos>(nPos),
                            std::optional<hexview::HexPos>(nPos), false, true);
    });
    // Scrolling comes before the caret, so that PlaceCaret finds the byte's row where it will
    // stay.
    BringIntoSight(nPos, nPos);
    PlaceCaret(nPos, true);
}

void CPanelHexView::BringIntoSight(hexview::HexPos nFirst, hexview::HexPos nLast) {
    if (!HasBytes()) return;
    EnsureLayout();
    const hexview::ScrollIntoViewResult target =
        MiddleRowTarget(nFirst, nLast, m_geometry.Layout(), m_state.scroll.topRow, m_state.scroll.horzOffset,
                        m_geometry.MaxTopRow(), m_geometry.MaxHorzOffset());
    Change([&](hexview::HexStateEditor& editor) {
        // Each offset is set only when the target asks for it, so a range in sight keeps the
        // scroll position. One repaint then follows for both, and it is asked for even when
        // neither moved.
        if (target.bSetTopRow) editor.SetTopRow(target.nTopRow, false);
        if (target.bSetHorzOffset) editor.SetHorzOffset(target.nHorzOffset, false);
        editor.Repaint(true);
    });
}

hexview::ScrollIntoViewResult CPanelHexView::MiddleRowTarget(hexview::HexPos nFirst, hexview::HexPos nLast,
                                                             const HexLayout& layout, hexview::HexPos nTopRow,
                                                             UINT nHorzOffset, hexview::HexPos nMaxTopRow,
                                                             UINT nMaxHorzOffset) {
    // Only the horizontal half of this answer is kept. The row half is reset below and worked out
    // anew, so each early return still carries a valid horizontal offset.
    hexview::ScrollIntoViewResult result =
        hexview::ScrollIntoView(nFirst, nLast, layout, nTopRow, nHorzOffset, nMaxTopRow, nMaxHorzOffset);
    result.bSetTopRow = false;
    result.nTopRow = nTopRow;
    // Without these checks, a view that has no layout yet would divide by zero below.
    if (layout.nBytesPerRow == 0 || layout.nRowHeight == 0 || layout.nCharWidth == 0) return result;
    if (nFirst > nLast) std::swap(nFirst, nLast);
    const hexview::HexPos firstRow = nFirst / layout.nBytesPerRow;
    const hexview::HexPos lastRow = nLast / layout.nBytesPerRow;
    const hexview::HexPos fullRows = std::max<UINT>(layout.nFullRows, 1);
    // The first test guards the second: once firstRow is not above the top row, lastRow is not
    // either, and the subtraction cannot go below zero. With top row 10 and 20 complete rows, row
    // 29 is in sight (19 < 20) and row 30 is not.
    if (firstRow >= nTopRow && lastRow - nTopRow < fullRows) return result;  // in sight already
    const hexview::HexPos rows = lastRow - firstRow + 1;
    // The rows left over are split, the smaller half going above: one row among 20 gets (20 - 1) /
    // 2 = 9 above it, so row 100 leads to top row 91. A range as high as the view or higher gets
    // none.
    const hexview::HexPos above = rows < fullRows ? (fullRows - rows) / 2 : 0;
    result.bSetTopRow = true;
    // The inner minimum stops at row 0: row 4 with 9 rows wanted above gives 4 - 4 = 0. The outer
    // one keeps the view from scrolling past its last top row.
    result.nTopRow = std::min(firstRow - std::min(firstRow, above), nMaxTopRow);
    return result;
}

CPanelHexView::Place CPanelHexView::GetPlace() const {
    return Place{m_state.caret.byte, m_state.caret.highDigit, TopRow(), m_state.scroll.horzOffset,
                 m_state.selection.Range()};
}

void CPanelHexView::RestorePlace(const Place& place) {
    if (!HasBytes()) return;
    // The limits of the new data come from a layout made now.
    if (::IsWindow(m_hWnd)) RecalcLayout();
    SetTopRow(place.nTopRow, true);
    SetHorzOffset(place.nHorzOffset, true);
    if (place.nCaretPos < m_nLength) PlaceCaret(place.nCaretPos, place.bHighNibble);
    // The selection is tested by its last byte but put back by its stored start and end, so the
    // two ends keep the order they had.
    if (place.selection && place.selection->Last() < m_nLength) {
        SetSelectionRange(place.selection->start, place.selection->end, false, true);
    }
}

void CPanelHexView::CopyRefused(hexview::HexPos nCount) {
    AfxMessageBox(FormatProgramString(IDS_CLIPBOARD_TOO_LARGE, {GroupedDecimal(nCount)}).c_str(),
                  MB_ICONEXCLAMATION);
}

hexview::PieceRead CPanelHexView::ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                              hexview::HexPos nFirst, BYTE* pBuffer, std::size_t nCount) {
    WaitCursorScope wait;
    wait.Begin();
    ByteCountProgress progress(IDS_PHASE_COPYING_SELECTION, static_cast<LONGLONG>(nCount));
    hexview::PieceRead result;
    // The work borrows result, progress and the buffer by reference, so this relies on
    // RunInBackground returning only after the work has ended. The answer of progress.Update goes
    // back to ReadInPieces, which is how Cancel gets to the read.
    RunInBackground(this, progress, [&] {
        result = hexview::ReadInPieces(*pSource, nFirst, pBuffer, nCount,
                                       [&](std::size_t done) { return progress.Update(static_cast<LONGLONG>(done)); });
    });
    return result;
}

void CPanelHexView::PrepareContextMenu(CMenu* pMenu) {
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING | (HasSelection() ? 0 : MF_GRAYED | MF_DISABLED),
                      kUseSelectionCommand, kUseSelectionText);

    // The values at the caret. One that is 0, larger than a length can be, or reaching past the
    // data's end from where the range would start cannot be chosen.
    BYTE bytes[kCaretValueBytes] = {};
    const hexview::HexPos caret = GetCaretByte();
    // Near the data's end fewer bytes may come back than asked for. CaretValues is told the count,
    // so the zeros left in the buffer are not taken for data.
    const std::size_t count = HasBytes() ? ReadData(caret, bytes, sizeof bytes).count : 0;
    const std::optional<hexview::HexPos> base = m_lengthBase ? m_lengthBase() : std::nullopt;
    const hexview::HexPos from = base ? *base : caret;
    CMenu values;
    values.CreatePopupMenu();
    // The list belongs to the menu being built. Entries left from an earlier menu would shift the
    // commands against their values.
    m_offeredLengths.clear();
    for (const CaretValue& reading : CaretValues(bytes, count)) {
        // The list's size before the push is this reading's index, so the third reading gets
        // command 0x8112.
        const UINT command = kFirstValueCommand + static_cast<UINT>(m_offeredLengths.size());
        const std::optional<ULONGLONG>& value = reading.value;
        // The start is compared with the length before the subtraction, which would otherwise
        // wrap. Subtracting also avoids the overflow that adding a huge value to the start could
        // cause. With 100 bytes and a start of 90, the value 10 fits and 11 does not.
        const bool fits = value && *value != 0 && *value <= 0x7FFFFFFFFFFFFFFFull && from <= m_nLength &&
                          *value <= m_nLength - from;
        std::string text = reading.name;
        if (value) {
            char decimal[24], hex[24];
            std::snprintf(decimal, sizeof decimal, "%" PRIu64, static_cast<std::uint64_t>(*value));
            std::snprintf(hex, sizeof hex, "%" PRIx64, static_cast<std::uint64_t>(*value));
            text = FormatProgramString(IDS_VALUE_AT_CARET, {reading.name, decimal, hex});
        }
        values.AppendMenu(MF_STRING | (fits ? 0 : MF_GRAYED | MF_DISABLED), command, text.c_str());
        // A refused reading still takes a place, an empty one, so that command and index stay in
        // step for those after it.
        m_offeredLengths.push_back(fits ? value : std::nullopt);
    }
    std::string title;
    AfxLoadString(IDS_USE_VALUE_AS_LENGTH, title);
    pMenu->AppendMenu(MF_POPUP | (HasBytes() ? 0 : MF_GRAYED | MF_DISABLED), reinterpret_cast<UINT_PTR>(&values),
                      title.c_str());
}

void CPanelHexView::OnUseSelectionAsRange() { NotifyParent(kUseSelectionAsRange); }

void CPanelHexView::OnUseValueAsLength(UINT nID) {
    // The message map lets through no id below kFirstValueCommand, so the index cannot wrap. An
    // index beyond the list or an empty entry is ignored.
    const std::size_t index = nID - kFirstValueCommand;
    if (index >= m_offeredLengths.size() || !m_offeredLengths[index]) return;
    // The value is stored before the dialog is told, because the command carries only a code and
    // the dialog fetches the number through ChosenLength.
    m_nChosenLength = *m_offeredLengths[index];
    NotifyParent(kUseValueAsLength);
}

void CPanelHexView::ViewChanged() { NotifyParent(kStateChanged); }

std::string CPanelHexView::MapTipText(const MapTip& tip) const {
    // An empty slice has no last byte to name, so it gets no text.
    if (tip.slice.end <= tip.slice.first) return std::string();
    const hexview::HexPos last = tip.slice.end - 1;
    // The longest 64-bit number has 20 decimal digits or 16 hexadecimal ones, so 24 characters
    // hold either with its zero byte.
    char hexFirst[24], hexLast[24], first[24], lastText[24];
    std::snprintf(hexFirst, sizeof hexFirst, "%" PRIx64, static_cast<std::uint64_t>(tip.slice.first));
    std::snprintf(hexLast, sizeof hexLast, "%" PRIx64, static_cast<std::uint64_t>(last));
    std::snprintf(first, sizeof first, "%" PRIu64, static_cast<std::uint64_t>(tip.slice.first));
    std::snprintf(lastText, sizeof lastText, "%" PRIu64, static_cast<std::uint64_t>(last));
    std::string what;
    char text[64];
    if (tip.info.state == hexview::MapSliceInfo::State::kUnknown) {
        what = "...";  // before the first samples are in
    } else if (tip.info.unreadable) {
        AfxLoadString(IDS_MAP_UNREADABLE, what);
    } else if (tip.info.constant >= 0) {
        std::snprintf(text, sizeof text, "constant 0x%02x", static_cast<unsigned>(tip.info.constant));
        what = text;
    } else {
        std::snprintf(text, sizeof text, "entropy %.3f bits per byte", static_cast<double>(tip.info.entropy));
        what = text;
    }
    std::string result = FormatProgramString(IDS_MAP_SLICE, {hexFirst, hexLast, first, lastText, what});
    if (!tip.complete) {
        std::string sampled;
        AfxLoadString(IDS_MAP_SAMPLED, sampled);
        result += " (" + sampled + ")";
    }
    if (tip.piece != nullptr) {
        std::snprintf(text, sizeof text, ": 0x%" PRIx64 " to 0x%" PRIx64, static_cast<std::uint64_t>(tip.piece->first),
                      static_cast<std::uint64_t>(tip.piece->end - 1));
        // The piece's end lies one behind its last byte, so the text shows end - 1, as it does for
        // the slice.
        result += "\n" + tip.piece->name + text;
    }
    return result;
}
