// The main frame's own commands (copy, zoom, toolbar, help, About, exit),
// the dialogs and launchers behind the menu, the colour legend, and start-up.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/KelvoraView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Pictures.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindows.h"
#include "display/NewWindow.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/Dialogs.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::MessageRecorder;
using testing::AnswerNextDialog;
using testing::TempDir;

using CommandsTest = testing::MainFrameFixture;

// Drives the main frame by command number and checks what the user would meet: recorded messages,
// dialog captions, windows and pixels. The fixture supplies `frame` and `settings`, which the
// tests change in place before executing a command. Recorders and dialog answers have to be set up
// before Execute, since a modal dialog holds that call until something closes it. Tests outside
// the fixture check pictures, legend labels and start-up directly, and those built when
// ORVELLE_APP is defined run the real program as a child process and judge its exit code, output
// and files.
TEST_F(CommandsTest, CopyAndZoomWithoutADisplayWindowSayWhichKindIsMissing)
{
    const struct {
        int command;
        int displayKind;
        const char* message;
    } rows[] = {
        {kCopyPicture, 0, "No Matrix Window Open"},
        {kCopyPictureWindow, 0, "No Matrix Window Open"},
        {kCopyHistogram, 0, "No Histogram Window Open"},
        {kCopyHistogramWindow, 0, "No Histogram Window Open"},
        {kZoomIn, 0, "No Matrix Window Open"},
        {kZoomOut, 0, "No Matrix Window Open"},
        {kZoomIn, 1, "No Histogram Window Open"},
        {kZoomOut, 1, "No Histogram Window Open"},
        // The histogram copies ask for a histogram whatever was activated last.
        {kCopyHistogram, 1, "No Histogram Window Open"},
        {kCopyPicture, 1, "No Matrix Window Open"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // The kind is set by hand with no window open, so the message depends on this value alone:
        // zooming follows it, the copy commands do not.
        display::DisplayWindows::Of(frame->workArea()).ActiveDisplayKind = row.displayKind;
        MessageRecorder recorder;
        frame->Execute(row.command);
        // An assertion rather than an expectation, because the next line reads the first entry and
        // must not run when nothing was recorded.
        ASSERT_EQ(recorder.Texts(), std::vector<std::string>{row.message});
        EXPECT_EQ(recorder.entries[0].icon, platform::MessageIcon::Warning);
    }
}

TEST_F(CommandsTest, EveryComputationCommandReachesItsLauncher)
{
    // With nothing listed each launcher says what it is missing; the display
    // commands find nothing checked and show nothing.
    const struct {
        int command;
        const char* message;  // nullptr: nothing is shown
    } rows[] = {
        {kApproximation, "No Evaluated Background File in List"},
        {kRemoveBackground, "Check one assay file"},
        {kWellCorrection, "No Assay File in List"},
        {kHitSigmaBackground, "No Assay File in List"},
        {kSelectHits, "No Assay File in List"},
        {kKMeansPartitioning, "No Assay File in List"},
        {kBackgroundComputation, "No Assay File in List"},
        {kShowTable, nullptr},
        {kShowHistogram, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // A new recorder for each row keeps the messages of one command from counting for the
        // next.
        MessageRecorder recorder;
        frame->Execute(row.command);
        EXPECT_EQ(recorder.Texts(), row.message == nullptr ? std::vector<std::string>{}
                                                           : std::vector<std::string>{row.message});
    }
    // The last two rows expect no message, which alone would not show that they opened nothing;
    // the empty work area does.
    EXPECT_TRUE(frame->workArea()->subWindowList().empty());
}

// Closes the modal dialog a command opens and reports its caption.
std::string CaptionOfDialogOpenedBy(CMainFrame& frame, int command)
{
    std::string caption;
    // Set up before Execute and kept until it returns, because the handler has to run while the
    // command is still waiting in its dialog.
    const auto answer =
        AnswerNextDialog("the dialog of command " + std::to_string(command), [&caption](QDialog& dialog) {
            caption = dialog.windowTitle().toStdString();
            // Closing the dialog lets Execute return. If no dialog appeared the caption stays
            // empty and matches no row of the caller.
            dialog.reject();
        });
    frame.Execute(command);
    return caption;
}

TEST_F(CommandsTest, TheMenuOpensItsDialogsModally)
{
    const struct {
        int command;
        const char* caption;
    } rows[] = {
        {kInitialComputationProperties, "Initial Computation Properties"},
        {kCurrentDirectory, "Change Current Directory"},
        {kAbout, "About Orvelle"},
        {kInitialMatrixProperties, "Properties"},
        {kActiveMatrixProperties, "Current Window Properties"},
        {kActiveHistogramProperties, "Current Histogram Properties"},
        {kZoomProperties, "Zoom"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CaptionOfDialogOpenedBy(*frame, row.command), row.caption) << row.command;
}

TEST_F(CommandsTest, TheDialogsShowEveryLabelWhole)
{
    // At the default font a label's text is wider than the room the dialog
    // layout gives it; it takes the room it needs instead of being cut.
    const int commands[] = {kInitialComputationProperties, kCurrentDirectory,
                            kInitialMatrixProperties,      kActiveMatrixProperties,
                            kActiveHistogramProperties,    kZoomProperties};
    for (int command : commands) {
        std::vector<std::string> cut;
        const auto answer =
            AnswerNextDialog("the dialog of command " + std::to_string(command), [&cut](QDialog& dialog) {
                // findChildren searches nested widgets as well, so labels inside group boxes or
                // panels are measured too. A size hint wider than the label itself means that its
                // text is cut.
                for (QLabel* label : dialog.findChildren<QLabel*>())
                    if (!label->text().isEmpty() && label->sizeHint().width() > label->width())
                        cut.push_back(label->text().toStdString());
                dialog.reject();
            });
        frame->Execute(command);
        // The text after the check is evaluated only when the check fails, and then `cut` has a
        // first element to show.
        EXPECT_TRUE(cut.empty()) << command << ": " << cut.front();
    }
    // The k-means properties come before each run.
    TempDir dir;
    // With nothing listed this command stops at a message, as the launcher test shows, so an assay
    // is added and checked first to get as far as the dialog.
    frame->leftView()->workspace().ToggleCheck(
        frame->leftView()
            ->workspace()
            .AddFile(FileCategory::Assay, dir.Write("a.mtr", "1 1 1 1"), "a.mtr")
            .index);
    settings.WorkingDirectory = dir.path().string();
    std::vector<std::string> cut;
    // Guards against an empty success: without the dialog no label would be measured and `cut`
    // would be empty as well.
    bool seen = false;
    const auto answer = AnswerNextDialog("the K-means properties", [&](QDialog& dialog) {
        seen = dialog.windowTitle() == "K-means properties";
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->sizeHint().width() > label->width())
                cut.push_back(label->text().toStdString());
        dialog.reject();
    });
    MessageRecorder recorder;
    frame->Execute(kKMeansPartitioning);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cut.empty()) << cut.front();
}

TEST_F(CommandsTest, OnlineHelpAndHelpOnlineOpenTheHelpPage)
{
    settings.HelpPageUrl = "file:///opt/orvelle/share/doc/orvelle/README.md";
    platform::UrlRecorder urls;
    MessageRecorder recorder;
    frame->Execute(kOnlineHelp);
    // The button in the left view has to lead to the same page as the menu command, hence the same
    // address twice below.
    QTest::mouseClick(frame->leftView()->helpButton(), Qt::LeftButton);
    EXPECT_EQ(urls.urls, (std::vector<std::string>{settings.HelpPageUrl, settings.HelpPageUrl}));
    EXPECT_TRUE(recorder.entries.empty());

    // No browser could be started: both say so and where the guide is.
    urls.opens = false;
    // The recorder was still empty after the successful openings, so the two texts compared below
    // come from these two attempts.
    frame->Execute(kOnlineHelp);
    QTest::mouseClick(frame->leftView()->helpButton(), Qt::LeftButton);
    const std::string said =
        "No web browser could be started to show the help page.\nThe guide is at "
        "/opt/orvelle/share/doc/orvelle/README.md";
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{said, said}));
    settings.HelpPageUrl = "https://example.org/orvelle/guide";
    EXPECT_EQ(NoBrowserMessage(settings.HelpPageUrl),
              "No web browser could be started to show the help page.\nThe guide is at "
              "https://example.org/orvelle/guide");
}

