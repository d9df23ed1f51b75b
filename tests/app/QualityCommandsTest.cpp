// The quality commands of the Computation menu, driven through the main
// frame: the advisor's window and listed corrected assays, plate quality
// from the layout beside an assay, and the geometry of the Z' chart.
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/QualityCommands.h"
#include "app/QualityWindows.h"
#include "compute/SyntheticAssay.h"
#include "platform/Messages.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;
using testing::TempDir;

// Executes the quality commands on one generated assay and inspects what a user would get: windows
// found by their titles, assays and hit distributions in the lists, and the report file. The
// constructor writes the assay but does not list it, so a test calls ListChecked before a command
// that needs a checked file. The Z' chart is checked apart from the frame, by pixel positions
// worked out by hand.
class QualityCommandsTest : public testing::MainFrameFixture {
protected:
    QualityCommandsTest()
    {
        settings.UseLogTransform = 0;
        SyntheticAssayParameters q;
        q.plates = 60;
        q.rows = 8;
        q.columns = 12;
        // The fixed seed makes each test work on the same values.
        q.seed = 15;
        // A strong edge effect gives the advisor something to correct. Without it, "none" could be
        // a fair recommendation and the advisor test would lose its ground.
        q.edgeEffect = -12;
        q.hitRate = 0.01;
        assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    }

    void ListChecked(const std::string& path)
    {
        workspace().ToggleCheck(workspace().AddFile(FileCategory::Assay, path, FileNameOf(path)).index);
    }
    // The text of the table window of that title, empty when none is open.
    QString WindowText(const QString& title) const
    {
        // A matching title is not enough: a window that holds something other than plain text is
        // passed over and the search goes on.
        for (QMdiSubWindow* window : frame->workArea()->subWindowList())
            if (window->windowTitle() == title)
                if (auto* text = qobject_cast<QPlainTextEdit*>(window->widget()))
                    return text->toPlainText();
        return {};
    }

    std::string assay;
};

