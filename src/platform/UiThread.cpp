// The worker of a computation and the hand-over to the user-interface thread.
#include "platform/UiThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <exception>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace orvelle::platform {

namespace {

int activeRuns = 0;

// Drops user input to the windows that were shown when a run started, so a
// click made during the run is not carried out after it. Only what comes
// from the window system is dropped: a dialog that closes itself still
// closes.
class InputBlocker final : public QObject {
public:
    InputBlocker()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                blocked_.push_back(window);
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!event->spontaneous() || !IsInput(event->type()) || !watched->isWidgetType())
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        for (const QPointer<QWidget>& blocked : blocked_) {
            if (blocked == window) {
                if (event->type() == QEvent::Close)
                    event->ignore();  // a close box pressed during the run does nothing
                return true;
            }
        }
        return false;
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    std::vector<QPointer<QWidget>> blocked_;
};

// ThreadSanitizer follows only the synchronisation it can see: the std:: and
// pthread calls of code built with it. Qt is not built with it, and a
// blocking queued call hands its call object over through Qt's event queue
// and waits on a futex of Qt's own; so everything the task shares between the
// waiting thread and the user-interface thread would look to it as touched by
// both at once. The hand-over therefore tells it the order itself: the
// waiting thread releases once the task is stored in Qt's call object (the
// last write before Qt queues it), the user-interface thread acquires before
// it runs the task and releases when it is done, and the waiting thread
// acquires when the call returns. Outside a ThreadSanitizer build these are
// nothing.
void Release([[maybe_unused]] const void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(order));
#endif
}

void Acquire([[maybe_unused]] const void* order)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(order));
#endif
}

// The task as Qt's call object holds it. Qt moves it into the call object
// on the waiting thread; its move releases on its own new address, which is
// the address the user-interface thread then calls it at, so the call
// acquires before it reads anything of the call object. Qt frees the call
// object before the waiting call returns, mostly on the waiting thread: the
// task's end acquires first.
class HandedTask {
public:
    explicit HandedTask(const std::function<void()>& task) : task_(&task) {}
    HandedTask(HandedTask&& other) noexcept : task_(other.task_) { Release(this); }
    ~HandedTask() { Acquire(task_); }
    HandedTask(const HandedTask&) = delete;
    HandedTask& operator=(const HandedTask&) = delete;
    HandedTask& operator=(HandedTask&&) = delete;

    void operator()() const
    {
        Acquire(this);
        (*task_)();
        Release(task_);
    }

private:
    const std::function<void()>* task_;
};

}  // namespace

bool OnUiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void RunOnUiThread(const std::function<void()>& task)
{
    if (OnUiThread()) {
        task();
        return;
    }
    // What the task throws is thrown again here, on the worker, where the
    // computation fails with it: in the event loop it would end the program.
    std::exception_ptr failure;
    const std::function<void()> guarded = [&]() {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedTask(guarded),
                              Qt::BlockingQueuedConnection);
    Acquire(&guarded);
    if (failure)
        std::rethrow_exception(failure);
}

bool BackgroundRunActive()
{
    return activeRuns > 0;
}

int RunInBackground(const std::function<int()>& work)
{
    if (QCoreApplication::instance() == nullptr || !OnUiThread())
        return work();
    InputBlocker blocker;
    ++activeRuns;
    QEventLoop loop;
    int result = 0;
    std::exception_ptr failure;
    std::thread worker([&]() {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        // The same hand-over as every task's (not a queued call of Qt's
        // own), so that ThreadSanitizer is told its order too.
        RunOnUiThread([&loop]() { loop.quit(); });
    });
    loop.exec();
    worker.join();
    --activeRuns;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

}  // namespace orvelle::platform