TEST_F(CommandsTest, TheZoomToolbarFloatsAtItsPlaceAndComesBack)
{
    QToolBar* toolbar = frame->zoomToolbar();
    ASSERT_NE(toolbar, nullptr);
    // The toolbar has the frame as its parent and is still a window of its own, which is what
    // makes it float.
    EXPECT_TRUE(toolbar->isWindow());
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->parentWidget(), frame.get());  // owned: it stays above the frame
    // Without a window manager the frame's menu bar lies at the top of the
    // screen, where 300, 0 would cover its titles: the toolbar goes just to
    // the right of the last title instead, at the bar's height.
    QMenuBar* bar = frame->menuBar();
    // The menu bar's rectangle in screen coordinates, so that it can be compared with the position
    // of the toolbar, a top-level window.
    const QRect titles(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QPoint place = toolbar->pos();
    // Which branch runs depends on where the platform puts the frame, so both placements are
    // described and `place` is kept for the reopening below.
    if (titles.intersects(QRect(QPoint(300, 0), toolbar->frameGeometry().size()))) {
        // Action geometry is relative to the bar, so the bar's left edge is added: a bar at x 20
        // whose last title ends at 180 asks for a place beyond 200.
        EXPECT_GT(place.x(), titles.left() + bar->actionGeometry(bar->actions().back()).right());
        EXPECT_EQ(place.y(), titles.top());
        for (QAction* title : bar->actions())
            EXPECT_FALSE(
                toolbar->frameGeometry().intersects(bar->actionGeometry(title).translated(titles.topLeft())))
                << title->text().toStdString();
    } else {
        EXPECT_EQ(place, QPoint(300, 0));
    }
    EXPECT_EQ(toolbar->allowedAreas(), Qt::NoToolBarArea);
    EXPECT_EQ(toolbar->iconSize(), QSize(49, 13));
    const QList<QAction*> buttons = toolbar->actions();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Zoom In");
    // Written as literal numbers, so giving either button another command number fails here.
    EXPECT_EQ(buttons[0]->property("commandId").toInt(), 32786);
    EXPECT_EQ(buttons[1]->text(), "Zoom Out");
    EXPECT_EQ(buttons[1]->property("commandId").toInt(), 32787);

    // Closed by the user, the command shows a new one at the same place.
    toolbar->close();
    // The guarded pointer turns null when the toolbar is destroyed, which shows that the command
    // replaces the closed one instead of leaving it behind the new one.
    QPointer<QToolBar> old = toolbar;
    frame->Execute(kZoomToolbar);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(frame->zoomToolbar(), nullptr);
    EXPECT_TRUE(frame->zoomToolbar()->isVisible());
    EXPECT_EQ(frame->zoomToolbar()->pos(), place);
    MessageRecorder recorder;
    // Pressing the new toolbar's first button shows that it is connected to the zoom command, not
    // merely drawn.
    frame->zoomToolbar()->actions()[0]->trigger();
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Matrix Window Open"});
}

