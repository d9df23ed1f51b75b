// The histogram window.
#include "display/Histogram.h"

#include <QMdiArea>
#include <QPainter>

#include <algorithm>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/GridWindow.h"
#include "platform/Messages.h"
#include "render/DisplayData.h"

using namespace orvelle;
using namespace orvelle::display;

namespace {

// Reads one result file into row or column bars and shows them in a window of the work area.
// Creation fills the record and ends in Layout, which places the window, derives the scroll ranges
// and the zero line, and rebuilds the bar rectangles. Zooming changes the sizes and lays out
// again, while scrolling only moves the first bar or the vertical offset before rebuilding.
// Painting and tooltips share the stored rectangles, so a change to the record has to reach
// RebuildBars before either agrees with it.
constexpr int kInitialHeight = 420;
constexpr int kSmallestPlotHeight = 100;
// Far beyond any screen; keeps the sums of the layout within an int.
constexpr int kLargestExtent = 1 << 20;

// Takes a long long so that callers can add a step without overflowing an int: a bar width of 10
// with a step of 2147483647 arrives as 2147483657 and comes back as 1048576.
int Limited(long long v, int smallest)
{
    return static_cast<int>(std::clamp<long long>(v, smallest, kLargestExtent));
}

}  // namespace

CHistogram::CHistogram(QMdiArea* workArea, ApplicationSettings& settings, const QString& caption)
    : DisplayWindow(kKind, workArea, settings, caption)
{
}

// The file is checked before the work area, so a refused file reports Refused even when there is
// no work area. A file that was neither refused nor read still gets a window, without bars.
CHistogram* CHistogram::Create(QMdiArea* workArea, ApplicationSettings& settings, int mode, Made* made)
{
    const render::HistogramMode histogramMode =
        mode == 1 ? render::HistogramMode::Rows : render::HistogramMode::Columns;
    // The file is read before the window is made, so that a short or garbled
    // file opens no window at all.
    render::BarValues data;
    std::string message;
    const render::ReadOutcome outcome = render::ReadBarValues(
        settings.InputPath,
        histogramMode == render::HistogramMode::Rows ? render::BarsOf::Rows : render::BarsOf::Columns, data,
        message);
    if (outcome == render::ReadOutcome::Refused) {
        platform::ShowMessage(message);
        if (made != nullptr)
            *made = Made::Refused;
        return nullptr;
    }
    if (workArea == nullptr) {
        ShowCannotCreate();
        if (made != nullptr)
            *made = Made::CannotCreate;
        return nullptr;
    }

    // The record keeps this width as computed, while the geometry below stops at 0: a work area 3
    // pixels wide gives -2 here and a window width of 0.
    const int initialWidth = WorkAreaSize(workArea).width() - 5;
    auto* window = new CHistogram(workArea, settings, QString::fromStdString(settings.InputName));
    workArea->addSubWindow(window);
    window->KeepRoomForCaption();
    window->setGeometry(0, 0, std::max(0, initialWidth), kInitialHeight);
    window->show();
    window->ApplyLayout();
    window->Enlist();
    window->Windows().CountCreated(kKind);

    HistogramRecord& r = window->record_;
    r.filePath = settings.InputPath;
    r.plotHeight = 300;
    r.barWidth = 10;
    r.space = 5;
    r.leftMargin = render::HistogramLayout::kLeftMargin;
    r.verticalOffset = 0;
    r.mode = histogramMode;
    r.initialWidth = initialWidth;
    r.scaleMaximum = 0.0f;
    r.scaleMinimum = 0.0f;
    if (outcome == render::ReadOutcome::Read) {
        r.rows = data.rows;
        r.columns = data.columns;
        r.barValues = std::move(data.bars);
        // Counted from the record, because the move has already taken the values out of data.bars.
        r.numberOfBars = static_cast<int>(r.barValues.size());
        if (data.range.found) {
            r.scaleMaximum = data.range.largest;
            r.scaleMinimum = data.range.smallest;
        }
    }
    // Has to follow the filling of the record, since the placement, scroll ranges and bars are all
    // computed from it.
    window->Layout();
    if (made != nullptr)
        *made = Made::Window;
    return window;
}

void CHistogram::Activate()
{
    DisplayWindows& windows = Windows();
    windows.SetActive(kKind, this);
    windows.ActiveDisplayKind = 1;
}

render::HistogramLayout CHistogram::Geometry() const
{
    render::HistogramLayout g;
    g.mode = record_.mode;
    g.numberOfBars = record_.numberOfBars;
    g.scaleMaximum = record_.scaleMaximum;
    g.scaleMinimum = record_.scaleMinimum;
    g.plotHeight = record_.plotHeight;
    g.barWidth = record_.barWidth;
    g.space = record_.space;
    g.zeroLine = record_.zeroLine;
    g.verticalOffset = record_.verticalOffset;
    return g;
}

