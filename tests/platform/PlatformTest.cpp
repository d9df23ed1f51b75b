// The platform layer: filters, dialog units, number exchange with its
// prompts, the test doubles, and the progress window.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include <memory>

#include "platform/DataExchange.h"
#include "platform/DialogUnits.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/ModalDialogs.h"
#include "platform/ProgressWindow.h"
#include "platform/Shell.h"
#include "platform/UiThread.h"

namespace orvelle::platform {
namespace {

// The classic list is made of description|pattern pairs. Each pair becomes "description
// (patterns)", with ";" between patterns turned into a space and ";;" set between pairs. "*.*"
// becomes "*", which also matches names without a dot.
TEST(ToQtFilter, ConvertsClassicFilterLists)
{
    const struct {
        const char* classic;
        const char* qt;
    } rows[] = {
        {"Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||", "Input Files (*.mtr);;All Files (*)"},
        {"Evaluated Background Files (*.bgr)|*.bgr|All Files (*.*)|*.*||",
         "Evaluated Background Files (*.bgr);;All Files (*)"},
        // Patterns come from the pattern part, not from the description.
        {"Text (*.txt)|*.txt;*.out|", "Text (*.txt *.out)"},
        {"Reports|*.out||", "Reports (*.out)"},
        // Without the closing "||" the list still ends with its last pair.
        {"Sigma Distribution Files (*.sgm)|*.sgm", "Sigma Distribution Files (*.sgm)"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.classic);
        EXPECT_EQ(ToQtFilter(row.classic), row.qt);
    }
}

TEST(DialogUnits, ScaleByTheFontsAverageWidthAndHeight)
{
    // In a fixed-pitch font every letter is as wide as the average.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // A size in pixels keeps the font's measures independent of the screen's resolution.
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const DialogUnits units(font);
    // The expected values below are worked out from these two measures, so the test stops here if
    // they are wrong.
    ASSERT_EQ(units.averageCharWidth(), metrics.horizontalAdvance(QLatin1Char('x')));
    ASSERT_EQ(units.charHeight(), metrics.height());
    const int w = units.averageCharWidth();
    const int h = units.charHeight();

    // Four horizontal units are one average width, eight vertical ones a
    // line; fractions round to the nearest pixel, halves upwards.
    for (int u : {0, 1, 2, 3, 4, 5, 8, 13, 194, 244})
        EXPECT_EQ(units.X(u), (u * w * 2 + 4) / 8) << u;
    // This is u * h / 8 with a half added before the integer division. With h = 15, 4 units are
    // 7.5 pixels, and (4 * 15 * 2 + 8) / 16 gives 8.
    for (int u : {0, 1, 3, 4, 8, 12, 14, 193})
        EXPECT_EQ(units.Y(u), (u * h * 2 + 8) / 16) << u;
    EXPECT_EQ(units.X(4), w);
    EXPECT_EQ(units.Y(8), h);

    // A rectangle converts its corners, so a control's right edge lands
    // where the next control's left edge would.
    const QRect rect = units.Rect(1, 3, 2, 5);
    EXPECT_EQ(rect.left(), units.X(1));
    EXPECT_EQ(rect.top(), units.Y(3));
    // The width is the difference of two converted edges, not a converted width. With w = 7, X(1)
    // = 2, X(2) = 4 and X(3) = 5: the width must be 3, where X(2) would overshoot by a pixel.
    // left() + width() is used because QRect::right() is one less.
    EXPECT_EQ(rect.left() + rect.width(), units.X(3));
    EXPECT_EQ(rect.top() + rect.height(), units.Y(8));
}

TEST(DialogUnits, DialogGeometryIsTheClientSizeInTheDialogFont)
{
    const DialogUnits units;
    QWidget dialog;
    SetDialogGeometry(&dialog, units, 194, 193);
    EXPECT_EQ(dialog.size(), QSize(units.X(194), units.Y(193)));
    // The dialog also takes over the font the units were measured with, so that its text keeps the
    // proportions of its layout.
    EXPECT_EQ(dialog.font(), units.font());
    QWidget child(&dialog);
    PlaceControl(&child, units, 125, 73, 21, 12);
    // The child's geometry is relative to its parent, so the converted rectangle is compared
    // without any offset.
    EXPECT_EQ(child.geometry(), units.Rect(125, 73, 21, 12));
}

// 1234567 has seven digits, one more than is shown, so it is rounded and switches to the exponent
// form 1.23457e+06.
TEST(DataExchange, ShowsNumbersWithSixSignificantDigits)
{
    QLineEdit edit;
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {3.0, "3"}, {0.005, "0.005"}, {1.0 / 3.0, "0.333333"}, {-2.5, "-2.5"}, {1234567.0, "1.23457e+06"}};
    for (const auto& row : rows) {
        ShowNumber(&edit, row.value);
        EXPECT_EQ(edit.text().toStdString(), row.text);
    }
    ShowInteger(&edit, -40);
    EXPECT_EQ(edit.text().toStdString(), "-40");
}

// Blanks and tabs around a number are accepted, but the whole remaining text must be one number:
// "3 4" and "2,5" are refused and not read as far as they go. 1e39 is a valid double but exceeds
// the largest float, about 3.4e38.
TEST(DataExchange, ReadsFloatsOrPromptsOnce)
{
    const struct {
        const char* text;
        bool ok;
        float value;
    } rows[] = {
        {"2.5", true, 2.5f},
        {" \t3\t ", true, 3.0f},
        {"-0.75", true, -0.75f},
        {"0", true, 0.0f},
        {"", false, 0},
        {"abc", false, 0},
        {"2,5", false, 0},
        {"3 4", false, 0},
        // Beyond the range of a float, or not a finite number at all.
        {"1e39", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A recorder for each row takes the prompt in place of a message box and starts empty, so
        // its entries belong to this row alone.
        MessageRecorder recorder;
        QLineEdit edit(QString::fromUtf8(row.text));
        // No row holds 42, so finding it after a refusal shows that the target was not written.
        float value = 42.0f;
        EXPECT_EQ(ReadFloat(&edit, value), row.ok);
        if (row.ok) {
            EXPECT_EQ(value, row.value);
            EXPECT_TRUE(recorder.entries.empty());
        } else {
            EXPECT_EQ(value, 42.0f);  // untouched
            // Comparing the whole list also checks the count: a second prompt for the same text
            // would fail here.
            EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Please enter a number."});
        }
    }
}

// The bounds are inclusive, as 100 passes for 0 to 100 and 100.5 does not. 99999999999 is a whole
// number but does not fit an int, and gets the same prompt as a fraction. An unsigned field has
// one prompt for a negative number and for text that is no number.
TEST(DataExchange, ReadsIntegersWithTheirPromptsAndBounds)
{
    const struct {
        const char* text;
        int kind;            // 0 int, 1 int between 1 and 10, 2 unsigned, 3 float between 0 and 100
        const char* prompt;  // nullptr when the text is accepted
    } rows[] = {
        {"12", 0, nullptr},
        {" -4 ", 0, nullptr},
        {"1.5", 0, "Please enter an integer."},
        {"99999999999", 0, "Please enter an integer."},
        {"7", 1, nullptr},
        {"11", 1, "Please enter an integer between 1 and 10."},
        {"0", 1, "Please enter an integer between 1 and 10."},
        {"30", 2, nullptr},
        {"-1", 2, "Please enter a positive integer."},
        {"x", 2, "Please enter a positive integer."},
        {"100", 3, nullptr},
        {"100.5", 3, "Please enter a number between 0 and 100."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        MessageRecorder recorder;
        QLineEdit edit(QString::fromUtf8(row.text));
        int integer = 0;
        unsigned positive = 0;
        float real = 0.0f;
        bool ok = false;
        switch (row.kind) {
        case 0:
            ok = ReadInt(&edit, integer);
            break;
        case 1:
            ok = ReadInt(&edit, integer, 1, 10);
            break;
        case 2:
            ok = ReadUnsigned(&edit, positive);
            break;
        default:
            ok = ReadFloat(&edit, real, 0.0, 100.0);
            break;
        }
        // A row without a prompt is one that must be accepted, so the one field states both
        // expectations.
        EXPECT_EQ(ok, row.prompt == nullptr);
        if (row.prompt == nullptr)
            EXPECT_TRUE(recorder.entries.empty());
        else
            EXPECT_EQ(recorder.Texts(), std::vector<std::string>{row.prompt});
    }
}

TEST(MessageRecorder, TheInnermostRecorderTakesTheMessages)
{
    MessageRecorder outer;
    {
        MessageRecorder inner;
        ShowMessage("No Matrix Window Open");
        ShowMessage("Summary", MessageIcon::Information);
        // The entries are indexed next, so a missing one has to end the test here.
        ASSERT_EQ(inner.entries.size(), 2u);
        // The first call named no icon: a message is a warning unless its caller says otherwise.
        EXPECT_EQ(inner.entries[0].icon, MessageIcon::Warning);
        EXPECT_EQ(inner.entries[1].icon, MessageIcon::Information);
    }
    EXPECT_TRUE(outer.entries.empty());
    // The inner recorder died at the brace above, so the outer one takes messages again.
    // WindowMessages ends up in the same recorder as ShowMessage.
    WindowMessages messages;
    messages.Warning("Check one assay file");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"Check one assay file"});
}

// Doubles do not always die in the reverse order of their making (a fixture's
// double outlives a test's, a heap-made one goes early): the innermost alive
// takes the work, whichever went before it. Each kind keeps its own stack.
TEST(RecorderStack, TheInnermostLivingDoubleOfEachKindTakesTheWork)
{
    MessageRecorder first;
    auto second = std::make_unique<MessageRecorder>();
    UrlRecorder urls;  // another kind: takes no message
    auto third = std::make_unique<MessageRecorder>();
    ShowMessage("to the third");
    // The third recorder was made later and stays the innermost, so removing the one beneath it
    // must not change who takes the next message.
    second.reset();  // leaves from the middle of the stack
    ShowMessage("still to the third");
    EXPECT_EQ(third->Texts(), (std::vector<std::string>{"to the third", "still to the third"}));
    // The next in line is now the first recorder, because the second is already gone. A stack that
    // merely went back to the recorder before the third would reach a dead object.
    third.reset();
    ShowMessage("to the first");
    OpenUrl("file:///guide.html");

    EXPECT_EQ(first.Texts(), std::vector<std::string>{"to the first"});
    EXPECT_EQ(urls.urls, std::vector<std::string>{"file:///guide.html"});
    EXPECT_EQ(MessageRecorder::Innermost(), &first);
    // No script was made in this test, and the living recorders of other kinds do not count for
    // it.
    EXPECT_EQ(FileDialogScript::Innermost(), nullptr);
}

TEST(FileDialogScript, AnswersInTurnAndRecordsTheFilter)
{
    FileDialogScript script;
    script.answers = {std::string("/data/a.mtr"), std::nullopt};
    // Answers are used from the front of the list, whether the dialog is for opening or for
    // saving.
    EXPECT_EQ(AskOpenFileName("Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||"), "/data/a.mtr");
    EXPECT_EQ(script.lastDialog, "open");
    EXPECT_EQ(AskSaveFileName("Reports|*.out||"), std::nullopt);  // a Cancel
    EXPECT_EQ(script.lastDialog, "save");
    // The script keeps the filter as the caller wrote it, not in its Qt form.
    EXPECT_EQ(script.lastFilter, "Reports|*.out||");
    EXPECT_EQ(AskOpenFileName("x|*.x||"), std::nullopt);  // no answer left: Cancel
    // The third dialog counts as shown although the list held just two answers.
    EXPECT_EQ(script.shown, 3);
}

TEST(UrlRecorder, KeepsTheAddressesInsteadOfOpeningThem)
{
    UrlRecorder recorder;
    OpenUrl("file:///usr/share/doc/orvelle/README.md");
    EXPECT_EQ(recorder.urls, std::vector<std::string>{"file:///usr/share/doc/orvelle/README.md"});
}

TEST(WindowProgressHost, NoWorkAreaNoWindow)
{
    WindowProgressHost host(nullptr);
    // Null stands for having no window to show, so a caller must test the result before stepping
    // it.
    EXPECT_EQ(host.CreateProgress(5), nullptr);
}

TEST(WindowProgressHost, DrawsTheWaitWindowCentredOverTheWorkArea)
{
    QWidget area;
    area.resize(600, 400);
    // A child widget counts as visible only when its parents are shown, which the isVisible check
    // below depends on.
    area.show();
    WindowProgressHost host(&area);
    auto progress = host.CreateProgress(5);
    ASSERT_NE(progress, nullptr);

    auto* frame = area.findChild<QWidget*>(QStringLiteral("850"));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    // The window measures 260 by 90: (600 - 260) / 2 = 170 and (400 - 90) / 2 = 155.
    EXPECT_EQ(frame->geometry(), QRect(170, 155, 260, 90));
    auto* bar = frame->findChild<QProgressBar*>(QStringLiteral("851"));
    ASSERT_NE(bar, nullptr);
    // These are coordinates within the window: 30 pixels stay free on either side of the 200 wide
    // bar.
    EXPECT_EQ(bar->geometry(), QRect(30, 25, 200, 30));
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(bar->value(), 0);

    // The corners tested are the first and the last pixel of the 260 by 90 picture, while (10, 70)
    // lies below the bar and to its left, where the plain fill shows.
    const QImage picture = frame->grab().toImage();
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 0));  // outline
    EXPECT_EQ(picture.pixelColor(259, 89), QColor(0, 0, 0));
    EXPECT_EQ(picture.pixelColor(10, 70), QColor(204, 204, 183));  // fill
    // "Computation: please wait" in its colour (smoothed at the edges).
    int inked = 0, textColoured = 0;
    // This scans the strip above the bar, which starts at y = 25, over the bar's own columns.
    for (int y = 5; y < 25; ++y)
        for (int x = 30; x < 230; ++x) {
            // A comparison adds 0 or 1. The first count takes every pixel that differs from the
            // fill, the second just those in the exact text colour, which are fewer because of the
            // smoothing; hence the much lower threshold below.
            inked += picture.pixelColor(x, y) != QColor(204, 204, 183);
            textColoured += picture.pixelColor(x, y) == QColor(11, 11, 83);
        }
    EXPECT_GT(inked, 100);
    EXPECT_GT(textColoured, 5);
    for (int x = 0; x < 30; ++x)  // nothing left of the text
        EXPECT_EQ(picture.pixelColor(x, 12), x == 0 ? QColor(0, 0, 0) : QColor(204, 204, 183)) << x;

    for (int i = 0; i < 5; ++i)
        progress->Step();
    EXPECT_EQ(bar->value(), 5);
    progress->Step();  // past the end the bar starts over
    EXPECT_EQ(bar->value(), 1);

    // Destroying the progress object must remove the window at once: no event loop runs before the
    // next line looks for it.
    progress.reset();
    EXPECT_EQ(area.findChild<QWidget*>(QStringLiteral("850")), nullptr);
}

