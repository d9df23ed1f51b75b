// The framed child window shared by the display windows.
#include "display/DisplayWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QToolTip>

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"

namespace orvelle::display {

QString TipLines(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

DisplayWindow::DisplayWindow(DisplayKind kind, QMdiArea* workArea, ApplicationSettings& settings,
                             const QString& caption)
    : settings_(settings), displayKind_(kind), workArea_(workArea)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);

    auto* body = new QWidget;
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    canvas_ = new DisplayCanvas(this);
    vertical_ = new QScrollBar(Qt::Vertical);
    horizontal_ = new QScrollBar(Qt::Horizontal);
    grid->addWidget(canvas_, 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    for (QScrollBar* bar : {vertical_, horizontal_}) {
        // The display follows a dragged thumb only when it is released.
        bar->setTracking(false);
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        bar->hide();
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { OnScrollAction(bar, action); });
        connect(bar, &QAbstractSlider::valueChanged, this,
                [this, bar](int value) { ScrolledTo(bar->orientation(), value); });
    }
    setWidget(body);

    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(kTipDelayMs);
    connect(&tipTimer_, &QTimer::timeout, this, &DisplayWindow::ShowTip);

    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                if (!(before & Qt::WindowActive) && (now & Qt::WindowActive) && !Windows().closing)
                    Activate();
            });
}

DisplayWindow::~DisplayWindow()
{
    // Cut off from its notifications first: from here on no scroll bar,
    // activation or painting may reach the parts of the window already gone.
    // Then out of its list, so that the active window of its kind is never
    // left pointing at it.
    Detach();
    Unlist();
}

void DisplayWindow::Detach()
{
    // From here on the window is being destroyed: no notification may reach
    // the parts of it that are already gone.
    tipTimer_.stop();
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
    for (QScrollBar* bar : {vertical_, horizontal_})
        bar->disconnect(this);
    canvas_->Detach();
}

QWidget* DisplayWindow::client() const
{
    return canvas_;
}

QSize DisplayWindow::clientSize() const
{
    return canvas_->size();
}

QSize DisplayWindow::frameExtent() const
{
    return size() - canvas_->size();
}

void DisplayWindow::ApplyLayout()
{
    // Shown or hidden scroll bars and a new window size reach the client area
    // at once, not only when the event loop next lays the window out.
    if (QLayout* own = layout()) {
        own->invalidate();
        own->activate();
    }
    if (QLayout* body = widget()->layout()) {
        body->invalidate();
        body->activate();
    }
}

void DisplayWindow::KeepRoomForCaption()
{
    // However small the plate, the frame keeps room for the caption bar with
    // its icon, the start of the caption and the minimize, maximize and close
    // boxes. Measured in the work area with the scroll bars hidden, this is
    // what the caption bar alone asks for; a smaller content leaves white
    // space in the client area, drawn at the same square size.
    setMinimumSize(QMdiSubWindow::minimumSizeHint());
}

void DisplayWindow::Place(const render::WindowPlacement& placement)
{
    setGeometry(placement.x, placement.y, placement.width, placement.height);
    ApplyLayout();
}

void DisplayWindow::BringToTop()
{
    raise();
    if (workArea_ != nullptr)
        workArea_->setActiveSubWindow(this);
    canvas_->setFocus();
}

DisplayWindows& DisplayWindow::Windows() const
{
    return DisplayWindows::Of(workArea_);
}

bool DisplayWindow::IsListed() const
{
    return membership_.Listed();
}

void DisplayWindow::Enlist()
{
    membership_.Join(Windows(), displayKind_, this);
    Activate();
    BringToTop();
}

void DisplayWindow::Unlist()
{
    // The record the window joined; none when it has gone with the work area
    // (or the window was never listed), and then nothing points here.
    DisplayWindows* record = membership_.Record();
    if (record == nullptr)
        return;
    if (record->Active(displayKind_) == this)
        record->SetActive(displayKind_, nullptr);  // also after forget all: never leave it dangling
    if (!membership_.Leave())
        return;
    record->SetActive(displayKind_, nullptr);
    const auto& windows = record->List(displayKind_);
    if (!windows.empty())
        windows.front()->Activate();
}

