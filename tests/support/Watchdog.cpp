// The two guards of the widget tests: unanswered modal windows in the event
// loop, and tests stuck outside it.
#include "support/Watchdog.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace orvelle::testing {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds SecondsFromEnvironment(const char* name, double fallback)
{
    double seconds = fallback;
    if (const char* text = std::getenv(name)) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == '\0' && value > 0)
            seconds = value;
    }
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// What both guards know of the running test. It is never destroyed: the
// hang guard's thread may still look at it while the process ends.
struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    std::string test;           // "Suite.Name" of the running test
    Clock::time_point started;  // when it started
    std::string waitingFor;     // what the test said it waits for, if anything
    std::string modal;          // the modal window open now, if any
};

State& Shared()
{
    static State* state = new State;
    return *state;
}

std::string Describe(QWidget& window)
{
    std::string text = window.metaObject()->className();
    text += " \"" + window.windowTitle().toStdString() + '"';
    if (auto* box = qobject_cast<QMessageBox*>(&window))
        text += " saying \"" + box->text().toStdString() + '"';
    return text;
}

double Seconds(std::chrono::milliseconds span)
{
    return static_cast<double>(span.count()) / 1000.0;
}

// Fails a test whose modal window stays unanswered, and closes the window
// so that the modal loop ends and the test goes on to its own checks.
class ModalGuard final : public ::testing::EmptyTestEventListener {
public:
    // The timer belongs to the application, which ends before GoogleTest
    // deletes its listeners.
    ModalGuard() : timer_(new QTimer(qApp))
    {
        timer_->setInterval(100);
        QObject::connect(timer_, &QTimer::timeout, [this] { Look(); });
    }

private:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        seen_ = nullptr;
        if (timer_)
            timer_->start();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (timer_)
            timer_->stop();
    }

    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        const auto now = Clock::now();
        if (modal != seen_.data()) {
            seen_ = modal;
            since_ = now;
            std::lock_guard lock(Shared().mutex);
            Shared().modal = modal != nullptr ? Describe(*modal) : std::string();
            return;
        }
        if (modal == nullptr || now - since_ < ModalPatience())
            return;
        ADD_FAILURE() << "Watchdog: the test waited " << Seconds(ModalPatience())
                      << " s for the modal window " << Describe(*modal)
                      << " to be answered; it is closed now.";
        since_ = now;
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible())
            dialog->reject();
        else
            modal->hide();
    }

    QPointer<QTimer> timer_;
    QPointer<QWidget> seen_;
    Clock::time_point since_;
};

// Ends the process when one test runs past the hang limit, naming it.
class HangGuard final : public ::testing::EmptyTestEventListener {
public:
    HangGuard() { std::thread(&HangGuard::Watch).detach(); }

private:
    void OnTestStart(const ::testing::TestInfo& test) override
    {
        std::lock_guard lock(Shared().mutex);
        Shared().running = true;
        Shared().test = std::string(test.test_suite_name()) + '.' + test.name();
        Shared().started = Clock::now();
        Shared().waitingFor.clear();
        Shared().modal.clear();
        Shared().changed.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        std::lock_guard lock(Shared().mutex);
        Shared().running = false;
        Shared().changed.notify_all();
    }

    static void Watch()
    {
        State& state = Shared();
        std::unique_lock lock(state.mutex);
        for (;;) {
            state.changed.wait_for(lock, std::chrono::milliseconds(100));
            if (!state.running || Clock::now() - state.started < HangLimit())
                continue;
            std::string what = !state.waitingFor.empty() ? state.waitingFor
                               : !state.modal.empty()    ? "the modal window " + state.modal
                                                         : "something outside the event loop: no modal "
                                                           "window was open (a thread, a process or a lock)";
            std::fprintf(stderr,
                         "Watchdog: %s has run for %.0f s and is stopped; it was waiting for %s.\n"
                         "[  FAILED  ] %s\n",
                         state.test.c_str(), Seconds(HangLimit()), what.c_str(), state.test.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
};

}  // namespace

std::chrono::milliseconds ModalPatience()
{
    return SecondsFromEnvironment("ORVELLE_TEST_MODAL_SECONDS", 5);
}

std::chrono::milliseconds HangLimit()
{
    return SecondsFromEnvironment("ORVELLE_TEST_HANG_SECONDS", 30);
}

WaitingFor::WaitingFor(std::string what)
{
    std::lock_guard lock(Shared().mutex);
    previous_ = std::exchange(Shared().waitingFor, std::move(what));
}

WaitingFor::~WaitingFor()
{
    std::lock_guard lock(Shared().mutex);
    Shared().waitingFor = std::move(previous_);
}

void InstallWatchdog()
{
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new HangGuard);
    listeners.Append(new ModalGuard);
}

}  // namespace orvelle::testing
