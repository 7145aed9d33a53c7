// Completing a Cut that a power loss or a crash interrupted, from the journal beside its input
// (see CutJournal.h), and what a command that was not asked to complete one finds beside a file.
//
// Only a journal that is Kelto's own is read (JournalFile's rules of trust); anything else at
// its name is left alone and named, and the command goes on as if there were none. The newest
// whole record tells how far the Cut got. Before anything is written, the journal must name the
// file (its inode, and its birth time and inode generation where kept), the file must have the
// size the record gives, the digest of the last finished stretch must match the bytes at their
// new place (only this Cut put them there), and the bytes the record's stretch neither writes
// nor changes must still be those of its image. Then the blocks the stretch writes are written
// again from the journal and flushed, and the move goes on from there to the truncation, with
// the journal kept up as in any Cut; at the end it is removed. The same holds for the blocks
// kept by a Start written before the range went back (then the move begins anew) and by the
// Moved written before the truncation (then the file is cut again, unless it is cut already
// and that block is as kept: then only the journal goes). A journal whose records cannot be
// read, or that does not match, is never removed: the command stops and names it.
#pragma once

#include <string>
#include <vector>

#include "ExtractOutcome.h"
#include "ExtractProgress.h"

enum class CutRecoveryResult {
    NoJournal,  // no journal lies beside the file
    Removed,    // the journal of a Cut that had completed, had been put back, or had not begun to
                // move (its journal still being created): removed, no message
    Completed,  // the interrupted Cut was completed (176), or the interrupted Insert put back (239)
    Mismatch,   // the journal does not match the file or cannot be read: nothing changed (177)
    Failed,     // the file could not be opened or the completion failed: the messages say where
                // the bytes are; the journal stays
    Untrusted,  // the file at the journal's name is not Kelto's own: left alone (185); the
                // command may go on as if there were no journal
    Stopped,    // a stop was asked for: the completion ended after its current stretch, the
                // journal keeps the rest (195)
};

struct CutRecovery {
    CutRecoveryResult result = CutRecoveryResult::NoJournal;
    std::vector<ExtractMessage> messages;

    // The command that was given the file must not go on.
    bool StopsTheCommand() const {
        return result == CutRecoveryResult::Mismatch || result == CutRecoveryResult::Failed ||
               result == CutRecoveryResult::Stopped;
    }
};

// What lies beside a file, found without writing anything.
enum class JournalFinding {
    None,         // no journal
    Untrusted,    // a file at the journal's name that is not Kelto's own (185 in `messages`)
    Finished,     // Kelto's own journal with nothing left to do: it may be removed
    Interrupted,  // Kelto's own journal of an interrupted Cut of this very file
    Mismatch,     // Kelto's own journal that does not match the file or cannot be read (177)
};

struct CutJournalCheck {
    JournalFinding finding = JournalFinding::None;
    std::vector<ExtractMessage> messages;
    // Interrupted: the file's size once its Cut is completed, or its Insert put back.
    LONGLONG sizeOnceCompleted = 0;
    // Interrupted: the journal is an Insert's (put back, never completed), not a Cut's.
    bool insert = false;
};

// Looks at the journal beside `path` and at the file, reading only.
CutJournalCheck CheckCutJournal(const std::string& path);

// The question to put before the completion (178), as a validation puts its questions.
ExtractMessage CompleteInterruptedCutQuestion(const std::string& path);

// The question for what `check` found beside `path` (Interrupted): 178 for a Cut, 194 for an
// Insert (put the file back as it was?). Both name the file first, then the journal.
ExtractMessage InterruptedJournalQuestion(const std::string& path, const CutJournalCheck& check);

// What kelto-cli says instead of that question (it completes or puts back only with --recover):
// 187 for a Cut, 230 for an Insert; and the hex view panel's note, 189 or 236.
ExtractMessage RecoverFirstMessage(const std::string& path, const CutJournalCheck& check);
UINT InterruptedJournalNoteId(const CutJournalCheck& check);

// Completes the interrupted Cut of `path`, or removes a journal that has nothing left to do. A
// file that cannot be opened fails with the system's reason (111), journal or not. A stop asked
// for through `progress` ends the completion after its current stretch (Stopped).
//
// An Insert's journal is judged by the same rules (the file it names, its size, the digest of
// the last finished stretch, the image's unwritten bytes) and the Insert is put back: the blocks
// the record's stretch or piece wrote are written again as they were, the tail moves down to the
// start address again and the file is cut to its old size (239, Completed). A put-back runs to
// its end: a stop asked for during it is shown as Undoing and changes nothing.
CutRecovery RecoverInterruptedCut(const std::string& path, IExtractProgress& progress = NoProgress());
