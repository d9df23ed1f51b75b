// The windows of the quality commands: a table as text in a fixed font (the
// systematic-error tests, the plate quality, the advisor's table and its
// recommendation), and the bar chart of the Z'-factor per plate with the
// threshold line.
#pragma once

#include <QWidget>

#include <vector>

#include "quality/PlateQuality.h"

class QMdiArea;
class QMdiSubWindow;
class QPainter;

namespace orvelle::app {

// Opens a read-only text window in the work area and returns it.
QMdiSubWindow* ShowQualityTable(QMdiArea* workArea, const QString& title, const QString& text);

// The plate quality as a table, one row per plate in plate order (a click on
// a heading sorts by that column); flagged plates in red. The sentence under
// it counts the flagged plates and names the CSV file.
QMdiSubWindow* ShowPlateQualityTable(QMdiArea* workArea, const QString& title,
                                     const std::vector<PlateQuality>& plates, const QString& note);

// Where the Z' chart draws: plates left to right, Z' from -1 (bottom) to 1
// (top); a Z' below -1 is drawn at -1, a plate without one gets no bar.
struct ZPrimeChartGeometry {
    int width = 0;
    int height = 0;
    int plates = 0;
    static constexpr int kMargin = 30;
    static constexpr double kLowest = -1.0;
    static constexpr double kHighest = 1.0;

    // The y pixel of a Z' value (clamped to the axis).
    int Y(double zPrime) const;
    // The bar of plate p (1-based): from the zero line to its Z'.
    QRect Bar(int p, double zPrime) const;
};

class ZPrimeChart final : public QWidget {
public:
    ZPrimeChart(std::vector<double> zPrimes, double threshold, QWidget* parent = nullptr);
    ZPrimeChartGeometry Geometry() const { return {width(), height(), int(zPrimes_.size())}; }
    // The colour of plate p's bar: red when it lies below the threshold.
    QColor BarColor(int p) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> zPrimes_;
    double threshold_;
};

// Opens the chart in the work area and returns it.
QMdiSubWindow* ShowZPrimeChart(QMdiArea* workArea, const QString& title, std::vector<double> zPrimes,
                               double threshold);

}  // namespace orvelle::app
