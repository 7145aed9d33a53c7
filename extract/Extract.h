// The Proceed command: copy a range of the input file into the output file, or cut it out.
#pragma once

#include <functional>

#include "ExtractOutcome.h"
#include "ExtractProgress.h"
#include "Messages.h"
#include "RangeRequest.h"
#include "Win32Types.h"

// The file handles of one command. Whatever is still open when the holder ends is closed, in
// the order input, output.
struct FileHandles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;

    FileHandles() = default;
    FileHandles(const FileHandles&) = delete;
    FileHandles& operator=(const FileHandles&) = delete;
    ~FileHandles();

    // Closes one of the fields now and sets it back to INVALID_HANDLE_VALUE.
    static void Close(HANDLE& handle);
};

// Answers a question of the validation: true for Yes.
using QuestionAnswer = std::function<bool(const ExtractMessage& question)>;

// The Proceed command for a caller without message boxes (kelto-cli, the scan's extraction):
// validates the request, putting each question to `answer` (none: Yes to every one, for a
// caller that has told the user already or cannot ask), and carries the range out. The outcome
// holds the validation's refusal (Refused, after its notes, with the file and errno it carries)
// or the command's messages; after a No it is Refused and holds none. A request that the
// validation refuses puts no question to `answer`, but for the completion of an interrupted Cut
// (178), asked first.
ExtractOutcome ExtractRange(const RangeRequest& request, const OutputTarget& target = {},
                            IExtractProgress& progress = NoProgress(), const QuestionAnswer& answer = nullptr);

// Carries out a validated range with the command's file handles and wait cursor, telling
// `progress` how far it got and stopping when it asks to (see ExtractProgress.h). Its messages
// come back in the outcome, in order.
//
// What the files hold after each way it can end:
// - first, an interrupted Cut of the input is completed from its journal (CutRecovery.h; the
//   validation asked); its messages come first, and a journal that does not match ends the
//   command (177, Failed); a file at the journal's name that is not Kelto's own is named (185)
//   and left alone, and a Cut that needs that name is refused (186) with no file changed;
// - 175 (a Cut of a short range whose input's folder is not writable, so it cannot keep its
//   journal): no file has changed, the output is not created;
// - 111, 112: no file has changed (a Cut refuses an input that is not a regular file, such as
//   a block device, with 111: it could not be shortened);
// - 134 (an output that exists, with no-clobber), 135 (a Cut into a device): no file has changed;
// - 113 before the output is opened, 121: no file has changed (the output is not created);
// - a failure during the copy (113, 114, 116): the output holds what was copied so far, the
//   input is unchanged; a new output that nothing was written into is removed again;
// - a copy to an output stream (kelto-cli's "-") writes at the stream's position and moves it
//   past the bytes written; after a failure they are the bytes copied so far;
// - a stop during the copy (Cancelled, 150): the output holds what was copied so far (it is
//   kept), the input is unchanged;
// - for a Cut, everything after the copy: see CutInPlace.h;
// - an Insert (kModeInsert) opens the input for reading and writing, locked, and the piece
//   (outputPath) read-only with the share lock, tests again what the validation tested of them
//   (111 or 112 when one cannot be opened, 235, 121, 238 as the validation), copies nothing, and
//   runs InsertPieceIntoInput (see InsertPiece.h). On success the last message is the Insert's
//   (kInsertSucceededStringId, MessageKind::Success). The phases it tells are Reserving,
//   OpeningGap, MovingUp, WritingPiece and Restoring, with ExtractProgressState::insert set.
ExtractOutcome CopyOrCutRange(const ValidatedRange& range, FileHandles& handles, WaitCursorScope& waitCursor,
                              IExtractProgress& progress = NoProgress());
