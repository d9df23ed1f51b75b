// The machinery shared by the matrix and the table window.
#include "display/GridWindow.h"

#include <QMdiArea>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "compute/ComputationWindow.h"
#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/WellReadings.h"
#include "io/WellNames.h"
#include "platform/Messages.h"
#include "render/DisplayData.h"
#include "render/GridRecords.h"

namespace orvelle::display {

QSize WorkAreaSize(const QMdiArea* workArea)
{
    return workArea == nullptr ? QSize() : workArea->viewport()->size();
}

void ShowCannotCreate()
{
    platform::ShowMessage(kCannotCreateWindow);
}

GridWindow::GridWindow(render::GridKind kind, QMdiArea* workArea, ApplicationSettings& settings,
                       render::GridRecord record, const QString& caption)
    : DisplayWindow(kind == render::GridKind::Matrix ? DisplayKind::Matrix : DisplayKind::Table, workArea,
                    settings, caption),
      record_(std::move(record)),
      kind_(kind)
{
}

bool GridWindow::PrepareRecord(ApplicationSettings& settings, const std::string& path,
                               render::GridRecord& record)
{
    std::string message;
    if (render::ReadGridRecord(settings, path, record, message) == render::ReadOutcome::Refused) {
        platform::ShowMessage(message);
        return false;
    }
    // A file that cannot be opened gives an empty window on the settings' scale.
    return true;
}

void GridWindow::Finish()
{
    workArea()->addSubWindow(this);
    KeepRoomForCaption();
    const render::PixelRect r = render::GridCreationRect(record_.rows, record_.columns, record_.squareSize,
                                                         Windows().Count(displayKind()));
    setGeometry(r.left, r.top, r.width(), r.height());
    show();
    ApplyLayout();
    Enlist();
    if (record_.fitFlag == 1)
        FitInFullScreen();
    else
        SizeToContent();
    Windows().CountCreated(displayKind());
}

render::MatrixLayout GridWindow::Layout() const
{
    return render::GridLayoutOf(kind_, record_);
}

void GridWindow::SizeToContent()
{
    if (isMaximized() || isMinimized())
        showNormal();
    // The frame is measured without scroll bars, so that the client area
    // comes out exactly one square wider than the columns and one square
    // taller than the rows; the scroll state then shows the bars it needs.
    // Until then the changes of size leave the scroll state alone.
    recomputing_ = true;
    SetScrollBar(Qt::Vertical, 0, 0, 1);
    SetScrollBar(Qt::Horizontal, 0, 0, 1);
    ApplyLayout();
    const QSize frame = frameExtent();
    const QSize area = WorkAreaSize(workArea());
    const render::MatrixLayout layout = Layout();
    Place(render::SizeToContent(layout.contentWidth(), layout.contentHeight(), frame.width(), frame.height(),
                                area.width(), area.height(), Windows().Count(displayKind())));
    recomputing_ = false;
    update();
    RecomputeScrollState();
}

void GridWindow::RecomputeScrollState()
{
    if (recomputing_)
        return;
    recomputing_ = true;
    // Showing or hiding a scroll bar changes the client size, and with it the
    // scroll state; a second pass settles it.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = clientSize();
        const render::GridScrollRange range = Layout().scrollRange(before.width(), before.height());
        record_.visibleRows = range.visibleRows;
        record_.lastFirstRow = range.lastFirstRow;
        record_.firstRow = 0;
        record_.visibleColumns = range.visibleColumns;
        record_.lastFirstColumn = range.lastFirstColumn;
        record_.firstColumn = 0;
        SetScrollBar(Qt::Vertical, range.lastFirstRow, 0, range.visibleRows);
        SetScrollBar(Qt::Horizontal, range.lastFirstColumn, 0, range.visibleColumns);
        if (clientSize() == before)
            break;
    }
    recomputing_ = false;
    client()->update();
}

void GridWindow::FitInFullScreen()
{
    // Maximizing changes the size, which recomputes the scroll state with the
    // square size of the settings; then the square size is fitted to the
    // maximized client area. The scroll state is computed once more for the
    // fitted squares: left as it was, it would describe squares of the old
    // size, scroll a grid that fits, or leave the last columns of a wide
    // table out of reach.
    showMaximized();
    ApplyLayout();
    RecomputeScrollState();
    const QSize size = clientSize();
    record_.squareSize = std::min(
        render::MatrixLayout::fittedSquareSize(size.width(), size.height(), record_.rows, record_.columns),
        render::kLargestSquare);
    RecomputeScrollState();
}

