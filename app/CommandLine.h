// What kelto's command line asks for: the dialog, with a file for its input field or without,
// the help text, the version, or nothing but a usage error. Read before the display is opened,
// so that --help and --version answer on a terminal without one.
#pragma once

#include <string>

#include "RangeRequest.h"

struct KeltoCommandLine {
    enum class Action { RunDialog, ShowHelp, ShowVersion, UsageError };
    Action action = Action::RunDialog;
    // RunDialog: the fields' texts at start, as if typed there: the input file (empty for none),
    // and with the range options the output, Copy or Cut, the start, and the end address or the
    // offset (the range's length). Nothing in them is checked before Proceed.
    RangeRequest fields;
    bool rangeGiven = false;  // --start was given: the dialog opens unfolded on the range
    std::string problem;      // UsageError: what is wrong
};

// kelto [--] [FILE] [--start ADDR [--end ADDR | --offset LEN] [--cut] [--output OUT]]
// | --help | --version. An argument that begins with "-" is an option until "--"; "-" alone is
// a file name.
KeltoCommandLine ParseKeltoCommandLine(int argc, const char* const* argv);

// Writes the help text or the version to standard output, or the usage error with the help to
// standard error, and returns the program's exit status (0, or 2 for a usage error).
int AnswerKeltoCommandLine(const KeltoCommandLine& commandLine);
