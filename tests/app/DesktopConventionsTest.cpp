// What the main window shares with other desktop programs: the usual keys
// for opening an assay, quitting and zooming, keys for the tree, no command
// carried out late, and the application icon.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QToolBar>

#include <functional>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Pictures.h"
#include "display/DisplayWindows.h"
#include "display/NewWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/UiThread.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

// The fixture's main frame, made the active window as a user's is.
class DesktopConventionsTest : public testing::MainFrameFixture {
protected:
    // Qt delivers shortcuts only in the active window. The wait can time out, and ASSERT macros
    // cannot be used in a constructor, so the outcome is kept for the tests to assert before they
    // send keys.
    DesktopConventionsTest()
    {
        frame->activateWindow();
        active = QTest::qWaitForWindowActive(frame.get());
    }

    bool active = false;
};

TEST_F(DesktopConventionsTest, CommandsHaveTheUsualKeysAndKeepTheirTexts)
{
    // Texts are compared character by character, ampersands and double spaces included. An empty
    // QKeySequence means that the command must have no key.
    const struct {
        int command;
        const char* text;
        QKeySequence key;
    } rows[] = {
        {kOpenAssayFile, "&Open Assay File", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {kExit, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {kOpenEvaluatedBackground, "Open &Evaluated Background File", QKeySequence()},
        {kBackgroundComputation, "&Background  computation", QKeySequence()},
        {kOnlineHelp, "Online help", QKeySequence(Qt::Key_F1)},
        {kCloseWindow, "C&lose", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {kCloseAllWindows, "Close &All", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
    };
    for (const auto& row : rows) {
        QAction* action = frame->action(row.command);
        // Stops at an unknown command, since the next lines dereference the action.
        ASSERT_NE(action, nullptr) << row.text;
        EXPECT_EQ(action->text().toStdString(), row.text);
        EXPECT_EQ(action->shortcut(), row.key) << row.text;
    }
}

TEST_F(DesktopConventionsTest, CtrlOOpensAnAssayAndCtrlQCloses)
{
    ASSERT_TRUE(active);
    testing::TempDir dir;
    // One plate of one row and one column with the value 5, the smallest complete assay.
    const std::string assay = dir.Write("run.mtr", "1 1 1 5\n");
    {
        platform::FileDialogScript script;
        script.answers = {assay};
        QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(script.lastDialog, "open");
        EXPECT_EQ(script.lastFilter, "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||");
    }
    EXPECT_EQ(frame->leftView()->workspace().Items(FileCategory::Assay).size(), 1u);

    // Comes last, because the window is closed afterwards and takes no more keys.
    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(DesktopConventionsTest, KeysDriveTheSameCommandsAsTheMouse)
{
    ASSERT_TRUE(active);
    testing::TempDir dir;
    platform::MessageRecorder recorder;
    Workspace& workspace = frame->leftView()->workspace();
    // The header gives 2 rows and 3 columns, and the six values follow row by row.
    const std::string background = dir.Write("run_1-LOG.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  6.0  ");
    const int index = workspace.AddFile(FileCategory::EvaluatedBackground, background, "run_1-LOG.bgr").index;
    LaunchMatrixDisplay(frame->launchContext(), index);
    // Zooming acts on the active matrix window, so the size is read from that same window.
    display::CNewWindow* window = display::DisplayWindows::Of(frame->workArea()).ActiveMatrixWindow;
    ASSERT_NE(window, nullptr);
    // ReadProperties fills three values at once; only the square size matters for zooming.
    const auto squareSize = [window]() {
        int size = 0;
        float maximum = 0, minimum = 0;
        window->ReadProperties(size, maximum, minimum);
        return size;
    };
    QToolBar* toolbar = frame->zoomToolbar();
    // Buttons are found by their commandId property. If none matched, nothing would be clicked and
    // the unchanged size would fail the row.
    const auto click = [toolbar](int command) {
        for (QAction* button : toolbar->actions())
            if (button->property("commandId").toInt() == command)
                QTest::mouseClick(toolbar->widgetForAction(button), Qt::LeftButton);
    };
    const int step = settings.MatrixZoomStep;
    // Keys, buttons and the menu command must all change the square by one zoom step, with both
    // Ctrl++ and Ctrl+= zooming in.
    const struct {
        const char* how;
        std::function<void()> act;
        int change;
    } rows[] = {
        {"Ctrl++", [&]() { QTest::keyClick(frame.get(), Qt::Key_Plus, Qt::ControlModifier); }, step},
        {"Ctrl+=", [&]() { QTest::keyClick(frame.get(), Qt::Key_Equal, Qt::ControlModifier); }, step},
        {"Zoom In button", [&]() { click(kZoomIn); }, step},
        {"View > Zoom In", [&]() { frame->Execute(kZoomIn); }, step},
        {"Ctrl+-", [&]() { QTest::keyClick(frame.get(), Qt::Key_Minus, Qt::ControlModifier); }, -step},
        {"Zoom Out button", [&]() { click(kZoomOut); }, -step},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        // Measured anew for each row, so a row depends only on its own action and not on the sizes
        // left by earlier ones.
        const int before = squareSize();
        row.act();
        EXPECT_EQ(squareSize(), before + row.change);
    }

    // In the tree Space checks the selected file as a click on its icon
    // does, and Delete drops it as "Drop From List" does; a root is left alone.
    CTreeFiles* tree = frame->leftView()->tree();
    QTreeWidgetItem* item = tree->FileItem(index);
    // Key presses need the focus on the tree, and they act on its current item.
    tree->setFocus();
    tree->setCurrentItem(item);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(CTreeFiles::ImageOf(item), kImageChecked);
    EXPECT_EQ(CheckedResultFiles(workspace).size(), 1u);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(CTreeFiles::ImageOf(item), kImageUnchecked);
    QTreeWidgetItem* root = tree->RootItem(FileCategory::EvaluatedBackground);
    tree->setCurrentItem(root);
    QTest::keyClick(tree, Qt::Key_Space);
    QTest::keyClick(tree, Qt::Key_Delete);
    // Neither key has touched the root: it keeps its category picture, and the file below it is
    // still listed.
    EXPECT_EQ(CTreeFiles::ImageOf(root), kImageCategory);
    EXPECT_EQ(workspace.Items(FileCategory::EvaluatedBackground).size(), 1u);
    // Enter shows the selected result as a double click on its label does.
    tree->setCurrentItem(item);
    QTest::keyClick(tree, Qt::Key_Return);
    // One window from the launch at the start and one from Enter.
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(frame->workArea()).size(), 2u);
    tree->setCurrentItem(item);
    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_TRUE(workspace.Items(FileCategory::EvaluatedBackground).empty());
    // The file is looked up again by its index, because the item pointer may not be used once the
    // file is dropped.
    EXPECT_EQ(tree->FileItem(index), nullptr);
    EXPECT_TRUE(recorder.entries.empty());
}

TEST_F(DesktopConventionsTest, AShortcutPressedDuringARunIsNotCarriedOutAfterIt)
{
    ASSERT_TRUE(active);
    testing::TempDir dir;
    bool pressed = false;
    // Ctrl+O arrives while the computation works. (Exit's Ctrl+Q is a
    // request to close the window, which stops the computation.)
    ComputationRunner pressing = [&](ComputationWindow& window) {
        // The key press is passed to the UI thread, as widgets may be used only there, and the
        // computation starts after it. The key thus arrives while the command is still running.
        return platform::RunInBackground([&]() {
            platform::RunOnUiThread([&]() {
                QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
                pressed = true;
            });
            return window.Run();
        });
    };
    // The old frame is destroyed first; assigning alone would build the new one while the old one
    // still existed on the same settings.
    frame.reset();
    frame = std::make_unique<CMainFrame>(settings, pressing);
    settings.WorkingDirectory = dir.path().string();  // the tree set it to the process's directory
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    Workspace& workspace = frame->leftView()->workspace();
    workspace.ToggleCheck(
        workspace.AddFile(FileCategory::Assay, dir.Write("run.mtr", "2 2 2 1 2 3 4 5 6 7 8\n"), "run.mtr")
            .index);
    platform::MessageRecorder recorder;
    platform::FileDialogScript script;
    script.answers = {std::nullopt};
    frame->Execute(kBackgroundComputation);
    // Shows that the key really was sent; without it, a dialog count of 0 would prove nothing.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(script.shown, 0);
    EXPECT_TRUE(recorder.entries.empty());
    // The ignored shortcut did not disturb the run either: its result is in the list.
    EXPECT_EQ(workspace.Items(FileCategory::EvaluatedBackground).size(), 1u);
    // Once the run is over the key works again.
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    // The count goes from 0 to 1, so the earlier key press was dropped and not kept for later. The
    // scripted Cancel ends this dialog.
    EXPECT_EQ(script.shown, 1);
}

TEST(ApplicationIcon, IsThePackagedPlateInEverySize)
{
    const QIcon icon = ApplicationIcon();
    QList<QSize> expected;
    for (int size : kApplicationIconSizes)
        expected.push_back(QSize(size, size));
    // Compares the order of the sizes as well as the sizes themselves.
    EXPECT_EQ(icon.availableSizes(), expected);
    for (int size : kApplicationIconSizes) {
        const QImage packaged(QStringLiteral(ORVELLE_SOURCE_DIR "/packaging/icons/orvelle-%1.png").arg(size));
        // A missing or unreadable picture loads as a null image; stopping here names the size
        // concerned.
        ASSERT_FALSE(packaged.isNull()) << size;
        // Both as the screen holds them (premultiplied alpha).
        constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
        // Compares pixel by pixel, which needs both images in one format.
        EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(kFormat),
                  packaged.convertToFormat(kFormat))
            << size;
    }
    ApplicationSettings settings;
    CMainFrame frame(settings);
    EXPECT_EQ(frame.windowIcon().availableSizes(), expected);
}

}  // namespace
}  // namespace orvelle::app
