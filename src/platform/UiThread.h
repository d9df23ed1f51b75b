// The user-interface thread and the worker that runs a computation.
//
// A computation runs on a worker thread so that the windows keep painting
// while it works. Whatever it shows the user (messages, dialogs, its
// progress window) is handed to the user-interface thread, and the worker
// waits until that is done; so messages keep their order and a question is
// answered before the computation goes on.
#pragma once

#include <functional>

class QWidget;

namespace orvelle::platform {

// True on the thread that runs the application's event loop (and when there
// is no application object yet).
bool OnUiThread();

// Runs `task` on the user-interface thread and returns when it is done: at
// once when called there, otherwise through the event loop while the caller
// waits (an exception it threw is thrown again here).
void RunOnUiThread(const std::function<void()>& task);

// Runs `work` on a worker thread while this thread goes on handling events,
// and returns its result (an exception it threw is thrown again here).
// Meanwhile mouse and keyboard input to every window open at the start is
// dropped, not queued, and they cannot be closed; windows opened during the
// run, such as a message box, take input as usual.
int RunInBackground(const std::function<int()>& work);

// Whether a RunInBackground is under way.
bool BackgroundRunActive();

}  // namespace orvelle::platform
