// The map beside the hex view of the main dialog, its panel unfolded, the input file chosen
// through "..." (answered by a chooser that names the file). Two cases, each run when its files
// are given:
//
// - First picture (--first BIG SMALL [SPARSE]): from the chooser closing to the end of the first
//   paint whose map has every row (from samples), for a large file against a small one, in turn
//   (the order flips every run); the samples are a fixed number of small reads, so the large file
//   must take about as long as the small one. With SPARSE (a sparse file of 2^40 bytes), the same
//   time for it alone, against its target of 100 ms. Checked: every row of the picture is known.
// - Memory (--memory FILE): the file chosen and its map computed to its last slice (every byte
//   read, holes left out). The resident memory of the idle dialog before the choice is the base;
//   the figures are the resident memory once the map is complete and the peak over it (VmHWM,
//   reset just before the choice), each less the base: the worker reads through one buffer, so
//   neither grows with the file.
//
//   bench_map [--first BIG SMALL [SPARSE]] [--memory FILE] [--runs N]   (through run-gui-test)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPeers.h"
#include "DialogBench.h"
#include "ExtractDlg.h"
#include "FileDialog.h"
#include "HexEditBase.h"
#include "Resources.h"
#include "UiTesting.h"
#include "WinApp.h"

namespace {

using benchpeers::ChoosingTheFile;
using benchpeers::Clock;
using benchpeers::Fail;
using benchpeers::PrintRatio;
using benchpeers::PrintTimes;
using benchpeers::ResetPeakResident;
using benchpeers::SecondsSince;
using benchpeers::StatusKiB;

bool EveryRowKnown(const hexview::HexMapWorker::Picture& picture) {
    return !picture.slices.empty() &&
           std::none_of(picture.slices.begin(), picture.slices.end(), [](const hexview::MapSliceInfo& info) {
               return info.state == hexview::MapSliceInfo::State::kUnknown;
           });
}

// The file chosen, then the view painted as soon as its map has every row; the seconds from the
// chooser closing to the end of that paint.
double ChooseUntilFirstPicture(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser,
                               const std::string& path) {
    chooser.m_path = path;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
    ::UpdateWindow(view.m_hWnd);  // the first paint starts the map's worker
    if (!UiTesting::PumpUntil([&] { return EveryRowKnown(view.GetMapPicture()); }, 60000)) {
        Fail("the map of " + path + " has no first picture");
    }
    view.Invalidate(FALSE);
    ::UpdateWindow(view.m_hWnd);
    return SecondsSince(chooser.closed);
}

struct Options {
    std::string bigFile, smallFile, sparseFile, memoryFile;
    int runs = 11;
};

void FirstPicture(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser, const Options& options) {
    const auto first = [&](const std::string& path) { return ChooseUntilFirstPicture(dialog, view, chooser, path); };
    first(options.smallFile);  // untimed: the first paint sets up the view's font and bitmaps
    std::vector<double> big, small, sparse;
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) {
            small.push_back(first(options.smallFile));
            big.push_back(first(options.bigFile));
        } else {
            big.push_back(first(options.bigFile));
            small.push_back(first(options.smallFile));
        }
        if (!options.sparseFile.empty()) sparse.push_back(first(options.sparseFile));
        UiTesting::Pump();
    }
    std::printf("The map's first picture, from the chooser closing to its paint (ms per run):\n");
    PrintTimes("large", big);
    PrintTimes("small", small);
    PrintRatio("large / small", big, small, 3.0);
    if (!sparse.empty()) {
        PrintTimes("sparse 2^40", sparse);
        const double median = benchpeers::Median(sparse) * 1000;
        std::printf("  sparse 2^40 median %.1f ms (target < 100)  %s\n", median, median < 100 ? "PASS" : "FAIL");
    }
    std::printf("\n");
}

void Memory(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser, const Options& options) {
    UiTesting::Pump();
    const long idleKiB = StatusKiB("VmRSS");
    if (!ResetPeakResident()) Fail("the peak resident memory cannot be reset (/proc/self/clear_refs)");
    chooser.m_path = options.memoryFile;
    const Clock::time_point start = Clock::now();
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
    ::UpdateWindow(view.m_hWnd);
    if (!UiTesting::PumpUntil([&] { return view.GetMapPicture().complete; }, 3600 * 1000)) {
        Fail("the map of " + options.memoryFile + " did not complete");
    }
    const double seconds = SecondsSince(start);
    const long afterKiB = StatusKiB("VmRSS");
    const long peakKiB = StatusKiB("VmHWM");
    const double aboveMiB = (afterKiB - idleKiB) / 1024.0;
    const double peakAboveMiB = (peakKiB - idleKiB) / 1024.0;
    struct stat st {};
    stat(options.memoryFile.c_str(), &st);
    std::printf("Memory of the map: %lld bytes, every slice read in %.1f s\n", static_cast<long long>(st.st_size),
                seconds);
    std::printf("  above idle: resident %+.1f MiB, peak %+.1f MiB  (target < 64)  %s\n", aboveMiB, peakAboveMiB,
                aboveMiB < 64 && peakAboveMiB < 64 ? "PASS" : "FAIL");
    std::printf("map-memory-above-idle-kib %ld %ld\n\n", afterKiB - idleKiB, peakKiB - idleKiB);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--first" && left >= 2) {
            options.bigFile = argv[++i];
            options.smallFile = argv[++i];
            if (i + 1 < argc && argv[i + 1][0] != '-') options.sparseFile = argv[++i];
        } else if (arg == "--memory" && left >= 1) {
            options.memoryFile = argv[++i];
        } else if (arg == "--runs" && left >= 1) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_map [--first BIG SMALL [SPARSE]] [--memory FILE] [--runs N]\n");
            return 2;
        }
    }
    res::RegisterResources();
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "bench_map needs a display; run it through run-gui-test.\n");
        return 2;
    }
    {
        ChoosingTheFile chooser;
        CExtractDlg dialog;
        UiTesting::RunModal(
            dialog,
            [&](CDialog& d) {
                auto* view = dynamic_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
                if (view == nullptr) {
                    Fail("the dialog has no hex view");
                    return;
                }
                d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HEXVIEW_TOGGLE, BN_CLICKED), 0);
                UiTesting::Pump();
                // The memory case first, while the process is fresh.
                if (!options.memoryFile.empty()) Memory(d, *view, chooser, options);
                if (!options.bigFile.empty()) FirstPicture(d, *view, chooser, options);
            },
            3600);
    }
    AfxWinTerm();
    return benchpeers::ExitStatus();
}
