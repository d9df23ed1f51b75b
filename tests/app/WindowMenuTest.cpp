// The keyboard around the display windows: the Window menu's Close and
// Close All, F1 for the guide, and the way back to the file tree.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/Launchers.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;
using testing::TempDir;

class WindowMenuTest : public ::testing::Test {
protected:
    WindowMenuTest()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        frame = std::make_unique<CMainFrame>(settings);
        frame->show();
        Activate();
        background = dir.Write("run_1-LOG.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  6.0  ");
    }
    ~WindowMenuTest() override { frame.reset(); }

    void Activate()
    {
        frame->activateWindow();
        active = QTest::qWaitForWindowActive(frame.get());
    }
    // Opens the background in a matrix window, which takes the keyboard.
    void OpenMatrix()
    {
        Workspace& workspace = frame->leftView()->workspace();
        const int index =
            workspace.AddFile(FileCategory::EvaluatedBackground, background, "run_1-LOG.bgr").index;
        LaunchMatrixDisplay(frame->launchContext(), index);
    }
    int OpenWindows() const { return int(frame->workArea()->subWindowList().size()); }
    // Where the frame's keyboard is.
    QWidget* Keyboard() const { return frame->focusWidget(); }
    // Presses `key` where the keyboard is, at most `presses` times, until it
    // is in the file tree; whether it got there.
    bool KeyReachesTree(Qt::Key key, Qt::KeyboardModifiers modifiers, int presses)
    {
        for (int i = 0; i < presses && Keyboard() != frame->leftView()->tree(); ++i)
            QTest::keyClick(Keyboard() != nullptr ? Keyboard() : frame.get(), key, modifiers);
        return Keyboard() == frame->leftView()->tree();
    }

    TempDir dir;
    std::string background;
    ApplicationSettings settings;
    std::unique_ptr<CMainFrame> frame;
    bool active = false;
};

TEST_F(WindowMenuTest, TabLeavesADisplayWindowForTheTree)
{
    ASSERT_TRUE(active);
    MessageRecorder recorder;
    OpenMatrix();
    OpenMatrix();
    ASSERT_TRUE(frame->workArea()->isAncestorOf(Keyboard()));
    EXPECT_TRUE(KeyReachesTree(Qt::Key_Tab, Qt::NoModifier, 1));

    // Shift+Tab goes to the control before the work area, and on round to the tree.
    frame->workArea()->subWindowList().front()->widget()->setFocus();
    QTest::keyClick(Keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(frame->workArea()->isAncestorOf(Keyboard()));
    EXPECT_NE(Keyboard(), frame->workArea());
    EXPECT_TRUE(KeyReachesTree(Qt::Key_Backtab, Qt::ShiftModifier, 8));
}

TEST_F(WindowMenuTest, ClosingTheDisplayWindowsGivesTheKeyboardBackToTheTree)
{
    ASSERT_TRUE(active);
    const struct {
        const char* how;
        std::function<void(CMainFrame&)> close;
        int leftOpen;  // of two
    } rows[] = {
        {"Ctrl+W", [](CMainFrame& f) { QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier); }, 1},
        {"Ctrl+Shift+W",
         [](CMainFrame& f) { QTest::keyClick(&f, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); }, 0},
        {"Close twice",
         [](CMainFrame& f) {
             f.Execute(kCloseWindow);
             f.Execute(kCloseWindow);
         },
         0},
        {"Close All", [](CMainFrame& f) { f.Execute(kCloseAllWindows); }, 0},
        {"the close box", [](CMainFrame& f) { f.workArea()->subWindowList().front()->close(); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        MessageRecorder recorder;
        frame->Execute(kCloseAllWindows);
        OpenMatrix();
        OpenMatrix();
        ASSERT_EQ(OpenWindows(), 2);
        row.close(*frame);
        QApplication::processEvents();
        EXPECT_EQ(OpenWindows(), row.leftOpen);
        if (row.leftOpen == 0) {
            EXPECT_EQ(Keyboard(), frame->leftView()->tree());
        } else {
            // The other window takes the keyboard; Tab still reaches the tree.
            EXPECT_TRUE(frame->workArea()->isAncestorOf(Keyboard()));
            Activate();
            EXPECT_TRUE(KeyReachesTree(Qt::Key_Tab, Qt::NoModifier, 1));
        }
        EXPECT_TRUE(recorder.entries.empty());
    }
}

TEST_F(WindowMenuTest, F1OpensTheGuideAsOnlineHelpDoes)
{
    ASSERT_TRUE(active);
    settings.HelpPageUrl = "file:///opt/orvelle/share/doc/orvelle/guide.html";
    platform::UrlRecorder urls;
    MessageRecorder recorder;
    QTest::keyClick(frame.get(), Qt::Key_F1);
    frame->Execute(kOnlineHelp);
    EXPECT_EQ(urls.urls, (std::vector<std::string>{settings.HelpPageUrl, settings.HelpPageUrl}));
}

}  // namespace
}  // namespace orvelle::app
