// The hex view panel in the real main dialog, its panel unfolded, the input file chosen through
// "..." (answered by a chooser that names the file). Three cases, each run when its files are
// given:
//
// - Memory (--memory SPARSE): a large sparse file chosen, painted and brought to its last row
//   with Ctrl+End, pressed as a person would with the view focused. The resident memory before
//   the choice, with the dialog idle and the view empty, is the base; the figures are the
//   resident memory after Ctrl+End and the peak over the choice (VmHWM, reset just before it),
//   each less the base. The view reads the file through a small cache of pages, so neither may
//   grow with the file. Checked: the caret is on the last byte and the view's top row is the
//   last one it can scroll to, painted after the key.
// - Opening (--open BIG SMALL): from the chooser closing to the view's first painted rows, for a
//   large file against a small one with the same first bytes, in turn (the order flips every
//   run). Opening reads the file's size and the bytes of one screen, so the large file must take
//   about as long as the small one. The clock stops once the view's paint handler has run: the
//   dialog asks for a repaint when it shows the new file, and UpdateWindow makes it happen at
//   once. Checked: the view reads the file itself (no copy in memory), its length is the file's,
//   and the bytes of the first screen are the file's.
// - Find next (--find FILE TEXT): the dialog's command for a text that is not in the file (so the
//   whole file is searched on the command's worker thread), against
//   `LC_ALL=C grep -a -F -i -q TEXT FILE`, in turn; then, for texts taken from the start, the
//   middle and the end of the file (letters in the other case), the selection Find next makes is
//   compared with the position `grep -b -o -m 1` reports.
//
// - Copy (--copy FILE): the whole file (64 MiB) selected with Ctrl+Home and Shift+End and copied
//   with Ctrl+C onto the desktop's clipboard, pressed as a person would. The base is the resident
//   memory of the idle dialog showing the file; the figures are the peak over the copy (VmHWM,
//   reset just before it) and the resident memory while the clipboard holds it, then the peaks
//   while another program (xclip) reads the text and the "BinaryData" item, and the resident
//   memory once another program has taken the clipboard, each less the base. Checked: the
//   selection is the whole file, and both forms another program got are the file's bytes.
// - Pieces (--pieces): the pieces list window with 100,000 pieces against one with 10, in turn:
//   the list set, the window opened and painted, then moved from its first row to its last and
//   back a page at a time (40 steps), each step painted before the next. The list makes the texts
//   of the rows in sight only, so both must take about as long. Checked: the cells of the last
//   row are those of the last piece.
//
// Every run, the medians and the ratios are printed; any check that fails ends the program with
// status 1.
//
//   bench_panel [--memory SPARSE] [--open BIG SMALL] [--find FILE TEXT] [--copy FILE] [--pieces]
//               [--runs N]
//   (on a display: run it through run-gui-test)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "DialogBench.h"
#include "Clipboard.h"
#include "ExtractDlg.h"
#include "FileDialog.h"
#include "HexClipboardText.h"
#include "HexEditBase.h"
#include "Layer.h"
#include "PanelHexView.h"
#include "Resources.h"
#include "UiTesting.h"
#include "WinApp.h"
#include "WindowServices.h"

namespace {

using benchpeers::ChoosingTheFile;
using benchpeers::Clock;
using benchpeers::Fail;
using benchpeers::Median;
using benchpeers::PrintRatio;
using benchpeers::PrintTimes;
using benchpeers::ResetPeakResident;
using benchpeers::RunProgram;
using benchpeers::SecondsSince;
using benchpeers::StatusKiB;
using benchpeers::TextFromFile;
using hexview::HexPos;
using Bytes = std::vector<BYTE>;

// The bytes the process has read so far with read and pread, from any descriptor (the display
// connection's too): /proc/self/io's rchar; -1 when it cannot be read.
long long BytesReadSoFar() {
    long long found = -1;
    if (FILE* io = std::fopen("/proc/self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof(line), io) != nullptr) {
            long long count = 0;
            if (std::sscanf(line, "rchar: %lld", &count) == 1) found = count;
        }
        std::fclose(io);
    }
    return found;
}

// Starts the peak resident memory (VmHWM) again from the resident memory now.

HexPos FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<HexPos>(st.st_size) : 0;
}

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

struct Options {
    std::string sparseFile;
    std::string bigFile, smallFile;
    std::string findFile, absentText;
    std::string copyFile;
    bool pieces = false;
    int runs = 11;
};