// The rows follow (steps - 1) % maximum + 1 once a step is made: 11 steps of 5 give 10 % 5 + 1 =
// 1, and 10 steps give 9 % 5 + 1 = 5. A multiple of the range thus shows a full bar, not an empty
// one. A maximum of 0 needs its own case, as it cannot be divided by.
TEST(ProgressPosition, PastTheEndTheBarStartsOver)
{
    const struct {
        long long steps;
        int maximum;
        int position;
    } rows[] = {
        {0, 5, 0},
        {1, 5, 1},
        {5, 5, 5},
        {6, 5, 1},
        {10, 5, 5},
        {11, 5, 1},
        // Hit selection on 12 plates takes P + 3 steps of a range of 5.
        {15, 5, 5},
        {16, 5, 1},
        {50, 50, 50},
        {51, 50, 1},
        {100, 50, 50},
        {3, 0, 0},  // no range: nothing to fill
    };
    for (const auto& row : rows)
        EXPECT_EQ(ProgressPosition(row.steps, row.maximum), row.position)
            << row.steps << " of " << row.maximum;
}

TEST(WindowProgressHost, StepsFromAWorkerAreAllCountedAndShownByTheEventLoop)
{
    QMdiArea area;
    area.resize(500, 300);
    area.show();
    WindowProgressHost host(&area);
    QProgressBar* bar = nullptr;
    const int result = RunInBackground([&]() {
        // Made from the worker: the window still belongs to the
        // user-interface thread.
        auto progress = host.CreateProgress(5);
        // Widgets may be touched on the user-interface thread alone, so the worker sends even its
        // look-ups there. The captured locals are used right after the call, which relies on
        // RunOnUiThread returning after the function has run.
        RunOnUiThread([&]() {
            bar = area.findChild<QProgressBar*>(QStringLiteral("851"));
            EXPECT_EQ(bar->thread(), area.thread());
        });
        for (int i = 0; i < 13; ++i)
            progress->Step();
        // Shown once the event loop has had its turn: 13 steps on 0 .. 5.
        int shown = -1;
        // The worker polls, for at least a second in the worst case, and sleeps off the
        // user-interface thread so that the event loop can draw the steps. The 13 steps have gone
        // round the bar twice: 12 % 5 + 1 = 3.
        for (int tries = 0; tries < 200 && shown != 3; ++tries) {
            QThread::msleep(5);
            RunOnUiThread([&]() { shown = bar->value(); });
        }
        EXPECT_EQ(shown, 3);
        return 7;
    });
    EXPECT_EQ(result, 7);
    // The progress object died on the worker at the end of the work, and its window must be gone
    // by the time the run returns.
    EXPECT_EQ(area.findChild<QWidget*>(QStringLiteral("850")), nullptr);
}

