// The range request of the Proceed command and its validation.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ExtractOutcome.h"
#include "Win32Types.h"

// The six values of the request as the user entered them.
struct RangeRequest {
    std::string m_strInputFile;
    std::string m_strOutputFile;  // an Insert: the piece, the file whose bytes go into the input
    int m_nMode = 0;  // 0 Copy, 1 Cut, 2 Insert
    std::string m_strStart;
    std::string m_strEnd;  // not read by an Insert (may be empty)
    int m_nEndKind = 0;  // 0 m_strEnd is the range's last byte, 1 it is the range's length; not read by an Insert
};

// The dialog's three radio buttons, in their order: IDC_MODE_COPY, IDC_MODE_CUT, then Insert's.
enum { kModeCopy = 0, kModeCut = 1, kModeInsert = 2 };
enum { kEndAddress = 0, kEndOffset = 1 };

// How the range is written, beyond the output's name: kelto-cli's choices.
struct OutputTarget {
    // kelto-cli's "-": an open stream (its standard output) that takes the range instead of an
    // output file. Copy only. The output's name is then only the name the messages give; it is
    // not completed, compared with the input, checked for free space, locked or emptied.
    HANDLE stream = INVALID_HANDLE_VALUE;
    // kelto-cli's --no-clobber: the output file is only ever created, never replaced; one that
    // exists is refused (134) before anything is written.
    bool noClobber = false;
};

// A request that passed every test, ready to be carried out.
struct ValidatedRange {
    std::string inputPath;
    std::string outputPath;  // an Insert: the piece
    int mode = kModeCopy;
    LONGLONG start = 0;   // 0 or greater; an Insert: at most the input's size (equal appends)
    LONGLONG length = 0;  // greater than 0; may still reach beyond the end of the input file;
                          // an Insert: the piece's size when it was validated
    HANDLE outputStream = INVALID_HANDLE_VALUE;  // see OutputTarget::stream
    bool noClobber = false;                      // see OutputTarget::noClobber
};

// What the validation found.
struct RangeValidation {
    // The two file names, bare names completed with the current directory as far as the tests
    // got (a refusal by a later test still completes them; the dialog shows them).
    std::string inputPath;
    std::string outputPath;
    // Every test passed.
    std::optional<ValidatedRange> range;
    // Otherwise why not: the refusal (the first failing test), or a question the user answers
    // before anything is written. Yes to the question: validate again with it among the answers.
    std::optional<ExtractMessage> message;
    // What the user is told before the refusal in `message`: the file at the input's journal
    // name that is not Kelto's own (185), before the refusal of the Cut that needs that name.
    std::vector<ExtractMessage> notes;

    bool AsksQuestion() const { return message && message->kind == MessageKind::Question; }
};

// The number that the conversion reads from an address that has text other than blanks after
// it ("0x1O0" is read as 0x1, "12abc" as 12), as the user should see it: "0x1 (1)", "12". Empty
// when the text holds no number, or nothing but blanks after it.
std::string NumberReadBeforeText(const std::string& text);

// Tests the request in a fixed order. An input whose Cut was interrupted (a journal of Kelto's
// own that matches it lies beside it) asks first whether to complete it (178); the command
// completes it before anything else, so the tests after it see the file as completed. An input
// whose journal does not match it (177) and an output with a journal of Kelto's own beside it
// (188) are refused.
//
// Every other test that can refuse comes before any question, so that a request that will be
// refused asks nothing first. Besides the fields, those the files decide, from their paths:
// a Cut into a device (135), an output that exists with no-clobber (134), a Cut of an input that
// is not a regular file (111, EINVAL: it cannot be shortened), a start at or beyond the end of
// the input (121; a range that runs past the end is only shortened, with the command's
// warning), a Cut whose short range needs a journal whose name is taken (186) or whose folder
// is not writable (175), a Cut into an existing output that another user could take it from
// (196), and the free space (109). The command makes them again once the files are open: they
// may have changed since. A missing input, or one that cannot be opened, is the command's to
// tell (111 with the system's reason).
//
// Three tests then ask rather than refuse: an address with text after its number (146: the
// number read, for Start and for End or Offset), a Cut into a file system kept in memory from
// one that is not (171: cut it there?), and an output file that exists with bytes in it (133:
// replace it?). A question in `answeredYes` (the same string number and the same first value,
// the field or the file it asks about) is not asked again.
//
// An Insert (kModeInsert) is tested in the same order and style, its second file the piece, End
// and Offset neither read nor tested, with target's stream and no-clobber not allowed (kelto-cli
// refuses "-" as a usage error): both names given (103, without End), the two names not one file
// (117), an input whose Cut or Insert was interrupted asks first (178 for a Cut, 194 for an
// Insert: put it back?), a journal beside the input that does not match (177); then a piece with
// a journal of Kelto's own beside it (237), a start that is no number (104) or negative (106), a
// piece that is no regular file or is empty (235, saying which), an input that is no regular file (111,
// EINVAL), a start past the input's end (121; equal to its size appends, and an empty input
// takes a piece at 0), a journal that cannot be kept beside the input (238: its name taken, with
// 185 as a note first, or its folder not writable), and the free space on the input's file
// system for the piece and, for a short piece, the journal's two slots (109). The one question
// is the Start address's 146. The validation does not ask whether to insert: the dialog asks
// that (string 190, helper D's) once a range comes back, with its values from it: the range's
// length, outputPath (the piece), inputPath and start. kelto-cli asks nothing.
RangeValidation ValidateRangeRequest(const RangeRequest& request, const OutputTarget& target = {},
                                     const std::vector<ExtractMessage>& answeredYes = {});

// True when the folder `drive` (see PathGetDrivePart) has at least `bytes` free bytes for the
// calling user; false also when its free space cannot be queried.
bool HasEnoughFreeSpace(const std::string& drive, ULONGLONG bytes);