// The chooser answered with `path` through "...", then the view painted at once; the seconds
// from the chooser closing to the end of the paint.
double ChooseAndPaint(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser,
                      PaintCounter& counter, const std::string& path) {
    chooser.m_path = path;
    const int before = counter.paints;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BROWSE_INPUT, BN_CLICKED), 0);
    ::UpdateWindow(view.m_hWnd);
    const double seconds = SecondsSince(chooser.closed);
    if (counter.paints == before) Fail("the view did not paint " + path);
    return seconds;
}

// The view shows the file itself, read from the disk, and its first screen holds the file's
// bytes.
void CheckShown(const CHexEditBase& view, const std::string& path) {
    if (view.GetData() != nullptr) Fail("the view holds a copy of " + path + " in memory");
    if (view.GetLength() != FileSize(path)) Fail("the view's length is not that of " + path);
    const hexview::HexGeometry& geometry = view.GetGeometry();
    const std::size_t screen = static_cast<std::size_t>(
        std::min<HexPos>(view.GetLength(), HexPos{geometry.BytesPerRow()} * geometry.VisibleRows()));
    std::vector<BYTE> shown(screen), onDisk(screen);
    const hexview::ReadResult read = view.ReadData(0, shown.data(), screen);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? pread(fd, onDisk.data(), screen, 0) : -1;
    if (fd >= 0) close(fd);
    if (screen == 0 || read.count != screen || got != static_cast<ssize_t>(screen) || shown != onDisk) {
        Fail("the first screen of the view differs from " + path);
    }
}

void Memory(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser, const Options& options) {
    PaintCounter counter;
    wxWindow* window = layer::ToWindow(view.m_hWnd);
    window->PushEventHandler(&counter);
    const HexPos length = FileSize(options.sparseFile);
    UiTesting::Pump();
    const long idleKiB = StatusKiB("VmRSS");
    const long idleAnonKiB = StatusKiB("RssAnon");
    if (!ResetPeakResident()) Fail("the peak resident memory cannot be reset (/proc/self/clear_refs)");

    ChooseAndPaint(dialog, view, chooser, counter, options.sparseFile);
    view.SetFocus();
    if (!UiTesting::PumpUntil([&] { return CWnd::GetFocus() == &view; })) Fail("the view took no focus");
    const int paintsBeforeKey = counter.paints;
    UiTesting::PressKey(VK_END, false, false, true);
    ::UpdateWindow(view.m_hWnd);
    UiTesting::Pump();

    const long afterKiB = StatusKiB("VmRSS");
    const long afterAnonKiB = StatusKiB("RssAnon");
    const long peakKiB = StatusKiB("VmHWM");
    window->PopEventHandler();
    if (view.GetLength() != length) Fail("the view does not show the whole sparse file");
    if (view.GetCaretByte() != length - 1) {
        Fail("Ctrl+End left the caret on " + std::to_string(view.GetCaretByte()) + ", not on the last byte " +
             std::to_string(length - 1));
    }
    if (view.GetState().scroll.topRow != view.GetGeometry().MaxTopRow()) {
        Fail("the view's top row " + std::to_string(view.GetState().scroll.topRow) + " is not the last one " +
             std::to_string(view.GetGeometry().MaxTopRow()));
    }
    if (counter.paints == paintsBeforeKey) Fail("the view did not paint its last row after Ctrl+End");

    const double aboveMiB = (afterKiB - idleKiB) / 1024.0;
    const double peakAboveMiB = (peakKiB - idleKiB) / 1024.0;
    std::printf("Memory: %llu-byte sparse file chosen, painted, Ctrl+End (caret on byte %llu, top row %llu "
                "of %llu)\n",
                static_cast<unsigned long long>(length), static_cast<unsigned long long>(view.GetCaretByte()),
                static_cast<unsigned long long>(view.GetState().scroll.topRow),
                static_cast<unsigned long long>(view.GetGeometry().MaxTopRow()));
    std::printf("  idle before the choice: VmRSS %.1f MiB (RssAnon %.1f MiB)\n", idleKiB / 1024.0,
                idleAnonKiB / 1024.0);
    std::printf("  after Ctrl+End:         VmRSS %.1f MiB (RssAnon %.1f MiB), peak since the choice %.1f MiB\n",
                afterKiB / 1024.0, afterAnonKiB / 1024.0, peakKiB / 1024.0);
    std::printf("  above idle: resident %+.1f MiB, peak %+.1f MiB  (target < 64)  %s\n", aboveMiB, peakAboveMiB,
                aboveMiB < 64 && peakAboveMiB < 64 ? "PASS" : "FAIL");
    // One line for compare.sh, which takes the medians over fresh processes.
    std::printf("memory-above-idle-kib %ld %ld\n\n", afterKiB - idleKiB, peakKiB - idleKiB);
}

