// The quality commands of the Computation menu, driven through the main
// frame: the advisor's window and listed corrected assays, plate quality
// from the layout beside an assay, and the geometry of the Z' chart.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "support/Dialogs.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;
using testing::TempDir;

// Puts a generated assay on disk for each test, beside which the commands write their results and
// look for a layout. Tests list it with ListChecked, run a command through the frame, and then
// find the resulting windows by title and the resulting files by name.
class QualityCommandsTest : public testing::MainFrameFixture {
protected:
    QualityCommandsTest()
    {
        // Tests start with the log transformation off; the Normalize test switches it on for
        // itself.
        settings.UseLogTransform = 0;
        // 60 plates of 8 x 12 wells, 5760 values in all. The 60 plates return as the row count of
        // the plate quality table.
        SyntheticAssayParameters q;
        q.plates = 60;
        q.rows = 8;
        q.columns = 12;
        q.seed = 15;
        // The assessment test depends on this effect: it expects the hits to gather on the outer
        // ring.
        q.edgeEffect = -12;
        q.hitRate = 0.01;
        // The base name "screen" is the stem of what is expected later, such as
        // screen_1_zscore.mtr and screen.layout.csv.
        assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    }

    // Adds the file to the list and flips its check mark. Because the mark is flipped and not set,
    // a test calls this once for a file.
    void ListChecked(const std::string& path)
    {
        workspace().ToggleCheck(workspace().AddFile(FileCategory::Assay, path, FileNameOf(path)).index);
    }
    // The open window of that title, or none.
    QMdiSubWindow* Window(const QString& title) const
    {
        for (QMdiSubWindow* window : frame->workArea()->subWindowList())
            if (window->windowTitle() == title)
                return window;
        return nullptr;
    }
    // True when the window lies whole inside the visible work area.
    bool InsideWorkArea(const QMdiSubWindow* window) const
    {
        // A subwindow's geometry is relative to the viewport, so the viewport's rectangle is taken
        // from (0, 0). A window that touches the edge still counts as inside.
        return QRect(QPoint(0, 0), frame->workArea()->viewport()->size()).contains(window->geometry());
    }

    std::string assay;
};

