// The main frame's commands on display windows: copying a window's picture
// to the clipboard, and Zoom In and Zoom Out by the kind activated last.
#include <QClipboard>
#include <QGuiApplication>

#include "DisplayTestSupport.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"

namespace orvelle::testing {
namespace {

using display::PictureOf;

class CommandsTest : public DisplayTest {
protected:
    // The data file's path and its plain name go in as a pair. The result can be null as far as
    // the tests are concerned, so they assert it before use.
    display::CNewWindow* OpenMatrix(const std::string& name)
    {
        return display::OpenMatrixWindow(&area, settings, {DisplayData(name), name});
    }
    // One file opens two histogram windows. The helper returns the one left active, which shows
    // the row means; the other, with the column means, has to be fetched through OpenWindows.
    display::CHistogram* OpenHistograms(const std::string& name)
    {
        display::ShowHistograms(&area, settings, {{DisplayData(name), name}});
        return Windows().ActiveHistogramWindow;
    }
};

// The texts are compared as one list, so the order of the calls matters. The loop gives Matrix and
// Histogram twice, then each pair of zooms adds two of one kind, which makes eight.
TEST_F(CommandsTest, WithoutWindowsEveryCommandSaysWhatIsMissing)
{
    for (bool whole : {false, true}) {
        // A copy that finds no window returns a null image besides raising its message.
        EXPECT_TRUE(display::CopyWindowPicture(&area, PictureOf::Matrix, whole).isNull());
        EXPECT_TRUE(display::CopyWindowPicture(&area, PictureOf::Histogram, whole).isNull());
    }
    display::ZoomIn(&area, settings);
    display::ZoomOut(&area, settings);
    // Set by hand because there is no window to activate. The two zooms before it ran with the
    // starting kind, which stands for the matrix windows.
    Windows().ActiveDisplayKind = 1;
    display::ZoomIn(&area, settings);
    display::ZoomOut(&area, settings);
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{"No Matrix Window Open", "No Histogram Window Open",
                                        "No Matrix Window Open", "No Histogram Window Open",
                                        "No Matrix Window Open", "No Matrix Window Open",
                                        "No Histogram Window Open", "No Histogram Window Open"}));
}