void CHistogram::Layout()
{
    // A copy of the record as it stands now: what is stored below is seen only by a later call of
    // Geometry, such as the one in RebuildBars.
    const render::HistogramLayout g = Geometry();
    record_.plotTop = g.plotTop();
    record_.plotBottom = g.plotBottom();
    record_.plotWidth = g.plotWidth();

    if (isMaximized() || isMinimized())
        showNormal();
    const QSize area = WorkAreaSize(workArea());
    Place(g.placement(area.width(), area.height()));

    // Measured after Place, because the vertical range and page step depend on the size the window
    // really got.
    record_.clientHeight = clientSize().height();
    const render::HistogramVerticalScroll vertical = g.verticalScroll(record_.clientHeight);
    record_.lastVerticalPosition = vertical.last;
    record_.verticalPosition = vertical.position;
    record_.verticalOffset = -vertical.position;
    SetScrollBar(Qt::Vertical, vertical.last, vertical.position, record_.clientHeight);

    // The client size is asked for again, since setting the vertical scroll bar may have changed
    // the width left for bars.
    const render::HistogramHorizontalScroll horizontal = g.horizontalScroll(clientSize().width());
    record_.visibleBars = horizontal.visibleBars;
    record_.lastFirstBar = horizontal.lastFirstBar;
    record_.firstVisibleBar = 0;
    SetScrollBar(Qt::Horizontal, horizontal.lastFirstBar, 0, horizontal.visibleBars);

    // The scale limits come back together with the zero line, and all three must be stored before
    // RebuildBars reads them through Geometry.
    const render::HistogramLayout placed = g.withZeroLine();
    record_.zeroLine = placed.zeroLine;
    record_.scaleMaximum = placed.scaleMaximum;
    record_.scaleMinimum = placed.scaleMinimum;
    RebuildBars();
    client()->update();
}

void CHistogram::RebuildBars()
{
    record_.barRects = Geometry().barRects(record_.barValues, record_.firstVisibleBar);
}

void CHistogram::ZoomIn(int widthStep, int heightStep)
{
    record_.barWidth = Limited(static_cast<long long>(record_.barWidth) + widthStep, 1);
    record_.plotHeight =
        Limited(static_cast<long long>(record_.plotHeight) + heightStep, kSmallestPlotHeight);
    Layout();
}

// Shrinking stops at a bar width of 1 and a plot height of 100: from 10 and 300, steps of 15 and
// 250 give -5 and 50, which become 1 and 100. Layout then returns to the first bar.
void CHistogram::ZoomOut(int widthStep, int heightStep)
{
    const long long width = static_cast<long long>(record_.barWidth) - widthStep;
    record_.barWidth = width <= 0 ? 1 : Limited(width, 1);
    record_.plotHeight =
        Limited(static_cast<long long>(record_.plotHeight) - heightStep, kSmallestPlotHeight);
    Layout();
}

HistogramProperties CHistogram::ReadProperties() const
{
    return {record_.scaleMaximum, record_.scaleMinimum, record_.space, record_.plotHeight, record_.barWidth};
}

// The sizes are limited but the scale values are not, and a space of 0 is allowed. The bar
// rectangles stay those of the old values until Layout runs.
void CHistogram::SetProperties(const HistogramProperties& p)
{
    record_.scaleMaximum = p.maximum;
    record_.scaleMinimum = p.minimum;
    record_.space = Limited(p.space, 0);
    record_.barWidth = Limited(p.barWidth, 1);
    record_.plotHeight = Limited(p.plotHeight, kSmallestPlotHeight);
}

TipTool CHistogram::TipAt(QPoint point) const
{
    const int x = point.x();
    const int y = point.y();
    for (size_t k = 0; k < record_.barRects.size(); ++k) {
        const render::PixelRect& r = record_.barRects[k];
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
            // The rectangles start at the first visible bar, so k is an offset from it: with first
            // visible bar 4 and k 2 the value is barValues[6], labelled as bar 7.
            const int bar = record_.firstVisibleBar + static_cast<int>(k);
            const char* axis = record_.mode == render::HistogramMode::Rows ? "R" : "C";
            return {r, QString::fromStdString(Format("%s:%d     %f", axis, bar + 1,
                                                     record_.barValues[static_cast<size_t>(bar)]))};
        }
    }
    return {};
}

void CHistogram::ClientMouseMoved(QPoint point)
{
    const TipTool tool = TipAt(point);
    RegisterTip(tool.rect, tool.text);
}

// Stores the position the scroll starts from and returns the one the action leads to; the bars do
// not move until ScrolledTo. Horizontal positions count bars, vertical ones pixels.
int CHistogram::ScrollPosition(Qt::Orientation orientation, render::ScrollAction action, int position)
{
    if (orientation == Qt::Vertical) {
        record_.verticalPosition = position;
        return render::HistogramVerticalStep(action, position, record_.lastVerticalPosition,
                                             record_.clientHeight);
    }
    record_.firstVisibleBar = position;
    return render::ScrollStep(action, position, record_.lastFirstBar, record_.visibleBars);
}

void CHistogram::ScrolledTo(Qt::Orientation orientation, int position)
{
    if (orientation == Qt::Vertical) {
        record_.verticalPosition = position;
        // The offset is the negated position, as in Layout: scrolling down to 40 shifts the
        // drawing by -40.
        record_.verticalOffset = -position;
    } else {
        record_.firstVisibleBar = position;
    }
    RebuildBars();
    client()->update();
}

// Hands over all bar values without a first visible bar or client size, unlike PaintClient, so
// horizontal scrolling does not enter the picture.
render::Picture CHistogram::WholePicture() const
{
    return render::HistogramPicture(Geometry(), record_.barValues);
}

void CHistogram::PaintClient(QPainter& painter)
{
    const QSize size = clientSize();
    render::PaintHistogram(painter, Geometry(), record_.barValues, record_.firstVisibleBar, record_.barRects,
                           size.width(), size.height());
}