// Runs the advisor without a checked file, then with one, and follows its result into the window,
// the file list and the settings.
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
    // front() is evaluated only when the expectation fails, and then there is at least one
    // message, so it is not called on an empty list.
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    QMdiSubWindow* window = Window(QStringLiteral("Correction Advisor - screen.mtr"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(InsideWorkArea(window)) << window->geometry().x() << "," << window->geometry().y();
    const QString above = window->findChild<QLabel*>(QStringLiteral("adviceTableAbove"))->text();
    EXPECT_TRUE(above.startsWith(QStringLiteral("Recommendation: "))) << above.toStdString();
    EXPECT_TRUE(above.contains(QStringLiteral(", because "))) << above.toStdString();
    // "Recommendation: none" would also pass the first check, so it is ruled out separately: with
    // the edge effect in the data, a correction has to be chosen.
    EXPECT_FALSE(above.startsWith(QStringLiteral("Recommendation: none"))) << above.toStdString();
    const QString below = window->findChild<QLabel*>(QStringLiteral("adviceTableBelow"))->text();
    EXPECT_TRUE(below.contains(QStringLiteral("What each correction assumes:")));
    EXPECT_TRUE(below.endsWith(QString::fromStdString(dir.File("screen_1_advice.csv"))))
        << below.toStdString();
    // The corrected assays are numbered in the order they were made. The advice table is number 1
    // as well, so a number is not unique across kinds of result.
    EXPECT_EQ(Names(FileCategory::Assay),
              (std::vector<std::string>{"screen.mtr", "screen_1_zscore.mtr", "screen_2_robust-z.mtr",
                                        "screen_3_bscore.mtr", "screen_4_background-removal.mtr",
                                        "screen_5_well-correction.mtr"}));
    // Listing five new assays must leave the input path on the assay that was checked.
    EXPECT_EQ(settings.InputPath, assay);
}

// Runs the same command twice with only the layout file added in between, so that file alone
// accounts for the change from refusal to result.
TEST_F(QualityCommandsTest, PlateQualityNeedsTheControlsOfALayoutBesideTheAssay)
{
    ListChecked(assay);
    {
        MessageRecorder recorder;
        frame->Execute(kPlateQuality);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kNoLayoutWithControls});
    }
    // The layout is found by its name: screen.layout.csv belongs to screen.mtr in the same folder.
    // The star stands for every plate, which gives each of the 60 plates three negative and two
    // positive controls.
    dir.Write("screen.layout.csv",
              "plate,well,role\n*,A01,neg\n*,B01,neg\n*,C01,neg\n*,F12,pos\n*,G12,pos\n");
    MessageRecorder recorder;
    frame->Execute(kPlateQuality);
    EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    QMdiSubWindow* qualityWindow = nullptr;
    for (QMdiSubWindow* window : frame->workArea()->subWindowList())
        if (window->windowTitle() == QStringLiteral("Plate Quality - screen.mtr"))
            qualityWindow = window;
    ASSERT_NE(qualityWindow, nullptr);
    auto* table = qualityWindow->findChild<QTableWidget*>(QStringLiteral("plateQualityTable"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 60);
    // Row 0 holds plate 1 and row 59 holds plate 60: rows count from zero, plates from one.
    EXPECT_EQ(table->item(0, 0)->data(Qt::DisplayRole).toInt(), 1);
    EXPECT_EQ(table->item(59, 0)->data(Qt::DisplayRole).toInt(), 60);
    // The generated controls are noise like the samples: every plate is flagged.
    EXPECT_EQ(table->item(0, 10)->text(), QStringLiteral("flagged"));
    const QString note = qualityWindow->findChild<QLabel*>(QStringLiteral("plateQualityTableBelow"))->text();
    EXPECT_TRUE(note.startsWith(QStringLiteral("60 of 60 plates have a Z'-factor below 0.5")))
        << note.toStdString();
    EXPECT_TRUE(note.endsWith(QString::fromStdString(dir.File("screen_1_qc.csv"))));
    EXPECT_TRUE(testing::FileExists(dir.File("screen_1_qc.csv")));
    // The chart is a window of its own beside the table, so it is looked for by its own title.
    bool chart = false;
    for (QMdiSubWindow* window : frame->workArea()->subWindowList())
        chart = chart || window->windowTitle() == QStringLiteral("Z' per plate - screen.mtr");
    EXPECT_TRUE(chart);
}

