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

// The names in a directory.
std::set<std::string> Listing(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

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
        SyntheticAssayParameters q;
        q.plates = 12;
        q.rows = 6;
        q.columns = 8;
        for (const char* name : {"first.mtr", "second.mtr"})
            workspace().ToggleCheck(workspace()
                                        .AddFile(FileCategory::Assay,
                                                 dir.Write(name, SyntheticAssayText(MakeSyntheticAssay(q))),
                                                 name)
                                        .index);
        // So many random starts that the partitioning would run for minutes.
        settings.KMeansStart = 1;
        settings.KMeansRandomStarts = 100000000;
        settings.KMeansMaxGroups = 6;
    }

    // Starts the k-means command: Escape on its properties dialog keeps the
    // settings; once the progress window is up, `act` is done to it once.
    void RunKMeans(const std::function<void(QWidget* progress)>& act)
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
            if (QWidget* progress = ProgressWindow(*frame); progress != nullptr && !acted) {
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
    MessageRecorder recorder;
    QString tip;
    RunKMeans([&](QWidget* progress) {
        EXPECT_EQ(progress->size(), QSize(260, 90));
        if (auto* bar = progress->findChild<QProgressBar*>(QStringLiteral("851")))
            tip = bar->toolTip();
        QTest::keyClick(frame->leftView()->tree(), Qt::Key_Escape);
    });
    EXPECT_EQ(tip.toStdString(), platform::kProgressToolTip);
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
        // The window manager's close: the close box or Alt+F4.
        {"the close box", [](CMainFrame& f) { f.windowHandle()->close(); }, {}, true},
    };
    const std::set<std::string> before = Listing(dir.path().string());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        frame->show();
        MessageRecorder recorder;
        RunKMeans([&](QWidget*) { row.ask(*frame); });
        EXPECT_EQ(recorder.Texts(), row.said);
        // Neither assay's reports, and no temporary file.
        EXPECT_EQ(Listing(dir.path().string()), before);
        EXPECT_EQ(ProgressWindow(*frame), nullptr);
        EXPECT_EQ(frame->isVisible(), !row.closes);
    }
}

}  // namespace
}  // namespace orvelle::app
