// What the benchmarks that drive the real dialog share: the process's memory figures, and a
// chooser that answers with a path and notes when it closed.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "BenchPeers.h"
#include "FileDialog.h"

namespace benchpeers {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM", "RssAnon"); -1 when missing.
inline long StatusKiB(const char* field) {
    long found = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr) {
            long kib = 0;
            char name[64];
            if (std::sscanf(line, "%63[^:]: %ld kB", name, &kib) == 2 && std::strcmp(name, field) == 0) found = kib;
        }
        std::fclose(status);
    }
    return found;
}

// Starts the peak resident size (VmHWM) again from the present one; false when it cannot.
inline bool ResetPeakResident() {
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr) return false;
    const bool written = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && written;
}

// Answers every chooser with the path it holds now, and notes when it answered: the moment the
// chooser closes.
class ChoosingTheFile : public IFileDialogSink {
public:
    ChoosingTheFile() { m_previous = SetFileDialogSink(this); }
    ~ChoosingTheFile() override { SetFileDialogSink(m_previous); }
    int RunFileDialog(const FileDialogRequest&, std::string& path) override {
        path = m_path;
        closed = Clock::now();
        return IDOK;
    }
    std::string m_path;
    Clock::time_point closed;

private:
    IFileDialogSink* m_previous = nullptr;
};

}  // namespace benchpeers