TEST_F(QualityCommandsTest, AssessmentListsTheSurfaceAndNormalizeTheCorrectedAssay)
{
    ListChecked(assay);
    frame->Execute(kSystematicErrorAssessment);
    // The surface is listed as a hit distribution, not among the assays.
    EXPECT_EQ(Names(FileCategory::HitDistribution), std::vector<std::string>{"screen_1.hit"});
    QMdiSubWindow* window = Window(QStringLiteral("Systematic Error Assessment - screen.mtr"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(InsideWorkArea(window));
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("assessmentTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("screen.mtr"));
    // Cells are read by column number here, so this heading guards the column order that the check
    // of column 7 relies on.
    EXPECT_EQ(table->horizontalHeaderItem(8)->text(), QStringLiteral("Edge enr"));
    // The generated edge effect leaves its hits on the ring.
    EXPECT_LT(table->item(0, 7)->data(Qt::DisplayRole).toDouble(), 0.01);
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("assessmentTableBelow"))
                    ->text()
                    .endsWith(QString::fromStdString(dir.File("screen_1.hit"))));
    // Beside the table, the surface's heat map in a matrix window.
    EXPECT_EQ(frame->workArea()->subWindowList().size(), 2);

    // Called directly with a method, so there is no Normalize dialog to answer. The result is
    // numbered 1 although screen_1.hit exists already.
    LaunchNormalize(frame->launchContext(), Normalization::RobustZ);
    EXPECT_EQ(Names(FileCategory::Assay), (std::vector<std::string>{"screen.mtr", "screen_1_robust-z.mtr"}));
}

// First checks the dialog by itself for several methods and settings, then runs one method through
// the menu down to the listed file.
TEST_F(QualityCommandsTest, NormalizeNamesItsMethodsForReadersAndLogsOnlyWhatItShould)
{
    // In each case log is shown, flipped when tick is set. B-score at setting 1 opens with the box
    // on and the click turns it off; normalized percent inhibition opens with it off and the click
    // turns it on.
    struct Case {
        int useLogTransform;
        Normalization method;
        bool tick;   // the user changes the box
        bool shown;  // the box as the method's default sets it
        bool log;    // what is asked for
    } cases[] = {
        {1, Normalization::ZScore, false, true, true},
        {1, Normalization::BScore, true, true, false},
        {1, Normalization::PercentOfControl, false, false, false},
        {1, Normalization::NormalizedPercentInhibition, true, false, true},
        {0, Normalization::RobustZ, false, false, false},
        {0, Normalization::PercentOfControl, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << NormalizationName(c.method) << " at UseLogTransform " << c.useLogTransform);
        settings.UseLogTransform = c.useLogTransform;
        std::vector<std::string> listed;
        // Starts as the opposite of what is expected, so the check below cannot pass unless the
        // dialog really was answered.
        bool shown = !c.shown;
        // Must exist before AskNormalization is called: the answer runs while that call is waiting
        // on its dialog, and fills listed and shown by reference.
        testing::DialogAnswers<QDialog> answers(
            "the Normalize dialog", {[&](QDialog& dialog) {
                auto* methods = dialog.findChild<QComboBox*>(QStringLiteral("normalizeMethod"));
                auto* log = dialog.findChild<QCheckBox*>(QStringLiteral("normalizeLog"));
                // A failed ASSERT inside the lambda leaves only the lambda, not the test.
                ASSERT_NE(methods, nullptr);
                ASSERT_NE(log, nullptr);
                for (int i = 0; i < methods->count(); ++i)
                    listed.push_back(methods->itemText(i).toStdString());
                // Away and back, so that the box follows the choice.
                methods->setCurrentIndex(methods->count() - 1);
                // Looked up by the stored enum value, so neither the wording nor the order of the
                // entries matters here.
                methods->setCurrentIndex(methods->findData(int(c.method)));
                // Read after the method is chosen and before the click, since choosing a method
                // sets the box anew and would undo an earlier click.
                shown = log->isChecked();
                if (c.tick)
                    log->click();
                dialog.accept();
            }});
        const std::optional<NormalizeChoice> choice = AskNormalization(frame.get(), settings);
        // choice is dereferenced below, so a missing value has to end the test here.
        ASSERT_TRUE(choice);
        EXPECT_EQ(listed, (std::vector<std::string>{"Z-score", "Robust z-score", "B-score (median polish)",
                                                    "Percent of control", "Normalized percent inhibition",
                                                    "Control surface (loess of the negative controls)"}));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(choice->method, c.method);
        EXPECT_EQ(choice->log, c.log);
    }

    // Through the menu: percent of control reads the raw values though the
    // log transformation is on, and its result says so.
    settings.UseLogTransform = 1;
    dir.Write("screen.layout.csv", "plate,well,role\n*,A01,neg\n*,B01,neg\n*,F12,pos\n");
    ListChecked(assay);
    testing::DialogAnswers<QDialog> answers(
        "the Normalize dialog", {[](QDialog& dialog) {
            auto* methods = dialog.findChild<QComboBox*>();
            methods->setCurrentIndex(methods->findData(int(Normalization::PercentOfControl)));
            dialog.accept();
        }});
    frame->Execute(kNormalize);
    EXPECT_EQ(Names(FileCategory::Assay),
              (std::vector<std::string>{"screen.mtr", "screen_1_percent-of-control.mtr"}));
}

// The column of that heading, -1 when there is none.
int Column(const QTableWidget& table, const QString& heading)
{
    // The heading must match exactly. Every column needs a header item, because
    // horizontalHeaderItem returns null for one without.
    for (int column = 0; column < table.columnCount(); ++column)
        if (table.horizontalHeaderItem(column)->text() == heading)
            return column;
    return -1;
}

// Builds the advice by hand and shows it in a bare QMdiArea, with no main frame. The same table is
// then sorted several ways, and the recommendation must stay with its method, not with its row.
TEST(AdviceTable, MarksTheChosenRowWhicheverWayItIsSorted)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // Three judged corrections and one that failed; the second is chosen.
    Advice advice;
    struct Method {
        const char* name;
        int hits;
        double falseHits;
        bool available;
    };
    const Method methods[] = {{kNoCorrection, 40, 25.0, true},
                              {"zscore", 18, 2.0, true},
                              {"bscore", 30, 4.0, true},
                              {"robust-z", 0, 0, false}};
    for (const Method& m : methods) {
        AdvisedMethod method;
        method.name = m.name;
        method.available = m.available;
        method.tests.hits = m.hits;
        // The score counts this estimate twice: 40 hits with 25.0 false ones give 40 - 50 = -10.
        method.falseHits.estimate = m.falseHits;
        method.beyondBias = 5;
        // Integer division: 40, 18, 30 and 0 hits give 4, 1, 3 and 0 kept.
        method.beyondBiasKept = m.hits / 10;
        method.resultPath = std::string("/results/") + m.name + ".mtr";
        advice.methods.push_back(method);
    }
    // Index 1 is zscore, although bscore has the higher score, 22 against 14. The mark therefore
    // has to follow this index and not the best score.
    advice.chosen = 1;
    advice.reason = "it shows no bias left";
    // Each line of the warning must come out with its own "Warning: " in the text above the table.
    advice.warning = "bscore is passed over\nrobust-z failed";
    QMdiSubWindow* window = ShowAdviceTable(&area, QStringLiteral("Correction Advisor"), advice, false);
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("adviceTable"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 4);
    const int choice = Column(*table, QStringLiteral("Choice"));
    const int score = Column(*table, QStringLiteral("Score"));
    const int kept = Column(*table, QStringLiteral("Kept"));
    ASSERT_GE(choice, 0);
    ASSERT_GE(score, 0);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(Column(*table, QStringLiteral("Z' median")), -1);  // no controls

    // The row of the recommendation, found by its mark, and the methods in table order.
    const auto marked = [&] {
        // Collects all marked rows instead of stopping at the first, so a missing or a second mark
        // shows up as a wrong list. The marked row must be bold in every column.
        std::vector<std::string> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, choice)->text() == QStringLiteral("recommended")) {
                for (int column = 0; column < table->columnCount(); ++column)
                    EXPECT_TRUE(table->item(row, column)->font().bold()) << row << "," << column;
                rows.push_back(table->item(row, 0)->text().toStdString());
            } else {
                EXPECT_FALSE(table->item(row, 0)->font().bold()) << row;
            }
        return rows;
    };
    const auto order = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < table->rowCount(); ++row)
            names.push_back(table->item(row, 0)->text().toStdString());
        return names;
    };
    struct Sort {
        const char* heading;
        Qt::SortOrder order;
        std::vector<std::string> names;
    } sorts[] = {
        // Opens in the order the methods are judged.
        {"Method", Qt::AscendingOrder, {"none", "zscore", "bscore", "robust-z"}},
        // Scores 40-50 = -10, 18-4 = 14, 30-8 = 22; the failed method has none.
        {"Score", Qt::DescendingOrder, {"bscore", "zscore", "none", "robust-z"}},
        // Kept 4/5, 1/5, 3/5: by the count, not as text.
        {"Kept", Qt::AscendingOrder, {"robust-z", "zscore", "bscore", "none"}},
        {"Method", Qt::DescendingOrder, {"robust-z", "bscore", "zscore", "none"}},
    };
    for (const Sort& sort : sorts) {
        // The first entry is not sorted, so it tests the order in which the table opens. The later
        // entries each sort the table as the previous one left it.
        if (QString::fromUtf8(sort.heading) != QStringLiteral("Method") || sort.order != Qt::AscendingOrder)
            table->sortByColumn(Column(*table, QString::fromUtf8(sort.heading)), sort.order);
        EXPECT_EQ(order(), sort.names) << sort.heading;
        EXPECT_EQ(marked(), std::vector<std::string>{"zscore"}) << sort.heading;
    }
    // The failed method is searched for by name, because the last sort has moved its row.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 0)->text() == QStringLiteral("robust-z")) {
            EXPECT_EQ(table->item(row, choice)->text(), QStringLiteral("failed"));
            EXPECT_TRUE(table->item(row, score)->text().isEmpty());
        }

    const QString above = window->findChild<QLabel*>(QStringLiteral("adviceTableAbove"))->text();
    EXPECT_EQ(above.toStdString(),
              "Recommendation: zscore, because it shows no bias left.\n"
              "Warning: bscore is passed over\nWarning: robust-z failed");
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("adviceTableAbove"))->wordWrap());
    EXPECT_TRUE(QRect(QPoint(0, 0), area.viewport()->size()).contains(window->geometry()));
}

