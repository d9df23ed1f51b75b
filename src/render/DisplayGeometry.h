// Geometry and colours of the display windows, apart from any widget.
//
// The matrix and table windows draw a plate as a grid: a header row of column
// numbers, a header column of row numbers, and one square (matrix) or one
// three-squares-wide cell (table) per well. The histogram window draws the
// column or row means of a plate as bars over a zero line. Everything the
// windows draw, hit-test and scroll is computed here from plain numbers, so
// it can be checked without a window; the widgets only paint what these
// classes give them.
//
// Rectangles are in client pixels, left and top inclusive, right and bottom
// exclusive; the windows draw each with a one-pixel outline along its inside
// edge. A point is where a label's top left corner goes.
//
// Member functions of the layout classes are named in lowerCamelCase, free
// functions in UpperCamelCase.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvelle::render {

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Where a window goes in the work area and how large it is, frame included.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// ---------------------------------------------------------------------------
// Colour scale of the matrix window

// The fill of a well: white at the middle of the scale, fading to pure red at
// the maximum and to pure blue at the minimum. Values that are not finite
// (nan, inf) have no place on the scale and are drawn grey.
Rgb ScaleColour(float value, float maximum, float minimum);
inline constexpr Rgb kNonFiniteColour{160, 160, 160};
inline constexpr Rgb kHeaderColour{197, 164, 118};

// ---------------------------------------------------------------------------
// Grid of the matrix and table windows

enum class GridKind { Matrix, Table };

// A well by 0-based row and column.
struct Well {
    int row = 0;
    int column = 0;
    friend bool operator==(const Well&, const Well&) = default;
};

// Scroll state of a grid window for one client size.
struct GridScrollRange {
    int visibleRows = 0;
    int lastFirstRow = 0;
    int visibleColumns = 0;
    int lastFirstColumn = 0;
    friend bool operator==(const GridScrollRange&, const GridScrollRange&) = default;
};

class MatrixLayout {
public:
    MatrixLayout(GridKind kind, int rows, int columns, int squareSize, int firstRow = 0, int firstColumn = 0);

    GridKind kind() const { return kind_; }
    int squareSize() const { return s_; }
    // Width of one data column: a square in the matrix, three in the table.
    long long columnWidth() const;

    // The empty corner square.
    PixelRect cornerRect() const;
    // Header squares k = 1 .. columnHeaderCount() show column firstColumn + k.
    int columnHeaderCount() const;
    PixelRect columnHeaderRect(int k) const;
    // Header squares k = 1 .. rowHeaderCount() show row firstRow + k.
    int rowHeaderCount() const;
    PixelRect rowHeaderRect(int k) const;
    // The square of a well (0-based row and column, at or after the first
    // visible ones).
    PixelRect cellRect(int row, int column) const;

    // The well under a client point, as the tooltip finds it; nothing over
    // the headers or beyond the last row or column.
    std::optional<Well> wellAt(int x, int y) const;

    // Client size that holds the whole grid with its headers.
    long long contentWidth() const;
    long long contentHeight() const;
    // Visible rows and columns for a client size and the largest first row
    // and column the scroll bars allow.
    GridScrollRange scrollRange(int clientWidth, int clientHeight) const;

    // The rows and columns (0-based, exclusive end) whose squares reach into
    // a client area of the given size; squares beyond it would be clipped.
    int endRowWithin(int clientHeight) const;
    int endColumnWithin(int clientWidth) const;

    // The square size that fits the whole grid into a client area, at least 1.
    static int fittedSquareSize(int clientWidth, int clientHeight, int rows, int columns);

private:
    GridKind kind_;
    int rows_;
    int columns_;
    int s_;
    int r0_;
    int c0_;
};

// Pixel height of the header and cell labels for a square size.
int LabelPixelHeight(GridKind kind, int squareSize);
// Labels are drawn only when a square is larger than 12 pixels.
inline bool LabelsShown(int squareSize)
{
    return squareSize > 12;
}

// Each new window of a kind is placed this far right of and below the one
// before it, about a caption bar's height, so that the captions of a stack of
// windows can each be seen and clicked.
inline constexpr int kCascadeStep = 22;

