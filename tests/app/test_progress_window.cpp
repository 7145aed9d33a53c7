// The progress window of the dialog: shown for work that runs longer than half a second and not
// for short work, its texts, and Cancel while the input is unchanged and while it is moved.
// The work is held at chosen calls of the file layer until the test has seen the window.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "BackgroundExtraction.h"
#include "EventLoopWatcher.h"
#include "ExtractDlg.h"
#include "FileRanges.h"
#include "ProgressWindow.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiTesting.h"
#include "WorkerGate.h"

namespace {

using testsupport::Bytes;
using UiTesting::PumpUntil;

std::string PathOf(HANDLE file) {
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(file)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Holds the worker at the `nth` call of `step` on `path` until the window thread releases it.
// Kernel copies are refused, so that copies and moves go in read/write pieces of 1 MiB.
class Gate {
public:
    Gate(FileStep step, std::string path, int nth) : m_step(step), m_path(std::move(path)), m_nth(nth) {
        m_previous = SetFileFaultHook([this](FileStep step, HANDLE file, LONGLONG offset, LONGLONG count) {
            if (m_previous) m_previous(step, file, offset, count);  // an earlier gate
            if (step == FileStep::CopyRange) return ENOSYS;
            if (step == m_step && PathOf(file) == m_path && ++m_count == m_nth) Hold();
            return 0;
        });
    }
    ~Gate() {
        Release();
        SetFileFaultHook(m_previous);
    }

    bool Holding() { return m_gate.Holding(); }
    void Release() { m_gate.Release(); }

private:
    void Hold() { m_gate.Hold(); }

    FileStep m_step;
    std::string m_path;
    int m_nth;
    int m_count = 0;  // the worker's alone
    WorkerGate m_gate;
    FileFaultHook m_previous;
};

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        m_previousDirectory = here;
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(m_previousDirectory.c_str()), 0); }

    // Fills the dialog for a Cut (or Copy) of [start, start + length) of in.bin into out.bin,
    // presses Proceed and waits for its message.
    void Proceed(CDialog& d, bool cut, std::size_t start, std::size_t length) {
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText((folder / "in.bin").c_str());
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText("out.bin");
        d.GetDlgItem(IDC_START)->SetWindowText(std::to_string(start).c_str());
        d.GetDlgItem(IDC_END)->SetWindowText(std::to_string(length).c_str());
        if (cut) UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
        UiTesting::Click(d.GetDlgItem(IDC_END_OFFSET));
        auto* offset = static_cast<CButton*>(d.GetDlgItem(IDC_END_OFFSET));
        auto* cutMode = static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT));
        ASSERT_TRUE(PumpUntil([&] {
            return offset->GetCheck() == BST_CHECKED && (cutMode->GetCheck() == BST_CHECKED) == cut;
        }));
        UiTesting::Click(d.GetDlgItem(IDC_PROCEED));
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }, 60000));
    }

    Bytes WithoutRange(const Bytes& bytes, std::size_t start, std::size_t length) const {
        Bytes rest = testsupport::Slice(bytes, 0, start);
        rest.insert(rest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start + length), bytes.end());
        return rest;
    }

    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;

private:
    std::string m_previousDirectory;
};

constexpr std::size_t kStart = 1000;
constexpr std::size_t kLength = (1u << 20) + 1;
constexpr std::size_t kSize = kStart + kLength + (6u << 20);

TEST_F(ProgressWindowTest, ShortWorkKeepsTheWaitCursorAloneAndShowsNoWindow) {
    const Bytes input = testsupport::PatternBytes(4096);
    testsupport::WriteBytes(folder / "in.bin", input);
    const int shownBefore = ProgressWindowsShown();
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) { Proceed(d, false, 16, 100); });
    EXPECT_EQ(ProgressWindowsShown(), shownBefore);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The range was successfuly copied to file " + (folder / "out.bin"));
    EXPECT_EQ(testsupport::ReadBytes(folder / "out.bin"), testsupport::Slice(input, 16, 100));
}

