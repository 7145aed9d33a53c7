// Long work on a worker thread, so that the dialog keeps running while it goes on: the Proceed
// command's copy or cut, and the hex view's search through a large file.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Extract.h"
#include "ProgressWindow.h"
#include "Wnd.h"

// How long the dialog waits under the wait cursor alone before it shows the progress window.
constexpr int kProgressWindowDelayMs = 500;

// Carries out a validated range on a worker thread (CopyOrCutRange). The dialog waits for it
// under the wait cursor for kProgressWindowDelayMs; work that runs longer shows the progress
// window over `parent` (phase, bytes, time left, Cancel), and Cancel asks the engine to stop
// (see CutInPlace.h for what a stop turns into). The outcome carries the engine's messages for
// the dialog to show.
//
// SIGINT, SIGTERM, SIGHUP or SIGQUIT (a logout) while the work runs ask it to stop in the same
// way; once it has returned, with the input unchanged or exactly cut, the program ends by that
// signal, so the messages are never shown. A lost display asks the same and waits for the work
// before the toolkit ends the program.
ExtractOutcome RunExtractionInBackground(const ValidatedRange& range, CWnd* parent);

// What the work and the window share besides the texts: Cancel, and the end of the work.
class BackgroundProgress : public IProgressWindowSource {
public:
    void Cancel() override { m_cancel.store(true); }
    // Cancel pressed, or a stop signal caught.
    bool StopRequested() const;
    // The work has ended (called by RunInBackground).
    void Finish();
    // True when the work has finished within `milliseconds`.
    bool WaitForFinish(int milliseconds);

protected:
    // Held while the finished flag is read or set; derived classes guard their texts with it.
    std::mutex m_mutex;
    bool m_finished = false;

private:
    std::condition_variable m_ended;
    std::atomic<bool> m_cancel{false};
};

// The progress of a work that counts bytes (a search, a copy for the clipboard), as the progress
// window shows it: its phase, the bytes done of the total and the percentage.
class ByteCountProgress : public BackgroundProgress {
public:
    explicit ByteCountProgress(UINT phaseId, LONGLONG total = 0) : m_phaseId(phaseId), m_total(total) {}

    // Called by the worker between its pieces; answers whether to go on.
    bool Update(LONGLONG done);
    bool Update(LONGLONG done, LONGLONG total);

    ProgressWindowText Poll() override;

private:
    const UINT m_phaseId;
    LONGLONG m_done = 0;
    LONGLONG m_total;
};

// Runs `work` on a worker thread under the wait cursor; when it takes longer than
// kProgressWindowDelayMs, the progress window shows over `parent` until it ends. A stop signal
// or a lost display asks the work to stop as Cancel does; a signal caught ends the program once
// the work has returned.
void RunInBackground(CWnd* parent, BackgroundProgress& progress, const std::function<void()>& work);
