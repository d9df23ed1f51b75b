// Escape and the close box on the dialogs Orvelle adds to the File and
// Computation menus mean "no": the command writes nothing, says nothing and
// asks nothing more.
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/Launchers.h"
#include "app/MainFrame.h"
#include "compute/SyntheticAssay.h"
#include "platform/Messages.h"
#include "support/MainFrameFixture.h"
#include "support/Watchdog.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;

// The fixture lists and checks two assays and opens a background in a matrix window, so that the
// commands have data and a picture to work on. Answering runs one command while a timer replies to
// its dialogs. The test then compares the messages, the files on disk and the listed assays with
// the state before.
class OwnDialogsEscapeTest : public testing::MainFrameFixture {
protected:
    OwnDialogsEscapeTest()
    {
        SyntheticAssayParameters q;
        q.plates = 3;
        q.rows = 4;
        q.columns = 6;
        for (const char* name : {"first.mtr", "second.mtr"})
            workspace().ToggleCheck(workspace()
                                        .AddFile(FileCategory::Assay,
                                                 dir.Write(name, SyntheticAssayText(MakeSyntheticAssay(q))),
                                                 name)
                                        .index);
        const std::string background = dir.Write("first_1.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  6.0  ");
        LaunchMatrixDisplay(
            frame->launchContext(),
            workspace().AddFile(FileCategory::EvaluatedBackground, background, "first_1.bgr").index);
    }

    // Runs the command, answering every modal dialog that comes up with
    // `answer`; the captions of the dialogs shown.
    std::vector<std::string> Answering(int command, const std::function<void(QDialog*)>& answer)
    {
        std::vector<std::string> shown;
        // A QPointer becomes null when its dialog is destroyed. A later dialog that happens to get
        // the same address is then still seen as new.
        QPointer<QDialog> last;
        QTimer timer;
        timer.setInterval(10);
        // Execute does not return while a modal dialog is open, so the answer has to come from a
        // timer that fires inside the dialog's own event loop.
        QObject::connect(&timer, &QTimer::timeout, [&]() {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The timer fires every 10 ms and may find the same dialog several times before it
            // closes; it must be answered and counted once.
            if (dialog == nullptr || dialog == last)
                return;
            // Noted before answering, because the answer may run events and let the timer in
            // again.
            last = dialog;
            shown.push_back(dialog->windowTitle().toStdString());
            answer(dialog);
        });
        timer.start();
        testing::WaitingFor waiting("the command's dialogs");
        frame->Execute(command);
        return shown;
    }
};

TEST_F(OwnDialogsEscapeTest, EscapeAndTheCloseBoxWriteNothing)
{
    const struct {
        const char* how;
        std::function<void(QDialog*)> answer;
    } answers[] = {
        {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"the close box", [](QDialog* d) { d->close(); }},
    };
    const struct {
        const char* name;
        int command;
    } commands[] = {
        {"Import Plate Data", kImportPlateData}, {"Open Layout", kOpenLayout}, {"Export As CSV", kExportCsv},
        {"Save Picture As", kSavePicture},       {"Save Report", kSaveReport}, {"Normalize", kNormalize},
    };
    // Taken once, after the fixture has written its own files, and used for all twelve runs, two
    // answers to six commands.
    const std::set<std::string> before = testing::FilesIn(dir);
    const size_t assays = workspace().Items(FileCategory::Assay).size();
    for (const auto& answer : answers) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " answered by " + answer.how);
            // A new recorder for each run, so that a message counts against the command that
            // showed it.
            MessageRecorder recorder;
            // One dialog, though two assays and a background are checked.
            EXPECT_EQ(Answering(command.command, answer.answer).size(), 1u);
            EXPECT_EQ(recorder.Texts(), std::vector<std::string>());
            EXPECT_EQ(testing::FilesIn(dir), before);
            EXPECT_EQ(workspace().Items(FileCategory::Assay).size(), assays);
        }
    }
}

}  // namespace
}  // namespace orvelle::app
