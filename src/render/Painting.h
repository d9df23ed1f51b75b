// The painting of the display windows, apart from any widget: plates as grids
// of coloured squares or of numbers, histograms, and the colour legend. The
// windows paint their client area with these, and so do the saved pictures
// and orvelle-batch's pictures (over a QImage or an SVG generator), so a
// picture always shows what the window shows.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/Grid.h"
#include "render/DisplayGeometry.h"

class QPainter;

namespace orvelle::render {

inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

// Fills a rectangle and draws its one-pixel outline along the inside edge.
void FillOutlined(QPainter& painter, const PixelRect& rect, const Rgb& outline, const Rgb& fill);
// Text on one line, centred in a rectangle, with a transparent background.
void DrawCentred(QPainter& painter, const PixelRect& rect, const QString& text);
// Text whose top-left corner is at a point, with a transparent background.
void DrawAt(QPainter& painter, int x, int y, const QString& text);
// "Arial", normal weight, the given pixel height.
QFont LabelFont(int pixelHeight);

// The record of a matrix or table window, in this order.
struct GridRecord {
    int squareSize = 0;
    float scaleMaximum = 0.0f;
    float scaleMinimum = 0.0f;
    int rows = 0;
    int columns = 0;
    int fitFlag = 0;
    int squaringFlag = 0;
    int firstRow = 0;
    int lastFirstRow = 0;
    int visibleRows = 0;
    int firstColumn = 0;
    int lastFirstColumn = 0;
    int visibleColumns = 0;
    std::string filePath;
    Grid<float> values;
    // Positions that hold no sample by the layout kept beside the file (see
    // io/Layout.h), 1 where a control or an empty well stands; empty
    // without a layout.
    Grid<unsigned char> nonSample;
    // What each well holds by the assay's annotation ("GeneID CG1234,
    // Symbol dpp"), row after row; empty without one.
    std::vector<std::string> annotation;

    bool IsNonSample(int row, int column) const
    {
        return !nonSample.empty() && nonSample.at(row, column) != 0;
    }
    // The annotation of a well (rows and columns from 1); empty without one.
    std::string_view AnnotationAt(int row, int column) const
    {
        return annotation.empty()
                   ? std::string_view()
                   : std::string_view(annotation[size_t(row - 1) * size_t(columns) + size_t(column - 1)]);
    }
};

MatrixLayout GridLayoutOf(GridKind kind, const GridRecord& record);

// A grid window's client area of width x height pixels: the white ground,
// the header squares with their numbers, and the wells from the record's
// first row and column on. A matrix well is filled with its colour on the
// record's scale (outlined black when squaring is on) and a well that holds
// no sample carries a black corner; a table well is white, grey when
// missing, and shows its value with three decimals when the squares are
// large enough.
void PaintGrid(QPainter& painter, GridKind kind, const GridRecord& record, int width, int height);

// A histogram window's client area of width x height pixels for the layout
// `g` (with its zero line and vertical offset): the ground, the axis, zero
// and grid lines with their values, the bars `barRects` of the bars from
// `firstBar` on, and the scale and caption labels.
void PaintHistogram(QPainter& painter, const HistogramLayout& g, const std::vector<float>& barValues,
                    int firstBar, const std::vector<PixelRect>& barRects, int width, int height);

// The colour of legend strip i (0 .. 169): red at the top through white at
// strip 85 to blue at the bottom.
QColor LegendStripColor(int i);
// The five legend labels from top to bottom, "%0.3f": the maximum, halfway
// to the middle, the middle, halfway to the minimum, the minimum.
std::array<std::string, 5> LegendLabels(float maximum, float minimum);

// The legend as a picture shows it beside a heat map: the 170 strips with
// the five labels to their left, in a block of LegendWidth x kLegendHeight
// pixels whose top left corner is at (left, top).
inline constexpr int kLegendWidth = 110;
inline constexpr int kLegendHeight = 200;
// The legend's width for its labels: kLegendWidth, or wider where a label
// (a large value) would not fit beside the strips. Needs a QGuiApplication.
int LegendWidth(float maximum, float minimum);
void PaintLegend(QPainter& painter, int left, int top, float maximum, float minimum);

}  // namespace orvelle::render