TEST(ZoomPictures, APlusAndAMinusInLightBlueOnADarkBlueSquare)
{
    const QImage plus = ZoomPicture(true).toImage();
    const QImage minus = ZoomPicture(false).toImage();
    EXPECT_EQ(plus.size(), QSize(49, 13));
    EXPECT_EQ(minus.size(), QSize(49, 13));
    // A point near the edge of the square, clear of the sign. In a picture of 49 by 13 the centre
    // is 24, 6.
    const QColor dark = plus.pixelColor(19, 1);
    const QColor light = plus.pixelColor(24, 6);  // the centre of the sign
    // Bounds instead of exact shades leave room to adjust the blues: a blue of 140 passes as long
    // as red stays below 80.
    EXPECT_LT(dark.blue(), 160);
    EXPECT_GT(dark.blue(), dark.red() + 60);
    EXPECT_GT(light.blue(), 200);
    EXPECT_GT(light.red(), dark.red() + 60);
    EXPECT_EQ(minus.pixelColor(24, 6), light);
    // The vertical bar tells them apart.
    EXPECT_EQ(plus.pixelColor(24, 3), light);
    // Three pixels above the centre the plus still has its bar, while the minus already shows the
    // square.
    EXPECT_EQ(minus.pixelColor(24, 3), dark);
}

TEST(Legend, LabelsFromTopToBottom)
{
    const struct {
        float maximum, minimum;
        std::array<const char*, 5> labels;
    } rows[] = {
        {3.0f, -3.0f, {"3.000", "1.500", "0.000", "-1.500", "-3.000"}},
        {10.0f, 0.0f, {"10.000", "7.500", "5.000", "2.500", "0.000"}},
        // A maximum below the minimum is drawn as it is.
        {-1.0f, 1.0f, {"-1.000", "-0.500", "0.000", "0.500", "1.000"}},
        {0.1f, 0.1f, {"0.100", "0.100", "0.100", "0.100", "0.100"}},
    };
    for (const auto& row : rows) {
        // Five labels divide the range into four equal steps: from 10 to 0 the step is 2.5, from 3
        // to -3 it is 1.5. Equal ends give the same label five times.
        const std::array<std::string, 5> labels = LegendLabels(row.maximum, row.minimum);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(labels[i], row.labels[i]) << row.maximum << " " << row.minimum << " label " << i;
    }
}

