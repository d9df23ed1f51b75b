// Painting plates, histograms and the legend into any QPainter.
#include "render/Painting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>

#include "core/TextFormat.h"

namespace orvelle::render {

namespace {

// Paints plate grids, histograms and the colour legend through a QPainter, leaving the geometry of
// grids and histograms to MatrixLayout and HistogramLayout. Later fills cover earlier ones, so the
// order is ground, headers or grid lines, and then wells or bars. FillOutlined draws the
// rectangles of both grid and histogram, while text uses whatever font and pen were last set on
// the painter. LegendWidth and PaintLegend work from the same labels and font, so the room a
// caller reserves matches what is painted.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kColumnBackground{177, 252, 250};
constexpr Rgb kRowBackground{213, 216, 217};

QString Fixed4(float value)
{
    return QString::fromStdString(Format("%0.4f", value));
}

// A black triangle in the top left corner, a third of the square, that reads
// on every colour of the scale (white edged for the dark ones).
void MarkCorner(QPainter& painter, const PixelRect& cell)
{
    // A 30-pixel cell gets a 10-pixel corner; the minimum of 3 keeps the mark visible in cells
    // narrower than 9 pixels.
    const int side = std::max(3, cell.width() / 3);
    const QPointF corner[3] = {QPointF(cell.left, cell.top), QPointF(cell.left + side, cell.top),
                               QPointF(cell.left, cell.top + side)};
    // The pen, brush and render hint set below are undone at the end, so the label font and black
    // pen chosen for the grid stay in force.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawPolygon(corner, 3);
    painter.restore();
}

// Has to run before the wells are painted, because its ground fills the whole client area. It also
// leaves the label font and black pen on the painter, and PaintGrid relies on both for the values
// of a table.
void PaintBackgroundAndHeaders(QPainter& painter, GridKind kind, const GridRecord& record, int width,
                               int height)
{
    FillOutlined(painter, {0, 0, width, height}, kWhite, kWhite);

    const int s = record.squareSize;
    painter.setFont(LabelFont(LabelPixelHeight(kind, s)));
    painter.setPen(Qt::black);
    const bool labels = LabelsShown(s);
    const MatrixLayout layout = GridLayoutOf(kind, record);

    FillOutlined(painter, layout.cornerRect(), kBlack, kHeaderColour);
    // The layout's end column counts from the first column of the plate, so the scrolled part is
    // subtracted: with firstColumn 4 and an end of 10, at most 6 headers are drawn, numbered 5 to
    // 10. A difference of zero or less draws none.
    const int columns =
        std::min(layout.columnHeaderCount(), layout.endColumnWithin(width) - record.firstColumn);
    for (int k = 1; k <= columns; ++k) {
        const PixelRect rect = layout.columnHeaderRect(k);
        FillOutlined(painter, rect, kBlack, kHeaderColour);
        // firstColumn counts from 0 and k from 1, so their sum is already the column number shown
        // to the user.
        if (labels)
            DrawCentred(painter, rect, QString::number(record.firstColumn + k));
    }
    const int rows = std::min(layout.rowHeaderCount(), layout.endRowWithin(height) - record.firstRow);
    for (int k = 1; k <= rows; ++k) {
        const PixelRect rect = layout.rowHeaderRect(k);
        FillOutlined(painter, rect, kBlack, kHeaderColour);
        if (labels)
            DrawCentred(painter, rect, QString::number(record.firstRow + k));
    }
}

}  // namespace

// Fills the whole rectangle with the outline colour and then covers all but a one-pixel ring: 10 x
// 10 pixels leave 8 x 8 for the fill. Working with fillRect alone, it neither uses nor changes the
// painter's pen and brush.
void FillOutlined(QPainter& painter, const PixelRect& rect, const Rgb& outline, const Rgb& fill)
{
    if (rect.empty())
        return;
    const QRect whole(rect.left, rect.top, rect.width(), rect.height());
    const QColor outlineColour(outline.red, outline.green, outline.blue);
    // With equal colours a second fill would change nothing, so callers pass the same colour twice
    // to get a plain rectangle.
    if (outline == fill || rect.width() <= 2 || rect.height() <= 2) {
        // Nothing of the fill is left inside an outline this narrow.
        painter.fillRect(whole, outlineColour);
        return;
    }
    painter.fillRect(whole, outlineColour);
    painter.fillRect(whole.adjusted(1, 1, -1, -1), QColor(fill.red, fill.green, fill.blue));
}

void DrawCentred(QPainter& painter, const PixelRect& rect, const QString& text)
{
    painter.drawText(QRect(rect.left, rect.top, rect.width(), rect.height()),
                     Qt::AlignCenter | Qt::TextSingleLine, text);
}

void DrawAt(QPainter& painter, int x, int y, const QString& text)
{
    // The text hangs from the top left corner of this box, so the box size only gives it room and
    // does not move it.
    painter.drawText(QRect(x, y, 4096, 1024), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QFont LabelFont(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    // A size in pixels, not points, keeps the text in step with the pixel layouts whatever the
    // resolution of the paint device.
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    // Asks Qt for another sans serif face where Arial is not installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The headers, the wells and GridPicture all take their layout from here, so they agree on square
// size and scroll position.
MatrixLayout GridLayoutOf(GridKind kind, const GridRecord& record)
{
    return MatrixLayout(kind, record.rows, record.columns, record.squareSize, record.firstRow,
                        record.firstColumn);
}

void PaintGrid(QPainter& painter, GridKind kind, const GridRecord& record, int width, int height)
{
    PaintBackgroundAndHeaders(painter, kind, record, width, height);
    const MatrixLayout layout = GridLayoutOf(kind, record);
    const int endRow = layout.endRowWithin(height);
    const int endColumn = layout.endColumnWithin(width);
    if (kind == GridKind::Matrix) {
        const bool squaring = record.squaringFlag == 1;
        // Rows and columns count from 0 here and in cellRect, while the record's values and
        // IsNonSample count from 1, hence each + 1 below.
        for (int r = record.firstRow; r < endRow; ++r) {
            for (int c = record.firstColumn; c < endColumn; ++c) {
                const Rgb colour =
                    ScaleColour(record.values.at(r + 1, c + 1), record.scaleMaximum, record.scaleMinimum);
                const PixelRect cell = layout.cellRect(r, c);
                // Without squaring the outline takes the well's own colour, so neighbouring wells
                // touch with no line between them.
                FillOutlined(painter, cell, squaring ? kBlack : colour, colour);
                // The mark comes after the fill, which would otherwise cover it.
                if (record.IsNonSample(r + 1, c + 1))
                    MarkCorner(painter, cell);
            }
        }
        return;
    }
    const bool labels = LabelsShown(record.squareSize);
    std::string text;
    for (int r = record.firstRow; r < endRow; ++r) {
        for (int c = record.firstColumn; c < endColumn; ++c) {
            const PixelRect rect = layout.cellRect(r, c);
            // A missing value shows grey, as in the matrix window.
            const float value = record.values.at(r + 1, c + 1);
            FillOutlined(painter, rect, kBlack, std::isnan(value) ? kNonFiniteColour : kWhite);
            if (labels) {
                // One string serves all wells to spare allocations; AppendFixed adds to its end,
                // so the previous well's text must go first.
                text.clear();
                AppendFixed(text, value, 3);
                DrawCentred(painter, rect, QString::fromLatin1(text.data(), static_cast<int>(text.size())));
            }
        }
    }
}

// barRects[k] belongs to bar firstBar + k, whereas barValues is indexed from the first bar of the
// whole histogram. It must therefore reach at least as far as the last bar drawn.
void PaintHistogram(QPainter& painter, const HistogramLayout& g, const std::vector<float>& barValues,
                    int firstBar, const std::vector<PixelRect>& barRects, int width, int height)
{
    const Rgb background = g.mode == HistogramMode::Rows ? kRowBackground : kColumnBackground;
    FillOutlined(painter, {0, 0, width, height}, background, background);

    painter.setFont(LabelFont(12));
    painter.setPen(Qt::black);
    const auto drawAt = [&painter](PixelPoint at, const QString& text) { DrawAt(painter, at.x, at.y, text); };

    FillOutlined(painter, g.axisRect(), kBlack, kBlack);
    FillOutlined(painter, g.zeroLineRect(), kBlack, kBlack);
    drawAt(g.zeroLabelAt(), QStringLiteral("0"));

    // Grid lines go down before the bars, so a bar hides the lines it crosses.
    for (const auto& lines : {g.gridLinesAbove(), g.gridLinesBelow()}) {
        for (const GridLine& line : lines) {
            FillOutlined(painter, g.gridLineRect(line), kBlack, kBlack);
            if (line.labelled)
                drawAt(g.gridLabelAt(line), Fixed4(line.value));
        }
    }

    for (size_t k = 0; k < barRects.size(); ++k) {
        const PixelRect& r = barRects[k];
        // Stopping here relies on the rectangles running from left to right; in another order,
        // visible bars could be lost.
        if (r.left >= width)
            break;  // this bar and every later one lie beyond the client area
        // With firstBar 10 and k 2 this is bar 12, which reads barValues[12] and is labelled 13.
        const int bar = firstBar + static_cast<int>(k);
        const float v = barValues[static_cast<size_t>(bar)];
        // The finite test has to come first: NaN >= 0 is false, so a missing value would otherwise
        // turn blue. Zero counts as red.
        const Rgb colour = !std::isfinite(v) ? kNonFiniteColour : (v >= 0 ? kRed : kBlue);
        FillOutlined(painter, r, colour, colour);
        if (g.barNumbersShown())
            drawAt(g.barNumberAt(r), QString::number(bar + 1));
    }

    // An extreme is labelled only on its own side of zero; a scale that ends at zero already has
    // the label of the zero line.
    if (g.scaleMaximum > 0)
        drawAt(g.maximumLabelAt(), Fixed4(g.scaleMaximum));
    if (g.scaleMinimum < 0)
        drawAt(g.minimumLabelAt(), Fixed4(g.scaleMinimum));
    drawAt(g.captionAt(), g.mode == HistogramMode::Rows ? QStringLiteral("Rows") : QStringLiteral("Columns"));
}

// Two linear ramps of 3 per strip meet at white: strip 0 is (255, 0, 0), 85 is (255, 255, 255), 86
// is (252, 252, 255) and 169 is (3, 3, 255). From strip 171 on, a component would be negative and
// the colour invalid.
QColor LegendStripColor(int i)
{
    if (i <= 85)
        return QColor(255, 3 * i, 3 * i);
    const int fade = 255 - 3 * (i - 85);
    return QColor(fade, fade, 255);
}

std::array<std::string, 5> LegendLabels(float maximum, float minimum)
{
    // A maximum of 2 and a minimum of -1 give 0.5 here, then 1.25 and -0.25 for the quarter
    // points.
    const float mid = (maximum + minimum) / 2.0f;
    const float upper = (mid + maximum) / 2.0f;
    const float lower = (mid + minimum) / 2.0f;
    return {Format("%0.3f", maximum), Format("%0.3f", upper), Format("%0.3f", mid), Format("%0.3f", lower),
            Format("%0.3f", minimum)};
}

namespace {
// The legend's strips are 30 pixels wide, 8 from its right edge; a label ends
// 6 pixels left of them.
constexpr int kStripWidth = 30;
constexpr int kStripRightMargin = 8;
constexpr int kLabelGap = 6;
}  // namespace

int LegendWidth(float maximum, float minimum)
{
    // Must be the font that PaintLegend sets, or the measured widths would not fit the drawn
    // labels.
    const QFontMetrics metrics(LabelFont(12));
    int widest = 0;
    for (const std::string& label : LegendLabels(maximum, minimum))
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(label)));
    // Gap, strips and margin take 44 pixels, so labels up to 66 wide fit the usual 110; a label of
    // 80 widens the legend to 124.
    return std::max(kLegendWidth, widest + kLabelGap + kStripWidth + kStripRightMargin);
}

// Recomputes the width from maximum and minimum, so the caller must have reserved LegendWidth for
// the same two values.
void PaintLegend(QPainter& painter, int left, int top, float maximum, float minimum)
{
    // The strips run from 15 pixels below the top; each label is centred on
    // the strip of its value (0, 42, 85, 127, 169) and ends left of them,
    // however wide the labels make the legend.
    const int stripLeft = LegendWidth(maximum, minimum) - kStripWidth - kStripRightMargin;
    constexpr int kStripTop = 15;
    for (int i = 0; i < 170; ++i)
        painter.fillRect(QRect(left + stripLeft, top + kStripTop + i, kStripWidth, 1), LegendStripColor(i));
    painter.setFont(LabelFont(12));
    painter.setPen(Qt::black);
    const std::array<std::string, 5> labels = LegendLabels(maximum, minimum);
    // These are the quarter points of strips 0 to 169, rounded to whole strips; the middle label
    // falls on the white strip.
    constexpr std::array<int, 5> kStripOfLabel = {0, 42, 85, 127, 169};
    // Each text box is 16 pixels high and starts 8 above its strip: the first spans 7 to 23 below
    // the top and the last 176 to 192, inside kLegendHeight.
    for (size_t k = 0; k < labels.size(); ++k)
        painter.drawText(QRect(left, top + kStripTop + kStripOfLabel[k] - 8, stripLeft - kLabelGap, 16),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(labels[k]));
}

}  // namespace orvelle::render
