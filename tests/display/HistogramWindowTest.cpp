// The histogram window on screen: bars, zero line, grid lines and labels,
// placement and scrolling, zoom, the tooltip, the launcher and activation.
#include <QScrollBar>
#include <QTest>

#include "DisplayTestSupport.h"
#include "core/TextFormat.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"

namespace orvelle::testing {
namespace {

using render::PixelRect;
using render::Rgb;

// Opens histogram windows and compares three things with fixed expectations: the layout numbers in
// each window's record, pixels of the painted client area, and the state shared through settings,
// Windows() and the recorded messages. Apart from the scrolling test, each test opens its files
// through Show, which returns two windows for a file that is not refused, the column histogram
// before the row histogram. The expected rectangles follow from the default bar width of 10, a
// step of 15 from bar to bar and a plot 300 pixels high. Tests that scroll or zoom read the record
// again after each action, since the bar rectangles move with it.
constexpr Rgb kColumnBackground{177, 252, 250};
constexpr Rgb kRowBackground{213, 216, 217};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kBlack{0, 0, 0};

class HistogramWindowTest : public DisplayTest {
protected:
    // The column and the row histogram of one fixture, as the launcher opens them.
    std::vector<display::CHistogram*> Show(const std::vector<std::string>& names)
    {
        std::vector<display::DisplayFile> files;
        for (const std::string& name : names)
            files.push_back({DisplayData(name), name});
        display::ShowHistograms(&area, settings, files);
        // OpenWindows lists the most recently opened window first. After the reversal file k has
        // its column histogram at index 2k and its row histogram at 2k + 1, which the tests rely
        // on when they index the result. A refused file adds no entries and so shifts the ones
        // behind it.
        std::vector<display::CHistogram*> opened = display::OpenWindows<display::CHistogram>(&area);
        std::reverse(opened.begin(), opened.end());  // in the order of opening
        return opened;
    }
};

// Bars are measured from zero, not from the scale minimum of 2. With 300 pixels for the scale
// maximum of 12 a unit takes 25 pixels, so the mean 3 gives 75 and a top of 319 - 75 = 244, and
// the mean 9 gives 225 and a top of 94. The row means 4 and 8 give 100 and 200 pixels, hence 219
// and 119.
TEST_F(HistogramWindowTest, BarsOfTheExampleRiseFromThePlotBottom)
{
    const std::vector<display::CHistogram*> windows = Show({"means.apr"});
    ASSERT_EQ(windows.size(), 2u);
    display::CHistogram* columns = windows[0];
    display::CHistogram* rows = windows[1];
    ASSERT_GE(columns->clientSize().height(), 361) << "the whole plot fits without scrolling";

    const display::HistogramRecord& c = columns->record();
    EXPECT_EQ(c.numberOfBars, 3);
    EXPECT_EQ(c.barValues, (std::vector<float>{3, 6, 9}));
    EXPECT_EQ(c.scaleMaximum, 12.0f);
    EXPECT_EQ(c.scaleMinimum, 2.0f);
    EXPECT_EQ(c.zeroLine, 320);
    EXPECT_EQ(c.verticalOffset, 0);
    EXPECT_EQ(c.barRects,
              (std::vector<PixelRect>{{41, 244, 51, 320}, {56, 169, 66, 320}, {71, 94, 81, 320}}));
    EXPECT_EQ(rows->record().barRects, (std::vector<PixelRect>{{41, 219, 51, 320}, {56, 119, 66, 320}}));

    const QImage image = ClientPicture(*columns);
    EXPECT_EQ(PixelAt(image, 200, 200), kColumnBackground);
    EXPECT_EQ(PixelAt(ClientPicture(*rows), 200, 200), kRowBackground);
    // The bar of 3: y 244 to 319 red, 243 above it background.
    EXPECT_EQ(PixelAt(image, 45, 243), kColumnBackground);
    EXPECT_EQ(PixelAt(image, 45, 244), kRed);
    // Row 318 is the last one sampled in red because the zero line is painted over the foot of the
    // bar at 319, one above the recorded zeroLine of 320.
    EXPECT_EQ(PixelAt(image, 45, 318), kRed);
    EXPECT_EQ(PixelAt(image, 75, 94), kRed);
    EXPECT_EQ(PixelAt(image, 75, 93), kColumnBackground);
    // Zero line at 319 across the plot width, the axis at x 39.
    EXPECT_EQ(PixelAt(image, 100, 319), kBlack);
    EXPECT_EQ(PixelAt(image, 39, 100), kBlack);
    EXPECT_EQ(PixelAt(image, 40, 100), kColumnBackground);
    // The first grid line above it at 289, labelled 1.2000 to its left.
    EXPECT_EQ(PixelAt(image, 100, 289), kBlack);
    EXPECT_EQ(PixelAt(image, 100, 288), kColumnBackground);
    EXPECT_EQ(PixelAt(image, 100, 290), kColumnBackground);
    EXPECT_TRUE(HasDarkPixels(image, {0, 284, 39, 299}));
    // Bar numbers under the bars, the word under the plot.
    EXPECT_TRUE(HasDarkPixels(image, {40, 324, 52, 340}));
    EXPECT_TRUE(HasDarkPixels(image, {99, 336, 160, 352}));
}

// The zero line moves with the sign of the data. When all values are negative it sits at the top,
// 20, and the bars grow downwards: on a scale reaching -4, the mean -2 takes half of the 300
// pixels and ends at 20 + 150 = 170, and -3 ends at 20 + 225 = 245.
TEST_F(HistogramWindowTest, ZeroLineOfNegativeAndMixedFiles)
{
    const std::vector<display::CHistogram*> windows = Show({"negative.sgm", "crossing.bgr"});
    ASSERT_EQ(windows.size(), 4u);
    const display::HistogramRecord& negative = windows[0]->record();
    EXPECT_EQ(negative.zeroLine, 20);
    EXPECT_EQ(negative.verticalPosition, 0);
    // Column means -2 and -3 of the scale -1 .. -4 hang from the top.
    EXPECT_EQ(negative.barRects, (std::vector<PixelRect>{{41, 19, 51, 170}, {56, 19, 66, 245}}));
    const QImage image = ClientPicture(*windows[0]);
    EXPECT_EQ(PixelAt(image, 48, 100), kBlue);
    // The bottom edge of a bar rectangle is not painted: a bar recorded down to 170 has its last
    // blue row at 169.
    EXPECT_EQ(PixelAt(image, 48, 169), kBlue);
    EXPECT_EQ(PixelAt(image, 48, 185), kColumnBackground);
    EXPECT_EQ(PixelAt(image, 80, 49), kBlack);           // first grid line below the zero line
    EXPECT_TRUE(HasDarkPixels(image, {0, 42, 39, 56}));  // with its (negative) value

    const display::HistogramRecord& crossing = windows[2]->record();
    // A zero line at 95 leaves 75 pixels for positive values and 225 for negative ones. Here the
    // first bar uses all of the lower part, from 94 to 320, and the second all of the upper part,
    // from 19 to 95.
    EXPECT_EQ(crossing.zeroLine, 95);
    EXPECT_EQ(crossing.barRects, (std::vector<PixelRect>{{41, 94, 51, 320}, {56, 19, 66, 95}}));
}

// The number under a bar needs a bar at least 9 pixels wide, so the widths 8 and 9 stand on either
// side of the limit.
TEST_F(HistogramWindowTest, BarNumbersFromBarWidth9)
{
    display::CHistogram* columns = Show({"means.apr"})[0];
    for (int width : {8, 9}) {
        display::HistogramProperties p = columns->ReadProperties();
        p.barWidth = width;
        columns->SetProperties(p);
        // The layout has to run after the new width is set, since both the picture and the
        // rectangle read below must belong to that width.
        columns->Layout();
        const QImage image = ClientPicture(*columns);
        const PixelRect bar = columns->record().barRects[0];
        EXPECT_EQ(bar.width(), width);
        // The searched strip starts one pixel left of the bar and is 11 pixels wide for both
        // widths, so a number that reaches beyond its narrow bar would still be found.
        EXPECT_EQ(HasDarkPixels(image, {bar.left - 1, 324, bar.left + 10, 340}), width >= 9) << width;
    }
}

// The two limits act independently. From 10 and 300 the first step gives 4 and 270; the second
// would give a width of -2 and is held at 1, while the height goes on falling by 30 until 120 - 30
// = 90 is held at 100. Zooming in starts from the held values, not from the ones that would have
// been reached: 1 + 6 = 7 and 100 + 30 = 130.
TEST_F(HistogramWindowTest, ZoomOutStopsAtWidth1AndHeight100)
{
    display::CHistogram* columns = Show({"means.apr"})[0];
    struct Step {
        bool in;
        int barWidth, plotHeight;
    };
    const Step steps[] = {{false, 4, 270}, {false, 1, 240}, {false, 1, 210}, {false, 1, 180}, {false, 1, 150},
                          {false, 1, 120}, {false, 1, 100}, {false, 1, 100}, {true, 7, 130}};
    for (const Step& step : steps) {
        if (step.in)
            columns->ZoomIn(6, 30);
        else
            columns->ZoomOut(6, 30);
        EXPECT_EQ(columns->record().barWidth, step.barWidth);
        EXPECT_EQ(columns->record().plotHeight, step.plotHeight);
    }
    // Laid out again for the new height.
    EXPECT_EQ(columns->record().zeroLine, 150);
    EXPECT_EQ(columns->height(), 130 + 110);
}

TEST_F(HistogramWindowTest, PlacedAtTheTopOfTheWorkAreaRowHistogramTenPixelsRight)
{
    const std::vector<display::CHistogram*> windows = Show({"means.apr"});
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, 250, 410));
    EXPECT_EQ(windows[1]->geometry(), QRect(10, 0, 250, 410));
    EXPECT_EQ(windows[0]->windowTitle(), "means.apr");
    EXPECT_EQ(windows[0]->record().initialWidth, AreaSize().width() - 5);
}

