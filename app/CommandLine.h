// What kelto's command line asks for: the dialog, with a file for its input field or without,
// the help text, the version, or nothing but a usage error. Read before the display is opened,
// so that --help and --version answer on a terminal without one.
#pragma once

#include <string>

struct KeltoCommandLine {
    enum class Action { RunDialog, ShowHelp, ShowVersion, UsageError };
    Action action = Action::RunDialog;
    std::string fileName;  // RunDialog: the file for the input field; empty for none
    std::string problem;   // UsageError: what is wrong
};

// kelto [--] [FILE] | --help | --version. An argument that begins with "-" is an option until
// "--"; "-" alone is a file name.
KeltoCommandLine ParseKeltoCommandLine(int argc, const char* const* argv);

// Writes the help text or the version to standard output, or the usage error with the help to
// standard error, and returns the program's exit status (0, or 2 for a usage error).
int AnswerKeltoCommandLine(const KeltoCommandLine& commandLine);
