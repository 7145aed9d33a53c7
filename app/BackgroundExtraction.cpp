// The worker thread of the Proceed command, its progress as the window shows it, and the stop
// from the window, a signal or a lost display.
#include "BackgroundExtraction.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DisplayLoss.h"
#include "ExtractProgress.h"
#include "Messages.h"
#include "ProgressWindow.h"
#include "Resource.h"
#include "StopSignals.h"
#include "WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string LoadText(UINT id) {
    std::string text;
    AfxLoadString(id, text);
    return text;
}

// "0:42", "12:05", "1:02:03".
std::string DurationText(long long seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    }
    return text;
}

// The progress shared by the worker (engine side) and the window thread (window side).
class SharedProgress : public IExtractProgress, public BackgroundProgress {
public:
    void Update(const ExtractProgressState& state) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The rate is measured anew whenever the total changes (the restore counts its own bytes).
        if (state.total != m_state.total || state.done < m_state.done) {
            m_measureFrom = Clock::now();
            m_doneAtMeasure = state.done;
        }
        m_state = state;
    }

    bool StopRequested() override { return BackgroundProgress::StopRequested(); }

    ProgressWindowText Poll() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ProgressWindowText text;
        text.finished = m_finished;
        text.phase = LoadText(ExtractPhaseTextId(m_state.phase));
        text.bytes = FormatProgramString(IDS_PROGRESS_BYTES, {ByteSizeText(static_cast<double>(m_state.done)),
                                                              ByteSizeText(static_cast<double>(m_state.total))});
        text.percent = m_state.total > 0 ? static_cast<int>(m_state.done * 100 / m_state.total) : 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - m_measureFrom).count();
        const LONGLONG measured = m_state.done - m_doneAtMeasure;
        if (seconds >= 1.0 && measured > 0) {
            const double left = static_cast<double>(m_state.total - m_state.done) * seconds / static_cast<double>(measured);
            text.timeLeft = FormatProgramString(IDS_PROGRESS_TIME_LEFT, {DurationText(static_cast<long long>(left + 0.5))});
        }
        if (const UINT note = ExtractStopNoteId(m_state)) text.note = LoadText(note);
        return text;
    }

private:
    ExtractProgressState m_state;
    Clock::time_point m_measureFrom = Clock::now();
    LONGLONG m_doneAtMeasure = 0;
};

}  // namespace

bool BackgroundProgress::StopRequested() const {
    return m_cancel.load() || StopSignalScope::Caught() != 0;
}

void BackgroundProgress::Finish() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_finished = true;
    m_ended.notify_all();
}

bool BackgroundProgress::WaitForFinish(int milliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_finished; });
}

void RunInBackground(CWnd* parent, BackgroundProgress& progress, const std::function<void()>& work) {
    // The stop signals are the work's only while it runs: one caught ends the program once the
    // work has returned; one that comes while the result shows ends it at once.
    StopSignalScope stopSignals;
    std::thread worker([&] {
        work();
        progress.Finish();
    });
    {
        DisplayLossScope displayLoss([&] {
            progress.Cancel();
            if (worker.joinable()) worker.join();
        });
        if (!progress.WaitForFinish(kProgressWindowDelayMs)) {
            // The window takes the wait cursor's place: its Cancel button is there to be clicked.
            EndWaitCursor();
            RunProgressWindow(parent, AfxGetAppName(), progress);
            BeginWaitCursor();
        }
        if (worker.joinable()) worker.join();
    }
    stopSignals.RaiseCaught();
}

ExtractOutcome RunExtractionInBackground(const ValidatedRange& range, CWnd* parent) {
    FileHandles handles;
    // Begun here, on the window thread: the engine's own Begin() then changes nothing.
    WaitCursorScope waitCursor;
    waitCursor.Begin();
    SharedProgress progress;
    ExtractOutcome outcome;
    RunInBackground(parent, progress, [&] { outcome = CopyOrCutRange(range, handles, waitCursor, progress); });
    return outcome;
}

bool ByteCountProgress::Update(LONGLONG done) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = done;
    }
    return !StopRequested();
}

bool ByteCountProgress::Update(LONGLONG done, LONGLONG total) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_total = total;
    }
    return Update(done);
}

ProgressWindowText ByteCountProgress::Poll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ProgressWindowText text;
    text.finished = m_finished;
    AfxLoadString(m_phaseId, text.phase);
    text.bytes = FormatProgramString(IDS_PROGRESS_BYTES, {ByteSizeText(static_cast<double>(m_done)),
                                                          ByteSizeText(static_cast<double>(m_total))});
    text.percent = m_total > 0 ? static_cast<int>(m_done * 100 / m_total) : 0;
    return text;
}
