// File > Save Picture As... through the main frame.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <cctype>
#include <string_view>
#include <utility>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/PictureCommands.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindow.h"
#include "display/NewWindow.h"
#include "display/OverviewWindow.h"
#include "display/WellTrendWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

using PictureCommandsTest = testing::MainFrameFixture;

// Covers three outcomes of Save Picture in one run: a refusal when no window is open, a file
// written for each accepted name, and a refused or cancelled name that leaves nothing behind. Each
// block has its own recorder, so a comparison with a one-element list also proves that nothing
// else was said in that block.
TEST_F(PictureCommandsTest, TheActiveWindowIsSavedAsTheChosenKindOfPicture)
{
    {
        MessageRecorder recorder;
        FileDialogScript script;
        frame->Execute(kSavePicture);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kNoDisplayWindowOpen});
        // The command has to give up before it asks for a file name, so the dialog count stays at
        // zero.
        EXPECT_EQ(script.shown, 0);
    }
    const std::string plate = dir.Write("run_1.bgr", " 2  3\n1.0 2.0 3.0\n4.0 5.0 6.0\n");
    display::DisplayWindow* window =
        display::OpenMatrixWindow(frame->workArea(), settings, {plate, "run_1.bgr"});
    ASSERT_NE(window, nullptr);
    // Taken once, before any saving: its width and height are the yardstick for the PNG sizes
    // below.
    const render::Picture picture = window->WholePicture();

    struct Case {
        const char* name;
        QSize size;  // of the PNG; empty for an SVG
    };
    // The @2x in a name doubles both sides, so a picture of 300 x 200 has to arrive as 600 x 400.
    // QSize() has -1 for both sides, which makes isEmpty() true and sends the SVG case to the text
    // search instead of the size check.
    const Case cases[] = {
        {"plate.png", QSize(picture.width, picture.height)},
        {"plate@2x.png", QSize(2 * picture.width, 2 * picture.height)},
        {"plate.svg", QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder recorder;
        FileDialogScript script;
        script.answers = {dir.File(c.name)};
        frame->Execute(kSavePicture);
        // Only the word that names the picture written.
        EXPECT_EQ(recorder.Texts(),
                  std::vector<std::string>{"The picture was saved as\n" + dir.File(c.name)});
        EXPECT_EQ(script.lastFilter, kPictureFilter);
        if (c.size.isEmpty())
            EXPECT_NE(ReadFile(dir.File(c.name)).find("<svg"), std::string::npos);
        else
            EXPECT_EQ(QImage(QString::fromStdString(dir.File(c.name))).size(), c.size);
    }

    MessageRecorder recorder;
    FileDialogScript script;
    // The two answers are used up by the two commands below in order; nullopt is the cancelled
    // dialog. Both commands share one recorder, so a count still at 1 after the second shows that
    // cancelling added no message.
    script.answers = {dir.File("plate.gif"), std::nullopt};
    frame->Execute(kSavePicture);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"The picture plate.gif needs the extension .png or .svg."});
    frame->Execute(kSavePicture);  // cancelled: nothing is said or written
    EXPECT_EQ(recorder.entries.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("plate.gif")));
}