// Checks the mapping with fixed pixel values first, then the colours, and last the axis that
// stretches for very low values.
TEST(ZPrimeChartGeometry, MapsZPrimeOntoTheAxisAndPlatesOntoSlots)
{
    // The Z' range from 1 to -1 covers y 30 to 130, or 50 pixels per unit: 0.5 gives 30 + 25 = 55.
    // Values beyond either end stay on the border, so -7 gives 130 and 3 gives 30.
    const ZPrimeChartGeometry g{260, 160, 4};  // a plot area of 200 x 100 pixels
    struct Case {
        double zPrime;
        int y;
    } cases[] = {{1.0, 30}, {0.0, 80}, {-1.0, 130}, {0.5, 55}, {-7.0, 130}, {3.0, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(g.Y(c.zPrime), c.y) << c.zPrime;
    // Each of the 4 plates has a slot of 200 / 4 = 50 pixels, so plate 4 starts at 30 + 3 * 50 =
    // 180. A bar runs between its value and the zero line at 80: upwards for 0.5, downwards to 105
    // for -0.5.
    EXPECT_EQ(g.Bar(1, 0.5), QRect(QPoint(30, 55), QPoint(78, 80)));
    EXPECT_EQ(g.Bar(4, -0.5), QRect(QPoint(180, 80), QPoint(228, 105)));

    // 0.7 and 0.2 lie on either side of the second argument, 0.5, so their bars must differ in
    // colour.
    ZPrimeChart chart({0.7, 0.2, std::nan("")}, 0.5);
    EXPECT_NE(chart.BarColor(1), chart.BarColor(2));

    // A plate far below -1 widens the axis down to the whole number under it:
    // its bar is drawn whole, and the other bars keep their order.
    struct Lowest {
        std::vector<double> zPrimes;
        double lowest;
    } lowests[] = {
        {{0.7, 0.2}, -1.0}, {{0.7, -1.0}, -1.0}, {{0.3, -3.4, std::nan("")}, -4.0}, {{-12.5}, -13.0}};
    // The axis ends at -1 or at the next whole number at or below the lowest value: -3.4 gives -4,
    // and exactly -1.0 stays at -1. A NaN among the values does not affect the result.
    for (const Lowest& l : lowests)
        EXPECT_EQ(ZPrimeChartGeometry::LowestFor(l.zPrimes), l.lowest);
    ZPrimeChart wide({0.3, -3.4}, 0.5);
    // The same size as the geometry above, so the lower end of the axis is again at y = 130.
    wide.resize(260, 160);
    const ZPrimeChartGeometry w = wide.Geometry();
    EXPECT_EQ(w.lowest, -4.0);
    EXPECT_EQ(w.Y(-4.0), 130);
    // On an axis that ends at -1 both values would land on 130; the strict comparison shows that
    // neither is cut off there.
    EXPECT_LT(w.Y(-1.0), w.Y(-3.4));
    // QRect::bottom() is the last row inside the rectangle, so the bar has to end exactly on the
    // pixel of its value.
    EXPECT_EQ(w.Bar(2, -3.4).bottom(), w.Y(-3.4));
}

}  // namespace
}  // namespace orvelle::app
