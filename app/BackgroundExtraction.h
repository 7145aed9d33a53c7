// The Proceed command's work on a worker thread, so that the dialog keeps running while a long
// copy or cut goes on.
#pragma once

#include "Extract.h"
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
