// The progress window of a running computation.
#include "platform/ProgressWindow.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QWidget>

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

class WindowProgress final : public Progress {
public:
    WindowProgress(QWidget* parent, int rangeMaximum)
    {
        frame_ = new ProgressFrame(parent);
        bar_ = new QProgressBar(frame_);
        bar_->setObjectName(QStringLiteral("851"));
        bar_->setProperty("controlId", 851);
        bar_->setGeometry(30, 25, 200, 30);
        bar_->setRange(0, rangeMaximum);
        bar_->setValue(0);
        bar_->setTextVisible(false);
        frame_->move((parent->width() - kWidth) / 2, (parent->height() - kHeight) / 2);
        frame_->show();
        frame_->raise();
        // The computation keeps the event loop waiting until it ends, so the
        // window is painted now rather than queued.
        frame_->repaint();
    }
    ~WindowProgress() override { delete frame_.data(); }

    void Step() override
    {
        if (bar_.isNull())
            return;
        if (bar_->value() < bar_->maximum())
            bar_->setValue(bar_->value() + 1);
        bar_->repaint();
    }

private:
    QPointer<QWidget> frame_;
    QPointer<QProgressBar> bar_;
};

}  // namespace

std::unique_ptr<Progress> WindowProgressHost::CreateProgress(int rangeMaximum)
{
    if (workArea_ == nullptr)
        return nullptr;
    QWidget* parent = workArea_;
    // Over a scrolling work area the window belongs to the visible part.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(workArea_))
        parent = area->viewport();
    return std::make_unique<WindowProgress>(parent, rangeMaximum);
}

}  // namespace orvelle::platform
