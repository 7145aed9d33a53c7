// The hex view's edit commands (see HexClipboardController.h).
#include "HexClipboardController.h"

#include "HexClipboardText.h"
#include "HexStateEditor.h"

namespace hexview {

namespace {

// Only queues the command as an effect; no bytes are read or changed here. False leaves the key
// unhandled.
bool Shortcut(const HexInput& input, HexStateEditor& editor) {
    if (!input.control) return false;
    switch (input.key) {
        case 'A': editor.Add(HexEffect::Kind::kSelectAll); return true;
        case 'C': editor.Add(HexEffect::Kind::kCopyCommand); return true;
        case 'V': editor.Add(HexEffect::Kind::kPasteCommand); return true;
        default: return false;
    }
}

bool Copy(const HexViewContext& context, const HexViewState& state, HexEffects& effects) {
    const std::optional<HexRange> range = state.selection.Range();
    // The length test comes before length - 1 is computed below, which would wrap at 0.
    if (!range || !context.HasData() || context.length == 0) return false;
    const HexPos nFirst = range->First();
    // The selection may reach past the data: 90 to 120 in 100 bytes is copied as 90 to 99, 10
    // bytes.
    const HexPos nLast = std::min(range->Last(), context.length - 1);
    // A selection wholly past the end is refused here; from 100 on, the count would come out as 0.
    if (nFirst >= context.length) return false;
    effects.push_back(HexEffect{HexEffect::Kind::kCopy, nFirst, nLast - nFirst + 1});
    return true;
}

// Expects a block that starts with a byte count of kCountSize bytes, followed by the data. It
// overwrites from the selection's start, or from the caret without a selection, and leaves the
// written bytes selected with the caret on the last one's low digit.
bool Paste(const HexInput& input, const HexViewContext& context, HexViewState& state,
           HexStateEditor& editor, HexEffects& effects) {
    if (context.readOnly || context.data == nullptr || input.pasteBlock == nullptr) return false;
    const std::vector<BYTE>& block = *input.pasteBlock;
    if (block.size() < kCountSize) return false;

    const HexPos nPos = state.HasSelection() ? *state.selection.start : state.caret.byte;
    UINT nCount = 0;
    // The count is stored low byte first: 0x2C, 0x01 and then zeros read as 300.
    for (std::size_t i = 0; i < kCountSize; ++i) nCount |= static_cast<UINT>(block[i]) << (8 * i);
    const UINT n = PasteByteCount(nPos, nCount, context.length, block.size());
    // Leaves before nPos + n - 1 is used, which needs at least one byte.
    if (n == 0) return false;

    HexEffect write{HexEffect::Kind::kWriteBytes, nPos, n};
    // Points into the caller's paste block, so that block must stay alive and unchanged until the
    // effect has been carried out.
    write.source = block.data() + kCountSize;
    // Queued ahead of the repaint and the change notice, so that an in-order run has the new bytes
    // in place for both.
    effects.push_back(write);
    editor.SetSelection(std::optional<HexPos>(nPos), std::optional<HexPos>(nPos + n - 1), true,
                        false);
    editor.PlaceCaret(HexCaret{nPos + n - 1, false});
    editor.Add(HexEffect::Kind::kRepaint);
    editor.Add(HexEffect::Kind::kNotifyChange);
    return true;
}

}  // namespace

bool HexClipboardController::Handle(const HexInput& input, const HexViewContext& context,
                                    HexViewState& state, HexEffects& effects) const {
    HexStateEditor editor(context, state, effects);
    switch (input.kind) {
        case HexInput::Kind::kShortcut: return Shortcut(input, editor);
        case HexInput::Kind::kCopy: return Copy(context, state, effects);
        case HexInput::Kind::kPaste: return Paste(input, context, state, editor, effects);
        case HexInput::Kind::kSelectAll:
            // Without bytes, length - 1 would be no valid position.
            if (!editor.HasBytes()) return false;
            editor.SetSelection(std::optional<HexPos>(0), std::optional<HexPos>(context.length - 1),
                                false, true);
            return true;
        default: return false;
    }
}

}  // namespace hexview
