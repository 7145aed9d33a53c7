// The hex view's mouse (see HexMouseController.h).
#include "HexMouseController.h"

#include "HexStateEditor.h"

namespace hexview {

namespace {

using Kind = HexInput::Kind;

// The caret on the byte and digit under a point; the control has bytes.
void CaretToPoint(HexStateEditor& editor, const HexViewContext& context,
                  const HexViewState& state, POINT pt) {
    // The hit test result is dereferenced without a check, so there must be at least one byte:
    // Handle calls the helpers that come here only after HasBytes.
    editor.PlaceCaret(*context.geometry.HitTest(pt, state.scroll, context.length));
}

void ButtonDown(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexStateEditor& editor) {
    CaretToPoint(editor, context, state, input.point);
    state.drag.dragDetect = DragDetectRect(input.point, context.dragSize.x, context.dragSize.y);
    // The click ends the selection (its picture stays until the button-up repaints) and
    // anchors the next one here.
    state.selection.start.reset();
    // The anchor copies the caret byte, so the caret must already be on the clicked byte by now.
    // SelectToCaret later builds the range from this anchor.
    state.selection.anchor = state.caret.byte;
    editor.Add(HexEffect::Kind::kCapture);
}

void MouseMove(const HexInput& input, const HexViewContext& context, HexViewState& state,
               HexStateEditor& editor) {
    // A move counts only with the button held and an anchor set. MoveCaret without Shift drops the
    // anchor, which also ends a drag in progress.
    if (!input.leftButton || !state.selection.anchor) return;
    if (IsPointInRect(state.drag.dragDetect, input.point)) return;
    // Leaving the rectangle once turns the press into a drag. The stored rectangle is replaced so
    // that later moves are no longer measured against the one around the click.
    state.drag.dragDetect = kNoDragRect;

    const DragAutoScroll scroll =
        AutoScrollForDragPoint(input.point, context.geometry.Layout().rcView, context.multiLine);
    switch (scroll.action) {
        case DragAutoScroll::Action::kStart:
            editor.StartAutoScroll(input.point, scroll.nStep, scroll.nDelay);
            state.drag.autoScrollPoint = input.point;
            break;
        case DragAutoScroll::Action::kKeep:
            // While the timer runs, only the point is refreshed. Timer hit-tests this stored
            // point, so the selection follows the pointer's latest place even when no further move
            // arrives.
            state.drag.autoScrollPoint = input.point;
            break;
        case DragAutoScroll::Action::kStop:
            editor.StopAutoScroll();
            break;
    }
    CaretToPoint(editor, context, state, input.point);
    editor.SelectToCaret();
}

void Timer(const HexInput& input, const HexViewContext& context, HexViewState& state,
           HexStateEditor& editor) {
    if (!state.drag.autoScrollActive || input.key != kAutoScrollTimer) return;
    const AutoScrollTick tick =
        TickAutoScroll(state.drag.autoScrollCountdown, state.drag.autoScrollDelay);
    // The countdown lives in the state between ticks. Ticks that do not complete it only store the
    // new value and leave scroll, caret and selection alone.
    state.drag.autoScrollCountdown = tick.nCountdown;
    if (!tick.bStep) return;
    // Scrolling comes first because the hit test reads state.scroll: the same client point then
    // lies over a byte of the newly shown rows. No repaint is asked for here, since SelectToCaret
    // adds one.
    editor.ScrollRows(state.drag.autoScrollStep, false);
    CaretToPoint(editor, context, state, state.drag.autoScrollPoint);
    editor.SelectToCaret();
}

void ContextMenu(const HexInput& input, const HexViewContext& context, HexViewState& state,
                 HexStateEditor& editor) {
    // Asked for by the keyboard: caret and selection stay.
    if (input.fromKeyboard) return;
    const HexCaret under = *context.geometry.HitTest(input.point, state.scroll, context.length);
    const std::optional<HexRange> range = state.selection.Range();
    // A right click inside the range leaves both caret and selection, so the menu can act on the
    // selected bytes.
    if (range && range->Contains(under.byte)) return;
    if (range) editor.SetSelection(kNone, kNone, false, true);
    // The caret goes to the byte's first digit, whichever digit was under the pointer.
    editor.PlaceCaret(HexCaret{under.byte, true});
}

}  // namespace

// Returns true for each mouse or timer kind listed, even when empty data makes it a no-op, and
// false for other kinds. State changes in place, while work for the control is queued in effects.
bool HexMouseController::Handle(const HexInput& input, const HexViewContext& context,
                                HexViewState& state, HexEffects& effects) const {
    HexStateEditor editor(context, state, effects);
    switch (input.kind) {
        case Kind::kButtonDown:
            if (editor.HasBytes()) ButtonDown(input, context, state, editor);
            return true;
        case Kind::kMouseMove:
            if (editor.HasBytes()) MouseMove(input, context, state, editor);
            return true;
        case Kind::kTimer:
            if (editor.HasBytes()) Timer(input, context, state, editor);
            return true;
        case Kind::kButtonUp:
            // Unlike the other cases, this one does not ask for bytes: capture and timer must be
            // given up even if the data became empty during the drag.
            editor.Add(HexEffect::Kind::kReleaseCapture);
            editor.StopAutoScroll();
            editor.Repaint(true);
            return true;
        case Kind::kDoubleClick:
            if (editor.HasBytes()) {
                CaretToPoint(editor, context, state, input.point);
                state.selection.start = state.caret.byte;
                state.selection.end = state.caret.byte;
                editor.Repaint(true);
            }
            return true;
        case Kind::kContextMenu:
            if (editor.HasBytes()) ContextMenu(input, context, state, editor);
            return true;
        default:
            return false;
    }
}

}  // namespace hexview
