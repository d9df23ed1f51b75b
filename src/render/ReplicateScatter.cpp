// The scatter picture of two replicates.
#include "render/ReplicateScatter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/TextFormat.h"
#include "render/Painting.h"

namespace orvelle::render {

namespace {

// Draws two replicates against each other, one square dot for each well whose two readings are
// finite. ScatterLayout first finds one value range for both axes, and PaintScatter then places
// dots, ticks and diagonal through its xOf and yOf. ScatterPicture wraps layout and data into a
// Picture for saving.
constexpr Rgb kAxis{0, 0, 0};
constexpr Rgb kDiagonal{190, 190, 190};

QColor Colour(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

Rgb RoleColour(WellRole role)
{
    // Naming every role without a default lets the compiler warn when a role is added and not
    // handled here.
    switch (role) {
    case WellRole::Sample:
        return kScatterSample;
    case WellRole::Negative:
        return kScatterNegative;
    case WellRole::Positive:
        return kScatterPositive;
    case WellRole::Empty:
    case WellRole::Other:
        break;
    }
    return kScatterOther;
}

// A number of an axis: whole numbers for the large readings of a plate
// reader, four digits otherwise.
std::string AxisNumber(double value)
{
    // 25000 shows as "25000", where four digits would give "2.5e+04"; from 1e12 on the exponent
    // form keeps the label short.
    return std::fabs(value) >= 1e4 && std::fabs(value) < 1e12 ? Format("%.0f", value) : Format("%.4g", value);
}

}  // namespace

// Both axes share one range, so equal readings fall on the diagonal. The range starts inverted, so
// that the first finite pair sets both ends.
ScatterLayout::ScatterLayout(const ScatterPlot& plot, int side)
    : side_(std::max(100, side)), low_(HUGE_VAL), high_(-HUGE_VAL)
{
    for (size_t i = 0; i < plot.x.size() && i < plot.y.size(); ++i)
        if (std::isfinite(plot.x[i]) && std::isfinite(plot.y[i]))
            for (double v : {plot.x[i], plot.y[i]}) {
                low_ = std::min(low_, v);
                high_ = std::max(high_, v);
            }
    // Still inverted means that no pair was finite; the axes then run from -1 to 1 before the
    // margin is added.
    if (!(low_ <= high_)) {
        low_ = -1.0;
        high_ = 1.0;
    }
    // Five percent on each side keeps dots off the edges: 0 to 100 becomes -5 to 105. When all
    // readings are 7, the range becomes 6 to 8, so that xOf and yOf do not divide by zero.
    const double margin = high_ > low_ ? (high_ - low_) * 0.05 : 1.0;
    low_ -= margin;
    high_ += margin;
}

// The lowest value lands on kLeft and the highest on kLeft + side - 1, the last pixel of the plot.
// The value must be finite to be rounded to a pixel.
int ScatterLayout::xOf(double value) const
{
    return kLeft + static_cast<int>(std::lround((value - low_) / (high_ - low_) * (side_ - 1)));
}

// Measured down from the highest value, because pixel rows grow downwards.
int ScatterLayout::yOf(double value) const
{
    return kTop + static_cast<int>(std::lround((high_ - value) / (high_ - low_) * (side_ - 1)));
}

void PaintScatter(QPainter& painter, const ScatterLayout& layout, const ScatterPlot& plot)
{
    painter.fillRect(QRect(0, 0, layout.width(), layout.height()), Qt::white);
    painter.setFont(LabelFont(12));
    painter.setPen(Qt::black);
    DrawAt(painter, 8, 10, QString::fromStdString(plot.title));

    const int left = ScatterLayout::kLeft, top = ScatterLayout::kTop, side = layout.side();
    // Where the replicates agree.
    painter.save();
    // Drawn before the axes and dots, which therefore lie on top of it.
    painter.setPen(QPen(Colour(kDiagonal), 1));
    painter.drawLine(QPoint(layout.xOf(layout.lowest()), layout.yOf(layout.lowest())),
                     QPoint(layout.xOf(layout.highest()), layout.yOf(layout.highest())));
    painter.restore();
    // The axis lines stand one pixel outside the plot, at left - 1 and top + side, so they take no
    // pixel from the value range.
    painter.fillRect(QRect(left - 1, top, 1, side + 1), Colour(kAxis));
    painter.fillRect(QRect(left - 1, top + side, side + 1, 1), Colour(kAxis));
    // Five ticks at the quarters of the range, margin included: -5 to 105 gives -5, 22.5, 50, 77.5
    // and 105. The shared range lets one label serve both axes.
    for (int k = 0; k <= 4; ++k) {
        const double v = layout.lowest() + (layout.highest() - layout.lowest()) * k / 4.0;
        const QString label = QString::fromStdString(AxisNumber(v));
        const int x = layout.xOf(v), y = layout.yOf(v);
        painter.fillRect(QRect(left - 5, y, 4, 1), Colour(kAxis));
        painter.drawText(QRect(0, y - 8, left - 8, 16),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
        painter.fillRect(QRect(x, top + side + 1, 1, 4), Colour(kAxis));
        // The braces hold left, top, right and bottom, unlike QRect, which takes a width and
        // height.
        DrawCentred(painter, {x - 36, top + side + 6, x + 36, top + side + 20}, label);
    }
    DrawCentred(painter, {left, top + side + 26, left + side, top + side + 42},
                QString::fromStdString(plot.xLabel));
    painter.save();
    // Moves the origin to the middle of the vertical axis before turning, so that a rectangle
    // centred on the origin centres the label, which reads from bottom to top.
    painter.translate(12, top + side / 2);
    painter.rotate(-90);
    DrawCentred(painter, {-side / 2, -8, side / 2, 8}, QString::fromStdString(plot.yLabel));
    painter.restore();

    // Samples first, so that the controls lie on top of them.
    for (const bool controls : {false, true})
        for (size_t i = 0; i < plot.x.size() && i < plot.y.size(); ++i) {
            // A well beyond the end of the roles is drawn as a sample.
            const WellRole role = i < plot.roles.size() ? plot.roles[i] : WellRole::Sample;
            // The first pass skips whatever is not a sample and the second skips the samples, so
            // each well with finite readings is drawn once.
            if ((role != WellRole::Sample) != controls || !std::isfinite(plot.x[i])
                || !std::isfinite(plot.y[i]))
                continue;
            constexpr int half = ScatterLayout::kDot / 2;
            painter.fillRect(QRect(layout.xOf(plot.x[i]) - half, layout.yOf(plot.y[i]) - half,
                                   ScatterLayout::kDot, ScatterLayout::kDot),
                             Colour(RoleColour(role)));
        }
}

Picture ScatterPicture(ScatterPlot plot, int side)
{
    // Has to read the plot before the paint function below takes it over.
    const ScatterLayout layout(plot, side);
    Picture picture;
    picture.width = layout.width();
    picture.height = layout.height();
    picture.paint = [layout, plot = std::move(plot)](QPainter& painter) {
        PaintScatter(painter, layout, plot);
    };
    return picture;
}

}  // namespace orvelle::render
