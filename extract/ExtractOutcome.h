// What a range extraction ended in, and the messages it has for the user, as values: the dialog
// shows them as message boxes, kelto-cli prints them.
#pragma once

#include <string>
#include <vector>

#include "Win32Types.h"

// How the command ended. New kinds may be added; readers treat a kind they do not know as a
// failure.
enum class ExtractResult {
    Succeeded,      // the range was copied or cut (115 or 118 told)
    Refused,        // the request was refused before anything was written (validation, 121, a
                    // Cut of an input that is no regular file: 111), or a question was answered No
    Failed,         // a failure; the input file is as it was (the output may hold the range),
                    // or cut already when only the last flush of a finished Cut failed
    Restored,       // a Cut or an Insert failed after the input had started changing; it was put
                    // back as it was
    KeptElsewhere,  // a Cut could neither restore the input nor complete: a message says where
                    // every byte now is
    Cancelled,      // stopped on request before the input file changed: it is unchanged, the
                    // output keeps what was copied so far (150)
    Interrupted,    // stopped on request after a Cut had started changing the input: it was put
                    // back as it was (151). A stop that finished the Cut instead ends Succeeded
    CutNotFlushed,  // the Cut is complete, but the input's last flush, after its truncation or
                    // collapse, failed: it may not be on the disk yet (170); or the Insert is
                    // complete and its last flush failed (233)
};

// The file the failing operation was on. A Cut keeps no file of its own: during the move of the
// tail, the failing file is the input.
enum class ExtractFile { None, Input, Output };

// What a message tells, which decides how it is shown: the dialog's icon, kelto-cli's stream.
enum class MessageKind {
    RefusedEntry,  // the request as entered cannot be carried out; nothing was written
    Warning,       // the command goes on, or stopped on request, with something the user should know
    Failure,       // an operation failed
    Success,       // the range was copied or cut
    Question,      // asked before anything is written: Yes goes on, No leaves every file as it was
};

// One message: a string-table text by number with the values of its "%1" to "%9". A failure
// message that tells a failing operation (111, 112, 113, 116, 119) also carries its errno and
// file, as the outcome does; errno 0 for a file that ended before the bytes the command needed.
// The messages that say where the bytes of a Cut are (129, 130, 131) carry the failure that
// ended its last attempt to put the input back or complete it; 170 carries the failed flush.
// 128 and 132 follow the message of their failure and carry none.
struct ExtractMessage {
    UINT stringId = 0;
    std::vector<std::string> values;
    MessageKind kind = MessageKind::Failure;
    int systemError = 0;
    ExtractFile failedFile = ExtractFile::None;

    // The text as the user reads it: the string with its values put in.
    std::string Text() const;
    bool operator==(const ExtractMessage& other) const;
};

struct ExtractOutcome {
    ExtractResult result = ExtractResult::Refused;
    int systemError = 0;                          // errno of the failing operation, or 0
    ExtractFile failedFile = ExtractFile::None;   // which file that operation was on
    std::vector<ExtractMessage> messages;         // to be shown in this order

    bool Succeeded() const { return result == ExtractResult::Succeeded; }
};

// The system's reason for a failure message, naming the file the failing operation was on, as
// command-line tools give it: "in.bin: No such file or directory". Empty for a message that
// tells no file-system failure (only failures that carry a file do, 119 aside: it says why).
std::string FailureReasonText(const ExtractMessage& message, const std::string& inputName,
                              const std::string& outputName);

// Where the parts of the engine put their messages while the command runs; the command returns
// them in its outcome.
class IExtractReporter {
public:
    virtual ~IExtractReporter() = default;
    virtual void Report(const ExtractMessage& message) = 0;
};