void Opening(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser, const Options& options) {
    PaintCounter counter;
    wxWindow* window = layer::ToWindow(view.m_hWnd);
    window->PushEventHandler(&counter);
    const auto open = [&](const std::string& path) {
        return ChooseAndPaint(dialog, view, chooser, counter, path);
    };
    // Both files paint the same rows: the small one is the start of the large one.
    const std::size_t common = static_cast<std::size_t>(FileSize(options.smallFile));
    std::vector<BYTE> smallBytes(common), bigBytes(common);
    const int smallFd = ::open(options.smallFile.c_str(), O_RDONLY | O_CLOEXEC);
    const int bigFd = ::open(options.bigFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (smallFd < 0 || bigFd < 0 || pread(smallFd, smallBytes.data(), common, 0) != static_cast<ssize_t>(common) ||
        pread(bigFd, bigBytes.data(), common, 0) != static_cast<ssize_t>(common) || smallBytes != bigBytes) {
        Fail("the small file is not the start of the large one");
    }
    if (smallFd >= 0) close(smallFd);
    if (bigFd >= 0) close(bigFd);
    // Untimed: the first paint of a file sets up the view's font and bitmaps.
    open(options.smallFile);
    CheckShown(view, options.smallFile);
    const long long readBefore = BytesReadSoFar();
    open(options.bigFile);
    const long long readWhileOpening = BytesReadSoFar() - readBefore;
    CheckShown(view, options.bigFile);
    std::vector<double> big, small;
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) {
            small.push_back(open(options.smallFile));
            big.push_back(open(options.bigFile));
        } else {
            big.push_back(open(options.bigFile));
            small.push_back(open(options.smallFile));
        }
        UiTesting::Pump();
    }
    open(options.smallFile);
    CheckShown(view, options.smallFile);
    open(options.bigFile);
    CheckShown(view, options.bigFile);
    window->PopEventHandler();

    std::printf("Opening, from the chooser closing to the painted view (ms per run):\n");
    char name[64];
    std::snprintf(name, sizeof(name), "%llu bytes", static_cast<unsigned long long>(FileSize(options.bigFile)));
    PrintTimes(name, big);
    std::snprintf(name, sizeof(name), "%llu bytes", static_cast<unsigned long long>(FileSize(options.smallFile)));
    PrintTimes(name, small);
    PrintRatio("large / small", big, small, 3.0);
    std::printf("  bytes read by the process while opening the large file: %lld (the display's included)\n\n",
                readWhileOpening);
}

void FindNext(CDialog& dialog, CHexEditBase& viewBase, ChoosingTheFile& chooser, const Options& options) {
    auto& view = static_cast<CPanelHexView&>(viewBase);
    PaintCounter counter;
    wxWindow* window = layer::ToWindow(view.m_hWnd);
    window->PushEventHandler(&counter);
    ChooseAndPaint(dialog, view, chooser, counter, options.findFile);
    window->PopEventHandler();
    const HexPos size = view.GetLength();
    const std::vector<std::string> grep = {"grep", "-a", "-F", "-i", "-q", "-e", options.absentText,
                                           options.findFile};
    const auto selection = [&]() {
        HexPos first = 0, last = 0;
        return view.GetSelectionRange(first, last) ? std::make_pair(first, last) : std::make_pair(size, size);
    };
    const auto findNext = [&](const std::string& text) {
        dialog.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(text.c_str());
        const Clock::time_point start = Clock::now();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_NEXT, BN_CLICKED), 0);
        return SecondsSince(start);
    };
    const auto grepFile = [&]() {
        const Clock::time_point start = Clock::now();
        if (RunProgram(grep) != 1) Fail("grep finds the absent text, or fails");
        return SecondsSince(start);
    };
    findNext(options.absentText);
    grepFile();
    std::vector<double> ours, peer;
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) peer.push_back(grepFile());
        ours.push_back(findNext(options.absentText));
        if (run % 2 != 0) peer.push_back(grepFile());
        if (selection().first != size) Fail("Find next selected the absent text");
        UiTesting::Pump();
    }
    std::printf("Find next over %llu bytes for the absent \"%s\" (ms per run):\n",
                static_cast<unsigned long long>(size), options.absentText.c_str());
    PrintTimes("Find next", ours);
    PrintTimes("grep -a -F -i -q", peer);
    PrintRatio("Find next / grep", ours, peer, 1.0);

    std::printf("Positions of texts taken from the file:\n");
    for (HexPos start : {HexPos{0}, size / 2, size - std::min<HexPos>(size, 1 << 20)}) {
        const std::string present = TextFromFile(options.findFile, start);
        if (present.empty()) continue;
        std::string grepOutput;
        RunProgram({"grep", "-a", "-F", "-i", "-b", "-o", "-m", "1", "-e", present, options.findFile},
                   &grepOutput);
        const long long byGrep = grepOutput.empty() ? -1 : std::atoll(grepOutput.c_str());
        findNext(options.absentText);  // after a search that found nothing, the next starts at the top
        findNext(present);
        const auto found = selection();
        std::printf("  \"%s\": grep %lld, Find next selects %llu-%llu\n", present.c_str(), byGrep,
                    static_cast<unsigned long long>(found.first), static_cast<unsigned long long>(found.second));
        if (byGrep < 0 || found.first != static_cast<HexPos>(byGrep) || found.second != found.first + 7) {
            Fail("positions of \"" + present + "\" differ");
        }
    }
    std::printf("\n");
}

