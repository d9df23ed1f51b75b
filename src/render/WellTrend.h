// The well trend picture: one well position of an assay over its plates as
// the well correction sees it. The standardised values the correction fits
// its straight line to are blue squares, the line is red, and the values the
// corrected assay holds are green squares; plates run across, values up.
// The window and the saved picture both paint with PaintWellTrend.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "compute/WellCorrection.h"
#include "render/Picture.h"

namespace orvelle::render {

inline constexpr Rgb kFittedColour{0, 0, 255};
inline constexpr Rgb kLineColour{255, 0, 0};
inline constexpr Rgb kCorrectedColour{0, 150, 0};

// The room of a plate, in pixels, that the window's zoom steps through.
inline constexpr int kWellTrendPlateSteps[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64};
// The step a trend of `plates` plates opens at: the largest that keeps the
// plot within about 800 pixels (the first for more plates than that).
int WellTrendFirstStep(int plates);

// What the picture shows: the trend and the line of text above it.
struct WellTrendPlot {
    std::string title;
    WellTrend trend;
    // What the well holds on each plate by the assay's annotation; empty
    // without one.
    std::vector<std::string> annotation;
};

// "NAME, well B03 (14): line 0.123456 + 0.012345 x plate" (the well's name on
// a plate of `rows` x `columns`, its number, the fitted line); "no line" for
// a well that holds no sample on two plates.
std::string WellTrendTitle(const std::string& assayName, int rows, int columns, const WellTrend& trend);

class WellTrendLayout {
public:
    static constexpr int kLeft = 70;  // the value labels
    static constexpr int kRight = 20;
    static constexpr int kTop = 50;     // the title and the key
    static constexpr int kBottom = 36;  // the plate numbers
    static constexpr int kMarker = 5;   // a value's square, in pixels
    static constexpr int kMinimumPlotHeight = 100;

    // Each plate `pixelsPerPlate` pixels wide (at least 1), the plot
    // `plotHeight` pixels high (at least kMinimumPlotHeight); the value range
    // holds every finite value and the line, with a margin. The picture is
    // at least as wide as `title` and the key above the plot need, however
    // few the plates.
    WellTrendLayout(const WellTrend& trend, int pixelsPerPlate, int plotHeight,
                    const std::string& title = {});

    int plates() const { return plates_; }
    int pixelsPerPlate() const { return ppp_; }
    int width() const;
    int height() const;
    PixelRect plotRect() const;
    double highest() const { return high_; }
    double lowest() const { return low_; }
    // The pixel column of plate p's centre and the pixel row of a value.
    int xOf(int p) const;
    int yOf(double value) const;
    // The plate under a pixel column, or nothing outside the plot.
    std::optional<int> plateAt(int x) const;
    // The plates whose numbers stand under the axis: plate 1 and every
    // multiple of a step that leaves room between the numbers.
    std::vector<int> labelledPlates() const;

private:
    int plates_;
    int ppp_;
    int plotHeight_;
    int textWidth_ = 0;
    double high_;
    double low_;
};

// Paints the picture of `plot` on `layout` from its top left corner.
void PaintWellTrend(QPainter& painter, const WellTrendLayout& layout, const WellTrendPlot& plot);

// The whole picture, as Save Picture As and the clipboard take it.
Picture WellTrendPicture(WellTrendPlot plot, int pixelsPerPlate, int plotHeight);

}  // namespace orvelle::render