TEST(RunInBackground, TheWorkRunsOffThisThreadAndItsMessagesKeepTheirOrder)
{
    // The recorder is made on this thread, yet it must also take the messages shown from the
    // worker.
    MessageRecorder recorder;
    std::vector<bool> onUiThread;
    const int result = RunInBackground([&]() {
        onUiThread.push_back(OnUiThread());
        ShowMessage("first");
        ShowMessage("second", MessageIcon::Information);
        RunOnUiThread([&]() { onUiThread.push_back(OnUiThread()); });
        ShowMessage("third");
        return 1;
    });
    EXPECT_EQ(result, 1);
    // The first entry comes from the work itself, the second from the function it sent back to the
    // user-interface thread.
    EXPECT_EQ(onUiThread, (std::vector<bool>{false, true}));
    EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(recorder.entries[1].icon, MessageIcon::Information);
    EXPECT_FALSE(BackgroundRunActive());
    // A failure of the work reaches the caller.
    EXPECT_THROW(RunInBackground([]() -> int { throw std::runtime_error("disk gone"); }), std::runtime_error);
}

TEST(RunInBackground, InputToTheWindowsOpenAtTheStartIsDroppedNotQueued)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setGeometry(10, 10, 80, 30);
    window.show();
    // Until the window is exposed it gets no paint events, and the test counts those.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks]() { ++clicks; });
    // The filter runs on the user-interface thread while the worker reads the count, so the count
    // is atomic. Returning false lets each event go on to the window.
    struct PaintCounter : QObject {
        std::atomic<int> paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // Installed just before the run, so that paints from the first showing are not counted.
    window.installEventFilter(&counter);

    std::atomic<bool> clicked = false;
    std::atomic<bool> release = false;
    const int result = RunInBackground([&]() {
        // The click arrives through the window system while the work runs.
        RunOnUiThread([&]() {
            // Clicking the window handle instead of the button sends the click by way of the
            // window system, where input can be held back. The point (50, 25) lies inside the
            // button, which covers 10 to 89 across and 10 to 39 down.
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
            // This merely asks for a repaint; the paint event comes when the event loop gets its
            // turn during the run.
            window.update();
            clicked = true;
        });
        // The window keeps painting meanwhile.
        for (int tries = 0; tries < 400 && counter.paints == 0; ++tries)
            QThread::msleep(5);
        release = true;
        return counter.paints > 0 ? 1 : 0;
    });
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(release);
    EXPECT_EQ(result, 1);
    // A click that had been queued instead of dropped would be delivered here and raise the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);
    // After the run the same click works.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 25));
    EXPECT_EQ(clicks, 1);
    window.removeEventFilter(&counter);
}

