// The hex view panel's two heavy operations, each against a peer that does the same work, run
// in turn in the same process so that both sides see the same machine:
//
// - Loading: from the input file's choice ("..." answered by a chooser that names the file) to
//   the painted view, in the real main dialog with its panel unfolded, against
//   `dd if=FILE of=/dev/null bs=512M count=1`, which reads the file with one read into one
//   buffer as the panel does. The clock stops once the view's paint handler has run: the dialog
//   asks for a repaint when it shows the new bytes, and UpdateWindow makes it happen at once.
// - Searching: Find next for a text that is not in the file (so the whole file is searched), and
//   FindTextNoCase alone over the same bytes, against `LC_ALL=C grep -a -F -i -q TEXT FILE`; the
//   same for bytes written as escapes (\x1f\x8b\x08 before the text) against grep given those
//   bytes.
//
// Runs of the two sides alternate; medians and ratios are printed. The bytes shown are compared
// with the file, and the positions the search finds (for the absent text and for texts taken
// from the file with their letters' case turned) with a plain comparison at every position and
// with grep's. Any difference ends the program with status 1. The peak resident memory of the
// process is read after the loads.
//
//   bench_panel FILE TEXT [RUNS [--load-only]]      (on a display: run it through run-gui-test)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <wx/event.h>
#include <wx/window.h>

#include "BenchPeers.h"
#include "ExtractDlg.h"
#include "FileDialog.h"
#include "FindText.h"
#include "HexEditBase.h"
#include "Layer.h"
#include "Resources.h"
#include "UiTesting.h"
#include "WinApp.h"
#include "WindowServices.h"

namespace {

using benchpeers::Clock;
using benchpeers::Median;
using benchpeers::RunProgram;
using benchpeers::SecondsSince;

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process's resident memory now, from /proc: all of it, its own (anonymous) pages, and the
// pages of mapped files (mostly the program's and the toolkit's libraries).
std::string ResidentNow() {
    std::string summary;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), status) != nullptr) {
            long kib = 0;
            char name[64];
            if (std::sscanf(line, "%63[^:]: %ld kB", name, &kib) == 2 &&
                (std::strcmp(name, "VmRSS") == 0 || std::strcmp(name, "RssAnon") == 0 ||
                 std::strcmp(name, "RssFile") == 0)) {
                char part[96];
                std::snprintf(part, sizeof(part), "%s%s %.1f MiB", summary.empty() ? "" : ", ",
                              name, kib / 1024.0);
                summary += part;
            }
        }
        std::fclose(status);
    }
    return summary;
}

int g_failures = 0;

void Fail(const std::string& what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what.c_str());
    ++g_failures;
}

// Answers every chooser with the file.
class ChoosingTheFile : public IFileDialogSink {
public:
    explicit ChoosingTheFile(std::string path) : m_path(std::move(path)) {
        m_previous = SetFileDialogSink(this);
    }
    ~ChoosingTheFile() override { SetFileDialogSink(m_previous); }
    int RunFileDialog(const FileDialogRequest&, std::string& path) override {
        path = m_path;
        return IDOK;
    }

private:
    std::string m_path;
    IFileDialogSink* m_previous = nullptr;
};

// Counts the view's paints; it sees each paint event before the view's own handler does.
class PaintCounter : public wxEvtHandler {
public:
    PaintCounter() {
        Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
    }
    int paints = 0;
};

// The selection's two ends, as the view keeps them.
struct SelectionOfView {
    static std::pair<UINT, UINT> Of(const CHexEditBase& view) {
        std::pair<UINT, UINT> ends;
        view.GetSelection(ends.first, ends.second);
        return ends;
    }
};

// The first position from `from` on where the text stands, letters of either case equal: the
// comparison at every position that the search must agree with.
UINT PlainSearch(const BYTE* data, UINT size, UINT from, const std::string& text) {
    const UINT n = static_cast<UINT>(text.size());
    BYTE lower[256];
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<BYTE>(std::tolower(c));
    for (UINT i = from; n <= size && i <= size - n; ++i) {
        UINT j = 0;
        while (j < n && lower[data[i + j]] == lower[static_cast<BYTE>(text[j])]) ++j;
        if (j == n) return i;
    }
    return size;
}

