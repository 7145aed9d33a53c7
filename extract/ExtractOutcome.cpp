// The text of a message, and the system's reason that goes with a failure message.
#include "ExtractOutcome.h"

#include <cstring>

#include "Messages.h"
#include "Resource.h"

std::string ExtractMessage::Text() const {
    if (values.empty()) {
        std::string text;
        AfxLoadString(stringId, text);
        return text;
    }
    return FormatProgramString(stringId, values);
}

bool ExtractMessage::operator==(const ExtractMessage& other) const {
    return stringId == other.stringId && values == other.values && kind == other.kind &&
           systemError == other.systemError && failedFile == other.failedFile;
}

std::string FailureReasonText(const ExtractMessage& message, const std::string& inputName,
                              const std::string& outputName) {
    if (message.kind != MessageKind::Failure || message.failedFile == ExtractFile::None) return std::string();
    // 119 says why itself: the disk has no room for the bytes the move writes.
    if (message.stringId == IDS_NO_ROOM_FOR_TAIL) return std::string();
    const std::string& file = message.failedFile == ExtractFile::Input ? inputName : outputName;
    // Error 0: the file had fewer bytes than the command needed (another program shortened it).
    const char* reason = message.systemError != 0 ? std::strerror(message.systemError) : "unexpected end of file";
    return file + ": " + reason;
}