TEST(SummaryBox, MultiLineSummariesKeepTheirLinesWhole)
{
    const std::string summary =
        "k-means assay separation analysis finished\n"
        "No. groups (K)    C-H pseudo-F-statistic   Group membership\n\n"
        "      2\t\t1234.567890\t\t 10 12\n"
        "      3\t\t987.654321\t\t 7 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22\n";
    // A summary needs both the information icon and more than a single short line: the same text
    // as a warning is none, nor is the one-line information below.
    EXPECT_TRUE(IsSummary(summary, MessageIcon::Information));
    EXPECT_FALSE(IsSummary(summary, MessageIcon::Warning));
    EXPECT_FALSE(IsSummary("No Input File Open", MessageIcon::Information));

    std::unique_ptr<QDialog> box = MakeSummaryBox(summary);
    EXPECT_EQ(box->windowTitle(), "Orvelle");
    auto* text = box->findChild<QPlainTextEdit*>(QStringLiteral("summaryText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText().toStdString(), summary);
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
    box->show();
    // Every line fits: nothing to scroll sideways, nothing to scroll down.
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);

    // The tabs stop every 8 characters, as a terminal shows the text: the
    // columns after them start at the characters of a line without tabs.
    {
        // The second line is a ruler with one digit per column. The "9" ends at column 7, so its
        // two tabs go to 8 and 16; the "10" ends at column 8, already on a stop, so its tabs go to
        // 16 and 24.
        const std::string columns =
            "k-means assay separation analysis finished\n"
            "0123456789012345678901234567890123456789\n"
            "      9\t\tA\n"
            "      10\t\tB\n"
            "      100\t\tC\n"
            "       1000\t\tD\n";
        std::unique_ptr<QDialog> columnsBox = MakeSummaryBox(columns);
        columnsBox->show();
        auto* view = columnsBox->findChild<QPlainTextEdit*>(QStringLiteral("summaryText"));
        // Gives the horizontal pixel position in front of a character, counted from the start of
        // its line; a tab counts as one character.
        const auto x = [view](int line, int column) {
            QTextCursor cursor(view->document()->findBlockByNumber(line));
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
            return view->cursorRect(cursor).x();
        };
        // In the first case six blanks, the "9" and two tabs make nine characters, so the "A" is
        // character 9 but stands in column 16.
        struct Case {
            int line, column;  // the character after the tabs
            int stop;          // the column it stands in
        } cases[] = {{2, 9, 16}, {3, 10, 24}, {4, 11, 24}, {5, 13, 24}};
        for (const Case& c : cases)
            EXPECT_EQ(x(c.line, c.column), x(1, c.stop)) << "line " << c.line;
    }

    // Taller than the screen: the box stays on it and scrolls.
    std::string tall;
    // The 400 lines are meant to exceed any usual screen height, which forces the vertical scroll
    // bar to appear.
    for (int i = 0; i < 400; ++i)
        tall += "      " + std::to_string(i) + "\t\t1.0\t\t 1 2 3\n";
    std::unique_ptr<QDialog> tallBox = MakeSummaryBox(tall);
    tallBox->show();
    auto* tallText = tallBox->findChild<QPlainTextEdit*>(QStringLiteral("summaryText"));
    EXPECT_LE(tallBox->height(), QApplication::primaryScreen()->availableGeometry().height());
    EXPECT_GT(tallText->verticalScrollBar()->maximum(), 0);
    // The vertical scroll bar takes some of the width, and the box must make up for it so that the
    // lines still fit.
    EXPECT_EQ(tallText->horizontalScrollBar()->maximum(), 0);
}

TEST(WrittenBox, OpensTheFileOrItsFolderOrNothing)
{
    // With two files written, the open button takes the first path alone, and the folder they
    // share is opened once.
    const std::vector<std::string> paths = {"/data/run/screen.html", "/data/run/screen.png"};
    struct Case {
        const char* button;  // empty: Escape
        std::vector<std::string> urls;
    } cases[] = {
        {"openWritten", {"file:///data/run/screen.html"}},
        {"showWrittenFolder", {"file:///data/run"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        UrlRecorder urls;
        std::unique_ptr<QDialog> box =
            MakeWrittenBox("The report was saved as\n/data/run/screen.html", paths);
        box->show();
        if (*c.button == '\0') {
            QTest::keyClick(box.get(), Qt::Key_Escape);
        } else {
            auto* button = box->findChild<QPushButton*>(QString::fromUtf8(c.button));
            ASSERT_NE(button, nullptr);
            button->click();
        }
        // Either button closes the box just as Escape does, so no case leaves it standing.
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(urls.urls, c.urls);
    }
    // A recorder takes the word as an information message.
    MessageRecorder recorder;
    // With a recorder alive no box opens, so the call returns without anyone to answer it.
    ShowWritten("The picture was saved as\n/x.png", {"/x.png"});
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].text, "The picture was saved as\n/x.png");
    EXPECT_EQ(recorder.entries[0].icon, MessageIcon::Information);
}

TEST(ModalDialogs, AMinimisedModalDialogComesBackWithItsWindow)
{
    KeepModalDialogsOnScreen();
    QWidget main;
    main.resize(300, 200);
    main.show();
    QDialog dialog(&main);
    QDialog modeless(&main);
    modeless.show();
    bool restored = false, modelessLeft = false;
    // exec blocks until the dialog ends, so the steps are queued beforehand and run once its event
    // loop has started.
    QTimer::singleShot(0, [&]() {
        // What a window manager does with the group of a minimised dialog.
        main.showMinimized();
        dialog.showMinimized();
        modeless.showMinimized();
        // The wait keeps events running, which lets the dialog and its main window come back, and
        // gives up after a time if they do not.
        restored = QTest::qWaitFor(
            [&]() { return !dialog.isMinimized() && dialog.isVisible() && !main.isMinimized(); });
        // Read before the dialog is rejected, while the modal state that might bring windows back
        // still lasts.
        modelessLeft = modeless.isMinimized();
        // Without this exec would never return, whether or not the windows were restored.
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(restored);
    EXPECT_TRUE(modelessLeft);  // only a modal dialog is brought back
}

TEST(WindowProgressHost, OverAScrollingWorkAreaTheWindowSitsInItsViewport)
{
    QMdiArea area;
    area.resize(500, 300);
    area.show();
    WindowProgressHost host(&area);
    auto progress = host.CreateProgress(50);
    // The search is limited to direct children of the viewport, so a window placed on the area
    // itself would not be found.
    auto* frame = area.viewport()->findChild<QWidget*>(QStringLiteral("850"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(frame, nullptr);
    // The viewport can be smaller than the 500 by 300 area around it, so the centre is worked out
    // from its own size.
    const QSize visible = area.viewport()->size();
    EXPECT_EQ(frame->pos(), QPoint((visible.width() - 260) / 2, (visible.height() - 90) / 2));
    EXPECT_EQ(frame->findChild<QProgressBar*>()->maximum(), 50);
}

}  // namespace
}  // namespace orvelle::platform
