// Completing a Cut that a power loss or a crash interrupted, from the journal beside its input
// (see CutJournal.h). Any command that is given a file first looks for its journal.
//
// The newest whole record tells how far the Cut got. Before anything is written, the journal
// must match the file: the same inode, the size before the Cut, and the bytes of the record's
// stretch that the stretch itself does not write over still at their place (a later stretch
// would have changed them, and begins only after its own record is on the disk). Then the
// record's stretch is written again from the journal and flushed, and the move goes on from
// there to the truncation, with the journal kept up as in any Cut; at the end it is deleted.
#pragma once

#include <string>
#include <vector>

#include "ExtractOutcome.h"
#include "ExtractProgress.h"

enum class CutRecoveryResult {
    NoJournal,  // no journal lies beside the file
    Removed,    // the journal of a Cut that had completed, had been put back, or had not begun to
                // move (its journal still being created): deleted, no message
    Completed,  // the interrupted Cut was completed (176)
    Mismatch,   // the journal does not match the file or is damaged: nothing changed (177)
    Failed,     // the file could not be opened or the completion failed: the messages say where
                // the bytes are; the journal stays
};

struct CutRecovery {
    CutRecoveryResult result = CutRecoveryResult::NoJournal;
    std::vector<ExtractMessage> messages;

    // The command that was given the file must not go on.
    bool StopsTheCommand() const {
        return result == CutRecoveryResult::Mismatch || result == CutRecoveryResult::Failed;
    }
};

// True when a journal lies beside `path`.
bool HasCutJournal(const std::string& path);

// The question to put before the completion (178), as a validation puts its questions.
ExtractMessage CompleteInterruptedCutQuestion(const std::string& path);

// Completes the interrupted Cut of `path`, or deletes a journal that has nothing left to do.
CutRecovery RecoverInterruptedCut(const std::string& path, IExtractProgress& progress = NoProgress());