TEST_F(ProgressWindowTest, CancelWhileTheInputIsUnchangedKeepsItAndSaysTheOutputKeepsItsBytes) {
    const Bytes input = testsupport::PatternBytes(kSize, 9);
    testsupport::WriteBytes(folder / "in.bin", input);
    // Held while reserving, the last step before the input changes.
    Gate gate(FileStep::Reserve, folder / "in.bin", 1);
    ProgressWindowText seen;
    bool cancelled = false;
    Watcher watcher([&] {
        ProgressWindowText text;
        if (!gate.Holding() || !ShowingProgressWindow(text)) return false;
        seen = text;
        PressProgressWindowCancel();
        cancelled = true;
        gate.Release();
        return true;
    });
    const int shownBefore = ProgressWindowsShown();
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) { Proceed(d, true, kStart, kLength); });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ProgressWindowsShown(), shownBefore + 1);
    EXPECT_EQ(seen.phase, "Reserving space in the input file");
    EXPECT_EQ(seen.bytes, "1.0 MiB of 7.0 MiB");
    EXPECT_EQ(seen.percent, 14);
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Cancelled);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Cancelled. The input file is unchanged.\nThe output file " +
                                          (folder / "out.bin") + " keeps what was copied into it so far.");
    EXPECT_EQ(testsupport::ReadBytes(folder / "in.bin"), input);
    EXPECT_EQ(testsupport::ReadBytes(folder / "out.bin"), testsupport::Slice(input, kStart, kLength));
}

TEST_F(ProgressWindowTest, CancelDuringTheMoveSaysWhatItDoesAndPutsTheInputBack) {
    const Bytes input = testsupport::PatternBytes(kSize, 11);
    testsupport::WriteBytes(folder / "in.bin", input);
    // Held at the second piece the move writes; then, once Cancel was pressed, at the restore's
    // read of the range from the output.
    Gate moving(FileStep::Write, folder / "in.bin", 2);
    Gate restoring(FileStep::Read, folder / "out.bin", 1);
    ProgressWindowText whileMoving, whileUndoing;
    int stage = 0;
    Watcher watcher([&] {
        ProgressWindowText text;
        if (stage == 0 && moving.Holding() && ShowingProgressWindow(text)) {
            whileMoving = text;
            PressProgressWindowCancel();
            moving.Release();
            stage = 1;
        } else if (stage == 1 && restoring.Holding() && ShowingProgressWindow(text) && !text.note.empty()) {
            whileUndoing = text;
            restoring.Release();
            stage = 2;
        }
        return stage == 2;
    });
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) { Proceed(d, true, kStart, kLength); });
    EXPECT_EQ(whileMoving.phase, "Moving the bytes that follow the range");
    EXPECT_EQ(whileMoving.note, "");
    EXPECT_EQ(whileUndoing.phase, "Putting the input file back as it was");
    EXPECT_EQ(whileUndoing.note, "Cancelling: the input file is being put back as it was.");
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Interrupted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Cancelled. The input file was put back as it was before the Cut.\n"
                                      "The range is also in the output file " + (folder / "out.bin"));
    EXPECT_EQ(testsupport::ReadBytes(folder / "in.bin"), input);
}

// Notes the action of SIGTERM whenever a message box shows, and passes the box on.
class SignalActionAtEachBox : public IMessageBoxSink {
public:
    SignalActionAtEachBox() { m_next = SetMessageBoxSink(this); }
    ~SignalActionAtEachBox() override { SetMessageBoxSink(m_next); }
    int ShowMessageBox(const std::string& text, UINT type, UINT stringId) override {
        struct sigaction action {};
        sigaction(SIGTERM, nullptr, &action);
        handlers.push_back(action.sa_handler);
        return m_next->ShowMessageBox(text, type, stringId);
    }
    std::vector<void (*)(int)> handlers;

private:
    IMessageBoxSink* m_next = nullptr;
};

// While the result shows, no work runs: a stop signal then ends the program at once by its own
// action, instead of being caught for work that has ended already.
TEST_F(ProgressWindowTest, TheResultShowsWithTheStopSignalsBackToTheirOwnActions) {
    testsupport::WriteBytes(folder / "in.bin", testsupport::PatternBytes(4096));
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &before), 0);
    SignalActionAtEachBox boxes;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) { Proceed(d, true, 16, 100); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The range was successfuly cut to file " + (folder / "out.bin"));
    ASSERT_EQ(boxes.handlers.size(), 1u);
    EXPECT_EQ(boxes.handlers[0], before.sa_handler);
}

}  // namespace
