// The Insert: the bytes of a piece file go into the input file at the start address, the bytes
// from there on (the tail) move up by the piece's length and the file grows by it. The inverse of
// a Cut: an Insert with the Cut's input, the Cut's output as the piece and the Cut's start address
// gives back the input byte for byte.
//
// Order of events, and what the input holds when something fails:
// 1. The piece is open read-only with the share lock; its size is read again and must still be
//    `length` (else 234, Failed: nothing was changed). A piece whose size changes while it is read
//    later ends the Insert the same way, with the input put back (234, Restored).
// 2. Every Insert that changes a byte the input holds keeps a journal beside it (CutJournal.h,
//    by the same rules of trust, privacy and consent; its records say that the step is an
//    Insert): created exclusively with mode 0600, its two slots reserved and its first record,
//    InsertStart, flushed with the folder, before the input changes. A short piece (one shorter
//    than the stretch and two blocks, InsertNeedsJournalImages) keeps the bytes of every
//    stretch in it; a long one keeps only the blocks that a torn write could garble at the
//    piece's two ends. The journal cannot be kept (its folder not writable, its name taken):
//    refused before anything changes (238).
// 3. On ext4 and xfs (the file system's type, by statfs), with the start and the length
//    multiples of its block size and the start before the end, FALLOC_FL_INSERT_RANGE opens the
//    gap without moving the tail. Before it only a free-space check runs (109 when too little;
//    the journal's record InsertRange keeps a digest of the tail's first and last blocks at
//    their old place). EINVAL, EOPNOTSUPP: nothing changed, the general way runs. EFBIG: the
//    file would be too large, refused (113 with EFBIG, Refused), nothing changed. Any other
//    error (ENOSPC among them): the size says nothing, the tail is looked for by its digests and
//    the gap closed again with FALLOC_FL_COLLAPSE_RANGE at the same place (Restored); when it
//    cannot be found or closed, 232 says exactly where the bytes are (KeptElsewhere).
// 4. The general way reserves the blocks the Insert adds (109 when the disk is full, input
//    unchanged), grows the file to its new size and flushes it, then moves the tail up from its
//    end down, in stretches of at most 16 MiB through one buffer: each stretch is read, recorded
//    in the journal when it writes over bytes that are nowhere else on the disk (a short piece),
//    written at its new place and flushed before the next one begins.
// 5. The piece is written into the gap (the journal keeping first the blocks at its two ends
//    that it shares with the bytes around it), and the input flushed. The journal is removed.
//
// Every byte of the input is durable at its old or new place, or in the journal, before it is
// written over. A failed flush is never followed by a plain retry (see CutInPlace.h): the writes
// since the last good flush are made again and flushed, or nothing more is written and the
// message tells where the bytes stand.
//
// After a failure once the input had started changing, the Insert moves back (the tail down to
// the start address again and the file shortened to its old size: Restored, 229 after the
// failure's message) or on (completes the Insert), whichever writes fewer bytes; only when both
// fail does 231 tell where the bytes are (KeptElsewhere). When only the last flush, after the
// piece was written, fails, the Insert is complete: 233, CutNotFlushed (kelto-cli's exit 3).
//
// A stop asked for through the request's progress (see ExtractProgress.h):
// - before the input's first byte changes (creating the journal, reserving, checked right after
//   each): the input is unchanged; 229 as a warning, Cancelled;
// - while the tail moves up, or the piece is written: the input is put back when fewer bytes
//   have to be written back than are left to write (229 as a warning, Interrupted), else the Insert is
//   completed (Succeeded). A failure of either goes on as above;
// - during FALLOC_FL_INSERT_RANGE and the last flush: these are short and run to their end.
//
// A power loss or a crash leaves the journal: the next command given the input (the dialog's
// question 194, kelto-cli --recover FILE) puts the input back as it was from it: an interrupted
// Insert is always undone, never completed, since the piece lies whole in its own file
// (CutRecovery.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CutRecovery.h"
#include "ExtractOutcome.h"
#include "ExtractProgress.h"
#include "Win32Types.h"