TEST_F(CommandsTest, TheLegendRunsFromRedThroughWhiteToBlue)
{
    const QImage view = frame->leftView()->grab().toImage();
    const struct {
        // Green and blue rise by 3 a strip from red, reaching 255 at strip 85 (85 x 3); then red
        // and green fall by 3, so strip 86 has 252 and strip 169 has 255 - 84 x 3 = 3.
        int strip;
        QColor colour;
    } rows[] = {{0, QColor(255, 0, 0)},
                {1, QColor(255, 3, 3)},
                {85, QColor(255, 255, 255)},
                {86, QColor(252, 252, 255)},
                {169, QColor(3, 3, 255)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.strip);
        EXPECT_EQ(LegendStripColor(row.strip), row.colour);
        // Strips are one pixel high and start at y 330. The x values take both edges of the
        // legend, 65 and 94, and a point between them.
        for (int x : {65, 80, 94})
            EXPECT_EQ(view.pixelColor(x, 330 + row.strip), row.colour) << x;
    }
    // Nothing of the legend outside its strips.
    const QColor background = view.pixelColor(64, 400);
    // At y 400 the legend shows strip 400 - 330 = 70. Unless the background differs from that
    // colour, the comparisons beside it would prove nothing.
    EXPECT_NE(background, LegendStripColor(70));
    EXPECT_EQ(view.pixelColor(95, 400), background);
    EXPECT_EQ(view.pixelColor(80, 329), background);
    // Strip 169 lies at y 499, so this is the first row below the legend, as 329 is the last one
    // above it.
    EXPECT_EQ(view.pixelColor(80, 500), background);
}

// Counts the pixels of `rect` that differ from the background, edges included, since the right and
// bottom of a QRect lie inside it. The rectangle must lie within the image.
int InkedPixels(const QImage& image, const QRect& rect, const QColor& background)
{
    int inked = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            inked += image.pixelColor(x, y) != background;
    return inked;
}

TEST_F(CommandsTest, SetLegendRangeRepaintsTheLabels)
{
    CLeftView* view = frame->leftView();
    const QImage before = view->grab().toImage();
    // Taken at x 4, to the left of the labels, which start at x 9.
    const QColor background = before.pixelColor(4, 400);
    // Each label starts at x 9 at its top; "Files:" at 5, 10.
    for (int top : kLegendLabelTop)
        EXPECT_GT(InkedPixels(before, QRect(9, top, 50, 14), background), 10) << top;
    EXPECT_EQ(InkedPixels(before, QRect(0, 0, 65, 9), background), 0);
    EXPECT_GT(InkedPixels(before, QRect(5, 10, 40, 14), background), 10);

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            // False passes the event on, so the view still paints itself while being counted.
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    settings.SetLegendRange(10.0f, 0.0f);
    // The repaint arrives through the event loop, which has to run before the count can change.
    EXPECT_TRUE(QTest::qWaitFor([&counter]() { return counter.paints > 0; }));
    view->removeEventFilter(&counter);
    EXPECT_GT(counter.paints, 0);
    // "10.000" is wider than "3.000": the top label changed.
    const QImage after = view->grab().toImage();
    // Only the area around the top label is compared, so a change elsewhere in the view cannot
    // make this pass.
    EXPECT_NE(after.copy(9, 320, 56, 14), before.copy(9, 320, 56, 14));
}

TEST_F(CommandsTest, ExitForgetsTheDisplayWindowsAndCloses)
{
    TempDir dir;
    // The matrix windows below are opened from `settings`, so a small matrix of two rows and three
    // columns is put in its output file first.
    settings.OutputPath = dir.Write("run_1.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  6.0  ");
    settings.OutputName = "run_1.bgr";
    // Guarded pointers can still be asked after the frame is gone, when plain ones would dangle.
    QPointer<display::CNewWindow> first = display::OpenMatrixWindow(frame->workArea(), settings);
    QPointer<display::CNewWindow> second = display::OpenMatrixWindow(frame->workArea(), settings);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    ASSERT_EQ(display::OpenWindows<display::CNewWindow>(frame->workArea()).size(), 2u);
    frame->Execute(kExit);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->zoomToolbar()->isVisible());
    // The lists are empty, the windows still there until the frame goes.
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(frame->workArea()).empty());
    EXPECT_FALSE(first.isNull());
    frame.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // The record of the active windows went with the work area: nothing is
    // left pointing at the windows.
}

