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
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&]() {
            try {
                task();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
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
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    --activeRuns;
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

}  // namespace orvelle::platform