TEST_F(PictureCommandsTest, AWellTrendInFrontTakesTheZoomTheCopyAndSavePicture)
{
    // The header gives plates, rows and columns: 4 plates of 1 x 2 wells. Each following line is
    // one well with its value on each of the 4 plates.
    const std::string assay = dir.Write("run.mtr", "4 1 2\n1 2 3 5\n4 5 7 6\n");
    settings.UseLogTransform = 0;
    display::COverviewWindow* overview =
        display::COverviewWindow::Create(frame->workArea(), settings, assay, "run.mtr");
    ASSERT_NE(overview, nullptr);
    display::CWellTrendWindow* trend = overview->OpenWellTrend(2);
    ASSERT_NE(trend, nullptr);
    // The commands below go to the window in front. If the trend were not active here, the later
    // checks would be testing some other window.
    ASSERT_EQ(frame->workArea()->activeSubWindow(), trend);

    {
        // Zoom Out and Zoom In step the trend's plates; no matrix window is
        // looked for.
        MessageRecorder recorder;
        // Read before the first step, so that one step out and one step in must return to exactly
        // this width.
        const int plates = trend->pixelsPerPlate();
        frame->Execute(kZoomOut);
        EXPECT_LT(trend->pixelsPerPlate(), plates);
        frame->Execute(kZoomIn);
        EXPECT_EQ(trend->pixelsPerPlate(), plates);
        EXPECT_TRUE(recorder.entries.empty());
    }

    {
        MessageRecorder recorder;
        // Emptied first, so that a picture already on the clipboard cannot satisfy the size check
        // below.
        QApplication::clipboard()->clear();
        frame->Execute(kCopyPicture);
        EXPECT_TRUE(recorder.entries.empty());  // no "No Matrix Window Open"
        EXPECT_EQ(QApplication::clipboard()->image().size(),
                  QSize(trend->WholePicture().width, trend->WholePicture().height));
    }
    MessageRecorder recorder;
    FileDialogScript script;
    // The name has no @2x, so the PNG must have the trend picture's own size.
    script.answers = {dir.File("trend.png")};
    frame->Execute(kSavePicture);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"The picture was saved as\n" + dir.File("trend.png")});
    EXPECT_EQ(QImage(QString::fromStdString(dir.File("trend.png"))).size(),
              QSize(trend->WholePicture().width, trend->WholePicture().height));
}

// Runs Save Report with nothing checked, then with three checked assays: a good one, one with a
// single plate and one that breaks off. The files are handled in list order, and the failure of
// the last must not disturb the reports of the first two.
TEST_F(PictureCommandsTest, TheReportOfEachCheckedAssayGoesWhereTheUserSays)
{
    {
        MessageRecorder recorder;
        FileDialogScript script;
        frame->Execute(kSaveReport);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kNoAssayFileInList});
    }
    Workspace& workspace = frame->leftView()->workspace();
    const std::string good = dir.Write("run.mtr", "3 2 2\n1 2 3\n4 5 7\n2 2 9\n1 8 3\n");
    const std::string single = dir.Write("one.mtr", "1 2 2\n1\n2\n3\n4\n");
    // The header promises four wells of 3 values each, but the data ends after two values of the
    // second well.
    const std::string cut = dir.Write("cut.mtr", "3 2 2\n1 2 3\n4 5\n");
    workspace.ToggleCheck(workspace.AddFile(FileCategory::Assay, good, "run.mtr").index);
    workspace.ToggleCheck(workspace.AddFile(FileCategory::Assay, single, "one.mtr").index);
    workspace.ToggleCheck(workspace.AddFile(FileCategory::Assay, cut, "cut.mtr").index);

    MessageRecorder recorder;
    FileDialogScript script;
    // One answer for each assay, in the order they were listed. The last is there in case it is
    // asked for, and cut.html must not exist whether or not it is used.
    script.answers = {dir.File("run.html"), dir.File("one.html"), dir.File("cut.html")};
    frame->Execute(kSaveReport);
    EXPECT_EQ(script.lastFilter, kReportFilter);
    const std::string report = ReadFile(dir.File("run.html"));
    // rfind from position 0 can match only at the very start, so a result of 0 means that the page
    // begins with the doctype.
    EXPECT_EQ(report.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(report.find("the correction advisor's recommendation, because"), std::string::npos);
    // A single plate cannot be corrected well by well; the advisor recommends
    // one of the corrections that can, and the report shows it.
    const std::string onePlate = ReadFile(dir.File("one.html"));
    // The failed correction keeps its row, with one cell across 14 columns in place of its
    // figures.
    EXPECT_NE(onePlate.find("<tr><td>well-correction</td><td colspan=\"14\">failed</td></tr>"),
              std::string::npos);
    EXPECT_NE(onePlate.find("the correction advisor's recommendation"), std::string::npos);
    // Each report written is named; an assay that cannot be read: said, and no report.
    ASSERT_EQ(recorder.entries.size(), 3u);
    EXPECT_EQ(recorder.Texts()[0], "The report on run.mtr was saved as\n" + dir.File("run.html"));
    EXPECT_EQ(recorder.Texts()[1], "The report on one.mtr was saved as\n" + dir.File("one.html"));
    EXPECT_NE(recorder.Texts().back().find("cut.mtr"), std::string::npos) << recorder.Texts().back();
    EXPECT_FALSE(std::filesystem::exists(dir.File("cut.html")));
}

