// File > Save Picture As... through the main frame.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "app/CommandHooks.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/PictureCommands.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindow.h"
#include "display/NewWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::ReadFile;
using testing::TempDir;

class PictureCommandsTest : public ::testing::Test {
protected:
    PictureCommandsTest() : savedHooks_(Hooks())
    {
        QApplication::setQuitOnLastWindowClosed(false);
        InstallCommandHooks(Hooks());
        frame = std::make_unique<CMainFrame>(settings);
        frame->show();
        settings.WorkingDirectory = dir.path().string();
    }
    ~PictureCommandsTest() override
    {
        frame.reset();
        Hooks() = savedHooks_;
    }

    TempDir dir;
    ApplicationSettings settings = testing::StartupSettings(dir.path().string());
    std::unique_ptr<CMainFrame> frame;

private:
    CommandHooks savedHooks_;
};

TEST_F(PictureCommandsTest, TheActiveWindowIsSavedAsTheChosenKindOfPicture)
{
    {
        MessageRecorder recorder;
        FileDialogScript script;
        frame->Execute(kSavePicture);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{kNoDisplayWindowOpen});
        EXPECT_EQ(script.shown, 0);
    }
    const std::string plate = dir.Write("run_1.bgr", " 2  3\n1.0 2.0 3.0\n4.0 5.0 6.0\n");
    display::DisplayWindow* window = display::OpenMatrixWindow(frame->workArea(), settings, {plate, "run_1.bgr"});
    ASSERT_NE(window, nullptr);
    const display::Picture picture = window->WholePicture();

    struct Case {
        const char* name;
        QSize size;  // of the PNG; empty for an SVG
    };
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
        EXPECT_TRUE(recorder.entries.empty()) << recorder.Texts()[0];
        EXPECT_EQ(script.lastFilter, kPictureFilter);
        if (c.size.isEmpty())
            EXPECT_NE(ReadFile(dir.File(c.name)).find("<svg"), std::string::npos);
        else
            EXPECT_EQ(QImage(QString::fromStdString(dir.File(c.name))).size(), c.size);
    }

    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {dir.File("plate.gif"), std::nullopt};
    frame->Execute(kSavePicture);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"The picture plate.gif needs the extension .png or .svg."});
    frame->Execute(kSavePicture);  // cancelled: nothing is said or written
    EXPECT_EQ(recorder.entries.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("plate.gif")));
}

}  // namespace
}  // namespace orvelle::app