TEST_F(HistogramWindowTest, ScrollingMovesThePlotAndTheBars)
{
    // The area must be made small before the windows open, because their height and their first
    // scroll position are worked out from it.
    area.resize(400, 300);
    orvelle::testing::TempDir files;
    std::string text = " 1 60\n";
    for (int c = 0; c < 60; ++c)
        text += Format("%d  ", c + 1);
    const std::string path = files.Write("many.hit", text);
    display::ShowHistograms(&area, settings, {{path, "many.hit"}});
    // The list begins with the latest window, so its last entry is the column histogram, which was
    // opened first.
    display::CHistogram* columns = display::OpenWindows<display::CHistogram>(&area).back();
    const display::HistogramRecord& r = columns->record();
    // Too high for the work area: the plot starts scrolled to its bottom.
    EXPECT_EQ(columns->height(), AreaSize().height());
    ASSERT_GT(r.lastVerticalPosition, 0);
    // The content is 361 pixels high, and the largest scroll position is the part of it that does
    // not fit in the client area. The offset added to each bar is the negative of the position.
    EXPECT_EQ(r.lastVerticalPosition, 361 - r.clientHeight);
    EXPECT_EQ(r.verticalPosition, r.lastVerticalPosition);
    EXPECT_EQ(r.verticalOffset, -r.lastVerticalPosition);
    EXPECT_EQ(r.barRects[0].bottom, 320 + r.verticalOffset);
    QScrollBar* vertical = columns->verticalBar();
    EXPECT_TRUE(vertical->isVisible());
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(r.verticalPosition, r.lastVerticalPosition - 4);
    EXPECT_EQ(r.barRects[0].bottom, 320 - r.verticalPosition);
    vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(r.verticalPosition, 0);

    // Sixty bars of 15 pixels do not fit: one bar per line, visible bars per page.
    QScrollBar* horizontal = columns->horizontalBar();
    ASSERT_TRUE(horizontal->isVisible());
    EXPECT_EQ(r.visibleBars, (columns->clientSize().width() - 41) / 15);
    EXPECT_EQ(r.lastFirstBar, 60 - r.visibleBars);
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(r.firstVisibleBar, 1);
    // Bars scrolled out to the left are dropped from barRects, so index 0 is the first visible bar
    // and again starts at x 41. The tooltip has to add firstVisibleBar to that index: entry 0 is
    // now bar 2, with the mean 2.
    EXPECT_EQ(r.barRects.size(), 59u);
    EXPECT_EQ(r.barRects[0].left, 41);
    EXPECT_EQ(columns->TipAt({45, r.barRects[0].bottom - 1}).text.toStdString(), "C:2     2.000000");
    horizontal->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page is not cut off at the end: an area 400 wide shows at most (400 - 41) / 15 = 23
    // bars, so the first bar becomes at most 24, while the last allowed one is at least 60 - 23 =
    // 37.
    EXPECT_EQ(r.firstVisibleBar, 1 + r.visibleBars);

    // A change of size by the user leaves layout and scroll state alone.
    const int first = r.firstVisibleBar;
    columns->resize(columns->width() - 30, columns->height() - 30);
    EXPECT_EQ(r.firstVisibleBar, first);
}