void DisplayWindow::closeEvent(QCloseEvent* event)
{
    const bool wasActive = workArea_ != nullptr && workArea_->activeSubWindow() == this;
    DisplayWindows& record = Windows();
    const bool outer = !record.closing;
    record.closing = true;
    QMdiSubWindow::closeEvent(event);
    if (outer)
        record.closing = false;
    if (!event->isAccepted())
        return;
    const bool listed = IsListed();
    Unlist();
    // The work area has made some other sub-window active; let it be the one
    // that the closing has just activated, or none when the closed window was
    // the last of its kind, so that the next click activates whatever it hits.
    if (!listed || !wasActive)
        return;
    const auto& windows = record.List(displayKind_);
    workArea_->setActiveSubWindow(windows.empty() ? nullptr : windows.front());
}

void DisplayWindow::SetScrollBar(Qt::Orientation orientation, int last, int position, int page)
{
    QScrollBar* bar = orientation == Qt::Vertical ? vertical_ : horizontal_;
    const QSignalBlocker quiet(bar);
    bar->setRange(0, std::max(0, last));
    bar->setPageStep(std::max(1, page));
    bar->setValue(position);
    bar->setSliderPosition(position);
    const bool shown = last > 0;
    if (bar->isVisibleTo(this) != shown) {
        bar->setVisible(shown);
        ApplyLayout();
    }
}

void DisplayWindow::OnScrollAction(QScrollBar* bar, int action)
{
    const int position = bar->value();
    int next = position;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        next = ScrollPosition(bar->orientation(), render::ScrollAction::LineUp, position);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        next = ScrollPosition(bar->orientation(), render::ScrollAction::LineDown, position);
        break;
    case QAbstractSlider::SliderPageStepSub:
        next = ScrollPosition(bar->orientation(), render::ScrollAction::PageUp, position);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        next = ScrollPosition(bar->orientation(), render::ScrollAction::PageDown, position);
        break;
    case QAbstractSlider::SliderMove:
        // While the thumb is dragged nothing moves; where it is released the
        // scroll bar takes its position and the display follows.
        if (!bar->isSliderDown())
            next = bar->sliderPosition();
        break;
    default:
        break;
    }
    bar->setSliderPosition(next);
    if (next == position) {
        // No change of value follows, but the display is still redrawn.
        canvas_->update();
    }
}

void DisplayWindow::RegisterTip(const render::PixelRect& rect, const QString& text)
{
    if (rect.empty()) {
        if (!tip_.rect.empty() || tipTimer_.isActive()) {
            tipTimer_.stop();
            QToolTip::hideText();
        }
        tip_ = TipTool{};
        return;
    }
    if (rect == tip_.rect && text == tip_.text)
        return;
    tip_ = TipTool{rect, text};
    QToolTip::hideText();
    tipTimer_.start();
}

void DisplayWindow::ShowTip()
{
    // The tool's rectangle holds its edges (a histogram bar is found at its
    // right and bottom edge too).
    const render::PixelRect& r = tip_.rect;
    const QPoint& at = lastMouse_;
    if (r.empty() || at.x() < r.left || at.x() > r.right || at.y() < r.top || at.y() > r.bottom)
        return;
    QToolTip::showText(canvas_->mapToGlobal(at), TipLines(tip_.text), canvas_,
                       QRect(r.left, r.top, r.width() + 1, r.height() + 1), kTipShownMs);
}

// ---------------------------------------------------------------------------

DisplayCanvas::DisplayCanvas(DisplayWindow* owner) : owner_(owner)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    setMinimumSize(0, 0);
}

void DisplayCanvas::paintEvent(QPaintEvent*)
{
    if (owner_ == nullptr)
        return;
    QPainter painter(this);
    owner_->PaintClient(painter);
}

void DisplayCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (owner_ != nullptr) {
        owner_->lastMouse_ = event->position().toPoint();
        owner_->ClientMouseMoved(owner_->lastMouse_);
    }
    QWidget::mouseMoveEvent(event);
}

void DisplayCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (owner_ != nullptr)
        owner_->ClientResized();
}

}  // namespace orvelle::display
