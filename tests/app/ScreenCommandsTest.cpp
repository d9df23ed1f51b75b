// A screen in the app: opened as one node with the assays of its replicates
// and channels under it, and the commands on it, checked against what
// orvelle-batch computes and writes for the same screen.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/ScreenCommands.h"
#include "io/TextFiles.h"
#include "plates/gui/ImportPlateData.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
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
using testing::ToolRun;

// Two replicates of two channels, three plates of 4 x 6 wells. The
// replicates share each well's own value and differ by noise, a few wells
// lie far below their plate in both (and one only in replicate 2), and
// channel 2 is channel 1 with noise of its own, so that the agreement and
// the reproduced hits are neither perfect nor nothing. The layout makes
// column 1 negative controls, which no comparison may take in: they would
// make the replicates look alike.
std::string ScreenTable()
{
    std::uint32_t state = 12345;
    const auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) - 0.5;
    };
    std::string table = "plate,well,replicate,channel,value\n";
    for (int plate = 1; plate <= 3; ++plate)
        for (int row = 0; row < 4; ++row)
            for (int column = 1; column <= 6; ++column) {
                // Column 1 holds the negative controls, far above the samples.
                const double well =
                    100 + 20 * noise() - ((row + column + plate) % 7 == 0 ? 60 : 0) + (column == 1 ? 300 : 0);
                for (int replicate = 1; replicate <= 2; ++replicate)
                    for (int channel = 1; channel <= 2; ++channel) {
                        const double extra =
                            replicate == 2 && plate == 2 && row == 1 && column == 2 ? -70 : 0;
                        const double value =
                            well + extra + 8 * noise() + (channel == 2 ? 30 + 5 * noise() : 0);
                        std::ostringstream line;
                        line.precision(10);
                        line << plate << ',' << char('A' + row) << '0' << column << ',' << replicate << ','
                             << channel << ',' << value << '\n';
                        table += line.str();
                    }
            }
    return table;
}

// The lines of a CSV text split at its commas, its heading left out.
std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, ','))
            cells.push_back(cell);
        if (!line.empty() && line.back() == ',')
            cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

class ScreenCommandsTest : public testing::MainFrameFixture {
protected:
    ScreenCommandsTest()
    {
        settings.UseLogTransform = 0;
        settings.InhibitionAssay = 1;
        settings.HitSigma = 1.5f;
        const std::string layout = dir.Write("layout.csv", "plate,well,role\n*,*,sample\n*,*01,neg\n");
        const ToolRun run =
            RunTool(dir, "import --wells 24 --layout " + Quoted(layout) + " -o " + Quoted(dir.File("s")) + " "
                             + Quoted(dir.Write("t.csv", ScreenTable())));
        EXPECT_EQ(run.status, 0) << run.err;
        std::filesystem::create_directory(dir.File("cli"));
    }