// The hit test includes all four edges of a bar rectangle, unlike the painting, which leaves out
// the right and bottom ones. The gap from 52 to 55 and the space above a bar give an empty text.
TEST_F(HistogramWindowTest, TooltipNamesTheBarAndItsMean)
{
    const std::vector<display::CHistogram*> windows = Show({"means.apr"});
    struct Case {
        int window;
        QPoint point;
        const char* text;
    };
    const Case cases[] = {
        {0, {45, 300}, "C:1     3.000000"},
        {0, {51, 320}, "C:1     3.000000"},  // right and bottom edges included
        {0, {41, 244}, "C:1     3.000000"},
        {0, {75, 100}, "C:3     9.000000"},
        {0, {53, 300}, ""},  // between two bars
        {0, {45, 200}, ""},  // above the bar
        {1, {45, 300}, "R:1     4.000000"},
        {1, {60, 120}, "R:2     8.000000"},
    };
    for (const Case& c : cases) {
        const display::TipTool tool = windows[static_cast<size_t>(c.window)]->TipAt(c.point);
        EXPECT_EQ(tool.text.toStdString(), c.text) << c.point.x() << ", " << c.point.y();
    }
    // The row histogram opened last and covers all but the left ten pixels of the column
    // histogram, so the latter is activated before the mouse moves over it.
    area.setActiveSubWindow(windows[0]);
    QTest::mouseMove(windows[0]->client(), QPoint(45, 300));
    EXPECT_EQ(windows[0]->tip().rect, (PixelRect{41, 244, 51, 320}));
}