// A checked screen is reported whole, as orvelle-batch reports it: the
// summary of its replicates with their agreement, and the two channels of a
// dual-channel screen combined by their ratio.
TEST_F(PictureCommandsTest, TheReportOfACheckedScreenIsTheCommandLinesReportOfIt)
{
    // Two replicates of two channels, two plates of 2 x 3 wells, whose
    // replicates differ a little well by well.
    std::string table = "plate,well,replicate,channel,value\n";
    const char* wells[] = {"A01", "B01", "A02", "B02", "A03", "B03"};
    // Writes 48 lines. The last term sets the replicates apart: for plate 1, channel 1, well B02
    // (w = 3), replicate 1 gives 100 + 21 + 1 + 3 = 125 and replicate 2 gives 100 + 21 + 1 + 2 =
    // 124.
    for (int plate = 1; plate <= 2; ++plate)
        for (int replicate = 1; replicate <= 2; ++replicate)
            for (int channel = 1; channel <= 2; ++channel)
                for (int w = 0; w < 6; ++w)
                    table += std::to_string(plate) + "," + wells[w] + "," + std::to_string(replicate) + ","
                             + std::to_string(channel) + ","
                             + std::to_string(100 * channel + 7 * w + plate + (w * replicate) % 4) + "\n";
    // The import splits the table into the four assays and the s.screen file that are listed
    // below, so a failed run has to end the test here.
    const ToolRun import = RunTool(
        dir, "import --wells 6 -o " + Quoted(dir.File("s")) + " " + Quoted(dir.Write("t.csv", table)));
    ASSERT_EQ(import.status, 0) << import.err;
    Workspace& workspace = frame->leftView()->workspace();
    std::vector<std::pair<std::string, std::string>> assays;
    for (const char* name : {"s_R1_Ch1.mtr", "s_R1_Ch2.mtr", "s_R2_Ch1.mtr", "s_R2_Ch2.mtr"})
        assays.emplace_back(dir.File(name), name);
    workspace.ToggleCheck(workspace.AddScreen(dir.File("s.screen"), "s.screen", assays));

    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {dir.File("s.html")};
    frame->Execute(kSaveReport);
    // One dialog for the whole screen, not one for each of its four assays.
    EXPECT_EQ(script.shown, 1);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"The report on s.screen was saved as\n" + dir.File("s.html")});
    const std::string page = ReadFile(dir.File("s.html"));
    EXPECT_NE(page.find("<h2>Agreement of the replicates</h2>"), std::string::npos);
    EXPECT_NE(page.find("channel 2 combined with channel 1 (ratio)"), std::string::npos);

    // The combination is spelled out for the command line, while the desktop page above had to
    // arrive at the ratio by itself.
    const ToolRun cli = RunTool(dir, "report --combine ratio -o " + Quoted(dir.File("cli.html")) + " "
                                         + Quoted(dir.File("s.screen")));
    ASSERT_EQ(cli.status, 0) << cli.err;
    // The pages' moments of making, YYYY-MM-DDTHH:MM:SSZ, as one word.
    const auto undated = [](std::string html) {
        // A 'd' stands for any digit; every other character must match itself.
        const std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
        // The sum on the left keeps the unsigned arithmetic from wrapping when the page is shorter
        // than the 20 characters of the shape. The size is read again on each pass because a
        // replacement shortens the page by 16.
        for (size_t at = 0; at + shape.size() <= html.size(); ++at) {
            bool date = true;
            // Stops at the first mismatch. The cast is needed because isdigit is undefined for
            // negative values, which bytes of non-ASCII text can have where char is signed.
            for (size_t k = 0; k < shape.size() && date; ++k)
                date = shape[k] == 'd' ? std::isdigit(static_cast<unsigned char>(html[at + k])) != 0
                                       : html[at + k] == shape[k];
            if (date)
                html.replace(at, shape.size(), "DATE");
        }
        return html;
    };
    // The two pages are made at different moments, so they can be equal only once their time
    // stamps are masked.
    EXPECT_EQ(undated(page), undated(ReadFile(dir.File("cli.html"))));
}

}  // namespace
}  // namespace orvelle::app
