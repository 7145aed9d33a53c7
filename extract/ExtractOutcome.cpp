// The system's reason that goes with a failure message.
#include "ExtractOutcome.h"

#include <cstring>

std::string FailureReasonText(const ExtractMessage& message, const std::string& inputName,
                              const std::string& outputName) {
    if ((message.type & MB_ICONMASK) != MB_ICONSTOP || message.failedFile == ExtractFile::None) return std::string();
    const std::string& file = message.failedFile == ExtractFile::Input ? inputName : outputName;
    // Error 0: the file had fewer bytes than the command needed (another program shortened it).
    const char* reason = message.systemError != 0 ? std::strerror(message.systemError) : "unexpected end of file";
    return file + ": " + reason;
}
