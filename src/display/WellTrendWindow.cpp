// The well trend window.
#include "display/WellTrendWindow.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/TextFormat.h"
#include "display/GridWindow.h"
#include "platform/Shell.h"
#include "platform/WorkArea.h"

namespace orvelle::display {

namespace {

// The window's first size.
constexpr int kInitialWidth = 920;
constexpr int kInitialHeight = 420;

std::string Shown(double v)
{
    // A missing well, or one that is not a sample.
    return std::isnan(v) ? std::string("none") : Format("%.4f", v);
}

}  // namespace

// Draws the owner's plot and passes hover and menu commands back to it. Layout and zoom live in
// the owner, which resizes this widget whenever they change.
class WellTrendCanvas final : public QWidget {
public:
    explicit WellTrendCanvas(CWellTrendWindow* owner) : owner_(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // The whole plot is painted each time, clipped to the exposed part.
        painter.setClipRect(event->rect());
        render::PaintWellTrend(painter, owner_->layout(), owner_->plot());
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        // Only x matters: a plate's tip shows at whatever height the pointer stands.
        const QString tip = owner_->TipAt(at.x());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Zoom In"), owner_, &CWellTrendWindow::ZoomIn);
        menu.addAction(QStringLiteral("Zoom Out"), owner_, &CWellTrendWindow::ZoomOut);
        menu.addAction(QStringLiteral("Copy Picture to Clipboard"), owner_,
                       [this] { owner_->CopyPicture(); });
        menu.exec(event->globalPos());
    }

private:
    CWellTrendWindow* owner_;
};

CWellTrendWindow* CWellTrendWindow::Create(QMdiArea* workArea, render::WellTrendPlot plot,
                                           const QString& caption)
{
    if (workArea == nullptr) {
        ShowCannotCreate();
        return nullptr;
    }
    auto* window = new CWellTrendWindow(std::move(plot), caption);
    workArea->addSubWindow(window);
    platform::ShowInsideWorkArea(workArea, window, QSize(kInitialWidth, kInitialHeight));
    // Laid out again because only now has the window been given its place and size; the
    // constructor's layout used a provisional one.
    window->Relayout();
    return window;
}

// The step and the first layout read the member plot_, as the parameter has been moved from, so
// plot_ must be initialised before them.
CWellTrendWindow::CWellTrendWindow(render::WellTrendPlot plot, const QString& caption)
    : plot_(std::move(plot)),
      step_(render::WellTrendFirstStep(static_cast<int>(plot_.trend.fitted.size()))),
      layout_(plot_.trend, pixelsPerPlate(), render::WellTrendLayout::kMinimumPlotHeight)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    scroll_ = new QScrollArea(this);
    scroll_->setBackgroundRole(QPalette::Base);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    canvas_ = new WellTrendCanvas(this);
    scroll_->setWidget(canvas_);
    setWidget(scroll_);
    Relayout();
}

void CWellTrendWindow::Relayout()
{
    // The plot fills the height the window gives it, less the room of a
    // horizontal scroll bar when the plates need more width than there is.
    const QSize room = scroll_->maximumViewportSize();
    // A trial layout at the least height, made only to learn the width the plates need at this
    // zoom.
    const render::WellTrendLayout wide(plot_.trend, pixelsPerPlate(),
                                       render::WellTrendLayout::kMinimumPlotHeight, plot_.title);
    // The room is measured without scroll bars. If the plates need 1200 pixels and 900 are there,
    // the bar's height is taken off, so that it does not cause a vertical bar too.
    const int bar = wide.width() > room.width() ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
    const int plotHeight =
        room.height() - bar - render::WellTrendLayout::kTop - render::WellTrendLayout::kBottom;
    layout_ = render::WellTrendLayout(plot_.trend, pixelsPerPlate(), plotHeight, plot_.title);
    canvas_->setFixedSize(layout_.width(), layout_.height());
    canvas_->update();
}

void CWellTrendWindow::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    // Resize events may arrive before the canvas exists, when there is nothing to lay out.
    if (canvas_ != nullptr)
        Relayout();
}

void CWellTrendWindow::ZoomIn()
{
    // At the last step the call does nothing, so step_ stays a valid index into the steps.
    if (step_ + 1 < int(std::size(render::kWellTrendPlateSteps))) {
        ++step_;
        Relayout();
    }
}

void CWellTrendWindow::ZoomOut()
{
    if (step_ > 0) {
        --step_;
        Relayout();
    }
}

render::Picture CWellTrendWindow::WholePicture() const
{
    // Uses the zoom and plot height now on screen, but the whole width, including plates scrolled
    // out of view.
    return render::WellTrendPicture(plot_, layout_.pixelsPerPlate(), layout_.plotRect().height());
}

QImage CWellTrendWindow::CopyPicture() const
{
    const QImage image = render::PictureImage(WholePicture(), 1);
    platform::CopyImageToClipboard(image);
    return image;
}

QWidget* CWellTrendWindow::canvas() const
{
    return canvas_;
}

QString CWellTrendWindow::TipAt(int x) const
{
    const std::optional<int> p = layout_.plateAt(x);
    if (!p)
        return {};
    const WellTrend& t = plot_.trend;
    // Plates count from 1, the vectors from 0.
    const size_t i = size_t(*p - 1);
    // The line's value at plate p is a + b * p: a = 0.5 and b = 0.1 give 0.8 at plate 3. A line
    // that is not finite becomes NaN, which Shown prints as "none"; Shown tests for NaN alone.
    const double line = std::isfinite(t.line.a) && std::isfinite(t.line.b)
                            ? static_cast<double>(*p) * t.line.b + t.line.a
                            : std::nan("");
    std::string tip = Format("plate %d\nstandardised %s\nline %s\ncorrected %s", *p, Shown(t.fitted[i]),
                             Shown(line), Shown(t.corrected[i]));
    // The annotation list is empty when the assay has none, so its size is checked before the
    // entry is read.
    if (i < plot_.annotation.size() && !plot_.annotation[i].empty())
        tip += "\n" + plot_.annotation[i];
    return QString::fromStdString(tip);
}

}  // namespace orvelle::display