// Eight letters and digits from `start` on, with the case of each letter turned; empty when
// there are none.
std::string TextFromData(const BYTE* data, UINT size, UINT start) {
    for (UINT i = start; i + 8 <= size; ++i) {
        if (std::all_of(data + i, data + i + 8, [](BYTE b) { return std::isalnum(b) != 0; })) {
            std::string text(reinterpret_cast<const char*>(data + i), 8);
            for (char& c : text) {
                c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                                : static_cast<char>(std::toupper(c));
            }
            return text;
        }
    }
    return std::string();
}

struct Options {
    std::string file;
    std::string absentText;
    int runs = 11;
    bool loadOnly = false;  // the loads and the memory figures, no search
};

void PrintTimes(const char* name, const std::vector<double>& times) {
    std::printf("  %-26s", name);
    for (double t : times) std::printf(" %7.1f", t * 1000);
    std::printf("   median %7.1f ms\n", Median(times) * 1000);
}

void PrintRatio(const char* what, double ours, double peer, double target) {
    const double ratio = ours / peer;
    std::printf("  %-34s %6.3f  (target <= %.2f)  %s\n", what, ratio, target,
                ratio <= target ? "PASS" : "FAIL");
}

void CompareWithFile(const CHexEditBase& view, const std::string& path, UINT size) {
    if (view.GetData() == nullptr || view.GetDataLength() != size) {
        Fail("the view does not show the whole file");
        return;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<BYTE> chunk(4 << 20);
    for (UINT at = 0; fd >= 0 && at < size;) {
        const ssize_t got = pread(fd, chunk.data(), chunk.size(), at);
        if (got <= 0 || std::memcmp(chunk.data(), view.GetData() + at, got) != 0) {
            Fail("the view's bytes differ from the file's at " + std::to_string(at));
            break;
        }
        at += static_cast<UINT>(got);
    }
    if (fd >= 0) close(fd);
}

void Loading(CDialog& dialog, CHexEditBase& view, const Options& options, UINT size) {
    PaintCounter counter;
    wxWindow* window = layer::ToWindow(view.m_hWnd);
    window->PushEventHandler(&counter);
    const std::vector<std::string> dd = {"dd", "if=" + options.file, "of=/dev/null", "bs=512M",
                                         "count=1"};
    const auto load = [&]() {
        const int before = counter.paints;
        const Clock::time_point start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
        ::UpdateWindow(view.m_hWnd);
        const double seconds = SecondsSince(start);
        if (counter.paints == before) Fail("the view did not paint the loaded file");
        return seconds;
    };
    const auto readWithDd = [&]() {
        const Clock::time_point start = Clock::now();
        if (RunProgram(dd) != 0) Fail("dd failed");
        return SecondsSince(start);
    };
    const long peakBeforeKiB = PeakResidentKiB();
    std::printf("resident before the first load: %s (peak so far %.1f MiB)\n", ResidentNow().c_str(),
                peakBeforeKiB / 1024.0);
    load();  // untimed: the first paint of the view sets up its font and bitmaps
    readWithDd();
    std::vector<double> ours, peer;
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) {
            peer.push_back(readWithDd());
            ours.push_back(load());
        } else {
            ours.push_back(load());
            peer.push_back(readWithDd());
        }
        UiTesting::Pump();
    }
    const long peakKiB = PeakResidentKiB();
    std::printf("resident after the loads: %s\n\n", ResidentNow().c_str());
    window->PopEventHandler();
    CompareWithFile(view, options.file, size);

    std::printf("Loading %u bytes, choice to painted view (ms per run):\n", size);
    PrintTimes("panel (browse + paint)", ours);
    PrintTimes("dd bs=512M count=1", peer);
    PrintRatio("panel / dd", Median(ours), Median(peer), 1.2);
    const double fileMiB = size / 1048576.0;
    const double peakMiB = peakKiB / 1024.0;
    std::printf("  peak resident memory %.1f MiB = file %.1f MiB + %.1f MiB  (target <= +64)  %s\n",
                peakMiB, fileMiB, peakMiB - fileMiB, peakMiB - fileMiB <= 64 ? "PASS" : "FAIL");
    std::printf("  of which the loads added %.1f MiB to the peak before them\n",
                (peakKiB - peakBeforeKiB) / 1024.0);
}

