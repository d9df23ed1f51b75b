// The well trend picture.
#include "render/WellTrend.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/TextFormat.h"
#include "io/WellNames.h"

namespace orvelle::render {

namespace {

constexpr Rgb kAxisColour{0, 0, 0};
constexpr Rgb kZeroColour{190, 190, 190};
// The smallest room, in pixels, between two plate numbers under the axis.
constexpr int kLabelRoom = 56;

// A line counts as present when both its coefficients are finite. The title, the scale and the
// painting all ask this one question, so they agree on whether there is a line.
bool LineDrawn(const LineFit& line)
{
    return std::isfinite(line.a) && std::isfinite(line.b);
}

double LineAt(const LineFit& line, int p)
{
    // As the correction subtracts it.
    return static_cast<double>(p) * line.b + line.a;
}

QColor ColourOf(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// The index in `values` is the plate number less one. Values that are not finite must be skipped
// before yOf, which has no pixel row to give for them.
void DrawMarkers(QPainter& painter, const WellTrendLayout& layout, const std::vector<double>& values,
                 const Rgb& colour)
{
    const int half = WellTrendLayout::kMarker / 2;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]))
            continue;  // a missing well, or one that holds no sample
        const int x = layout.xOf(static_cast<int>(i) + 1);
        const int y = layout.yOf(values[i]);
        painter.fillRect(QRect(x - half, y - half, WellTrendLayout::kMarker, WellTrendLayout::kMarker),
                         ColourOf(colour));
    }
}

}  // namespace

// Returns an index into kWellTrendPlateSteps, not a number of pixels: the last entry at which the
// plot is at most 800 pixels wide, or 0 when none fits. For 100 plates that is the last entry of 8
// or less. The product is taken in long long so that a large plate count cannot overflow.
int WellTrendFirstStep(int plates)
{
    constexpr long long kFirstPlotWidth = 800;
    int step = 0;
    for (int k = 0; k < int(std::size(kWellTrendPlateSteps)); ++k)
        if (static_cast<long long>(kWellTrendPlateSteps[k]) * plates <= kFirstPlotWidth)
            step = k;
    return step;
}

std::string WellTrendTitle(const std::string& assayName, int rows, int columns, const WellTrend& trend)
{
    const int w = trend.well;
    // A number outside the plate, or a plate of no rows, has no well name, so the bare number is
    // shown.
    const std::string well = rows > 0 && w >= 1 && w <= rows * columns
                                 ? WellNameOfNumber(w, rows) + Format(" (%d)", w)
                                 : Format("%d", w);
    if (!LineDrawn(trend.line))
        return Format("%s, well %s: no line (the well holds a sample on fewer than two plates)", assayName,
                      well);
    return Format("%s, well %s: line %.6f %s %.6f x plate", assayName, well, trend.line.a,
                  trend.line.b < 0 ? "-" : "+", std::fabs(trend.line.b));
}

namespace {

// The key above the plot: a sample of each mark and what it stands for.
struct KeyEntry {
    Rgb colour;
    // True draws the sample as a flat bar, false as a square marker.
    bool line;
    const char* text;
};
constexpr KeyEntry kKey[] = {{kFittedColour, false, "standardised value"},
                             {kLineColour, true, "fitted line"},
                             {kCorrectedColour, false, "corrected value"}};
constexpr int kTitleLeft = 8;
constexpr int kTitleFont = 12;

// The room of a key entry: its sample, its text and the gap after it.
int KeyRoom(const QFontMetrics& metrics, const KeyEntry& entry)
{
    return 20 + metrics.horizontalAdvance(QString::fromLatin1(entry.text)) + 24;
}

}  // namespace