// The rectangle a new grid window is created with, in work area coordinates
// (right and bottom exclusive), for the window count c: the first at 2, 2,
// each later one a cascade step further.
PixelRect GridCreationRect(int rows, int columns, int squareSize, int windowCount);

// Size to content: the outer size is the content plus the frame, cut to the
// work area (which also drops the cascade offset), at the cascade offset of
// the window count (0, 0 for the first window).
WindowPlacement SizeToContent(long long contentWidth, long long contentHeight, int frameWidth,
                              int frameHeight, int areaWidth, int areaHeight, int windowCount);

// ---------------------------------------------------------------------------
// Scrolling

enum class ScrollAction { LineUp, LineDown, PageUp, PageDown, Other };

// A grid or histogram bar scroll step: lines of 1, pages of `page`, within
// 0 .. last.
int ScrollStep(ScrollAction action, int position, int last, int page);
// The histogram's vertical step in pixels: lines of 4, pages of the client
// height.
int HistogramVerticalStep(ScrollAction action, int position, int last, int clientHeight);

// ---------------------------------------------------------------------------
// Histogram

enum class HistogramMode { Columns = 0, Rows = 1 };

struct GridLine {
    int y = 0;           // without the vertical offset
    float value = 0.0f;  // the scale value printed beside it
    bool labelled = false;
    int labelY = 0;  // top of the label, without the vertical offset
};

struct HistogramVerticalScroll {
    int last = 0;
    int position = 0;
};

struct HistogramHorizontalScroll {
    int visibleBars = 0;
    int lastFirstBar = 0;
};

// The histogram of one window state. Everything the window paints comes from
// here: the plot's axis, zero line, grid lines and bars, and the points of
// their labels, all moved by verticalOffset (the negated vertical scroll
// position). The zero line is placed by withZeroLine().
class HistogramLayout {
public:
    static constexpr int kPlotTop = 20;
    static constexpr int kLeftMargin = 39;

    HistogramMode mode = HistogramMode::Columns;
    int numberOfBars = 0;
    float scaleMaximum = 0.0f;
    float scaleMinimum = 0.0f;
    int plotHeight = 300;
    int barWidth = 10;
    int space = 5;
    int zeroLine = 0;  // the y of the value 0 without the offset, from withZeroLine()
    int verticalOffset = 0;

    int plotTop() const { return kPlotTop; }
    int plotBottom() const;
    int plotWidth() const;

    // Position and outer size of the window in the work area.
    WindowPlacement placement(int areaWidth, int areaHeight) const;
    HistogramVerticalScroll verticalScroll(int clientHeight) const;
    HistogramHorizontalScroll horizontalScroll(int clientWidth) const;

    // This layout with the scale in order (maximum and minimum exchanged when
    // the minimum is the larger one) and the zero line at the y of the value
    // 0. A scale of zeros has its zero line at the plot bottom.
    HistogramLayout withZeroLine() const;

    // The vertical axis at the left margin, from just above the plot top to
    // the plot bottom, and the zero line across the plot.
    PixelRect axisRect() const;
    PixelRect zeroLineRect() const;
    PixelPoint zeroLabelAt() const;  // "0", left of the axis

    // Grid lines above the zero line (when the maximum is above 0) and below
    // it (when the minimum is below 0), and where each is painted.
    std::vector<GridLine> gridLinesAbove() const;
    std::vector<GridLine> gridLinesBelow() const;
    PixelRect gridLineRect(const GridLine& line) const;
    PixelPoint gridLabelAt(const GridLine& line) const;

    // The rectangles of the bars from `firstBar` on (index i - firstBar).
    std::vector<PixelRect> barRects(const std::vector<float>& values, int firstBar) const;
    // Bars wide enough carry their number below the zero line.
    bool barNumbersShown() const { return barWidth >= 9; }
    PixelPoint barNumberAt(const PixelRect& bar) const;

    // The scale maximum above the plot, the scale minimum below it, and the
    // caption ("Columns" or "Rows") under the minimum.
    PixelPoint maximumLabelAt() const;
    PixelPoint minimumLabelAt() const;
    PixelPoint captionAt() const;
};

}  // namespace orvelle::render