void Searching(CDialog& dialog, CHexEditBase& view, const Options& options) {
    const BYTE* data = view.GetData();
    const UINT size = view.GetDataLength();
    if (data == nullptr) return;
    const auto* text = reinterpret_cast<const BYTE*>(options.absentText.data());
    const UINT n = static_cast<UINT>(options.absentText.size());
    const std::vector<std::string> grep = {"grep", "-a", "-F", "-i", "-q", "-e", options.absentText,
                                           options.file};

    // The text must be absent for every side, or the timings compare different work.
    if (FindTextNoCase(data, size, 0, text, n) != size) Fail("FindTextNoCase finds the absent text");
    if (PlainSearch(data, size, 0, options.absentText) != size) {
        Fail("the text \"" + options.absentText + "\" is in the file; choose another");
    }
    dialog.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(options.absentText.c_str());

    const auto findNext = [&]() {
        const Clock::time_point start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_NEXT, BN_CLICKED), 0);
        return SecondsSince(start);
    };
    const auto findText = [&]() {
        const Clock::time_point start = Clock::now();
        const UINT found = FindTextNoCase(data, size, 0, text, n);
        const double seconds = SecondsSince(start);
        if (found != size) Fail("FindTextNoCase finds the absent text");
        return seconds;
    };
    const auto grepFile = [&]() {
        const Clock::time_point start = Clock::now();
        if (RunProgram(grep) != 1) Fail("grep finds the absent text, or fails");
        return SecondsSince(start);
    };
    findNext();
    grepFile();
    std::vector<double> command, direct, peer;
    for (int run = 0; run < options.runs; ++run) {
        peer.push_back(grepFile());
        command.push_back(findNext());
        direct.push_back(findText());
        UiTesting::Pump();
    }
    if (SelectionOfView::Of(view).first != 0xFFFFFFFF) Fail("Find next selected the absent text");

    std::printf("\nSearching %u bytes for the absent \"%s\" (ms per run):\n", size,
                options.absentText.c_str());
    PrintTimes("Find next", command);
    PrintTimes("FindTextNoCase", direct);
    PrintTimes("grep -a -F -i -q", peer);
    PrintRatio("Find next / grep", Median(command), Median(peer), 1.5);
    PrintRatio("FindTextNoCase / grep", Median(direct), Median(peer), 1.5);

    // Bytes written as escapes: a gzip header before the absent text, against grep given the
    // same bytes.
    const std::string escapedText = "\\x1f\\x8b\\x08" + options.absentText;
    FindPattern pattern;
    if (!ParseFindText(escapedText, pattern)) Fail("the escaped text does not parse");
    if (FindPatternNoCase(data, size, 0, pattern) != size ||
        PlainSearch(data, size, 0, pattern.bytes) != size) {
        Fail("the escaped text is in the file; choose another");
    }
    dialog.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(escapedText.c_str());
    const std::vector<std::string> grepBytes = {"grep", "-a", "-F", "-i", "-q", "-e", pattern.bytes,
                                                options.file};
    const auto findPattern = [&]() {
        const Clock::time_point start = Clock::now();
        const UINT found = FindPatternNoCase(data, size, 0, pattern);
        const double seconds = SecondsSince(start);
        if (found != size) Fail("FindPatternNoCase finds the absent bytes");
        return seconds;
    };
    const auto grepBytesFile = [&]() {
        const Clock::time_point start = Clock::now();
        if (RunProgram(grepBytes) != 1) Fail("grep finds the absent bytes, or fails");
        return SecondsSince(start);
    };
    findNext();
    grepBytesFile();
    std::vector<double> escapedCommand, escapedDirect, escapedPeer;
    for (int run = 0; run < options.runs; ++run) {
        // The order flips every run, so neither side always runs on a warmer cache.
        if (run % 2 == 0) escapedPeer.push_back(grepBytesFile());
        escapedCommand.push_back(findNext());
        escapedDirect.push_back(findPattern());
        if (run % 2 != 0) escapedPeer.push_back(grepBytesFile());
        UiTesting::Pump();
    }
    if (SelectionOfView::Of(view).first != 0xFFFFFFFF) Fail("Find next selected the absent bytes");
    std::printf("\nSearching for the absent \"%s\" (ms per run):\n", escapedText.c_str());
    PrintTimes("Find next", escapedCommand);
    PrintTimes("FindPatternNoCase", escapedDirect);
    PrintTimes("grep -a -F -i -q (the same bytes)", escapedPeer);
    PrintRatio("Find next / grep", Median(escapedCommand), Median(escapedPeer), 1.0);
    PrintRatio("FindPatternNoCase / grep", Median(escapedDirect), Median(escapedPeer), 1.0);

    // Texts that are there: taken from the start, the middle and the end of the file.
    std::printf("\nPositions of texts taken from the file:\n");
    for (UINT start : {0u, size / 2, size - std::min<UINT>(size, 1 << 20)}) {
        const std::string present = TextFromData(data, size, start);
        if (present.empty()) continue;
        const auto* presentBytes = reinterpret_cast<const BYTE*>(present.data());
        const UINT m = static_cast<UINT>(present.size());
        const UINT ours = FindTextNoCase(data, size, 0, presentBytes, m);
        const UINT plain = PlainSearch(data, size, 0, present);
        std::string grepOutput;
        RunProgram({"grep", "-a", "-F", "-i", "-b", "-o", "-m", "1", "-e", present, options.file},
                   &grepOutput);
        const long long byGrep = grepOutput.empty() ? -1 : std::atoll(grepOutput.c_str());
        const UINT oursNext = ours < size ? FindTextNoCase(data, size, ours + 1, presentBytes, m) : size;
        const UINT plainNext = ours < size ? PlainSearch(data, size, ours + 1, present) : size;
        // Find next starts from the beginning after a search that found nothing.
        dialog.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(options.absentText.c_str());
        findNext();
        dialog.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(present.c_str());
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_NEXT, BN_CLICKED), 0);
        const auto selection = SelectionOfView::Of(view);
        std::printf("  \"%s\": FindTextNoCase %u, plain %u, grep %lld, Find next selects %u-%u; "
                    "next %u, plain %u\n",
                    present.c_str(), ours, plain, byGrep, selection.first, selection.second,
                    oursNext, plainNext);
        if (ours != plain || byGrep != static_cast<long long>(plain) || oursNext != plainNext ||
            selection.first != plain || selection.second != plain + m - 1) {
            Fail("positions of \"" + present + "\" differ");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_panel FILE TEXT [RUNS [--load-only]]\n");
        return 2;
    }
    Options options;
    options.file = argv[1];
    options.absentText = argv[2];
    if (argc > 3) options.runs = std::max(1, std::atoi(argv[3]));
    options.loadOnly = argc > 4 && std::strcmp(argv[4], "--load-only") == 0;
    const int fd = open(options.file.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t length = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
    if (fd >= 0) close(fd);
    if (length <= 0 || length >= 0x1FFFFC00) {
        std::fprintf(stderr, "bench_panel: %s must hold 1 to 0x1FFFFBFF bytes\n", argv[1]);
        return 2;
    }
    res::RegisterResources();
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "bench_panel needs a display; run it through run-gui-test.\n");
        return 2;
    }
    std::printf("resident with the toolkit started: %s\n", ResidentNow().c_str());
    {
        ChoosingTheFile chooser(options.file);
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
                Loading(d, *view, options, static_cast<UINT>(length));
                if (!options.loadOnly) Searching(d, *view, options);
            },
            3600);
    }
    AfxWinTerm();
    if (g_failures != 0) std::fprintf(stderr, "%d mismatch(es)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
