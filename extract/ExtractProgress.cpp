// The progress that shows nothing, and byte counts as text.
#include "ExtractProgress.h"

#include <cstdio>

#include "Resource.h"

// Supplies one shared progress receiver that ignores updates and never asks to stop, and turns
// byte counts into text and phases and stop states into string-table numbers.
IExtractProgress& NoProgress() {
    class Silent : public IExtractProgress {
    public:
        void Update(const ExtractProgressState&) override {}
        bool StopRequested() override { return false; }
    };
    // Being static, the object outlives the call, so callers may keep the returned reference.
    static Silent progress;
    return progress;
}

std::string ByteSizeText(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    int unit = 0;
    // The bound 5 is the last index of kUnits, so larger counts stay in PiB; 1536 is divided once
    // and gives "1.5 KiB".
    while (bytes >= 1024.0 && unit < 5) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}

UINT ExtractPhaseTextId(ExtractPhase phase) {
    switch (phase) {
        case ExtractPhase::Copying: return IDS_PHASE_COPYING;
        case ExtractPhase::Flushing: return IDS_PHASE_FLUSHING;
        case ExtractPhase::Reserving: return IDS_PHASE_RESERVING;
        case ExtractPhase::Moving: return IDS_PHASE_MOVING;
        case ExtractPhase::Truncating: return IDS_PHASE_TRUNCATING;
        case ExtractPhase::Restoring: return IDS_PHASE_RESTORING;
        case ExtractPhase::OpeningGap: return IDS_PHASE_OPENING_GAP;
        case ExtractPhase::MovingUp: return IDS_PHASE_MOVING_UP;
        case ExtractPhase::WritingPiece: return IDS_PHASE_WRITING_PIECE;
    }
    // Reached only by a value outside the enumerators above.
    return IDS_PHASE_COPYING;
}

UINT ExtractStopNoteId(const ExtractProgressState& state) {
    switch (state.stop) {
        case ExtractStop::Finishing: return state.insert ? IDS_INSERT_STOP_FINISHING : IDS_STOP_FINISHING;
        case ExtractStop::Undoing: return IDS_STOP_UNDOING;
        // None and Stopping have no note, and 0 tells the caller so.
        default: return 0;
    }
}
