// The table window.
#include "display/TableWindow.h"

#include <QPainter>

#include <cmath>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"

using namespace orvelle;
using namespace orvelle::display;

CTableWindow::CTableWindow(QMdiArea* workArea, ApplicationSettings& settings, GridRecord record,
                           const QString& caption)
    : GridWindow(GridKind::Table, workArea, settings, std::move(record), caption)
{
}

CTableWindow::~CTableWindow()
{
    Detach();
    Unlist();
}

CTableWindow* CTableWindow::Create(QMdiArea* workArea, ApplicationSettings& settings)
{
    const std::string caption = settings.TableCaptionKind == kSigmaTableCaption
                                    ? Format("Sigma level per well for the file: %s", settings.InputName)
                                    : settings.InputName;
    return CreateWindow<CTableWindow>(workArea, settings, settings.InputPath, caption);
}

void CTableWindow::PaintClient(QPainter& painter)
{
    PaintBackgroundAndHeaders(painter);
    const MatrixLayout layout = Layout();
    const QSize size = clientSize();
    const int endRow = layout.endRowWithin(size.height());
    const int endColumn = layout.endColumnWithin(size.width());
    const bool labels = LabelsShown(record_.squareSize);
    std::string text;
    for (int r = record_.firstRow; r < endRow; ++r) {
        for (int c = record_.firstColumn; c < endColumn; ++c) {
            const PixelRect rect = layout.cellRect(r, c);
            // A missing value shows grey, as in the matrix window.
            const float value = record_.values.at(r + 1, c + 1);
            FillOutlined(painter, rect, Rgb{0, 0, 0}, std::isnan(value) ? kNonFiniteColour : Rgb{255, 255, 255});
            if (labels) {
                text.clear();
                AppendFixed(text, value, 3);
                DrawCentred(painter, rect, QString::fromLatin1(text.data(), static_cast<int>(text.size())));
            }
        }
    }
}
