// How a range extraction tells its progress and learns that it should stop.
#pragma once

#include <string>

#include "Win32Types.h"

// The phases as the user sees them, in the order a Cut runs them. Restoring follows a stop (or a
// failure) that puts the input back as it was.
enum class ExtractPhase {
    Copying,     // the range into the output file
    Flushing,    // the output to the disk (a Cut, before the input changes); cannot be cut off
    Reserving,   // the blocks the move writes; cannot be cut off
    Moving,      // the bytes that follow the range, down to the start address
    Truncating,  // the input to its new size, and its last flush
    Restoring,   // the input back as it was
    // An Insert's phases (with Reserving and Restoring): the input grows, its tail moves up.
    OpeningGap,   // FALLOC_FL_INSERT_RANGE; cannot be cut off
    MovingUp,     // the bytes from the start address on, up by the piece's length
    WritingPiece, // the piece into the gap, and the input's last flush
};

// The string that names the phase in the progress window (Restoring: also kelto-cli's line).
UINT ExtractPhaseTextId(ExtractPhase phase);

// What a stop asked for during the work turned into.
enum class ExtractStop {
    None,       // no stop asked for, or not yet seen
    Stopping,   // seen; the input is unchanged and the work ends at once
    Finishing,  // seen once the input had started changing: the Cut is being completed
    Undoing,    // seen once the input had started changing: the input is being put back
};

struct ExtractProgressState {
    ExtractPhase phase = ExtractPhase::Copying;
    LONGLONG done = 0;   // bytes of the whole operation done: the copy, then for a Cut the move
    LONGLONG total = 0;  // the range's length, plus for a Cut the bytes that follow it;
                         // while Restoring, the bytes the restore writes
    ExtractStop stop = ExtractStop::None;
    bool insert = false;  // the command is an Insert: `total` is the tail plus the piece's length
};

// The note under the phase once a stop was seen (Finishing, Undoing), for the command `state`
// tells; 0 for none.
UINT ExtractStopNoteId(const ExtractProgressState& state);

// Receives the progress and answers whether to stop. Both are called on the thread that runs the
// extraction, at the start of each phase and after each piece (at most 64 MiB), so a stop takes
// effect at the next piece; one asked for during Flushing or Reserving takes effect right after.
class IExtractProgress {
public:
    virtual ~IExtractProgress() = default;
    virtual void Update(const ExtractProgressState& state) = 0;
    virtual bool StopRequested() = 0;
};

// Shows nothing and never stops.
IExtractProgress& NoProgress();

// A byte count as people read it: "512 B", "3.4 KiB", "1.2 GiB" (one decimal from KiB on).
std::string ByteSizeText(double bytes);