    // File > Open Input File, the screen chosen.
    void OpenScreen()
    {
        FileDialogScript script;
        script.answers = {dir.File("s.screen")};
        frame->Execute(kOpenAssayFile);
    }
    QTreeWidgetItem* AssayRoot() const { return frame->leftView()->tree()->RootItem(FileCategory::Assay); }
    QMdiSubWindow* Window(const QString& title) const
    {
        for (QMdiSubWindow* window : frame->workArea()->subWindowList())
            if (window->windowTitle() == title)
                return window;
        return nullptr;
    }
    // Runs the command, answering its dialog with the combo box's entry
    // of this data.
    void RunChoosing(int command, const char* box, int choice)
    {
        const auto answer = testing::AnswerNextDialog(
            "the dialog of command " + std::to_string(command), [&](QDialog& dialog) {
                auto* combo = dialog.findChild<QComboBox*>(box);
                ASSERT_NE(combo, nullptr);
                combo->setCurrentIndex(combo->findData(choice));
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        frame->Execute(command);
    }
    // The command line's results go to their own folder.
    std::string Workdir() const { return " --workdir " + Quoted(dir.File("cli")) + " "; }
    // The hit settings of the fixture, as the command line takes them.
    static constexpr const char* kHitOptions = " --no-log --hit-sigma 1.5";
};

TEST_F(ScreenCommandsTest, AnOpenedScreenListsItsReplicatesAndChannelsAsAssays)
{
    OpenScreen();
    ASSERT_EQ(AssayRoot()->childCount(), 1);
    QTreeWidgetItem* screen = AssayRoot()->child(0);
    EXPECT_EQ(screen->text(0).toStdString(), "s.screen");
    EXPECT_TRUE(screen->isExpanded());
    std::vector<std::string> under;
    for (int i = 0; i < screen->childCount(); ++i)
        under.push_back(screen->child(i)->text(0).toStdString());
    EXPECT_EQ(under,
              (std::vector<std::string>{"s_R1_Ch1.mtr", "s_R1_Ch2.mtr", "s_R2_Ch1.mtr", "s_R2_Ch2.mtr"}));
    EXPECT_EQ(Names(FileCategory::Assay), under);

    // An assay under the screen is an assay: checked, a command takes it.
    const int assay = CTreeFiles::IndexOf(screen->child(2));
    EXPECT_EQ(workspace().FindFileByIndex(assay)->path, dir.File("s_R2_Ch1.mtr"));
    workspace().ToggleCheck(assay);
    EXPECT_EQ(CTreeFiles::ImageOf(screen->child(2)), kImageChecked);
    {
        MessageRecorder recorder;
        frame->Execute(kBackgroundComputation);
        EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    }
    EXPECT_EQ(Names(FileCategory::EvaluatedBackground), std::vector<std::string>{"s_R2_Ch1_1.bgr"});

    // Dropped, the screen takes its assays with it.
    frame->leftView()->tree()->setCurrentItem(screen);
    frame->leftView()->DropSelectedFile();
    EXPECT_EQ(AssayRoot()->childCount(), 0);
    EXPECT_TRUE(Names(FileCategory::Assay).empty());
}

TEST_F(ScreenCommandsTest, ADesktopImportListsTheScreenItWrote)
{
    {
        MessageRecorder recorder;  // the word on the files written
        FileDialogScript script;
        script.answers = {dir.File("t.csv")};
        // The import's own dialog, with the file chosen, as it stands.
        const auto answer = testing::AnswerNextDialog<CImportPlateData>(
            "the Import Plate Data dialog", [](CImportPlateData& dialog) { dialog.okButton()->click(); });
        frame->Execute(kImportPlateData);
        ASSERT_EQ(recorder.Texts().size(), 1u);
    }
    ASSERT_EQ(AssayRoot()->childCount(), 1);
    EXPECT_EQ(AssayRoot()->child(0)->text(0).toStdString(), "t.screen");
    EXPECT_EQ(AssayRoot()->child(0)->childCount(), 4);
    EXPECT_EQ(Names(FileCategory::Assay),
              (std::vector<std::string>{"t_R1_Ch1.mtr", "t_R1_Ch2.mtr", "t_R2_Ch1.mtr", "t_R2_Ch2.mtr"}));
}

TEST_F(ScreenCommandsTest, TheAgreementWindowShowsWhatTheCommandLineComputes)
{
    OpenScreen();
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)));
    {
        MessageRecorder recorder;
        frame->Execute(kReplicateAgreement);
        EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
    }
    QMdiSubWindow* window = Window(QStringLiteral("Replicate Agreement - s"));
    ASSERT_NE(window, nullptr);
    auto* table = window->findChild<QTableWidget*>(QStringLiteral("replicateAgreement"));
    ASSERT_NE(table, nullptr);
    const ToolRun run =
        RunTool(dir, std::string("replicates") + kHitOptions + " --picture " + Quoted(dir.File("cli/p.png"))
                         + Workdir() + Quoted(dir.File("s.screen")));
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = CsvRows(ReadFile(dir.File("cli/s_replicates.csv")));
    ASSERT_EQ(rows.size(), 8u);  // per channel the screen and its three plates
    ASSERT_EQ(table->rowCount(), 8);
    EXPECT_EQ(rows[0][4], "60");  // three plates of 20 samples: the controls are left out
    bool someHitNotReproduced = false;
    for (int r = 0; r < table->rowCount(); ++r) {
        const std::vector<std::string>& csv = rows[size_t(r)];
        SCOPED_TRACE("channel " + csv[0] + ", plate " + csv[3]);
        const auto cell = [&](int column) { return table->item(r, column)->data(Qt::DisplayRole); };
        EXPECT_EQ(cell(0).toString().toStdString(), csv[0]);
        EXPECT_EQ(cell(1).toString().toStdString(), csv[1] + " vs " + csv[2]);
        EXPECT_EQ(cell(2).toString().toStdString(), csv[3]);
        // The counts are exact; the correlations and shares as the table
        // prints them.
        for (int column : {3, 6, 7, 8})
            EXPECT_EQ(cell(column).toString().toStdString(), csv[size_t(column + 1)]) << column;
        for (int column : {4, 5, 9, 10}) {
            const std::string& printed = csv[size_t(column + 1)];
            if (printed.empty()) {
                EXPECT_FALSE(cell(column).isValid()) << column;
                continue;
            }
            EXPECT_NEAR(cell(column).toDouble(), std::stod(printed), 1e-6) << column;
        }
        if (!csv[10].empty() && std::stod(csv[10]) < 1)
            someHitNotReproduced = true;
    }
    EXPECT_TRUE(someHitNotReproduced) << "the fixture is meant to hold a hit of one replicate only";

    // Per channel, the scatter picture the command line draws.
    for (const int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        QMdiSubWindow* scatter = Window(QStringLiteral("Replicate Scatter - s, channel %1").arg(channel));
        ASSERT_NE(scatter, nullptr);
        auto* picture = scatter->findChild<QWidget*>(QStringLiteral("replicateScatter"));
        ASSERT_NE(picture, nullptr);
        const QImage drawn(QString::fromStdString(dir.File("cli/p_Ch" + std::to_string(channel) + ".png")));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(picture->grab().toImage().convertToFormat(QImage::Format_RGB32),
                  drawn.convertToFormat(QImage::Format_RGB32));
    }

    // Two checked assays are two replicates of one channel.
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)));
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)->child(0)));
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)->child(2)));
    frame->Execute(kReplicateAgreement);
    window = Window(QStringLiteral("Replicate Agreement - s_R1_Ch1"));
    ASSERT_NE(window, nullptr);
    table = window->findChild<QTableWidget*>(QStringLiteral("replicateAgreement"));
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_NEAR(table->item(0, 4)->data(Qt::DisplayRole).toDouble(), std::stod(rows[0][5]), 1e-6);
}

