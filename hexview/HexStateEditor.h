// The hex view's state changes that more than one input leads to: the caret placed, the scroll
// position set, a range scrolled into view, the selection set. Each changes a HexViewState and
// lists the effects the window must carry out, the way the control's operations of the same
// names do, so that controllers and the control's public operations share one set of rules.
#pragma once

#include "HexInput.h"

namespace hexview {

class HexStateEditor {
public:
    HexStateEditor(const HexViewContext& context, HexViewState& state, HexEffects& effects)
        : m_context(context), m_state(state), m_effects(effects) {}

    // Data of at least one byte: without it there is no byte for the caret or the mouse.
    bool HasBytes() const { return m_context.HasData() && m_context.length != 0; }

    void Repaint(bool bRepaint);
    // The caret on a byte and digit; the system caret follows.
    void PlaceCaret(const HexCaret& caret);
    // Multi-line controls only: the top row, clamped to its limit; the caret follows.
    void SetTopRow(HexPos nRow, bool bRepaint);
    // The horizontal offset, clamped to its limit; with bRepaint the caret follows.
    void SetHorzOffset(UINT nPixels, bool bRepaint);
    void ScrollRows(long long nDelta, bool bRepaint);
    void ScrollPixels(long long nDelta, bool bRepaint);
    // Scrolls so that the range is in view, as far as the limits allow.
    void ScrollIntoView(const HexRange& range, bool bRepaint);
    // The control's SetSelection: an end past the data becomes the last byte (none without
    // data); the ends are not reordered. The edge's form takes kNone for none at either end.
    void SetSelection(std::optional<HexPos> start, std::optional<HexPos> end, bool bMakeVisible,
                      bool bRepaint);
    void SetSelection(UINT nStart, UINT nEnd, bool bMakeVisible, bool bRepaint);
    // Moves the caret by nDelta bytes onto the given digit, clamped to the data. Without Shift
    // the selection and the anchor end; with Shift the selection runs from the anchor to the new
    // caret. The caret is scrolled into view.
    void MoveCaret(long long nDelta, bool bHighNibble, bool bShift);
    // Ends a drag step: the selection from the anchor to the caret, then a repaint.
    void SelectToCaret();
    void StartAutoScroll(POINT pt, int nStep, WORD nDelay);
    void StopAutoScroll();

    void Add(HexEffect::Kind kind) { m_effects.push_back(HexEffect{kind}); }

private:
    const HexViewContext& m_context;
    HexViewState& m_state;
    HexEffects& m_effects;
};

}  // namespace hexview
