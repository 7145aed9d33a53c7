// What a range extraction ended in, and where its messages go.
#pragma once

#include <string>

#include "Win32Types.h"

// How the command ended. New kinds may be added; readers treat a kind they do not know as a
// failure.
enum class ExtractResult {
    Succeeded,      // the range was copied or cut (115 or 118 shown)
    Refused,        // the request was refused before anything was written (validation, 121)
    Failed,         // a failure; the input file is as it was (the output may hold the range),
                    // or cut already when only the last flush of a finished Cut failed
    Restored,       // a Cut failed after the input had started changing; it was put back as it was
    KeptElsewhere,  // a Cut could neither restore the input nor complete: a message says where
                    // every byte now is
    Cancelled,      // stopped on request before the input file changed: it is unchanged, the
                    // output keeps what was copied so far (150)
    Interrupted,    // stopped on request after a Cut had started changing the input: it was put
                    // back as it was (151). A stop that finished the Cut instead ends Succeeded
    CutNotFlushed,  // the Cut is complete, but the input's last flush, after its truncation or
                    // collapse, failed: it may not be on the disk yet (170)
};

// The file the failing operation was on. A Cut keeps no file of its own: during the move of the
// tail, the failing file is the input.
enum class ExtractFile { None, Input, Output };

struct ExtractOutcome {
    ExtractResult result = ExtractResult::Refused;
    int systemError = 0;                          // errno of the failing operation, or 0
    ExtractFile failedFile = ExtractFile::None;   // which file that operation was on

    bool Succeeded() const { return result == ExtractResult::Succeeded; }
};

// One message of the command: a string-table text by number, or a text formatted already
// (then `text` is not empty and `stringId` tells what it was formatted from). A message that
// tells a failure (111, 112, 113, 116, 119) also carries the failing operation's errno and
// file, as the outcome does; errno 0 for a file that ended before the bytes the command needed.
// The messages that say where the bytes of a Cut are (129, 130, 131) carry the failure that
// ended its last attempt to put the input back or complete it; 170 carries the failed flush. 128 and 132 follow the message
// of their failure and carry none.
struct ExtractMessage {
    UINT stringId = 0;
    std::string text;
    UINT type = MB_OK;
    int systemError = 0;
    ExtractFile failedFile = ExtractFile::None;
};

// The system's reason for a failure message, naming the file the failing operation was on, as
// command-line tools give it: "in.bin: No such file or directory". Empty for a message that
// tells no file-system failure (only those with the stop icon and a file do).
std::string FailureReasonText(const ExtractMessage& message, const std::string& inputName,
                              const std::string& outputName);

// Receives the command's messages (those of the validation still go straight to the message
// box sink). The program shows each one at once; a caller that keeps its dialog running while
// the work goes on collects them and shows them afterwards.
class IExtractReporter {
public:
    virtual ~IExtractReporter() = default;
    virtual void Report(const ExtractMessage& message) = 0;
};

// The reporter that shows each message as a message box when it is reported, exactly as the
// command always has: by string number, or the formatted text with string number 0.
IExtractReporter& MessageBoxReporter();
