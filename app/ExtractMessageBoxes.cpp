// The message boxes of range extraction.
#include "ExtractMessageBoxes.h"

#include "Messages.h"
#include "Resource.h"

UINT ExtractMessageBoxType(const ExtractMessage& message) {
    // Three messages have kept the icons they were first shown with: the refusal for want of
    // space tells of the disk with the stop sign, the failure for want of memory has no icon of
    // its own, and the failure for want of room to move the tail only warns (nothing changed).
    switch (message.stringId) {
        case IDS_NO_SPACE_ON_TARGET: return MB_ICONHAND;
        case IDS_NOT_ENOUGH_MEMORY: return MB_OK;
        case IDS_NO_ROOM_FOR_TAIL: return MB_ICONEXCLAMATION;
        default: break;
    }
    switch (message.kind) {
        case MessageKind::RefusedEntry:
        case MessageKind::Warning: return MB_ICONEXCLAMATION;
        case MessageKind::Failure: return MB_ICONHAND;
        case MessageKind::Success: return MB_ICONINFORMATION;
        case MessageKind::Question: return MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;
    }
    return MB_ICONHAND;
}

int ShowExtractMessage(const ExtractMessage& message, const std::string& inputPath, const std::string& outputPath) {
    // A message with values is shown as its formatted text; one without, by its number.
    return MessageBoxWithDetail(message.Text(), FailureReasonText(message, inputPath, outputPath),
                                ExtractMessageBoxType(message), message.values.empty() ? message.stringId : 0);
}
