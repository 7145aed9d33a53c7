// The engine's messages on the terminal.
#include "ConsoleMessages.h"

#include <cstdio>

// Turns the engine's messages into terminal lines; a success sent to standard error takes the same
// path as warnings and failures, prefix included.
void PrintExtractMessages(const std::vector<ExtractMessage>& messages, const std::string& inputName,
                          const std::string& outputName, SuccessMessages successes, ProgressLine& progress) {
    for (const ExtractMessage& message : messages) {
        const bool success = message.kind == MessageKind::Success;
        // Skipped before the progress line is cleared, so a left-out success does not disturb it.
        if (success && successes == SuccessMessages::LeftOut) continue;
        progress.Clear();
        const std::string text = message.Text();
        if (success && successes == SuccessMessages::ToStandardOutput) {
            std::fprintf(stdout, "%s\n", text.c_str());
            // Standard output is usually buffered, fully so into a pipe or file; without the
            // flush, later lines on standard error could appear before this one.
            std::fflush(stdout);
            continue;
        }
        std::fprintf(stderr, "kelto-cli: %s\n", text.c_str());
        // After a failure message, the system's reason, as other command-line tools give it.
        const std::string reason = FailureReasonText(message, inputName, outputName);
        if (!reason.empty()) std::fprintf(stderr, "kelto-cli: %s\n", reason.c_str());
    }
}