TEST(Startup, MainWindowWithCaptionAndTheGuideAsHelpPage)
{
    // The frames of this test come and go; closing the last window must not end the application
    // that other tests share.
    QApplication::setQuitOnLastWindowClosed(false);
    TempDir dir;
    const std::string guide = dir.Write("README.md", "# Orvelle\n");
    ApplicationSettings settings;
    {
        // The first place does not exist and the second does, so a missing guide has to be passed
        // over rather than end the search.
        auto frame = StartMainWindow(settings, {dir.File("missing/README.md"), guide});
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle(), " Orvelle");
        EXPECT_EQ(settings.HelpPageUrl, "file://" + guide);
        EXPECT_EQ(settings.UseLogTransform, 1);
        EXPECT_EQ(settings.WorkingDirectory, CurrentDirectory());
    }
    {
        ApplicationSettings other;
        auto frame = StartMainWindow(other, {dir.File("missing/README.md")});
        EXPECT_FALSE(other.HelpPageUrl.empty());  // the built-in address stays
        EXPECT_EQ(other.HelpPageUrl.rfind("file://", 0), std::string::npos);
    }
    EXPECT_EQ(HelpPageUrlFor({}), "");
    // The order counts because the search goes down the list: the installed guide comes before the
    // source tree's, and HTML before Markdown.
    EXPECT_EQ(GuideLocations("/opt/orvelle/bin", "/src/orvelle"),
              (std::vector<std::string>{"/opt/orvelle/bin/../share/doc/orvelle/guide.html",
                                        "/opt/orvelle/bin/../share/doc/orvelle/guide.md",
                                        "/src/orvelle/docs/guide.md"}));
}

#ifdef ORVELLE_APP
struct ProgramRun {
    int exitCode;
    std::string out, err;
};

// Runs the application, killed after `timeoutMs` (exit code -1).
ProgramRun RunApp(const QStringList& arguments, int timeoutMs = 30000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program open its windows and take pictures on a machine
    // without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVELLE_APP), arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to end, so that it is not still running when `process` is
        // destroyed.
        process.waitForFinished();
        return {-1, "", "timed out"};
    }
    // A crash is reported as -2, apart from the timeout's -1 and from the codes the program
    // returns itself.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

TEST(Program, HelpAndVersion)
{
    const ProgramRun help = RunApp({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Only the first line of the help is fixed, so options can be added to the text below it
    // without changing the test.
    EXPECT_EQ(help.out.rfind("Usage: orvelle [OPTION]... [FILE]\n", 0), 0u) << help.out;
    const ProgramRun version = RunApp({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("orvelle (Orvelle) ") + ORVELLE_VERSION + "\n");
}

TEST(Program, StartsDespiteSwitchesItDoesNotKnow)
{
    // As desktop programs do: a launcher may pass switches meant for others.
    TempDir dir;
    const std::string picture = dir.File("window.png");
    // The unknown switches come first: skipping them must not swallow --screenshot as if it were
    // their value.
    const ProgramRun run = RunApp({"--frobnicate", "-x", "--screenshot", QString::fromStdString(picture)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(QImage(QString::fromStdString(picture)).isNull());
}

// A screenshot name that is no regular file is refused at once, where a FIFO
// would have kept the program waiting for a reader for ever.
TEST(Program, RefusesAScreenshotThatIsNoRegularFile)
{
    TempDir dir;
    const std::string fifo = dir.File("picture.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.png");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const std::string& picture : {fifo, folder}) {
        SCOPED_TRACE(picture);
        // Five seconds in place of thirty: a program stuck on the FIFO is killed and returns -1,
        // which fails the check for 1.
        const ProgramRun run = RunApp({QString::fromStdString("--screenshot=" + picture)}, 5000);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(
            run.err.find("orvelle: cannot write the picture " + picture + ": it is not a regular file\n"),
            std::string::npos)
            << run.err;
        // Looked at again after the run: the name must not have been replaced by a regular file
        // along the way.
        struct stat info {};
        ASSERT_EQ(::stat(picture.c_str(), &info), 0);
        EXPECT_FALSE(S_ISREG(info.st_mode));
    }
    // No temporary picture was left beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(Program, StartsWithAFileNamedOnTheCommandLineWithoutReadingIt)
{
    TempDir dir;
    const std::string picture = dir.File("window.png");
    // The named file does not even exist: it is neither read nor listed.
    const ProgramRun run =
        RunApp({"--screenshot", QString::fromStdString(picture), QString::fromStdString(dir.File("x.mtr"))});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull());
    // The picture must have at least the size of a whole main window, so a decodable but tiny
    // image does not pass.
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 610);
}
#endif

}  // namespace
}  // namespace orvelle::app
