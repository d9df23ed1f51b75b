// Geometry and colours of the display windows.
#include "render/DisplayGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvelle::render {

namespace {

// Pixel coordinates are computed in 64 bits (a zoomed square size times a
// large column count does not fit in an int) and saturated where they become
// rectangle edges; nothing that large is ever on screen.
int Saturate(long long v)
{
    // Half of INT_MAX keeps PixelRect::width() and height() within an int: two saturated edges
    // differ by at most 2147483646.
    constexpr long long kLimit = INT_MAX / 2;
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

PixelRect MakeRect(long long left, long long top, long long right, long long bottom)
{
    return {Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
}

// One colour component from the scale formula 255 - 255 / (end - mid) x (v - mid),
// truncated toward zero, 0 when negative, and then its low 8 bits. A result
// that is not a number or too large for an int counts as 0.
int Component(double end, double mid, double v)
{
    // A value at the end of the scale gives 0, one halfway between mid and end gives 127 (127.5
    // truncated). When end equals mid the quotient is infinite, and so is g for a value off the
    // middle; the two tests below turn either sign of infinity into 0.
    const double g = 255.0 - 255.0 / (end - mid) * (v - mid);
    if (std::isnan(g) || g <= 0.0)
        return 0;
    if (g >= 2147483648.0)
        return 0;
    // A result above 255 wraps. That happens when the ends of the scale are exchanged: maximum 0,
    // minimum 10 and value 6 give 306, of which 50 is kept.
    const long long truncated = static_cast<long long>(g);
    return static_cast<int>(truncated & 0xFF);
}

// A float height (zero line distance times a quotient) truncated toward zero,
// kept within what a rectangle can hold.
int TruncatedHeight(float product)
{
    if (std::isnan(product))
        return 0;
    // The limit has to come before the cast, because converting a float outside the range of int
    // is undefined. An infinite product is cut here as well.
    constexpr float kLimit = 1.0e9f;
    return static_cast<int>(std::clamp(product, -kLimit, kLimit));
}

}  // namespace

Rgb ScaleColour(float value, float maximum, float minimum)
{
    if (!std::isfinite(value))
        return kNonFiniteColour;
    // With maximum 10 and minimum 0 the middle is 5: the value 7.5 becomes {255, 127, 127} and 2.5
    // becomes {127, 127, 255}. A value beyond either end of an ordered scale keeps the pure colour
    // of that end, since Component stops at 0.
    const float mid = (maximum + minimum) / 2.0f;
    if (value == mid)
        return {255, 255, 255};
    if (value > mid) {
        const int g = Component(maximum, mid, value);
        return {255, g, g};
    }
    const int g = Component(minimum, mid, value);
    return {g, g, 255};
}

// ---------------------------------------------------------------------------

MatrixLayout::MatrixLayout(GridKind kind, int rows, int columns, int squareSize, int firstRow,
                           int firstColumn)
    : kind_(kind), rows_(rows), columns_(columns), s_(squareSize), r0_(firstRow), c0_(firstColumn)
{
}

long long MatrixLayout::columnWidth() const
{
    return kind_ == GridKind::Table ? 3LL * s_ : s_;
}

PixelRect MatrixLayout::cornerRect() const
{
    return MakeRect(0, 0, s_, s_);
}

int MatrixLayout::columnHeaderCount() const
{
    return std::max(0, columns_ - c0_);
}

PixelRect MatrixLayout::columnHeaderRect(int k) const
{
    const long long s = s_;
    // The row header is one square wide even in the table, so only the data columns take three. At
    // square size 20, header k = 2 spans 80 to 140, the same edges that cellRect gives the second
    // visible column.
    if (kind_ == GridKind::Table)
        return MakeRect(s + (k - 1) * 3 * s, 0, s + k * 3 * s, s);
    return MakeRect(k * s, 0, (k + 1) * s, s);
}

int MatrixLayout::rowHeaderCount() const
{
    return std::max(0, rows_ - r0_);
}

PixelRect MatrixLayout::rowHeaderRect(int k) const
{
    const long long s = s_;
    return MakeRect(0, k * s, s, (k + 1) * s);
}

PixelRect MatrixLayout::cellRect(int row, int column) const
{
    const long long s = s_;
    const long long w = columnWidth();
    // The first visible cell touches the headers. A row or column before it would get a rectangle
    // on top of them or outside the client, so callers start at the first visible ones.
    const long long left = s + static_cast<long long>(column - c0_) * w;
    const long long top = s + static_cast<long long>(row - r0_) * s;
    return MakeRect(left, top, left + w, top + s);
}

std::optional<Well> MatrixLayout::wellAt(int x, int y) const
{
    if (s_ <= 0)
        return std::nullopt;
    long long i;
    if (kind_ == GridKind::Table) {
        // This test must precede the division, which truncates toward zero and would report a
        // point over the row headers as column 0. The matrix branch subtracts 1 after dividing, so
        // its header square comes out as -1 and is rejected below.
        if (x < s_)
            return std::nullopt;
        i = (static_cast<long long>(x) - s_) / (3LL * s_);
    } else {
        i = x / s_ - 1;
    }
    const long long j = y / s_ - 1;
    // i and j count from the first visible cell, so the scroll position is added before comparing
    // with the plate. At square size 20 and first row 3, y = 65 gives j = 2 and therefore row 5.
    if (i < 0 || i + c0_ >= columns_ || j < 0 || j + r0_ >= rows_)
        return std::nullopt;
    return Well{static_cast<int>(j + r0_), static_cast<int>(i + c0_)};
}

long long MatrixLayout::contentWidth() const
{
    const long long c = static_cast<long long>(columns_) + 1;
    // Each table column, the row header included, counts as 3s - 2 pixels here; scrollRange
    // divides by the same step, so the two must change together.
    if (kind_ == GridKind::Table)
        return (3LL * s_ - 2) * c;
    return c * s_;
}

long long MatrixLayout::contentHeight() const
{
    return (static_cast<long long>(rows_) + 1) * s_;
}

GridScrollRange MatrixLayout::scrollRange(int clientWidth, int clientHeight) const
{
    GridScrollRange range;
    if (s_ <= 0)
        return range;
    // The 1 taken off is the header row. A client height of 200 with squares of 20 shows 9 whole
    // rows, so a plate of 16 rows can scroll until row 7 is first.
    range.visibleRows = clientHeight / s_ - 1;
    const long long lastRow = std::max(0LL, static_cast<long long>(rows_) - range.visibleRows);
    range.lastFirstRow = static_cast<int>(std::min<long long>(lastRow, INT_MAX));
    const long long columnStep = kind_ == GridKind::Table ? 3LL * s_ - 2 : s_;
    range.visibleColumns = static_cast<int>(clientWidth / columnStep - 1);
    const long long lastColumn = std::max(0LL, static_cast<long long>(columns_) - range.visibleColumns);
    range.lastFirstColumn = static_cast<int>(std::min<long long>(lastColumn, INT_MAX));
    return range;
}

int MatrixLayout::endRowWithin(int clientHeight) const
{
    if (s_ <= 0)
        return r0_;
    // Row r starts at s + (r - r0) s; it reaches into the client while that is
    // below the client height.
    const long long shown = std::max(0LL, (static_cast<long long>(clientHeight) - s_ + s_ - 1) / s_);
    // With squares of 30, a client height of 100 shows rows starting at 30, 60 and 90, so 3 rows;
    // at height 90 the third no longer reaches in. The end never falls below r0_, so a loop from
    // the first row to it is empty at worst.
    return static_cast<int>(std::clamp<long long>(r0_ + shown, r0_, std::max(rows_, r0_)));
}

int MatrixLayout::endColumnWithin(int clientWidth) const
{
    const long long w = columnWidth();
    if (w <= 0)
        return c0_;
    // Rounds up, so a column that is only partly visible is included: in a table with squares of
    // 20, a client width of 210 reaches the columns at 20, 80, 140 and 200, which makes 4.
    const long long shown = std::max(0LL, (static_cast<long long>(clientWidth) - s_ + w - 1) / w);
    return static_cast<int>(std::clamp<long long>(c0_ + shown, c0_, std::max(columns_, c0_)));
}

int MatrixLayout::fittedSquareSize(int clientWidth, int clientHeight, int rows, int columns)
{
    // The added 1 is the header square. For 8 rows and 12 columns in 800 by 600 the width allows
    // 61 and the height 66, so the size is 61.
    const long long byWidth = clientWidth / (static_cast<long long>(columns) + 1);
    const long long byHeight = clientHeight / (static_cast<long long>(rows) + 1);
    return static_cast<int>(std::clamp<long long>(std::min(byWidth, byHeight), 1, INT_MAX));
}

int LabelPixelHeight(GridKind kind, int s)
{
    // The height does not grow steadily with the square: sizes 13 to 15 take 9, sizes 16 to 20
    // take 12 (14 in the table), and larger ones 13. Sizes up to 12 also reach the last line, but
    // LabelsShown is false for them.
    if (s > 20)
        return 13;
    if (s > 12 && s < 16)
        return 9;
    return kind == GridKind::Table ? 14 : 12;
}

PixelRect GridCreationRect(int rows, int columns, int squareSize, int windowCount)
{
    const long long at = 2 + static_cast<long long>(kCascadeStep) * (windowCount - 1LL);
    const long long s = squareSize;
    // For 8 rows, 12 columns and squares of 20, the first window spans 2 to 289 across and 2 to
    // 220 down; the second starts at 24.
    return MakeRect(at, at, (static_cast<long long>(columns) + 1) * s + at + 27,
                    (static_cast<long long>(rows) + 1) * s + at + 38);
}

WindowPlacement SizeToContent(long long contentWidth, long long contentHeight, int frameWidth,
                              int frameHeight, int areaWidth, int areaHeight, int windowCount)
{
    long long offset = static_cast<long long>(kCascadeStep) * (windowCount - 1LL);
    long long width = contentWidth + frameWidth;
    long long height = contentHeight + frameHeight;
    // Being too large in one direction drops the offset in both, so the window moves back to the
    // corner. A window count of 3 otherwise gives an offset of 44.
    if (width > areaWidth) {
        width = areaWidth;
        offset = 0;
    }
    if (height > areaHeight) {
        height = areaHeight;
        offset = 0;
    }
    return {Saturate(offset), Saturate(offset), Saturate(width), Saturate(height)};
}

// ---------------------------------------------------------------------------

int ScrollStep(ScrollAction action, int position, int last, int page)
{
    switch (action) {
    case ScrollAction::LineUp:
        return position > 0 ? position - 1 : position;
    case ScrollAction::LineDown:
        // A position already at or past last is returned as it is, not pulled back; the caller has
        // to bring it into range when last shrinks.
        return position < last ? position + 1 : position;
    case ScrollAction::PageUp:
        if (position > 0)
            return static_cast<int>(std::max(0LL, static_cast<long long>(position) - page));
        return position;
    case ScrollAction::PageDown:
        if (position < last)
            return static_cast<int>(std::min<long long>(static_cast<long long>(position) + page, last));
        return position;
    case ScrollAction::Other:
        break;
    }
    return position;
}

int HistogramVerticalStep(ScrollAction action, int position, int last, int clientHeight)
{
    switch (action) {
    case ScrollAction::LineUp:
        return position >= 4 ? position - 4 : position;
    case ScrollAction::LineDown:
        // Moves only when the full 4 pixels fit: with last = 100, position 96 goes to 100 but 97
        // stays. LineUp likewise leaves positions below 4 alone.
        return static_cast<long long>(position) + 3 < last ? position + 4 : position;
    case ScrollAction::PageUp:
    case ScrollAction::PageDown:
        return ScrollStep(action, position, last, clientHeight);
    case ScrollAction::Other:
        break;
    }
    return position;
}

// ---------------------------------------------------------------------------

int HistogramLayout::plotBottom() const
{
    return Saturate(static_cast<long long>(kPlotTop) + plotHeight);
}

int HistogramLayout::plotWidth() const
{
    // Twelve bars of width 10 and space 5 give 200: 180 for the bars and 20 to spare.
    return Saturate((static_cast<long long>(barWidth) + space) * numberOfBars + 20);
}

WindowPlacement HistogramLayout::placement(int areaWidth, int areaHeight) const
{
    long long x = mode == HistogramMode::Rows ? 10 : 0;
    long long width = x + kLeftMargin + static_cast<long long>(plotWidth()) + 11;
    long long height = static_cast<long long>(plotHeight) + 110;
    if (height >= areaHeight)
        height = areaHeight;
    // The least width is applied before the cut to the work area, so the area wins when it is
    // narrower than 250. The cut also moves a row histogram from x = 10 to the left edge.
    if (width < 250)
        width = 250;
    if (width > areaWidth) {
        width = areaWidth;
        x = 0;
    }
    return {Saturate(x), 0, Saturate(width), Saturate(height)};
}

HistogramVerticalScroll HistogramLayout::verticalScroll(int clientHeight) const
{
    HistogramVerticalScroll scroll;
    // The 61 pixels beyond the plot height leave room for the plot top, the minimum and the
    // caption. A plot of 300 in a client of 200 scrolls up to 161.
    scroll.last = Saturate(std::max(0LL, static_cast<long long>(plotHeight) + 61 - clientHeight));
    if (scaleMaximum > 0 && scaleMinimum >= 0)
        scroll.position = scroll.last;  // bars rise from the bottom
    else if (scaleMinimum < 0 && scaleMaximum <= 0)
        scroll.position = 0;  // bars hang from the top
    else
        scroll.position = scroll.last / 2;
    return scroll;
}

HistogramHorizontalScroll HistogramLayout::horizontalScroll(int clientWidth) const
{
    HistogramHorizontalScroll scroll;
    // At least 1, so that bars of no width and no space do not divide by zero.
    const long long pitch = std::max(1LL, static_cast<long long>(barWidth) + space);
    scroll.visibleBars = Saturate((static_cast<long long>(clientWidth) - kLeftMargin - 2) / pitch);
    scroll.lastFirstBar = Saturate(std::max(0LL, static_cast<long long>(numberOfBars) - scroll.visibleBars));
    return scroll;
}

HistogramLayout HistogramLayout::withZeroLine() const
{
    HistogramLayout placed = *this;
    placed.zeroLine = plotBottom();  // also the place of a scale of zeros
    if (scaleMaximum > 0 && scaleMinimum >= 0)
        placed.zeroLine = plotBottom();
    if (scaleMinimum < 0 && scaleMaximum <= 0)
        placed.zeroLine = kPlotTop;
    // The exchange comes before the mixed-sign case below, whose fraction needs a positive range.
    // Only the copy is changed; this layout keeps its scale.
    if (placed.scaleMinimum > placed.scaleMaximum)
        std::swap(placed.scaleMaximum, placed.scaleMinimum);
    if (placed.scaleMaximum > 0 && placed.scaleMinimum < 0) {
        const float range = placed.scaleMaximum - placed.scaleMinimum;
        // The zero line stands as far above the bottom as the minimum's share of the range.
        // Maximum 3 and minimum -1 on a plot of 300 give 75, so with the bottom at 320 the line is
        // at 245.
        const float below = -placed.scaleMinimum / range * static_cast<float>(plotHeight);
        placed.zeroLine = Saturate(static_cast<long long>(plotBottom()) - TruncatedHeight(below));
    }
    return placed;
}

PixelRect HistogramLayout::axisRect() const
{
    const long long off = verticalOffset;
    return MakeRect(kLeftMargin, kPlotTop - 1 + off, kLeftMargin + 1,
                    static_cast<long long>(plotBottom()) + off);
}

PixelRect HistogramLayout::zeroLineRect() const
{
    const long long off = verticalOffset;
    // The painted row is zeroLine - 1, one pixel high. Upward bars end with this row and downward
    // bars begin with it, so both touch the line.
    return MakeRect(kLeftMargin, zeroLine - 1 + off, static_cast<long long>(kLeftMargin) + plotWidth(),
                    zeroLine + off);
}

PixelPoint HistogramLayout::zeroLabelAt() const
{
    return {6, Saturate(static_cast<long long>(zeroLine) + verticalOffset - 5)};
}

PixelRect HistogramLayout::gridLineRect(const GridLine& line) const
{
    // Grid lines are stored without the scroll offset, and it is added only here and in
    // gridLabelAt; adding it to GridLine::y as well would move them twice.
    const long long y = static_cast<long long>(line.y) + verticalOffset;
    return MakeRect(kLeftMargin, y, static_cast<long long>(kLeftMargin) + plotWidth(), y + 1);
}

PixelPoint HistogramLayout::gridLabelAt(const GridLine& line) const
{
    return {1, Saturate(static_cast<long long>(line.labelY) + verticalOffset)};
}

PixelPoint HistogramLayout::barNumberAt(const PixelRect& bar) const
{
    return {bar.left, Saturate(static_cast<long long>(zeroLine) + verticalOffset + 5)};
}

PixelPoint HistogramLayout::maximumLabelAt() const
{
    return {2, verticalOffset};
}

PixelPoint HistogramLayout::minimumLabelAt() const
{
    return {2, Saturate(static_cast<long long>(plotBottom()) + verticalOffset)};
}

PixelPoint HistogramLayout::captionAt() const
{
    return {100, Saturate(static_cast<long long>(plotBottom()) + verticalOffset + 17)};
}

std::vector<PixelRect> HistogramLayout::barRects(const std::vector<float>& values, int firstBar) const
{
    std::vector<PixelRect> rects;
    // Needs a layout from withZeroLine(), since bar heights are measured from zeroLine. The count
    // below is cut to the values given, so a larger numberOfBars does not read past them.
    const int first = std::max(0, firstBar);
    const int count = std::min<int>(numberOfBars, static_cast<int>(values.size()));
    if (first >= count)
        return rects;
    rects.reserve(static_cast<size_t>(count - first));
    // The first bar returned stands at the left margin whatever its number, because horizontal
    // scrolling goes by whole bars.
    long long left = kLeftMargin + 2;
    const long long pitch = static_cast<long long>(barWidth) + space;
    const long long off = verticalOffset;
    for (int i = first; i < count; ++i, left += pitch) {
        const float v = values[static_cast<size_t>(i)];
        if (!std::isfinite(v)) {
            // No height for a mean that is not a number: a flat bar on the line.
            rects.push_back(MakeRect(left, zeroLine - 1 + off, left + barWidth, zeroLine + off));
            continue;
        }
        if (v >= 0) {
            int h = 0;
            if (scaleMaximum != 0) {
                const float quotient = v / scaleMaximum;
                h = TruncatedHeight(static_cast<float>(zeroLine - kPlotTop) * quotient);
            }
            // With the zero line at 245 and maximum 3, the value 1.5 gives h = 112 and a top of
            // 132. A value of 0 still leaves a bar one pixel high, and one above the maximum is
            // cut just above the plot top.
            const long long top = std::max<long long>(static_cast<long long>(zeroLine) - 1 - h, kPlotTop - 1);
            rects.push_back(MakeRect(left, top + off, left + barWidth, zeroLine + off));
        } else {
            int h = 0;
            if (scaleMinimum != 0) {
                const float quotient = v / scaleMinimum;
                h = TruncatedHeight(static_cast<float>(plotBottom() - zeroLine) * quotient);
            }
            // With minimum -1 and the plot bottom at 320, the value -0.5 gives h = 37 and a bottom
            // of 282. A value below the minimum stops at the plot bottom.
            const long long bottom = std::min<long long>(static_cast<long long>(zeroLine) + h, plotBottom());
            rects.push_back(MakeRect(left, zeroLine + off - 1, left + barWidth, bottom + off));
        }
    }
    return rects;
}

std::vector<GridLine> HistogramLayout::gridLinesAbove() const
{
    std::vector<GridLine> lines;
    if (!(scaleMaximum > 0))
        return lines;
    // Lines lie 30 pixels apart, counted from the painted row zeroLine - 1. With the line at 320
    // and maximum 10 they run from y = 289, value 1, to y = 19, value 10. A zero line at the plot
    // top yields none, which also keeps the division below from meeting 0.
    for (long long y = static_cast<long long>(zeroLine) - 31; y >= kPlotTop - 1; y -= 30) {
        GridLine line;
        line.y = static_cast<int>(y);
        line.value =
            static_cast<float>(zeroLine - 1 - y) / static_cast<float>(zeroLine - kPlotTop) * scaleMaximum;
        // Lines in the top strip go without a label, near where the scale maximum is printed: in
        // that example the one at 19 has none and the one at 49 does.
        line.labelled = y > kPlotTop + 15;
        line.labelY = line.y - 4;
        lines.push_back(line);
    }
    return lines;
}

std::vector<GridLine> HistogramLayout::gridLinesBelow() const
{
    std::vector<GridLine> lines;
    if (!(scaleMinimum < 0))
        return lines;
    const long long bottom = plotBottom();
    // Starts at 29, not 31, because the painted zero row is zeroLine - 1 and the spacing is again
    // 30. From a zero line at 20 to a bottom of 320 with minimum -10, the first line is at 49,
    // value -1, and the last at 319, value -10.
    for (long long y = static_cast<long long>(zeroLine) + 29; y + 1 <= bottom; y += 30) {
        GridLine line;
        line.y = static_cast<int>(y);
        line.value =
            static_cast<float>(y - zeroLine + 1) / static_cast<float>(bottom - zeroLine) * scaleMinimum;
        // Mirrors the rule above the line: close to the plot bottom, where the minimum is printed,
        // a line has no label.
        line.labelled = y < bottom - 15;
        line.labelY = line.y - 6;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace orvelle::render