void GridWindow::ZoomIn(int step)
{
    record_.squareSize = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(record_.squareSize) + step, 1, render::kLargestSquare));
    SizeToContent();
}

void GridWindow::ZoomOut(int step)
{
    const long long s = static_cast<long long>(record_.squareSize) - step;
    record_.squareSize = s <= 0 ? 1 : static_cast<int>(std::min<long long>(s, render::kLargestSquare));
    SizeToContent();
}

void GridWindow::SetProperties(int squareSize, float maximum, float minimum)
{
    record_.squareSize = std::clamp(squareSize, 1, render::kLargestSquare);
    record_.scaleMaximum = maximum;
    record_.scaleMinimum = minimum;
    SizeToContent();
    settings_.SetLegendRange(maximum, minimum);
}

void GridWindow::ReadProperties(int& squareSize, float& maximum, float& minimum) const
{
    squareSize = record_.squareSize;
    maximum = record_.scaleMaximum;
    minimum = record_.scaleMinimum;
}

void GridWindow::PaintClient(QPainter& painter)
{
    const QSize size = clientSize();
    render::PaintGrid(painter, kind_, record_, size.width(), size.height());
}

void GridWindow::Activate()
{
    DisplayWindows& windows = Windows();
    windows.SetActive(displayKind(), this);
    windows.ActiveDisplayKind = 0;
    settings_.SetLegendRange(record_.scaleMaximum, record_.scaleMinimum);
}

render::Picture GridWindow::WholePicture() const
{
    return render::GridPicture(kind_, record_);
}

TipTool GridWindow::TipAt(QPoint point) const
{
    const render::MatrixLayout layout = Layout();
    const std::optional<render::Well> well = layout.wellAt(point.x(), point.y());
    if (!well)
        return {};
    const double value = record_.values.at(well->row + 1, well->column + 1);
    // The value (or "missing"), column x row, and the well's name.
    std::string text = std::isnan(value) ? Format("missing     %dx%d", well->column + 1, well->row + 1)
                                         : Format("%f     %dx%d", value, well->column + 1, well->row + 1);
    text += "     ";
    text += WellName(well->row + 1, well->column + 1);
    if (record_.IsNonSample(well->row + 1, well->column + 1))
        text += " (control)";
    const std::string_view annotation = record_.AnnotationAt(well->row + 1, well->column + 1);
    if (!annotation.empty()) {
        text += "     ";
        text += annotation;
    }
    return {layout.cellRect(well->row, well->column), QString::fromStdString(text)};
}

void GridWindow::ClientMouseMoved(QPoint point)
{
    const TipTool tool = TipAt(point);
    RegisterTip(tool.rect, tool.text);
    // The same well for the read-out, which keeps it after the tip is gone.
    const std::optional<render::Well> well = Layout().wellAt(point.x(), point.y());
    if (!well)
        return;
    const int row = well->row + 1, column = well->column + 1;
    const double value = record_.values.at(row, column);
    std::string annotation = record_.IsNonSample(row, column) ? "control" : "";
    const std::string_view holds = record_.AnnotationAt(row, column);
    if (!holds.empty())
        annotation += (annotation.empty() ? "" : ", ") + std::string(holds);
    WellReadings::Instance().Publish(
        {windowTitle(), QString::fromStdString(WellName(row, column)),
         std::isnan(value) ? QStringLiteral("missing") : QString::fromStdString(Format("%f", value)),
         QString::fromStdString(annotation)});
}

void GridWindow::ClientResized()
{
    RecomputeScrollState();
}

int GridWindow::ScrollPosition(Qt::Orientation orientation, render::ScrollAction action, int position)
{
    if (orientation == Qt::Vertical) {
        record_.firstRow = position;
        return render::ScrollStep(action, position, record_.lastFirstRow, record_.visibleRows);
    }
    record_.firstColumn = position;
    return render::ScrollStep(action, position, record_.lastFirstColumn, record_.visibleColumns);
}

void GridWindow::ScrolledTo(Qt::Orientation orientation, int position)
{
    if (orientation == Qt::Vertical)
        record_.firstRow = position;
    else
        record_.firstColumn = position;
    client()->update();
}

}  // namespace orvelle::display
