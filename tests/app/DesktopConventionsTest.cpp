// What the main window shares with other desktop programs: the usual keys
// for opening an assay and quitting, and the application icon.
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Pictures.h"
#include "platform/FileDialogs.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

class DesktopConventionsTest : public ::testing::Test {
protected:
    DesktopConventionsTest()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        frame = std::make_unique<CMainFrame>(settings);
        frame->show();
        frame->activateWindow();
        active = QTest::qWaitForWindowActive(frame.get());
    }
    ~DesktopConventionsTest() override
    {
        frame.reset();
    }

    ApplicationSettings settings;
    std::unique_ptr<CMainFrame> frame;
    bool active = false;
};

TEST_F(DesktopConventionsTest, OpenAndExitHaveTheUsualKeysAndKeepTheirTexts)
{
    const struct {
        int command;
        const char* text;
        QKeySequence key;
    } rows[] = {
        {kOpenAssayFile, "&Open Assay File", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {kExit, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {kOpenEvaluatedBackground, "Open &Evaluated Background File", QKeySequence()},
        {kBackgroundComputation, "&Background  computation", QKeySequence()},
        {kOnlineHelp, "Online help", QKeySequence()},
    };
    for (const auto& row : rows) {
        QAction* action = frame->action(row.command);
        ASSERT_NE(action, nullptr) << row.text;
        EXPECT_EQ(action->text().toStdString(), row.text);
        EXPECT_EQ(action->shortcut(), row.key) << row.text;
    }
}

TEST_F(DesktopConventionsTest, CtrlOOpensAnAssayAndCtrlQCloses)
{
    ASSERT_TRUE(active);
    testing::TempDir dir;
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

    QTest::keyClick(frame.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame->isVisible());
}

TEST(ApplicationIcon, IsThePackagedPlateInEverySize)
{
    const QIcon icon = ApplicationIcon();
    QList<QSize> expected;
    for (int size : kApplicationIconSizes)
        expected.push_back(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), expected);
    for (int size : kApplicationIconSizes) {
        const QImage packaged(QStringLiteral(ORVELLE_SOURCE_DIR "/packaging/icons/orvelle-%1.png").arg(size));
        ASSERT_FALSE(packaged.isNull()) << size;
        // Both as the screen holds them (premultiplied alpha).
        constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
        EXPECT_EQ(icon.pixmap(size, size).toImage().convertToFormat(kFormat), packaged.convertToFormat(kFormat))
            << size;
    }
    ApplicationSettings settings;
    CMainFrame frame(settings);
    EXPECT_EQ(frame.windowIcon().availableSizes(), expected);
}

}  // namespace
}  // namespace orvelle::app
