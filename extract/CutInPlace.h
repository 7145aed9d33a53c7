// The second half of a Cut: the range is in the output file already; it leaves the input file,
// the bytes behind it (the tail) move down to the start address and the file gets shorter.
//
// Order of events, and what the input holds when something fails:
// 1. The output's data, and its folder entry when the file is new, are flushed to the disk.
//    A failure here (116) leaves the input unchanged.
// 2. A range whose length is a multiple of the file system's block size, with more tail than
//    the rest of the start's block, is removed by FALLOC_FL_COLLAPSE_RANGE. An unaligned start
//    is first fixed up: the tail's first bytes are written over the end of the range's first
//    block and flushed, then the aligned part after it collapses. A refusal (EINVAL,
//    EOPNOTSUPP) undoes the fix-up from the output and the general way runs.
// 3. The general way reserves the blocks the move writes (119 when the disk is full, input
//    unchanged), moves the tail down in bounded pieces, flushes the input, reads its size again
//    (bytes another program appended meanwhile are moved too), truncates it and flushes it.
//
// At any moment of the move, some count d of the tail's first bytes stand at the start address,
// the other bytes of the tail stand where they were from address start + length + d on, and the
// range is whole in the output. After a failure the program moves back (restores the input from
// the range in the output) or on (completes the Cut); only when both fail does it tell the user
// that count, as addresses, in one more message.
//
// Every move inside the input, forward or back, keeps one rule against a power loss: a byte is
// written over only when its copy at the other place is on the disk. The bytes move in stretches
// of the range's length (at least 16 MiB) with a flush after each; a move that goes on after a
// stop or a failure flushes first; the restore flushes before it writes the range back.
//
// A failed flush is never followed by a plain retry, which may succeed without writing what the
// failed one could not: the copies made since the last good flush are made again from their
// sources and flushed, and the failure then goes on as any other. When that fails as well, or
// the copies wrote over their own sources (a range shorter than the stretch), nothing more is
// written: the message tells where the bytes stood. When only the flush after the truncation or
// the collapse fails, the Cut is complete: 170, CutNotFlushed.
//
// A range shorter than the stretch keeps a journal beside the input (CutJournal.h): each
// stretch's bytes are written to it and flushed before the stretch, forward or back, so that
// after a power loss the interrupted Cut can be completed from it. The journal is deleted when
// the input is cut or put back, and kept when the bytes are left in two parts (or the last
// flush failed), for the completion to use. Once the whole tail is at its new place, a last
// record says so before the truncation.
//
// A stop asked for through the request's progress (see ExtractProgress.h):
// - before the input's first byte changes (while flushing the output or reserving, checked
//   right after each): the input is unchanged, the output holds the range; 150, Cancelled;
// - while the tail moves: the move is undone when fewer bytes have to be written back than are
//   left to move (the input is as it was, 151, Interrupted), else completed (118, Succeeded).
//   A failure of either goes on as above;
// - during the collapse, the fix-up of an unaligned start, the last flush or the truncation:
//   these are short and run to their end; the Cut completes;
// - while an interrupted Cut is completed from its journal: the completion ends after its
//   current stretch, flushed, with the journal as it stands (Interrupted): it completes the
//   Cut when run again.
#pragma once

#include <optional>
#include <string>

#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractOutcome.h"
#include "ExtractProgress.h"
#include "Win32Types.h"

struct CutRequest {
    HANDLE input = INVALID_HANDLE_VALUE;   // open for reading and writing, a regular file
    std::string inputPath;                 // where the journal goes (see CutJournal.h)
    HANDLE output = INVALID_HANDLE_VALUE;  // holds the range from offset 0; none when an
                                           // interrupted Cut is completed from its journal
    std::string outputPath;
    bool outputIsNew = false;              // the command created the output file
    LONGLONG start = 0;
    LONGLONG length = 0;                   // greater than 0
    LONGLONG fileSize = 0;                 // the input's size when the range was copied
    IExtractProgress* progress = nullptr;  // null: no progress, no stop
    // Completing a Cut that a power loss or a crash interrupted: the tail's first `moved` bytes
    // stand at the start address (flushed), the rest where they were, and the journal that
    // told it (its newest record) is continued; `stretch` is the journal's.
    bool resume = false;
    LONGLONG moved = 0;
    LONGLONG stretch = 0;
    const JournalRecord* journalRecord = nullptr;
    JournalFile* journalFile = nullptr;  // the journal it was read from, taken over
};

// True when a Cut of `length` bytes with `tail` bytes behind them needs a journal: the move
// writes over bytes whose new copies it writes in the same stretch.
bool CutNeedsJournal(LONGLONG length, LONGLONG tail);

// Why a Cut of `length` bytes with `tail` bytes behind them cannot keep the journal it needs
// beside `inputPath`, before any file changes: the journal's name is taken by a file that is not
// Kelto's own (186; `journal` as CheckCutJournal found it), or the input's folder is not
// writable (175). Nothing when the Cut needs no journal or can keep one. The validation asks it
// of the paths before any question; the command asks it again once the input is open.
std::optional<ExtractMessage> CutJournalRefusal(const std::string& inputPath, LONGLONG length, LONGLONG tail,
                                                const CutJournalCheck& journal);

// Reports 150 for the output file and yields Cancelled: a stop before the input changed.
ExtractOutcome ReportCancelled(IExtractReporter& reporter, const std::string& outputPath);

// Removes the range from the input and reports 118, or the failure and what was left.
ExtractOutcome CutRangeOutOfInput(const CutRequest& cut, IExtractReporter& reporter);

// The least the move writes between two flushes of the input (16 MiB; a longer range moves its
// own length). Tests lower it so that small files move in many stretches. Returns the previous.
LONGLONG SetCutFlushStretch(LONGLONG bytes);