TEST_F(HistogramWindowTest, TwoFilesGiveFourWindowsTheLastActive)
{
    settings.LegendMaximum = 7;
    const std::vector<display::CHistogram*> windows = Show({"means.apr", "ramp.bgr"});
    ASSERT_EQ(windows.size(), 4u);
    const char* const titles[] = {"means.apr", "means.apr", "ramp.bgr", "ramp.bgr"};
    const render::HistogramMode modes[] = {render::HistogramMode::Columns, render::HistogramMode::Rows,
                                           render::HistogramMode::Columns, render::HistogramMode::Rows};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(windows[k]->windowTitle(), titles[k]);
        EXPECT_EQ(windows[k]->record().mode, modes[k]);
    }
    EXPECT_EQ(Windows().ActiveHistogramWindow, windows[3]);
    EXPECT_EQ(Windows().ActiveDisplayKind, 1);
    EXPECT_EQ(settings.InputName, "ramp.bgr");
    EXPECT_EQ(settings.LegendMaximum, 7.0f);  // a histogram leaves the legend alone
    // The count starts at 1 and stands for the number of the next window, so four opened windows
    // make it 5.
    EXPECT_EQ(display::DisplayWindows::Of(&area).Count(display::DisplayKind::Histogram), 5);

    area.setActiveSubWindow(windows[0]);
    EXPECT_EQ(Windows().ActiveHistogramWindow, windows[0]);
    windows[0]->close();
    QApplication::processEvents();
    // Closing the active window hands activity to the most recently opened one that is left, here
    // the row histogram of the second file.
    EXPECT_EQ(Windows().ActiveHistogramWindow, windows[3]);

    display::ShowHistograms(&area, settings, {});
    EXPECT_EQ(display::OpenWindows<display::CHistogram>(&area).size(), 3u);
    EXPECT_TRUE(messages.entries.empty());
}

// Each kind remembers its own active window. Activating the matrix changes ActiveDisplayKind from
// 1 to 0 but leaves ActiveHistogramWindow pointing to the histogram.
TEST_F(HistogramWindowTest, MatrixActivationAndHistogramActivationSwitchTheKind)
{
    ChooseResult("ramp.bgr");
    display::CNewWindow* matrix = display::OpenMatrixWindow(&area, settings);
    EXPECT_EQ(Windows().ActiveDisplayKind, 0);
    display::CHistogram* histogram = Show({"means.apr"})[1];
    EXPECT_EQ(Windows().ActiveDisplayKind, 1);
    area.setActiveSubWindow(matrix);
    EXPECT_EQ(Windows().ActiveDisplayKind, 0);
    EXPECT_EQ(Windows().ActiveHistogramWindow, histogram);
    EXPECT_EQ(Windows().ActiveMatrixWindow, matrix);
}

// The file is refused once for both histograms, so there is one message and not one per window.
TEST_F(HistogramWindowTest, RefusedFileOpensNeitherHistogram)
{
    EXPECT_TRUE(Show({"short.bgr"}).empty());
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"The file short.bgr is incomplete: 6 values expected, 2 found"}));
}

// A file that cannot be opened differs from a refused one: both windows appear, without bars or
// message, with the zero line and width of an ordinary new window.
TEST_F(HistogramWindowTest, FileThatCannotBeOpenedHasNoBars)
{
    const std::vector<display::CHistogram*> windows = Show({"missing.bgr"});
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(windows[0]->record().numberOfBars, 0);
    EXPECT_TRUE(windows[0]->record().barRects.empty());
    EXPECT_EQ(windows[0]->record().zeroLine, 320);
    EXPECT_EQ(windows[0]->width(), 250);
}

TEST_F(HistogramWindowTest, FileOfZerosHasItsZeroLineAtThePlotBottom)
{
    display::CHistogram* columns = Show({"zeros.bgr"})[0];
    EXPECT_EQ(columns->record().zeroLine, 320);
    // A mean of zero still has a rectangle one pixel high, since its top is 319 - 0 and its bottom
    // 320.
    EXPECT_EQ(columns->record().barRects[0], (PixelRect{41, 319, 51, 320}));
}

}  // namespace
}  // namespace orvelle::testing