TEST_F(QualityCommandsTest, AdvisorShowsItsChoiceAndListsTheCorrectedAssays)
{
    {
        MessageRecorder recorder;
        frame->Execute(kCorrectionAdvisor);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Check one assay file"});
    }
    ListChecked(assay);
    MessageRecorder recorder;
    frame->Execute(kCorrectionAdvisor);
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    const QString text = WindowText(QStringLiteral("Correction Advisor - screen.mtr"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Recommendation: "))) << text.toStdString();
    // The comma ties the check to a recommendation of no correction at all, so the word may still
    // appear elsewhere in the text.
    EXPECT_FALSE(text.contains(QStringLiteral("Recommendation: none,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("(recommended)")));
    // One run lists all five corrections after the source assay, numbered 1 to 5 in the order they
    // are tried.
    EXPECT_EQ(Names(FileCategory::Assay),
              (std::vector<std::string>{"screen.mtr", "screen_1_zscore.mtr", "screen_2_robust-z.mtr",
                                        "screen_3_bscore.mtr", "screen_4_background-removal.mtr",
                                        "screen_5_well-correction.mtr"}));
    // After five corrections the input setting must still name the checked assay, not one of the
    // corrected files.
    EXPECT_EQ(settings.InputPath, assay);
}

TEST_F(QualityCommandsTest, PlateQualityNeedsTheControlsOfALayoutBesideTheAssay)
{
    ListChecked(assay);
    {
        MessageRecorder recorder;
        frame->Execute(kPlateQuality);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kNoLayoutWithControls});
    }
    // The name is the assay's without its extension, plus .layout.csv. Writing it between two runs
    // on the same checked assay shows that the layout is looked up when the command runs. The
    // stars give all 60 plates three negative and two positive controls.
    dir.Write("screen.layout.csv",
              "plate,well,role\n*,A01,neg\n*,B01,neg\n*,C01,neg\n*,F12,pos\n*,G12,pos\n");
    MessageRecorder recorder;
    frame->Execute(kPlateQuality);
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    QMdiSubWindow* qualityWindow = nullptr;
    for (QMdiSubWindow* window : frame->workArea()->subWindowList())
        if (window->windowTitle() == QStringLiteral("Plate Quality - screen.mtr"))
            qualityWindow = window;
    // The lines below use the pointer, so the test has to end here when the window is missing.
    ASSERT_NE(qualityWindow, nullptr);
    auto* table = qualityWindow->findChild<QTableWidget*>(QStringLiteral("plateQualityTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 60);
    // Plates are numbered from 1, so row 0 holds plate 1 and row 59 plate 60.
    EXPECT_EQ(table->item(0, 0)->data(Qt::DisplayRole).toInt(), 1);
    EXPECT_EQ(table->item(59, 0)->data(Qt::DisplayRole).toInt(), 60);
    // The generated controls are noise like the samples: every plate is flagged.
    EXPECT_EQ(table->item(0, 10)->text(), QStringLiteral("flagged"));
    const QString note = qualityWindow->findChild<QLabel*>(QStringLiteral("plateQualityNote"))->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("60 of 60 plates have a Z'-factor below 0.5")))
        << note.toStdString();
    EXPECT_TRUE(note.endsWith(QString::fromStdString(dir.File("screen_1_qc.csv"))));
    EXPECT_TRUE(testing::FileExists(dir.File("screen_1_qc.csv")));
    bool chart = false;
    for (QMdiSubWindow* window : frame->workArea()->subWindowList())
        chart = chart || window->windowTitle() == QStringLiteral("Z' per plate - screen.mtr");
    EXPECT_TRUE(chart);
}

TEST_F(QualityCommandsTest, AssessmentListsTheSurfaceAndNormalizeTheCorrectedAssay)
{
    ListChecked(assay);
    frame->Execute(kSystematicErrorAssessment);
    EXPECT_EQ(Names(FileCategory::HitDistribution), std::vector<std::string>{"screen_1.hit"});
    EXPECT_TRUE(WindowText(QStringLiteral("Systematic Error Assessment - screen.mtr"))
                    .contains(QStringLiteral("edge enr")));
    // Beside the table, the surface's heat map in a matrix window.
    EXPECT_EQ(frame->workArea()->subWindowList().size(), 2);

    LaunchNormalize(frame->launchContext(), Normalization::RobustZ);
    // The number is 1 although the assessment has just written screen_1.hit, so a hit distribution
    // does not use up a number of the corrected assays.
    EXPECT_EQ(Names(FileCategory::Assay), (std::vector<std::string>{"screen.mtr", "screen_1_robust-z.mtr"}));
}

TEST(ZPrimeChartGeometry, MapsZPrimeOntoTheAxisAndPlatesOntoSlots)
{
    // The axis runs from 1 at pixel 30 to -1 at pixel 130, which is 50 pixels per unit: 0.5 lies
    // at 80 - 25 = 55. Values beyond the axis, such as -7 and 3, stop at its ends.
    const ZPrimeChartGeometry g{260, 160, 4};  // a plot area of 200 x 100 pixels
    struct Case {
        double zPrime;
        int y;
    } cases[] = {{1.0, 30}, {0.0, 80}, {-1.0, 130}, {0.5, 55}, {-7.0, 130}, {3.0, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(g.Y(c.zPrime), c.y) << c.zPrime;
    // Four plates share 200 pixels, so a slot is 50 wide and plate 4 starts at 30 + 3 * 50 = 180.
    // Bars start from the zero line at 80, upwards to 55 for 0.5 and downwards to 105 for -0.5.
    // The lower corner belongs to the rectangle, which leaves a gap before the next slot.
    EXPECT_EQ(g.Bar(1, 0.5), QRect(QPoint(30, 55), QPoint(78, 80)));
    EXPECT_EQ(g.Bar(4, -0.5), QRect(QPoint(180, 80), QPoint(228, 105)));

    ZPrimeChart chart({0.7, 0.2, std::nan("")}, 0.5);
    EXPECT_NE(chart.BarColor(1), chart.BarColor(2));
}

}  // namespace
}  // namespace orvelle::app