TEST_F(CommandsTest, PictureOfTheClientAreaOrOfTheWholeWindow)
{
    display::CNewWindow* matrix = OpenMatrix("ramp.bgr");
    display::CHistogram* histogram = OpenHistograms("means.apr");
    // Both pointers are used in building the cases, so the test has to stop here if either window
    // failed to open.
    ASSERT_TRUE(matrix && histogram);
    struct Case {
        PictureOf which;
        bool whole;
        QSize size;
    };
    const Case cases[] = {
        {PictureOf::Matrix, false, ClientFor(*matrix, QSize(80, 60))},
        {PictureOf::Matrix, true, matrix->size()},
        {PictureOf::Histogram, false, histogram->clientSize()},
        {PictureOf::Histogram, true, QSize(250, 410)},
    };
    for (const Case& c : cases) {
        const QImage image = display::CopyWindowPicture(&area, c.which, c.whole);
        EXPECT_EQ(image.size(), c.size);
        // The picture is both returned and put on the clipboard; both must have the expected size.
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), c.size);
    }
    // The whole window is larger by its caption and frame; the client area
    // lies inside it at the frame's offset.
    EXPECT_GT(matrix->height(), 60 + 10);
    const QImage client = display::CopyWindowPicture(&area, PictureOf::Matrix, false);
    const QImage whole = display::CopyWindowPicture(&area, PictureOf::Matrix, true);
    // Where the client area begins inside the whole window. Cutting a piece of the client's size
    // out of the whole picture at this point must give the client picture again.
    const QPoint at = matrix->client()->mapTo(matrix, QPoint(0, 0));
    // Converted first, because two images with equal colours but different pixel formats need not
    // compare equal.
    EXPECT_EQ(whole.copy(QRect(at, client.size())).convertToFormat(client.format()), client);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(CommandsTest, ZoomActsOnTheKindActivatedLast)
{
    display::CNewWindow* matrix = OpenMatrix("ramp.bgr");
    display::CHistogram* histogram = OpenHistograms("means.apr");
    ASSERT_TRUE(matrix && histogram);
    // The histogram was opened last, so the kind is 1 and the first zoom must leave the matrix
    // window at 20.
    ASSERT_EQ(Windows().ActiveDisplayKind, 1);
    display::ZoomIn(&area, settings);
    EXPECT_EQ(histogram->record().barWidth, 16);
    EXPECT_EQ(histogram->record().plotHeight, 330);
    EXPECT_EQ(matrix->record().squareSize, 20);
    // The picture of the matrix window is still the matrix window's.
    EXPECT_EQ(display::CopyWindowPicture(&area, PictureOf::Matrix, false).size(),
              ClientFor(*matrix, QSize(80, 60)));

    // A table made active sends the zoom to the active matrix window.
    display::ShowTables(&area, settings, {{DisplayData("levels.sgm"), "levels.sgm"}});
    // A table has no zoom kind of its own: activating one sets the kind to 0, the same as for a
    // matrix window.
    EXPECT_EQ(Windows().ActiveDisplayKind, 0);
    display::ZoomIn(&area, settings);
    // One step of 2 up from 20.
    EXPECT_EQ(matrix->record().squareSize, 22);
    // Chosen so that the second step would fall below zero: 22 - 15 = 7, then 7 - 15 = -8, which
    // is held at the lower limit of 1.
    settings.MatrixZoomStep = 15;
    display::ZoomOut(&area, settings);
    display::ZoomOut(&area, settings);
    EXPECT_EQ(matrix->record().squareSize, 1);
    // The table was the window made active last, yet its own square size is untouched by the three
    // zooms.
    EXPECT_EQ(display::OpenWindows<display::CTableWindow>(&area).front()->record().squareSize, 20);

    // A height step of 0 leaves the plot height as it is.
    area.setActiveSubWindow(histogram);
    settings.HistogramHeightStep = 0;
    // Bar width and plot height have separate steps: the width drops from 16 to 10 while the
    // height stays at 330.
    display::ZoomOut(&area, settings);
    EXPECT_EQ(histogram->record().barWidth, 10);
    EXPECT_EQ(histogram->record().plotHeight, 330);
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(CommandsTest, EveryKindOfResultFileOpensInEachWindow)
{
    // The four files hold two rows of three values each, so one set of expected sizes fits them
    // all.
    for (const char* name : {"ramp.bgr", "means.apr", "counts.hit", "levels.sgm"}) {
        SCOPED_TRACE(name);
        display::CNewWindow* matrix = OpenMatrix(name);
        display::CHistogram* rows = OpenHistograms(name);
        display::ShowTables(&area, settings, {{DisplayData(name), name}});
        ASSERT_TRUE(matrix && rows && Windows().ActiveTableWindow);
        EXPECT_EQ(matrix->clientSize(), ClientFor(*matrix, QSize(80, 60)));
        // The active histogram has one bar per row, the second one in the list one bar per column.
        EXPECT_EQ(rows->record().numberOfBars, 2);
        EXPECT_EQ(display::OpenWindows<display::CHistogram>(&area)[1]->record().numberOfBars, 3);
        EXPECT_EQ(display::OpenWindows<display::CTableWindow>(&area).front()->clientSize(), QSize(232, 60));
        EXPECT_EQ(display::WindowPicture(*matrix, false).size(), ClientFor(*matrix, QSize(80, 60)));
        // The windows of this file have to be gone before the next one opens, because front() and
        // [1] above pick windows by their place in the list.
        area.closeAllSubWindows();
        QApplication::processEvents();
    }
    EXPECT_TRUE(messages.entries.empty());
}

// The lists are emptied while the windows are still open, so closing them afterwards runs without
// any of them being listed.
TEST_F(CommandsTest, ForgetAllEmptiesEveryList)
{
    OpenMatrix("ramp.bgr");
    OpenHistograms("means.apr");
    display::ShowTables(&area, settings, {{DisplayData("levels.sgm"), "levels.sgm"}});
    display::ForgetAllDisplayWindows(&area);
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(&area).empty());
    EXPECT_TRUE(display::OpenWindows<display::CHistogram>(&area).empty());
    // Kept for comparison after the close: a matrix window activated while the others close could
    // put its own value here.
    EXPECT_TRUE(display::OpenWindows<display::CTableWindow>(&area).empty());
    // Closing the windows now activates none of the others.
    const float legend = settings.LegendMaximum;
    area.closeAllSubWindows();
    // Runs the events queued by closing, so that late activations are over before the pointers are
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(Windows().ActiveMatrixWindow, nullptr);
    EXPECT_EQ(Windows().ActiveHistogramWindow, nullptr);
    EXPECT_EQ(Windows().ActiveTableWindow, nullptr);
    EXPECT_EQ(settings.LegendMaximum, legend);
}

}  // namespace
}  // namespace orvelle::testing