// Fixes the scale from what will be drawn: the finite values of both series and the line. The
// series may differ in length; the longer one sets the number of plates.
WellTrendLayout::WellTrendLayout(const WellTrend& trend, int pixelsPerPlate, int plotHeight,
                                 const std::string& title)
    : plates_(static_cast<int>(std::max(trend.fitted.size(), trend.corrected.size()))),
      ppp_(std::max(1, pixelsPerPlate)),
      plotHeight_(std::max(kMinimumPlotHeight, plotHeight)),
      high_(-HUGE_VAL),
      low_(HUGE_VAL)
{
    const auto take = [this](double v) {
        if (std::isfinite(v)) {
            high_ = std::max(high_, v);
            low_ = std::min(low_, v);
        }
    };
    for (const std::vector<double>* values : {&trend.fitted, &trend.corrected})
        for (double v : *values)
            take(v);
    // A straight line is highest and lowest at its ends, so these two points keep all of it inside
    // the plot.
    if (LineDrawn(trend.line) && plates_ > 0) {
        take(LineAt(trend.line, 1));
        take(LineAt(trend.line, plates_));
    }
    // Still inverted from the starting infinities means that nothing finite was found; an
    // arbitrary range then gives the empty plot its axis.
    if (!(low_ <= high_)) {
        high_ = 1.0;
        low_ = -1.0;
    }
    // Values from -2 to 2 get 0.2 more on each side. Equal values have no span and get 1 instead,
    // so a lone 3 is shown from 2 to 4 and yOf has a height to divide by.
    const double margin = high_ > low_ ? (high_ - low_) * 0.05 : 1.0;
    high_ += margin;
    low_ -= margin;
    const QFontMetrics metrics(LabelFont(kTitleFont));
    int key = kLeft;
    for (const KeyEntry& entry : kKey)
        key += KeyRoom(metrics, entry);
    // Measured in the font PaintWellTrend sets, so that a short series does not cut off its title
    // or key.
    textWidth_ =
        std::max(key, kTitleLeft + metrics.horizontalAdvance(QString::fromStdString(title)) + kRight);
}

int WellTrendLayout::width() const
{
    return std::max(kLeft + plates_ * ppp_ + kRight, textWidth_);
}

int WellTrendLayout::height() const
{
    return kTop + plotHeight_ + kBottom;
}

// Covers the plates' columns alone, even where the title or key makes the picture wider. Right and
// bottom lie one past the last pixel of the plot.
PixelRect WellTrendLayout::plotRect() const
{
    return {kLeft, kTop, kLeft + plates_ * ppp_, kTop + plotHeight_};
}

// The middle of the plate's column: at 5 pixels a plate, plate 3 is at kLeft + 12.
int WellTrendLayout::xOf(int p) const
{
    return kLeft + (p - 1) * ppp_ + ppp_ / 2;
}

// Larger values lie higher up. The factor plotHeight_ - 1 puts the lowest value on the plot's last
// row rather than on the axis below it. Nothing is clamped here.
int WellTrendLayout::yOf(double value) const
{
    const double share = (high_ - value) / (high_ - low_);
    return kTop + static_cast<int>(std::lround(share * (plotHeight_ - 1)));
}

// The inverse of xOf for the whole column: at 5 pixels a plate, kLeft + 10 to kLeft + 14 all give
// plate 3. The range check comes first because division rounds towards zero and would turn pixels
// just left of the plot into plate 1.
std::optional<int> WellTrendLayout::plateAt(int x) const
{
    if (x < kLeft || x >= kLeft + plates_ * ppp_)
        return std::nullopt;
    return (x - kLeft) / ppp_ + 1;
}

// At 4 pixels a plate the step grows to 20, the first with 56 pixels of room (10 has 40), so 100
// plates are labelled 1, 20, 40, 60, 80 and 100.
std::vector<int> WellTrendLayout::labelledPlates() const
{
    // Steps of 1, 2, 5, 10, 20, 50, ... plates: the first that leaves room.
    long long step = 1;
    for (long long scale = 1; step * ppp_ < kLabelRoom; scale *= 10)
        for (const int m : {1, 2, 5})
            if (step * ppp_ < kLabelRoom)
                step = m * scale;
    std::vector<int> plates;
    if (plates_ >= 1)
        plates.push_back(1);
    // Plate 1 is already in the list, so a step of 1 must not add it again.
    for (long long p = step; p <= plates_; p += step)
        if (p > 1 && (p - 1) * ppp_ >= kLabelRoom / 2)
            plates.push_back(static_cast<int>(p));
    return plates;
}

