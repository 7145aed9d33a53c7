// The progress that shows nothing, and byte counts as text.
#include "ExtractProgress.h"

#include <cstdio>

IExtractProgress& NoProgress() {
    class Silent : public IExtractProgress {
    public:
        void Update(const ExtractProgressState&) override {}
        bool StopRequested() override { return false; }
    };
    // One object without state serves every caller, and being static it outlives the references
    // handed out.
    static Silent progress;
    return progress;
}

std::string ByteSizeText(double bytes) {
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    int unit = 0;
    // The bound keeps the index at PiB, the last unit, however large the count; 3482 is divided
    // once and gives "3.4 KiB".
    while (bytes >= 1024.0 && unit < 5) {
        bytes /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
    return text;
}
