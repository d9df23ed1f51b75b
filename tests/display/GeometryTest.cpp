// Geometry and colours of the display windows, without any window: the
// colour scale, the grid of the matrix and table windows, scrolling, window
// placement and the histogram's zero line, bars and grid lines.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "DisplayTestSupport.h"
#include "core/TextFormat.h"
#include "render/DisplayGeometry.h"

namespace orvelle::render {
namespace {

TEST(ScaleColour, FadesFromBlueThroughWhiteToRed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value, maximum, minimum;
        Rgb expected;
    };
    const Case cases[] = {
        // The 2 x 3 ramp 1 .. 6 on its own scale: mid 3.5.
        {1, 6, 1, {0, 0, 255}},
        {2, 6, 1, {102, 102, 255}},
        {3, 6, 1, {204, 204, 255}},
        {4, 6, 1, {255, 204, 204}},
        {5, 6, 1, {255, 102, 102}},
        {6, 6, 1, {255, 0, 0}},
        // A fixed scale 3 .. -3.
        {0, 3, -3, {255, 255, 255}},
        {1.5f, 3, -3, {255, 127, 127}},
        {-1.5f, 3, -3, {127, 127, 255}},
        {2.9f, 3, -3, {255, 8, 8}},
        {4, 3, -3, {255, 0, 0}},
        {3, 3, -3, {255, 0, 0}},
        {-7, 3, -3, {0, 0, 255}},
        // A scale of one value: white on it, pure red above, pure blue below.
        {2, 2, 2, {255, 255, 255}},
        {2.5f, 2, 2, {255, 0, 0}},
        {1.5f, 2, 2, {0, 0, 255}},
        // A maximum below the minimum is used as it stands; the component then
        // exceeds 255 and enters the colour by its low 8 bits:
        // 255 + 255 / 3 x 1.5 = 382.5 -> 382 -> 126.
        {1.5f, -3, 3, {255, 126, 126}},
        {-1.5f, -3, 3, {126, 126, 255}},
        // Values that are not finite have no place on the scale.
        {nan, 3, -3, kNonFiniteColour},
        {inf, 3, -3, kNonFiniteColour},
        {-inf, 3, -3, kNonFiniteColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleColour(c.value, c.maximum, c.minimum), c.expected)
            << c.value << " on " << c.maximum << " .. " << c.minimum;
}

TEST(ScaleColour, MiddleIsRoundedToFloat)
{
    // The middle of 0.2f and 0.1f, rounded to float, is 0.15f itself, so
    // 0.15f is white; a middle kept in double would lie a hair below it and
    // tint the square red.
    EXPECT_EQ(ScaleColour(0.15f, 0.2f, 0.1f), (Rgb{255, 255, 255}));
}

TEST(MatrixLayout, HeadersAndSquaresOfTheMatrix)
{
    const MatrixLayout layout(GridKind::Matrix, 2, 3, 20);
    EXPECT_EQ(layout.cornerRect(), (PixelRect{0, 0, 20, 20}));
    ASSERT_EQ(layout.columnHeaderCount(), 3);
    EXPECT_EQ(layout.columnHeaderRect(1), (PixelRect{20, 0, 40, 20}));
    EXPECT_EQ(layout.columnHeaderRect(3), (PixelRect{60, 0, 80, 20}));
    ASSERT_EQ(layout.rowHeaderCount(), 2);
    EXPECT_EQ(layout.rowHeaderRect(1), (PixelRect{0, 20, 20, 40}));
    EXPECT_EQ(layout.rowHeaderRect(2), (PixelRect{0, 40, 20, 60}));
    EXPECT_EQ(layout.cellRect(0, 0), (PixelRect{20, 20, 40, 40}));
    EXPECT_EQ(layout.cellRect(1, 2), (PixelRect{60, 40, 80, 60}));
    EXPECT_EQ(layout.contentWidth(), 80);
    EXPECT_EQ(layout.contentHeight(), 60);
}

TEST(MatrixLayout, TableColumnsAreThreeSquaresWide)
{
    const MatrixLayout layout(GridKind::Table, 2, 3, 20);
    EXPECT_EQ(layout.cornerRect(), (PixelRect{0, 0, 20, 20}));
    EXPECT_EQ(layout.columnHeaderRect(1), (PixelRect{20, 0, 80, 20}));
    EXPECT_EQ(layout.columnHeaderRect(2), (PixelRect{80, 0, 140, 20}));
    EXPECT_EQ(layout.columnHeaderRect(3), (PixelRect{140, 0, 200, 20}));
    EXPECT_EQ(layout.rowHeaderRect(2), (PixelRect{0, 40, 20, 60}));
    EXPECT_EQ(layout.cellRect(0, 1), (PixelRect{80, 20, 140, 40}));
    // Sized to content a table is (3s - 2) per column and header.
    EXPECT_EQ(MatrixLayout(GridKind::Table, 8, 12, 20).contentWidth(), 58 * 13);
}

TEST(MatrixLayout, ScrolledGridStartsAtTheFirstVisibleRowAndColumn)
{
    const MatrixLayout layout(GridKind::Matrix, 8, 12, 20, 3, 5);
    EXPECT_EQ(layout.columnHeaderCount(), 7);
    EXPECT_EQ(layout.rowHeaderCount(), 5);
    EXPECT_EQ(layout.cellRect(3, 5), (PixelRect{20, 20, 40, 40}));
    EXPECT_EQ(layout.wellAt(25, 25), (Well{3, 5}));
}

TEST(MatrixLayout, WellUnderAPoint)
{
    const MatrixLayout matrix(GridKind::Matrix, 2, 3, 20);
    const MatrixLayout table(GridKind::Table, 2, 3, 20);
    struct Case {
        const MatrixLayout& layout;
        int x, y;
        std::optional<Well> expected;
    };
    const Case cases[] = {
        {matrix, 10, 30, std::nullopt},  // header column
        {matrix, 30, 10, std::nullopt},  // header row
        {matrix, 20, 20, Well{0, 0}},   {matrix, 39, 39, Well{0, 0}},
        {matrix, 70, 50, Well{1, 2}},   {matrix, 80, 50, std::nullopt},  // beyond the last column
        {matrix, 50, 60, std::nullopt},                                  // beyond the last row
        {table, 19, 30, std::nullopt},  {table, 20, 30, Well{0, 0}},
        {table, 110, 30, Well{0, 1}},  // middle of row 1, column 2
        {table, 199, 59, Well{1, 2}},   {table, 200, 30, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.layout.wellAt(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(MatrixLayout, ScrollRangeFollowsTheClientSize)
{
    struct Case {
        GridKind kind;
        int rows, columns, s, width, height;
        GridScrollRange expected;
    };
    const Case cases[] = {
        {GridKind::Matrix, 2, 3, 20, 80, 60, {2, 0, 3, 0}},
        {GridKind::Matrix, 16, 24, 20, 300, 200, {9, 7, 14, 10}},
        {GridKind::Matrix, 16, 24, 20, 1000, 1000, {49, 0, 49, 0}},
        // A table column takes 3s - 2 pixels of the client width.
        {GridKind::Table, 8, 12, 20, 754, 180, {8, 0, 12, 0}},
        {GridKind::Table, 8, 12, 20, 300, 180, {8, 0, 4, 8}},
        // A client lower than one square: one row "fewer than none" visible.
        {GridKind::Matrix, 4, 4, 20, 10, 10, {-1, 5, -1, 5}},
    };
    for (const Case& c : cases) {
        const MatrixLayout layout(c.kind, c.rows, c.columns, c.s);
        EXPECT_EQ(layout.scrollRange(c.width, c.height), c.expected) << c.width << " x " << c.height;
    }
}

TEST(MatrixLayout, OnlySquaresReachingIntoTheClientAreDrawn)
{
    const MatrixLayout layout(GridKind::Matrix, 32, 48, 20, 2, 4);
    EXPECT_EQ(layout.endRowWithin(60), 4);  // rows 2 and 3 at y 20 and 40
    EXPECT_EQ(layout.endRowWithin(61), 5);
    EXPECT_EQ(layout.endColumnWithin(5000), 48);
    EXPECT_EQ(layout.endRowWithin(0), 2);
}

TEST(MatrixLayout, FittedSquareSize)
{
    EXPECT_EQ(MatrixLayout::fittedSquareSize(780, 520, 16, 24), 30);
    EXPECT_EQ(MatrixLayout::fittedSquareSize(780, 340, 16, 24), 20);
    // A work area too small for one pixel per well still draws 1-pixel squares.
    EXPECT_EQ(MatrixLayout::fittedSquareSize(50, 50, 100, 100), 1);
}

TEST(MatrixLayout, LabelHeights)
{
    struct Case {
        int s, matrix, table;
        bool shown;
    };
    const Case cases[] = {
        {12, 12, 14, false}, {13, 9, 9, true},   {15, 9, 9, true},   {16, 12, 14, true},
        {20, 12, 14, true},  {21, 13, 13, true}, {40, 13, 13, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LabelPixelHeight(GridKind::Matrix, c.s), c.matrix) << c.s;
        EXPECT_EQ(LabelPixelHeight(GridKind::Table, c.s), c.table) << c.s;
        EXPECT_EQ(LabelsShown(c.s), c.shown) << c.s;
    }
}

TEST(GridPlacement, CreationRectangleAndSizeToContentCascade)
{
    EXPECT_EQ(GridCreationRect(2, 3, 20, 1), (PixelRect{2, 2, 109, 100}));
    EXPECT_EQ(GridCreationRect(2, 3, 20, 2), (PixelRect{24, 24, 131, 122}));
    EXPECT_EQ(GridCreationRect(2, 3, 20, 3), (PixelRect{46, 46, 153, 144}));
    // The first window goes to 0, 0 and each later one a caption's height
    // further, so that every caption of the cascade stays in sight.
    EXPECT_EQ(SizeToContent(80, 60, 8, 30, 800, 600, 1), (WindowPlacement{0, 0, 88, 90}));
    EXPECT_EQ(SizeToContent(80, 60, 8, 30, 800, 600, 2), (WindowPlacement{22, 22, 88, 90}));
    EXPECT_EQ(SizeToContent(80, 60, 8, 30, 800, 600, 3), (WindowPlacement{44, 44, 88, 90}));
    // Too wide or too high for the work area: cut to it, at offset 0.
    EXPECT_EQ(SizeToContent(980, 60, 8, 30, 800, 600, 5), (WindowPlacement{0, 0, 800, 90}));
    EXPECT_EQ(SizeToContent(80, 660, 8, 30, 800, 600, 5), (WindowPlacement{0, 0, 88, 600}));
}

TEST(Scrolling, LineAndPageStepsStayWithinTheRange)
{
    using A = ScrollAction;
    struct Case {
        A action;
        int position, last, page, expected;
    };
    const Case cases[] = {
        {A::LineUp, 0, 10, 4, 0},     {A::LineUp, 3, 10, 4, 2},    {A::LineDown, 10, 10, 4, 10},
        {A::LineDown, 9, 10, 4, 10},  {A::PageUp, 3, 10, 4, 0},    {A::PageUp, 7, 10, 4, 3},
        {A::PageUp, 0, 10, 4, 0},     {A::PageDown, 8, 10, 4, 10}, {A::PageDown, 2, 10, 4, 6},
        {A::PageDown, 10, 10, 4, 10}, {A::Other, 5, 10, 4, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollStep(c.action, c.position, c.last, c.page), c.expected)
            << int(c.action) << " from " << c.position;
}

TEST(Scrolling, HistogramMovesFourPixelsPerLine)
{
    using A = ScrollAction;
    EXPECT_EQ(HistogramVerticalStep(A::LineUp, 3, 100, 250), 3);
    EXPECT_EQ(HistogramVerticalStep(A::LineUp, 4, 100, 250), 0);
    EXPECT_EQ(HistogramVerticalStep(A::LineDown, 96, 100, 250), 100);
    EXPECT_EQ(HistogramVerticalStep(A::LineDown, 97, 100, 250), 97);
    EXPECT_EQ(HistogramVerticalStep(A::PageDown, 10, 100, 250), 100);
    EXPECT_EQ(HistogramVerticalStep(A::PageUp, 90, 100, 50), 40);
}

// The 2 x 3 example with the rows 2 4 6 and 4 8 12.
HistogramLayout ExampleHistogram(HistogramMode mode)
{
    HistogramLayout g;
    g.mode = mode;
    g.numberOfBars = mode == HistogramMode::Columns ? 3 : 2;
    g.scaleMaximum = 12;
    g.scaleMinimum = 2;
    return g;
}

TEST(HistogramLayout, BarsOfThePositiveExampleRiseFromThePlotBottom)
{
    const HistogramLayout columns = ExampleHistogram(HistogramMode::Columns).withZeroLine();
    EXPECT_EQ(columns.zeroLine, 320);
    const std::vector<PixelRect> bars = columns.barRects({3, 6, 9}, 0);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], (PixelRect{41, 244, 51, 320}));
    EXPECT_EQ(bars[1], (PixelRect{56, 169, 66, 320}));
    EXPECT_EQ(bars[2], (PixelRect{71, 94, 81, 320}));

    const HistogramLayout rows = ExampleHistogram(HistogramMode::Rows).withZeroLine();
    const std::vector<PixelRect> rowBars = rows.barRects({4, 8}, 0);
    ASSERT_EQ(rowBars.size(), 2u);
    EXPECT_EQ(rowBars[0], (PixelRect{41, 219, 51, 320}));

    // Scrolled: bars before the first visible one get no rectangle, and the
    // vertical offset moves every bar.
    HistogramLayout scrolledUp = columns;
    scrolledUp.verticalOffset = -10;
    const std::vector<PixelRect> scrolled = scrolledUp.barRects({3, 6, 9}, 1);
    ASSERT_EQ(scrolled.size(), 2u);
    EXPECT_EQ(scrolled[0], (PixelRect{41, 159, 51, 310}));
}

TEST(HistogramLayout, GridLinesCarryTheirScaleValues)
{
    const HistogramLayout g = ExampleHistogram(HistogramMode::Columns).withZeroLine();
    const std::vector<GridLine> above = g.gridLinesAbove();
    ASSERT_EQ(above.size(), 10u);  // 289, 259, ..., 19
    EXPECT_EQ(above[0].y, 289);
    EXPECT_FLOAT_EQ(above[0].value, 1.2f);
    EXPECT_EQ(Format("%0.4f", above[0].value), "1.2000");
    EXPECT_TRUE(above[0].labelled);
    EXPECT_EQ(above[0].labelY, 285);
    EXPECT_EQ(above.back().y, 19);
    EXPECT_FALSE(above.back().labelled);  // too close to the plot top
    EXPECT_TRUE(g.gridLinesBelow().empty());
}

// What the window paints besides the bars, scrolled up by 10 pixels: every
// rectangle and label point moves with the offset, the lines span the plot
// from the left margin (39) to its right end (39 + 65).
TEST(HistogramLayout, AxisZeroLineLabelsAndCaptionMoveWithTheOffset)
{
    HistogramLayout g = ExampleHistogram(HistogramMode::Columns).withZeroLine();
    g.verticalOffset = -10;
    EXPECT_EQ(g.axisRect(), (PixelRect{39, 9, 40, 310}));
    EXPECT_EQ(g.zeroLineRect(), (PixelRect{39, 309, 104, 310}));
    EXPECT_EQ(g.zeroLabelAt(), (PixelPoint{6, 305}));
    const std::vector<GridLine> above = g.gridLinesAbove();
    ASSERT_FALSE(above.empty());
    EXPECT_EQ(g.gridLineRect(above[0]), (PixelRect{39, 279, 104, 280}));
    EXPECT_EQ(g.gridLabelAt(above[0]), (PixelPoint{1, 275}));
    const std::vector<PixelRect> bars = g.barRects({3}, 0);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(g.barNumberAt(bars[0]), (PixelPoint{41, 315}));
    EXPECT_TRUE(g.barNumbersShown());
    EXPECT_EQ(g.maximumLabelAt(), (PixelPoint{2, -10}));
    EXPECT_EQ(g.minimumLabelAt(), (PixelPoint{2, 310}));
    EXPECT_EQ(g.captionAt(), (PixelPoint{100, 327}));

    g.barWidth = 8;  // too narrow for numbers
    EXPECT_FALSE(g.barNumbersShown());
}

TEST(HistogramLayout, ZeroLinePlacement)
{
    struct Case {
        float maximum, minimum;
        int plotHeight, zeroLine;
        float maximumAfter, minimumAfter;
    };
    const Case cases[] = {
        {12, 2, 300, 320, 12, 2},   // all positive: plot bottom
        {-1, -4, 300, 20, -1, -4},  // all negative: plot top
        {1, -3, 300, 95, 1, -3},    // 320 - 3/4 x 300
        {0, 0, 300, 320, 0, 0},     // a file of zeros: plot bottom
        {-1, 2, 300, 220, 2, -1},   // exchanged first, then 320 - 1/3 x 300
        {5, 0, 100, 120, 5, 0},
    };
    for (const Case& c : cases) {
        HistogramLayout g;
        g.scaleMaximum = c.maximum;
        g.scaleMinimum = c.minimum;
        g.plotHeight = c.plotHeight;
        const HistogramLayout placed = g.withZeroLine();
        EXPECT_EQ(placed.zeroLine, c.zeroLine) << c.maximum << " .. " << c.minimum;
        EXPECT_EQ(placed.scaleMaximum, c.maximumAfter);
        EXPECT_EQ(placed.scaleMinimum, c.minimumAfter);
    }
}

TEST(HistogramLayout, NegativeBarsHangFromTheZeroLine)
{
    HistogramLayout g;
    g.numberOfBars = 2;
    g.scaleMaximum = -1;
    g.scaleMinimum = -4;
    g = g.withZeroLine();
    ASSERT_EQ(g.zeroLine, 20);
    // -2 of -4: h = 300 x 0.5 = 150 below the line.
    const std::vector<PixelRect> bars = g.barRects({-2, -4}, 0);
    EXPECT_EQ(bars[0], (PixelRect{41, 19, 51, 170}));
    EXPECT_EQ(bars[1], (PixelRect{56, 19, 66, 320}));
    const std::vector<GridLine> below = g.gridLinesBelow();
    ASSERT_FALSE(below.empty());
    EXPECT_EQ(below[0].y, 49);
    EXPECT_LT(below[0].value, 0.0f);
    EXPECT_EQ(below[0].labelY, 43);
    EXPECT_TRUE(g.gridLinesAbove().empty());
}

TEST(HistogramLayout, BarsOnAZeroScaleEndOrWithoutAValueAreFlat)
{
    HistogramLayout g;
    g.numberOfBars = 3;
    g.scaleMaximum = 0;
    g.scaleMinimum = 0;
    const std::vector<PixelRect> bars =
        g.withZeroLine().barRects({0, std::numeric_limits<float>::quiet_NaN(), -1}, 0);
    EXPECT_EQ(bars[0], (PixelRect{41, 319, 51, 320}));  // h = 0 above the line
    EXPECT_EQ(bars[1], (PixelRect{56, 319, 66, 320}));
    EXPECT_EQ(bars[2], (PixelRect{71, 319, 81, 320}));  // h = 0 below the line
}

TEST(HistogramLayout, PlacementAndScrollState)
{
    HistogramLayout columns = ExampleHistogram(HistogramMode::Columns);
    // (10 + 5) x 3 + 20 = 65 wide plot: the window is widened to 250.
    EXPECT_EQ(columns.plotWidth(), 65);
    EXPECT_EQ(columns.placement(800, 600), (WindowPlacement{0, 0, 250, 410}));
    EXPECT_EQ(ExampleHistogram(HistogramMode::Rows).placement(800, 600), (WindowPlacement{10, 0, 250, 410}));
    // Lower than the plot: as high as the work area.
    EXPECT_EQ(columns.placement(800, 300), (WindowPlacement{0, 0, 250, 300}));

    HistogramLayout wide;
    wide.mode = HistogramMode::Rows;
    wide.numberOfBars = 100;
    // 10 + 39 + 1520 + 11 is wider than the work area: cut to it, at x 0.
    EXPECT_EQ(wide.placement(800, 600), (WindowPlacement{0, 0, 800, 410}));
    EXPECT_EQ(wide.horizontalScroll(790).visibleBars, 49);
    EXPECT_EQ(wide.horizontalScroll(790).lastFirstBar, 51);

    // Bars rising from the bottom start scrolled to the end, hanging bars at
    // the top, bars on both sides in the middle.
    EXPECT_EQ(columns.verticalScroll(300).last, 61);
    EXPECT_EQ(columns.verticalScroll(300).position, 61);
    EXPECT_EQ(columns.verticalScroll(400).last, 0);
    HistogramLayout both;
    both.scaleMaximum = 1;
    both.scaleMinimum = -1;
    EXPECT_EQ(both.verticalScroll(300).position, 30);
    both.scaleMaximum = -0.5f;
    EXPECT_EQ(both.verticalScroll(300).position, 0);
}

}  // namespace
}  // namespace orvelle::render
