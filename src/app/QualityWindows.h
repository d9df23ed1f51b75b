// The windows of the quality commands: sortable tables (the systematic-error
// tests, the plate quality, the advisor's table with its recommendation), and
// the bar chart of the Z'-factor per plate with the threshold line. Each opens
// whole inside the work area.
#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <string>
#include <vector>

#include "quality/PlateQuality.h"
#include "quality/QualityComputations.h"

class QMdiArea;
class QMdiSubWindow;
class QPainter;

namespace orvelle::app {

// A table of results: a click on a heading sorts by that column. A cell holds
// a number (sorted as a number; a nan stays empty), a text, or nothing; a cell
// with a sort key sorts by the key instead of what it shows.
struct ResultCell {
    QVariant value;
    QVariant sortKey;
};
struct ResultTable {
    QString objectName;
    QStringList headings;
    std::vector<std::vector<ResultCell>> rows;
    int marked = -1;         // the chosen row, in bold on a tinted ground
    std::vector<int> alarm;  // rows in red (flagged)
    QString above;           // wrapped over the table (a recommendation and its reason)
    QString below;           // wrapped under it
};

// Opens the table in the work area and returns its window. The table is the
// window's QTableWidget named table.objectName; the texts are QLabels named
// objectName + "Above" and + "Below".
QMdiSubWindow* ShowResultTable(QMdiArea* workArea, const QString& title, const ResultTable& table);

// The systematic-error tests of one result as cells, after its name: hits,
// the row and column chi-square and p, the ring's t and p, the edge
// enrichment.
QStringList TestsHeadings();
std::vector<ResultCell> TestsCells(const SystematicErrorTests& tests);

// The assessment of one assay: its tests in a row, the files written under it.
QMdiSubWindow* ShowAssessmentTable(QMdiArea* workArea, const QString& title, const std::string& assay,
                                   const SystematicErrorTests& tests, const QString& files);

// The advisor's table, one row per judged correction with the recommended one
// marked, the recommendation, its reason and any warning above, the notes of
// the printed table and the files written under it.
QMdiSubWindow* ShowAdviceTable(QMdiArea* workArea, const QString& title, const Advice& advice, bool controls);

// The plate quality as a table, one row per plate in plate order (a click on
// a heading sorts by that column); flagged plates in red. The sentence under
// it counts the flagged plates and names the CSV file.
QMdiSubWindow* ShowPlateQualityTable(QMdiArea* workArea, const QString& title,
                                     const std::vector<PlateQuality>& plates, const QString& note);

// Where the Z' chart draws: plates left to right, Z' from `lowest` (bottom)
// to 1 (top); a plate without a Z' gets no bar. The chart takes as lowest -1,
// or the whole number at or below its smallest Z', so that no bar is cut off.
struct ZPrimeChartGeometry {
    int width = 0;
    int height = 0;
    int plates = 0;
    double lowest = kLowest;
    static constexpr int kMargin = 30;
    static constexpr double kLowest = -1.0;
    static constexpr double kHighest = 1.0;

    // The lowest the axis needs for these Z' values.
    static double LowestFor(const std::vector<double>& zPrimes);

    // The y pixel of a Z' value (clamped to the axis).
    int Y(double zPrime) const;
    // The bar of plate p (1-based): from the zero line to its Z'.
    QRect Bar(int p, double zPrime) const;
};

class ZPrimeChart final : public QWidget {
public:
    ZPrimeChart(std::vector<double> zPrimes, double threshold, QWidget* parent = nullptr);
    ZPrimeChartGeometry Geometry() const
    {
        return {width(), height(), int(zPrimes_.size()), ZPrimeChartGeometry::LowestFor(zPrimes_)};
    }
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