// The success message of an Insert, the dialog's text (string 191, helper D's; the engine
// reports it with the number alone until the name is in Resource.h). Its values: %1 the count
// of bytes inserted (grouped decimal), %2 the piece's path, %3 the input's path, %4 the start
// address as 0x hex, %5 its decimal, %6 the input's new size (grouped decimal).
constexpr UINT kInsertSucceededStringId = 191;

struct InsertRequest {
    HANDLE input = INVALID_HANDLE_VALUE;  // open for reading and writing, locked, a regular file
    std::string inputPath;                // where the journal goes (see CutJournal.h)
    HANDLE piece = INVALID_HANDLE_VALUE;  // open for reading with the share lock, a regular file
    std::string piecePath;
    LONGLONG start = 0;                   // 0 to fileSize
    LONGLONG length = 0;                  // the piece's size as the validation and the command
                                          // read it: greater than 0
    LONGLONG fileSize = 0;                // the input's size when the command opened it
    IExtractProgress* progress = nullptr; // null: no progress, no stop
};

// True when an Insert of `length` bytes with `tail` bytes from the start address on keeps the
// bytes of its stretches in its journal (a short piece: each stretch writes over bytes that are
// nowhere else on the disk). `block` is the file system's block size (0: 4096).
bool InsertNeedsJournalImages(LONGLONG length, LONGLONG tail, LONGLONG block = 0);

// The bytes the journal of such an Insert takes on the disk (its two slots), for the validation's
// free-space test: a short piece's, two stretches and their blocks; a long one's, a few blocks.
LONGLONG InsertJournalBytes(LONGLONG length, LONGLONG tail, LONGLONG block = 0);

// Why an Insert into `inputPath` cannot keep its journal, before any file changes: the journal's
// name is taken by a file that is not Kelto's own (`journal` as CheckCutJournal found it), or the
// input's folder is not writable (238, with what stops it). Nothing when it can keep one. The
// validation asks it of the paths before any question; the command asks it again once the input
// is open.
std::optional<ExtractMessage> InsertJournalRefusal(const std::string& inputPath, const CutJournalCheck& journal);

// Inserts the piece into the input and reports nothing on success (the caller reports the
// success message), or the failure and what was left.
ExtractOutcome InsertPieceIntoInput(const InsertRequest& insert, IExtractReporter& reporter);

// Puts back the Insert into `input` that a power loss or a crash interrupted, from the journal it
// was read from (taken over; removed once the input is as it was): the tail's last `moved` bytes
// stand `length` higher (the record's stretch already undone from its image), the rest where they
// were. Succeeded when the input is back at its size before the Insert; else the messages say
// where the bytes are (KeptElsewhere). A put-back runs to its end.
struct JournalRecord;
class JournalFile;
ExtractOutcome PutInterruptedInsertBack(HANDLE input, const std::string& inputPath, JournalFile&& journal,
                                        const JournalRecord& newest, LONGLONG moved, IExtractProgress& progress,
                                        IExtractReporter& reporter);

// Where the tail stands after FALLOC_FL_INSERT_RANGE failed, found by the digests of its first and
// last `edge` bytes at their old place (`first`, `last`): where it was, with the old size
// (Unmoved); the gap found and closed again (FALLOC_FL_COLLAPSE_RANGE, or the truncation when
// nothing had shifted yet), the file as it was and flushed (Closed); or not found (Lost).
enum class TailPlace { Unmoved, Closed, Lost };
TailPlace FindInsertedTail(HANDLE input, LONGLONG start, LONGLONG length, LONGLONG sizeBefore, std::uint64_t first,
                           std::uint64_t last, LONGLONG edge);

// The most the move up writes between two flushes of the input (16 MiB). Tests lower it so that
// small files move in many stretches. Returns the previous.
LONGLONG SetInsertFlushStretch(LONGLONG bytes);

// Whether FALLOC_FL_INSERT_RANGE is tried: true by default. Tests turn it off to run the general
// way on ext4 and xfs. Returns the previous.
bool SetInsertRangeAllowed(bool allowed);
