// The hex view's shared state changes (see HexStateEditor.h).
#include "HexStateEditor.h"

#include <climits>

#include "HexKeys.h"

namespace hexview {

void HexStateEditor::Repaint(bool bRepaint) {
    if (bRepaint) Add(HexEffect::Kind::kRepaint);
}

void HexStateEditor::PlaceCaret(const HexCaret& caret) {
    m_state.caret = caret;
    Add(HexEffect::Kind::kPlaceCaret);
}

void HexStateEditor::SetTopRow(HexPos nRow, bool bRepaint) {
    // A single-line control has no vertical scrolling, so neither state nor effects change.
    if (!m_context.multiLine) return;
    nRow = std::min<HexPos>(nRow, m_context.geometry.MaxTopRow());
    Add(HexEffect::Kind::kSetVertScrollPos);
    // The comparison needs the old row, so it must come before the assignment below.
    if (nRow != m_state.scroll.topRow && bRepaint) Add(HexEffect::Kind::kRepaint);
    m_state.scroll.topRow = nRow;
    // The caret follows its byte, or goes when the byte left the visible rows.
    Add(HexEffect::Kind::kPlaceCaret);
}

void HexStateEditor::SetHorzOffset(UINT nPixels, bool bRepaint) {
    nPixels = std::min(nPixels, m_context.geometry.MaxHorzOffset());
    Add(HexEffect::Kind::kSetHorzScrollPos);
    // Without bRepaint, or when the offset is unchanged, no caret effect is added. A caller that
    // scrolls silently must place the caret itself, as MoveCaret does at its end.
    if (nPixels != m_state.scroll.horzOffset && bRepaint) {
        m_state.scroll.horzOffset = nPixels;
        Add(HexEffect::Kind::kRepaint);
        Add(HexEffect::Kind::kPlaceCaret);
    }
    m_state.scroll.horzOffset = nPixels;
}

void HexStateEditor::ScrollRows(long long nDelta, bool bRepaint) {
    // The maximum here only makes the addition saturate; SetTopRow applies the real limit.
    SetTopRow(ScrollTarget(m_state.scroll.topRow, nDelta, UINT64_MAX), bRepaint);
}

void HexStateEditor::ScrollPixels(long long nDelta, bool bRepaint) {
    // Limiting the target to UINT_MAX makes the cast lossless; SetHorzOffset then cuts it to the
    // geometry's limit.
    SetHorzOffset(static_cast<UINT>(ScrollTarget(m_state.scroll.horzOffset, nDelta, UINT_MAX)),
                  bRepaint);
}

void HexStateEditor::ScrollIntoView(const HexRange& range, bool bRepaint) {
    const ScrollIntoViewResult target = m_context.geometry.ScrollTargetFor(range, m_state.scroll);
    // Both directions scroll without a repaint, so that a move along both axes ends in the single
    // one requested below.
    if (target.bSetTopRow) SetTopRow(target.nTopRow, false);
    if (target.bSetHorzOffset) SetHorzOffset(target.nHorzOffset, false);
    Repaint(bRepaint);
}

void HexStateEditor::SetSelection(UINT nStart, UINT nEnd, bool bMakeVisible, bool bRepaint) {
    SetSelection(FromEdgePosition(nStart), FromEdgePosition(nEnd), bMakeVisible, bRepaint);
}

void HexStateEditor::SetSelection(std::optional<HexPos> start, std::optional<HexPos> end,
                                  bool bMakeVisible, bool bRepaint) {
    HexSelection& selection = m_state.selection;
    // The ends are compared as given, before clamping. An unchanged selection returns at once, so
    // it neither scrolls into view nor repaints, whatever the flags say.
    if (end == selection.end && start == selection.start) return;
    selection.start = ClampSelectionEnd(start, m_context.length);
    selection.end = ClampSelectionEnd(end, m_context.length);
    // A lone end is stored but makes no range, so there is nothing to scroll to.
    if (bMakeVisible && selection.Range()) ScrollIntoView(*selection.Range(), false);
    Repaint(bRepaint);
}

void HexStateEditor::MoveCaret(long long nDelta, bool bHighNibble, bool bShift) {
    // Data of length 0 has no byte for the caret or a selection.
    if (!HasBytes()) return;
    HexSelection& selection = m_state.selection;
    // A plain move drops anchor and range together. A Shift move without an anchor therefore moves
    // the caret and leaves the selection as it was.
    if (!bShift) {
        selection.anchor.reset();
        selection.ClearRange();
    }
    const HexPosition target =
        MoveCaretTarget(m_state.caret.byte, nDelta, bHighNibble, m_context.length);
    if (bShift && selection.anchor) {
        // The range is rebuilt from the fixed anchor each time, so moving back across it flips the
        // direction: anchor 10 gives 10 to 12 for target 12, and 7 to 10 for target 7.
        selection.SetRange(HexRange::Between(*selection.anchor, target.nPos));
    }
    // Scrolling comes before the caret, so the last caret effect is queued with the final scroll
    // position. The repaint also shows the changed selection.
    ScrollIntoView(HexRange{target.nPos, target.nPos}, true);
    PlaceCaret(HexCaret{target.nPos, target.bHighNibble});
}

void HexStateEditor::SelectToCaret() {
    HexSelection& selection = m_state.selection;
    if (selection.anchor) {
        selection.SetRange(HexRange::Between(*selection.anchor, m_state.caret.byte));
    }
    // Repaints even without an anchor; Timer relies on this after its silent scroll.
    Repaint(true);
}

void HexStateEditor::StartAutoScroll(POINT pt, int nStep, WORD nDelay) {
    if (!HasBytes()) return;
    HexDragState& drag = m_state.drag;
    drag.autoScrollPoint = pt;
    drag.autoScrollStep = nStep;
    drag.autoScrollDelay = nDelay;
    // A timer that runs keeps its countdown; the new delay counts from the next step on.
    if (!drag.autoScrollActive && m_context.multiLine) {
        drag.autoScrollActive = true;
        drag.autoScrollCountdown = nDelay;
        Add(HexEffect::Kind::kStartTimer);
    }
}

void HexStateEditor::StopAutoScroll() {
    // With this check callers may stop at any time, as button-up does, and a stop effect is queued
    // only for a timer that was started.
    if (!m_state.drag.autoScrollActive) return;
    m_state.drag.autoScrollActive = false;
    Add(HexEffect::Kind::kStopTimer);
}

}  // namespace hexview