TEST_F(ScreenCommandsTest, TheSummaryAssayHoldsTheCommandLinesBytes)
{
    OpenScreen();
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)));
    for (const ReplicateSummary how :
         {ReplicateSummary::Mean, ReplicateSummary::Median, ReplicateSummary::Min, ReplicateSummary::Max,
          ReplicateSummary::ClosestToZero, ReplicateSummary::FurthestFromZero}) {
        const std::string name(ReplicateSummaryName(how));
        SCOPED_TRACE(name);
        {
            MessageRecorder recorder;
            RunChoosing(kSummarizeReplicates, "replicateSummary", int(how));
            EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts().front();
        }
        const ToolRun run = RunTool(
            dir, "replicates --summary " + name + kHitOptions + Workdir() + Quoted(dir.File("s.screen")));
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& file : {"s_Ch1_" + name + ".mtr", "s_Ch2_" + name + ".mtr",
                                        "s_Ch1_" + name + ".plates.csv", "s_Ch1_" + name + ".layout.csv"}) {
            const std::string written = ReadFile(dir.File(file));
            EXPECT_FALSE(written.empty()) << file;
            EXPECT_EQ(written, ReadFile(dir.File("cli/" + file))) << file;
        }
        const std::vector<std::string> names = Names(FileCategory::Assay);
        EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
                  (std::vector<std::string>{"s_Ch1_" + name + ".mtr", "s_Ch2_" + name + ".mtr"}));
    }
}

TEST_F(ScreenCommandsTest, CombinedChannelsHoldTheCommandLinesBytesAndAreListedAsAScreen)
{
    OpenScreen();
    workspace().ToggleCheck(CTreeFiles::IndexOf(AssayRoot()->child(0)));
    for (const ChannelCombination how :
         {ChannelCombination::Ratio, ChannelCombination::Difference, ChannelCombination::Normalized}) {
        const std::string name(ChannelCombinationName(how));
        SCOPED_TRACE(name);
        RunChoosing(kCombineChannels, "channelCombination", int(how));
        const ToolRun run =
            RunTool(dir, "combine --method " + name + Workdir() + Quoted(dir.File("s.screen")));
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& file :
             {"s_" + name + "_R1.mtr", "s_" + name + "_R2.mtr", "s_" + name + ".screen"})
            EXPECT_EQ(ReadFile(dir.File(file)), ReadFile(dir.File("cli/" + file))) << file;
        QTreeWidgetItem* listed = AssayRoot()->child(AssayRoot()->childCount() - 1);
        EXPECT_EQ(listed->text(0).toStdString(), "s_" + name + ".screen");
        EXPECT_EQ(listed->childCount(), 2);
    }
}

TEST_F(ScreenCommandsTest, CommandsWithoutTheirReplicatesOrChannelsSaySo)
{
    OpenScreen();
    QTreeWidgetItem* screen = AssayRoot()->child(0);
    const struct {
        std::vector<int> checked;  // children of the screen; -1 for the screen itself
        int command;
        const char* message;
    } cases[] = {
        {{}, kReplicateAgreement, kCheckOneScreen},
        {{0}, kReplicateAgreement, kCheckOneScreen},
        {{0, 1, 2}, kReplicateAgreement, kCheckOneScreen},
        // Two assays are one channel: nothing to combine.
        {{0, 2}, kCombineChannels, kTwoChannelsNeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        for (int i = 0; i < screen->childCount(); ++i) {
            const int index = CTreeFiles::IndexOf(screen->child(i));
            const bool wanted = std::find(c.checked.begin(), c.checked.end(), i) != c.checked.end();
            if (workspace().IsChecked(index) != wanted)
                workspace().ToggleCheck(index);
        }
        MessageRecorder recorder;
        if (c.command == kCombineChannels)
            RunChoosing(c.command, "channelCombination", int(ChannelCombination::Ratio));
        else
            frame->Execute(c.command);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{c.message});
    }
}

}  // namespace
}  // namespace orvelle::app
