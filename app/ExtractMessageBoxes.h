// The messages of range extraction as the dialog shows them: one message box each.
#pragma once

#include <string>

#include "ExtractOutcome.h"

// The box's flags: the icon each message has always had (the exclamation mark for a refused
// entry and a warning, the stop sign for a failure, the information sign for a success), and
// for a question Yes and No with No the default.
UINT ExtractMessageBoxType(const ExtractMessage& message);

// Shows the message in a box; a failure's box also says, below its text, which file failed and
// the system's reason. `inputPath` and `outputPath` name the files in that reason. Returns the
// answer (IDYES or IDNO for a question, IDOK otherwise).
int ShowExtractMessage(const ExtractMessage& message, const std::string& inputPath, const std::string& outputPath);
