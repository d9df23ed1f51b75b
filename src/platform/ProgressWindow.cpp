// The progress window of a running computation.
#include "platform/ProgressWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>

#include "platform/UiThread.h"

namespace orvelle::platform {

namespace {

constexpr int kWidth = 260;
constexpr int kHeight = 90;

class ProgressFrame final : public QWidget {
public:
    explicit ProgressFrame(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("850"));
        setProperty("controlId", 850);
        setWindowTitle(QStringLiteral(" "));
        // The frame paints every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(0, 0, 0));
        painter.setBrush(QColor(204, 204, 183));
        painter.drawRect(0, 0, kWidth - 1, kHeight - 1);  // outline included: 260 x 90
        painter.setPen(QColor(11, 11, 83));
        painter.drawText(QRect(30, 5, kWidth - 30, kHeight - 5), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("Computation: please wait"));
    }
};

// Watches what the user does to the window that holds the progress window:
// Escape there and a request to close it ask the computation to stop. Made
// after the run has started dropping the input to that window, it sees the
// input first (the last filter installed is asked first).
class StopRequests final : public QObject {
public:
    StopRequests(QWidget* frame, WindowProgressHost& host) : QObject(frame), frame_(frame), host_(host)
    {
        qApp->installEventFilter(this);
    }
    ~StopRequests() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only what the user does: a window closed by the program closes.
        if (!event->spontaneous())
            return false;
        QWidget* window = frame_->window();
        // The window system's request to close (the close box, Alt+F4)
        // reaches the window's handle.
        if (event->type() == QEvent::Close && watched == window->windowHandle()) {
            host_.Request(WindowProgressHost::StopRequest::Close);
            event->ignore();  // closed once the computation has ended
            return true;
        }
        // A dialog or message box over the frame answers its own keys.
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType()
            || static_cast<QWidget*>(watched)->window() != window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The window's key to quit (Exit's Ctrl+Q) is a request to close.
        if (!host_.QuitKey().isEmpty() && QKeySequence(key->keyCombination()) == host_.QuitKey()) {
            if (type == QEvent::KeyPress)
                host_.Request(WindowProgressHost::StopRequest::Close);
            return true;
        }
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        if (type == QEvent::KeyPress)
            host_.Request(WindowProgressHost::StopRequest::Stop);
        return true;
    }

private:
    QWidget* frame_;
    WindowProgressHost& host_;
};

class WindowProgress final : public Progress {
public:
    // Made on the user-interface thread.
    WindowProgress(QWidget* parent, int rangeMaximum, WindowProgressHost& host)
        : maximum_(rangeMaximum), host_(host)
    {
        frame_ = new ProgressFrame(parent);
        bar_ = new QProgressBar(frame_);
        bar_->setObjectName(QStringLiteral("851"));
        bar_->setProperty("controlId", 851);
        bar_->setGeometry(30, 25, 200, 30);
        bar_->setRange(0, rangeMaximum);
        bar_->setValue(0);
        bar_->setTextVisible(false);
        started_.start();
        bar_->setToolTip(ProgressToolTip(0, rangeMaximum, 0.0));
        frame_->move((parent->width() - kWidth) / 2, (parent->height() - kHeight) / 2);
        frame_->show();
        frame_->raise();
        // Drawn at once: a computation run on this thread keeps the event
        // loop waiting until it ends.
        frame_->repaint();
        // While a worker steps the bar, the event loop shows its count.
        auto* timer = new QTimer(frame_);
        timer->setInterval(kProgressRepaintMs);
        QObject::connect(timer, &QTimer::timeout, frame_, [this]() { Show(); });
        timer->start();
        new StopRequests(frame_, host);
    }
    ~WindowProgress() override
    {
        RunOnUiThread([this]() { delete frame_.data(); });
    }

    void Step() override
    {
        steps_.fetch_add(1, std::memory_order_relaxed);
        // On the user-interface thread nothing else would show it.
        if (OnUiThread())
            Show();
    }
    bool StopRequested() const override { return host_.StopPending(); }

private:
    void Show()
    {
        if (bar_.isNull())
            return;
        const long long steps = steps_.load(std::memory_order_relaxed);
        const int position = ProgressPosition(steps, maximum_);
        if (bar_->value() != position)
            bar_->setValue(position);
        if (steps != shownSteps_) {
            shownSteps_ = steps;
            bar_->setToolTip(ProgressToolTip(steps, maximum_, double(started_.elapsed()) / 1000.0));
        }
    }

    int maximum_;
    QElapsedTimer started_;
    long long shownSteps_ = 0;
    std::atomic<long long> steps_{0};
    WindowProgressHost& host_;
    QPointer<QWidget> frame_;
    QPointer<QProgressBar> bar_;
};

}  // namespace

QString ProgressToolTip(long long steps, int maximum, double elapsedSeconds)
{
    QString status = QString::fromStdString(ProgressStatus(steps, maximum, elapsedSeconds));
    status[0] = status[0].toUpper();
    return status + QStringLiteral(". ") + QString::fromUtf8(kProgressToolTip);
}

int ProgressPosition(long long steps, int maximum)
{
    if (steps <= 0 || maximum <= 0)
        return 0;
    return static_cast<int>((steps - 1) % maximum) + 1;
}

void WindowProgressHost::Request(StopRequest request)
{
    if (request_.load() != StopRequest::Close)
        request_.store(request);
}

std::unique_ptr<Progress> WindowProgressHost::CreateProgress(int rangeMaximum)
{
    if (workArea_ == nullptr)
        return nullptr;
    std::unique_ptr<Progress> progress;
    RunOnUiThread([&]() {
        QWidget* parent = workArea_;
        // Over a scrolling work area the window belongs to the visible part.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(workArea_))
            parent = area->viewport();
        progress = std::make_unique<WindowProgress>(parent, rangeMaximum, *this);
    });
    return progress;
}

}  // namespace orvelle::platform
