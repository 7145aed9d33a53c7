// kelto-cli's side of the engine's messages: each printed to the stream its kind says.
#pragma once

#include <string>
#include <vector>

#include "ExtractOutcome.h"
#include "ProgressLine.h"

// Where the success messages go: standard output, as they stand; standard error, when standard
// output takes the range itself; nowhere, when the caller prints its own.
enum class SuccessMessages { ToStandardOutput, ToStandardError, LeftOut };

// Prints the messages in order, the progress line cleared first: every message other than a
// success on standard error with "kelto-cli: " in front, a failure that carries a file followed
// by the system's reason. `inputName` and `outputName` name the files in reasons, as the user
// wrote them.
void PrintExtractMessages(const std::vector<ExtractMessage>& messages, const std::string& inputName,
                          const std::string& outputName, SuccessMessages successes, ProgressLine& progress);