// Starts a program in the background, its standard output into the file `output` (or
// /dev/null) and its errors to /dev/null; the child's id, or -1.
pid_t StartProgram(const std::vector<std::string>& args, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Runs a program that talks to this process's clipboard, so the event loop keeps running until
// it has ended; its exit status, or -1.
int RunWhilePumping(const std::vector<std::string>& args, const std::string& output) {
    const pid_t child = StartProgram(args, output);
    if (child < 0) return -1;
    int status = -1;
    UiTesting::PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 600000);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes ReadWholeFile(const std::string& path) {
    Bytes bytes(static_cast<std::size_t>(FileSize(path)));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (fd >= 0) close(fd);
    bytes.resize(done);
    return bytes;
}

void Copy(CDialog& dialog, CHexEditBase& view, ChoosingTheFile& chooser, const Options& options) {
    PaintCounter counter;
    wxWindow* window = layer::ToWindow(view.m_hWnd);
    window->PushEventHandler(&counter);
    ChooseAndPaint(dialog, view, chooser, counter, options.copyFile);
    window->PopEventHandler();
    view.SetFocus();
    if (!UiTesting::PumpUntil([&] { return CWnd::GetFocus() == &view; })) Fail("the view took no focus");
    const HexPos length = view.GetLength();
    const UINT binary = view.GetClipboardFormat();
    UiTesting::Pump();
    const long idleKiB = StatusKiB("VmRSS");
    if (!ResetPeakResident()) Fail("the peak resident memory cannot be reset (/proc/self/clear_refs)");

    UiTesting::PressKey(VK_HOME, false, false, true);
    UiTesting::PressKey(VK_END, false, true, false);
    UiTesting::Pump();
    UINT start = 0, end = 0;
    view.GetSelection(start, end);
    if (start != 0 || end != length - 1) {
        Fail("Ctrl+Home, Shift+End selected " + std::to_string(start) + "-" + std::to_string(end) +
             ", not the whole file");
    }
    const Clock::time_point copyStart = Clock::now();
    UiTesting::PressKey('C', false, false, true);
    if (!UiTesting::PumpUntil([&] { return TheClipboard().IsFormatAvailable(binary); }, 60000)) {
        Fail("the clipboard holds no copy");
    }
    const double copySeconds = SecondsSince(copyStart);
    UiTesting::Pump();
    const long copyPeakKiB = StatusKiB("VmHWM") - idleKiB;
    const long heldKiB = StatusKiB("VmRSS") - idleKiB;

    // Another program reads each form, while this one serves it from its event loop.
    const std::string textOut = options.copyFile + ".text";
    const std::string binaryOut = options.copyFile + ".binary";
    const auto serve = [&](const char* target, const std::string& output) {
        ResetPeakResident();
        if (RunWhilePumping({"xclip", "-selection", "clipboard", "-o", "-t", target}, output) != 0) {
            Fail(std::string("xclip could not read ") + target);
        }
        return StatusKiB("VmHWM") - idleKiB;
    };
    const long textPeakKiB = serve("UTF8_STRING", textOut);
    const long binaryPeakKiB = serve("BinaryData", binaryOut);

    // Another program takes the clipboard: the copy's block is given back.
    const std::string small = options.copyFile + ".small";
    {
        const int fd = open(small.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || write(fd, "x", 1) != 1) Fail("cannot write " + small);
        if (fd >= 0) close(fd);
    }
    if (RunWhilePumping({"xclip", "-selection", "clipboard", "-i", small}, std::string()) != 0) {
        Fail("xclip could not take the clipboard");
    }
    // Only the event loop runs meanwhile: asking the clipboard while it changes hands could meet
    // the toolkit's answer for the old owner. The block is most of what the copy added.
    const long blockKiB = static_cast<long>(length / 1024);
    if (!UiTesting::PumpUntil([&] { return StatusKiB("VmRSS") - idleKiB < blockKiB / 2; }, 10000)) {
        Fail("the copy's memory did not go back once another program took the clipboard");
    }
    UiTesting::Pump();
    const long afterKiB = StatusKiB("VmRSS") - idleKiB;

    // What the other program got, against the file: the count and the bytes, and the text in
    // stretches of 1 MiB.
    const Bytes bytes = ReadWholeFile(options.copyFile);
    Bytes expectedBinary(4);
    for (std::size_t i = 0; i < 4; ++i) expectedBinary[i] = static_cast<BYTE>((bytes.size() >> (8 * i)) & 0xFF);
    expectedBinary.insert(expectedBinary.end(), bytes.begin(), bytes.end());
    if (ReadWholeFile(binaryOut) != expectedBinary) Fail("the BinaryData another program got is not the file's");
    std::remove(binaryOut.c_str());
    const UINT bytesPerRow = view.GetGeometry().Layout().nBytesPerRow;
    const std::size_t textSize = hexview::CopyTextSize(bytes.size(), 0, bytesPerRow);
    if (FileSize(textOut) != textSize) Fail("the text another program got is not " + std::to_string(textSize) + " bytes");
    {
        const int fd = open(textOut.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<char> got(1 << 20), expected(1 << 20);
        for (std::size_t at = 0; fd >= 0 && at < textSize; at += got.size()) {
            const std::size_t n = std::min(got.size(), textSize - at);
            hexview::WriteCopyText(bytes.data(), bytes.size(), 0, bytesPerRow, at, n, expected.data());
            if (pread(fd, got.data(), n, static_cast<off_t>(at)) != static_cast<ssize_t>(n) ||
                std::memcmp(got.data(), expected.data(), n) != 0) {
                Fail("the text another program got differs from the file's at " + std::to_string(at));
                break;
            }
        }
        if (fd >= 0) close(fd);
    }
    std::remove(textOut.c_str());
    std::remove(small.c_str());

    const double selectionMiB = static_cast<double>(length) / (1 << 20);
    const auto times = [&](long kib) { return kib / 1024.0 / selectionMiB; };
    std::printf("Copy: %llu bytes selected with Ctrl+Home, Shift+End, Ctrl+C took %.0f ms\n",
                static_cast<unsigned long long>(length), copySeconds * 1000);
    std::printf("  idle with the file shown: VmRSS %.1f MiB\n", idleKiB / 1024.0);
    std::printf("  above idle: peak over the copy %+.1f MiB (%.2f x the selection, target <= 5)  %s\n",
                copyPeakKiB / 1024.0, times(copyPeakKiB), times(copyPeakKiB) <= 5 ? "PASS" : "FAIL");
    std::printf("              held while the clipboard has it %+.1f MiB (%.2f x)\n", heldKiB / 1024.0,
                times(heldKiB));
    std::printf("              peak while another program reads the text %+.1f MiB (%.2f x), the BinaryData "
                "%+.1f MiB (%.2f x)\n",
                textPeakKiB / 1024.0, times(textPeakKiB), binaryPeakKiB / 1024.0, times(binaryPeakKiB));
    std::printf("              after another program took the clipboard %+.1f MiB\n", afterKiB / 1024.0);
    // One line for compare.sh, which takes the medians over fresh processes.
    std::printf("copy-above-idle-kib %ld %ld %ld %ld %ld\n\n", copyPeakKiB, heldKiB, textPeakKiB, binaryPeakKiB,
                afterKiB);
}

bool IsFile(const std::string& path, bool mustBeDense) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        std::fprintf(stderr, "bench_panel: %s is no file that is not empty\n", path.c_str());
        return false;
    }
    // A sparse file reads its holes without the disk: the large file of the opening must be real.
    if (mustBeDense && static_cast<long long>(st.st_blocks) * 512 < st.st_size) {
        std::fprintf(stderr, "bench_panel: %s is sparse; write it with real bytes\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// `count` pieces one after the other, every second one inside the one before.
std::vector<ListedPiece> MadePieces(int count) {
    std::vector<ListedPiece> pieces(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ListedPiece& listed = pieces[static_cast<std::size_t>(i)];
        listed.piece.start = static_cast<LONGLONG>(i) * 1024;
        listed.piece.length = i % 2 == 0 ? 1024 : 512;
        listed.piece.type = i % 2 == 0 ? "tar" : "gzip";
        listed.piece.description = "piece " + std::to_string(i);
        listed.piece.end = PieceEnd::Header;
        listed.depth = i % 2;
    }
    return pieces;
}

void PiecesList(CExtractDlg& dialog, const Options& options) {
    const std::vector<ListedPiece> many = MadePieces(100000), few = MadePieces(10);
    CPiecesDlg& window = dialog.PiecesWindow();
    const auto show = [&](const std::vector<ListedPiece>& pieces) {
        const Clock::time_point start = Clock::now();
        window.SetPieces(pieces, "bench", "bench");
        window.Open(&dialog);
        UiTesting::Pump();
        const int last = static_cast<int>(pieces.size()) - 1;
        for (int step = 0; step < 40; ++step) {
            const int row = step < 20 ? std::min(last, step * last / 19) : std::max(0, (39 - step) * last / 19);
            window.m_list.EnsureVisible(row, FALSE);
            layer::ToWindow(window.m_list.m_hWnd)->Update();
            UiTesting::Pump();
        }
        const double seconds = SecondsSince(start);
        if (window.m_list.GetItemCount() != static_cast<int>(pieces.size()) ||
            window.m_list.GetItemText(last, 1) != "0x" + [&] {
                char digits[32];
                std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(pieces.back().piece.start));
                return std::string(digits);
            }()) {
            Fail("the list's last row is not the last piece");
        }
        window.DestroyWindow();
        UiTesting::Pump();
        return seconds;
    };
    show(few);  // untimed: the first window sets up its fonts
    std::vector<double> big, small;
    for (int run = 0; run < options.runs; ++run) {
        if (run % 2 == 0) {
            small.push_back(show(few));
            big.push_back(show(many));
        } else {
            big.push_back(show(many));
            small.push_back(show(few));
        }
    }
    std::printf("The pieces list, set, opened and scrolled through in 40 painted steps (ms per run):\n");
    PrintTimes("100,000 pieces", big);
    PrintTimes("10 pieces", small);
    PrintRatio("100,000 / 10", big, small, 1.5);
    std::printf("\n");
}

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const int left = argc - i - 1;
        if (arg == "--memory" && left >= 1) {
            options.sparseFile = argv[++i];
        } else if (arg == "--open" && left >= 2) {
            options.bigFile = argv[++i];
            options.smallFile = argv[++i];
        } else if (arg == "--find" && left >= 2) {
            options.findFile = argv[++i];
            options.absentText = argv[++i];
        } else if (arg == "--copy" && left >= 1) {
            options.copyFile = argv[++i];
        } else if (arg == "--pieces") {
            options.pieces = true;
        } else if (arg == "--runs" && left >= 1) {
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: bench_panel [--memory SPARSE] [--open BIG SMALL] [--find FILE TEXT] [--copy FILE] "
                         "[--pieces] [--runs N]\n");
            return 2;
        }
    }
    if ((!options.sparseFile.empty() && !IsFile(options.sparseFile, false)) ||
        (!options.bigFile.empty() && (!IsFile(options.bigFile, true) || !IsFile(options.smallFile, false))) ||
        (!options.findFile.empty() && !IsFile(options.findFile, false)) ||
        (!options.copyFile.empty() && !IsFile(options.copyFile, false))) {
        return 2;
    }
    res::RegisterResources();
    if (!AfxWinInit(argc, argv)) {
        std::fprintf(stderr, "bench_panel needs a display; run it through run-gui-test.\n");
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
                // The memory case first, while the process is fresh: nothing else has grown it.
                if (!options.sparseFile.empty()) Memory(d, *view, chooser, options);
                if (!options.copyFile.empty()) Copy(d, *view, chooser, options);
                if (!options.bigFile.empty()) Opening(d, *view, chooser, options);
                if (!options.findFile.empty()) FindNext(d, *view, chooser, options);
                if (options.pieces) PiecesList(static_cast<CExtractDlg&>(d), options);
            },
            3600);
    }
    AfxWinTerm();
    return benchpeers::ExitStatus();
}
