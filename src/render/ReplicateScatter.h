// The scatter picture of two replicates: each well a dot at its value in
// replicate A (across) and in replicate B (up), on one scale for both, with
// the diagonal where the two agree. Samples are blue; the controls of a
// layout stand out (negative green, positive red) and empty or other wells
// are grey, so that a reader sees at once whether the controls separate in
// both replicates.
#pragma once

#include <string>
#include <vector>

#include "io/WellRoles.h"
#include "render/Picture.h"

namespace orvelle::render {

inline constexpr Rgb kScatterSample{40, 70, 200};
inline constexpr Rgb kScatterNegative{0, 150, 0};
inline constexpr Rgb kScatterPositive{220, 0, 0};
inline constexpr Rgb kScatterOther{150, 150, 150};

struct ScatterPlot {
    std::string title;   // the line above the plot
    std::string xLabel;  // "replicate 1"
    std::string yLabel;
    // The dots: x[i], y[i] of a well of role roles[i]; a pair with a nan is
    // left out.
    std::vector<double> x, y;
    std::vector<WellRole> roles;
};

class ScatterLayout {
public:
    static constexpr int kLeft = 90;
    static constexpr int kTop = 40;
    static constexpr int kRight = 40;
    static constexpr int kBottom = 50;
    static constexpr int kDot = 3;  // a dot's side, in pixels

    // A square plot `side` pixels wide (at least 100); the scale holds every
    // finite value of both replicates, with a margin.
    ScatterLayout(const ScatterPlot& plot, int side);
    int width() const { return kLeft + side_ + kRight; }
    int height() const { return kTop + side_ + kBottom; }
    int side() const { return side_; }
    double lowest() const { return low_; }
    double highest() const { return high_; }
    // The pixel of a value across and up.
    int xOf(double value) const;
    int yOf(double value) const;

private:
    int side_;
    double low_;
    double high_;
};

// Paints the picture from its top left corner.
void PaintScatter(QPainter& painter, const ScatterLayout& layout, const ScatterPlot& plot);
// The whole picture, `side` pixels of plot.
Picture ScatterPicture(ScatterPlot plot, int side = 480);

}  // namespace orvelle::render
