// The matrix display window.
#include "display/NewWindow.h"

#include <QPainter>

#include <algorithm>

#include "core/ApplicationSettings.h"

using namespace orvelle;
using namespace orvelle::display;

CNewWindow::CNewWindow(QMdiArea* workArea, ApplicationSettings& settings, GridRecord record,
                       const QString& caption)
    : GridWindow(GridKind::Matrix, workArea, settings, std::move(record), caption)
{
}

CNewWindow::~CNewWindow()
{
    Detach();
    Unlist();
}

CNewWindow* CNewWindow::Create(QMdiArea* workArea, ApplicationSettings& settings)
{
    return CreateWindow<CNewWindow>(workArea, settings, settings.OutputPath, settings.OutputName);
}

void CNewWindow::RestoreAll(QMdiArea* workArea)
{
    for (CNewWindow* window : OpenWindows<CNewWindow>(workArea))
        window->showNormal();
}

void CNewWindow::MarkCorner(QPainter& painter, const PixelRect& cell)
{
    // A black triangle in the top left corner, a third of the square, that
    // reads on every colour of the scale (white edged for the dark ones).
    const int side = std::max(3, cell.width() / 3);
    const QPointF corner[3] = {QPointF(cell.left, cell.top), QPointF(cell.left + side, cell.top),
                               QPointF(cell.left, cell.top + side)};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(corner, 3);
    painter.restore();
}

void CNewWindow::PaintClient(QPainter& painter)
{
    PaintBackgroundAndHeaders(painter);
    const MatrixLayout layout = Layout();
    const QSize size = clientSize();
    const int endRow = layout.endRowWithin(size.height());
    const int endColumn = layout.endColumnWithin(size.width());
    const bool squaring = record_.squaringFlag == 1;
    for (int r = record_.firstRow; r < endRow; ++r) {
        for (int c = record_.firstColumn; c < endColumn; ++c) {
            const Rgb colour = ScaleColour(record_.values.at(r + 1, c + 1), record_.scaleMaximum, record_.scaleMinimum);
            const PixelRect cell = layout.cellRect(r, c);
            FillOutlined(painter, cell, squaring ? Rgb{0, 0, 0} : colour, colour);
            if (record_.IsNonSample(r + 1, c + 1))
                MarkCorner(painter, cell);
        }
    }
}