// The layout must have been built from this plot's trend and title, or points and text may fall
// outside the picture. Later marks cover earlier ones: the fitted values lie under the line, the
// corrected values over it.
void PaintWellTrend(QPainter& painter, const WellTrendLayout& layout, const WellTrendPlot& plot)
{
    const WellTrend& trend = plot.trend;
    painter.fillRect(QRect(0, 0, layout.width(), layout.height()), Qt::white);
    painter.setFont(LabelFont(kTitleFont));
    painter.setPen(Qt::black);
    DrawAt(painter, kTitleLeft, 6, QString::fromStdString(plot.title));

    int x = WellTrendLayout::kLeft;
    for (const KeyEntry& entry : kKey) {
        if (entry.line)
            painter.fillRect(QRect(x, 30, 14, 2), ColourOf(entry.colour));
        else
            painter.fillRect(QRect(x + 4, 28, WellTrendLayout::kMarker, WellTrendLayout::kMarker),
                             ColourOf(entry.colour));
        const QString text = QString::fromLatin1(entry.text);
        DrawAt(painter, x + 20, 23, text);
        x += KeyRoom(painter.fontMetrics(), entry);
    }

    const PixelRect area = layout.plotRect();
    // Zero, the mean of every standardised plate, when it is in range.
    if (layout.lowest() < 0.0 && layout.highest() > 0.0)
        painter.fillRect(QRect(area.left, layout.yOf(0.0), area.width(), 1), ColourOf(kZeroColour));
    // The axes and their numbers.
    painter.fillRect(QRect(area.left - 1, area.top, 1, area.height() + 1), ColourOf(kAxisColour));
    painter.fillRect(QRect(area.left - 1, area.bottom, area.width() + 1, 1), ColourOf(kAxisColour));
    // Five evenly spaced values from the top down: a scale of 2.2 to -2.2 is numbered 2.2, 1.1, 0,
    // -1.1 and -2.2.
    for (int k = 0; k <= 4; ++k) {
        const double v = layout.highest() + (layout.lowest() - layout.highest()) * k / 4.0;
        const int y = layout.yOf(v);
        painter.fillRect(QRect(area.left - 5, y, 4, 1), ColourOf(kAxisColour));
        painter.drawText(QRect(0, y - 8, area.left - 8, 16),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(Format("%0.3f", v)));
    }
    for (int p : layout.labelledPlates()) {
        const int px = layout.xOf(p);
        painter.fillRect(QRect(px, area.bottom + 1, 1, 4), ColourOf(kAxisColour));
        DrawCentred(painter, {px - 30, area.bottom + 6, px + 30, area.bottom + 20}, QString::number(p));
    }
    DrawCentred(painter, {area.left, area.bottom + 20, area.right, area.bottom + 34},
                QStringLiteral("plate"));

    DrawMarkers(painter, layout, trend.fitted, kFittedColour);
    if (LineDrawn(trend.line) && layout.plates() > 0) {
        // The pen and render hint are changed for the line alone; restoring them leaves the
        // caller's painter as the other marks had it.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(ColourOf(kLineColour), 2));
        painter.drawLine(
            QPoint(layout.xOf(1), layout.yOf(LineAt(trend.line, 1))),
            QPoint(layout.xOf(layout.plates()), layout.yOf(LineAt(trend.line, layout.plates()))));
        painter.restore();
    }
    DrawMarkers(painter, layout, trend.corrected, kCorrectedColour);
}

Picture WellTrendPicture(WellTrendPlot plot, int pixelsPerPlate, int plotHeight)
{
    const WellTrendLayout layout(plot.trend, pixelsPerPlate, plotHeight, plot.title);
    Picture picture;
    // Cut to one past the limit, so a picture that is too large still measures as larger than
    // kLargestPictureSide. The layout itself keeps its full size.
    picture.width = std::min(layout.width(), kLargestPictureSide + 1);
    picture.height = std::min(layout.height(), kLargestPictureSide + 1);
    // The closure owns its layout and plot, so the picture can be painted after this function
    // returns. The layout has to be built before `plot` is moved from.
    picture.paint = [layout, plot = std::move(plot)](QPainter& painter) {
        PaintWellTrend(painter, layout, plot);
    };
    return picture;
}

}  // namespace orvelle::render
