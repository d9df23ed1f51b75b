// The display windows behind the main frame's commands: a result opened from
// the tree, tables and histograms of the checked results, zoom and copy.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/Launchers.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindows.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"
#include "platform/Messages.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;

// Before each test the fixture writes a background file and a hit file into its own directory, and
// lists neither. Each test adds the files it needs to the workspace, runs a command or launcher on
// the frame, and then reads the windows in the work area and the shared settings to see the
// effect.
class DisplayWiringTest : public testing::MainFrameFixture {
protected:
    DisplayWiringTest()
    {
        // The first line gives 2 rows and 3 columns, the rest the six values. They run from 1.0 to
        // 6.0, and the matrix test expects exactly these two as the legend's limits.
        background = dir.Write("run_1-LOG.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  6.0  ");
        hits = dir.Write("run_1-LOG.hit", " 2  3\n0\t1\t2\t\n3\t4\t5\t");
    }

    std::string background, hits;
};

TEST_F(DisplayWiringTest, AResultOpensAsAMatrixThatZoomsAndCopies)
{
    MessageRecorder recorder;
    const int index =
        workspace().AddFile(FileCategory::EvaluatedBackground, background, "run_1-LOG.bgr").index;
    LaunchMatrixDisplay(frame->launchContext(), index);
    // An ASSERT, because the next line takes element 0 and an empty list has none.
    ASSERT_EQ(display::OpenWindows<display::CNewWindow>(frame->workArea()).size(), 1u);
    display::CNewWindow* window = display::OpenWindows<display::CNewWindow>(frame->workArea())[0];
    EXPECT_EQ(display::DisplayWindows::Of(frame->workArea()).ActiveMatrixWindow, window);
    EXPECT_EQ(settings.LegendMaximum, 6.0f);  // the window's automatic scale
    EXPECT_EQ(settings.LegendMinimum, 1.0f);

    int size = 0;
    float maximum = 0, minimum = 0;
    window->ReadProperties(size, maximum, minimum);
    frame->Execute(kZoomIn);
    int zoomed = 0;
    window->ReadProperties(zoomed, maximum, minimum);
    // Measured against the size read before the command, so the test holds for whatever size the
    // window starts with. The two limits are read only because ReadProperties fills all three.
    EXPECT_EQ(zoomed, size + settings.MatrixZoomStep);

    frame->Execute(kCopyPicture);
    EXPECT_TRUE(recorder.entries.empty());
    const QImage picture = QApplication::clipboard()->image();
    EXPECT_FALSE(picture.isNull());
}

TEST_F(DisplayWiringTest, TablesAndHistogramsOfTheCheckedResults)
{
    MessageRecorder recorder;
    // A newly listed file is unchecked, so a single toggle checks it.
    workspace().ToggleCheck(
        workspace().AddFile(FileCategory::EvaluatedBackground, background, "run_1-LOG.bgr").index);
    workspace().ToggleCheck(workspace().AddFile(FileCategory::HitDistribution, hits, "run_1-LOG.hit").index);
    frame->Execute(kShowTable);
    ASSERT_EQ(display::OpenWindows<display::CTableWindow>(frame->workArea()).size(), 2u);
    EXPECT_EQ(display::DisplayWindows::Of(frame->workArea()).ActiveTableWindow,
              display::OpenWindows<display::CTableWindow>(frame->workArea())[0]);  // the last one opened
    frame->Execute(kShowHistogram);
    // Two checked results give two tables but four histogram windows.
    EXPECT_EQ(display::OpenWindows<display::CHistogram>(frame->workArea()).size(), 4u);
    EXPECT_EQ(display::DisplayWindows::Of(frame->workArea()).ActiveDisplayKind, 1);
    EXPECT_TRUE(recorder.entries.empty());
    // 2 tables and 4 histograms make 6, so neither command opened a window of another kind.
    EXPECT_EQ(frame->workArea()->subWindowList().size(), 6);
}

}  // namespace
}  // namespace orvelle::app
