// A running computation stopped by the user: Escape while its progress
// window is up, or a request to close the main window. The command ends at
// the computation's next step, and no result of it is left on disk.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "compute/SyntheticAssay.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"
#include "support/MainFrameFixture.h"
#include "support/Watchdog.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;

// The progress window of the running computation, when one is up.
QWidget* ProgressWindow(CMainFrame& frame)
{
    return frame.workArea()->viewport()->findChild<QWidget*>(QStringLiteral("850"),
                                                             Qt::FindDirectChildrenOnly);
}

class StopComputationTest : public testing::MainFrameFixture {
protected:
    StopComputationTest()
    {
        // So many random starts that the partitioning would run for minutes.
        settings.KMeansStart = 1;
        settings.KMeansRandomStarts = 100000000;
        settings.KMeansMaxGroups = 6;
    }

    // Lists the assays, checked, in this order; each holds 12 plates unless
    // its text is given.
    void ListAssays(const std::vector<std::pair<std::string, std::string>>& assays)
    {
        SyntheticAssayParameters q;
        q.plates = 12;
        q.rows = 6;
        q.columns = 8;
        for (const auto& [name, text] : assays) {
            const std::string path =
                dir.Write(name, text.empty() ? SyntheticAssayText(MakeSyntheticAssay(q)) : text);
            workspace().ToggleCheck(workspace().AddFile(FileCategory::Assay, path, name).index);
        }
    }

    // Starts the k-means command: Escape on its properties dialog keeps the
    // settings; once the progress window is up and `ready` holds, `act` is
    // done to it once.
    void RunKMeans(
        const std::function<void(QWidget* progress)>& act,
        const std::function<bool()>& ready = [] { return true; })
    {
        bool acted = false;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&]() {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (dialog->windowTitle() == QStringLiteral("K-means properties"))
                    QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            if (QWidget* progress = ProgressWindow(*frame); progress != nullptr && !acted && ready()) {
                acted = true;
                act(progress);
            }
        });
        timer.start();
        testing::WaitingFor waiting("the k-means run to stop");
        frame->Execute(kKMeansPartitioning);
        EXPECT_TRUE(acted);
    }
};

TEST_F(StopComputationTest, TheBarSaysThatEscapeStops)
{
    ListAssays({{"first.mtr", ""}});
    MessageRecorder recorder;
    QString tip;
    RunKMeans([&](QWidget* progress) {
        EXPECT_EQ(progress->size(), QSize(260, 90));
        if (auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("851")))
            tip = bar->toolTip();
        QTest::keyClick(frame->leftView()->tree(), Qt::Key_Escape);
    });
    EXPECT_TRUE(tip.endsWith(QString::fromUtf8(platform::kProgressToolTip))) << tip.toStdString();
}

TEST_F(StopComputationTest, AStoppedRunLeavesNothingAndEndsItsCommand)
{
    const struct {
        const char* how;
        std::function<void(CMainFrame&)> ask;
        std::vector<std::string> said;
        bool closes;
    } rows[] = {
        {"Escape in the file tree",
         [](CMainFrame& f) { QTest::keyClick(f.leftView()->tree(), Qt::Key_Escape); },
         {kComputationStopped},
         false},
        {"Escape in the main window",
         [](CMainFrame& f) { QTest::keyClick(&f, Qt::Key_Escape); },
         {kComputationStopped},
         false},
        {"Exit (Ctrl+Q)",
         [](CMainFrame& f) { QTest::keyClick(&f, Qt::Key_Q, Qt::ControlModifier); },
         {},
         true},
        // The window manager's close: the close box or Alt+F4.
        {"the close box", [](CMainFrame& f) { f.windowHandle()->close(); }, {}, true},
    };
    // The second assay is never started.
    ListAssays({{"first.mtr", ""}, {"second.mtr", ""}});
    const std::set<std::string> before = testing::FilesIn(dir);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        frame->show();
        MessageRecorder recorder;
        RunKMeans([&](QWidget*) { row.ask(*frame); });
        EXPECT_EQ(recorder.Texts(), row.said);
        // Neither assay's reports, and no temporary file.
        EXPECT_EQ(testing::FilesIn(dir), before);
        EXPECT_EQ(ProgressWindow(*frame), nullptr);
        EXPECT_EQ(frame->isVisible(), !row.closes);
    }
}

TEST_F(StopComputationTest, AStopAfterEarlierFilesSaysThatTheirResultsStay)
{
    // The first assay's run ends at once (one plate is too few to compare);
    // the second's is stopped.
    ListAssays({{"one.mtr", "1 2 2\n1 2 3 4\n"}, {"second.mtr", ""}});
    // Escape comes once the first run has said so: before that, its own
    // progress window may still be up, and the stop would be its.
    MessageRecorder recorder;
    RunKMeans([&](QWidget*) { QTest::keyClick(frame->leftView()->tree(), Qt::Key_Escape); },
              [&] { return !recorder.Texts().empty(); });
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{kTooFewPlates, kStoppedAfterEarlierFiles}));
}

}  // namespace
}  // namespace orvelle::app
