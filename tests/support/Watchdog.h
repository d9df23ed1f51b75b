// The watchdog of every widget test: no test waits for ever on a dialog, a
// message box or a thread.
//
// Two guards watch each test. The first runs in the event loop, which every
// modal dialog spins: a modal window left unanswered for `ModalPatience`
// fails the test with its caption and kind, and is closed so the test goes
// on. The second is a thread of its own, for a test stuck where no event
// loop runs (a hand-off between threads that never comes): after
// `HangLimit` it names the test and what it was waiting for and ends the
// process, long before CTest's timeout would.
#pragma once

#include <chrono>
#include <string>

namespace orvelle::testing {

// Seconds a modal window may stay unanswered: ORVELLE_TEST_MODAL_SECONDS,
// 5 by default.
std::chrono::milliseconds ModalPatience();

// Seconds one test may run before the process is ended:
// ORVELLE_TEST_HANG_SECONDS, 30 by default.
std::chrono::milliseconds HangLimit();

// Says, while it lives, what the test is waiting for ("the worker's first
// message"), so that a watchdog report names it.
class WaitingFor {
public:
    explicit WaitingFor(std::string what);
    ~WaitingFor();
    WaitingFor(const WaitingFor&) = delete;
    WaitingFor& operator=(const WaitingFor&) = delete;

private:
    std::string previous_;
};

// Registers both guards with GoogleTest; called once by the tests' main,
// after the application object exists.
void InstallWatchdog();

}  // namespace orvelle::testing
