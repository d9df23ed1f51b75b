// The display dialogs: their templates, what they show on opening, what
// they store at once and on OK, and their prompts for bad entries.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DisplayTestSupport.h"
#include "display/CurrentHistogram.h"
#include "display/CurrentWindow.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/Properties.h"
#include "display/Zoom.h"
#include "platform/DialogUnits.h"
#include "support/Dialogs.h"

namespace orvelle::testing {
namespace {

// Opens each display dialog on the fixture's settings and works it through its numbered controls,
// then compares the settings or the window it acts on. The helpers find a control by its id as
// object name and imitate a choice from a list, typing and OK. Dialogs built directly in a test
// need no event loop. The commands that run them modally are tested with AnswerNextDialog, which
// has to be called first because the command returns only after the dialog has closed. Window
// properties go to the active window's record, while the initial properties and zoom steps go to
// the settings.
QLineEdit* EditOf(const QDialog& dialog, int id)
{
    return dialog.findChild<QLineEdit*>(QString::number(id));
}
QComboBox* ListOf(const QDialog& dialog, int id)
{
    // The type is part of the search: an id that belongs to an edit gives null here.
    return dialog.findChild<QComboBox*>(QString::number(id));
}
QCheckBox* CheckOf(const QDialog& dialog, int id)
{
    return dialog.findChild<QCheckBox*>(QString::number(id));
}
std::string TextOf(const QDialog& dialog, int id)
{
    // The edit is used without a null test, so the id has to be that of an existing edit.
    return EditOf(dialog, id)->text().toStdString();
}

// The user picks an entry of a drop-down list.
void Choose(QComboBox* list, int position)
{
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so it is emitted by hand. The index comes first, so that a slot reading the current entry
    // sees the new one.
    list->setCurrentIndex(position);
    emit list->activated(position);
}

void Type(QDialog& dialog, int id, const char* text)
{
    // Replaces the whole text. Unlike real typing, setText does not emit textEdited.
    EditOf(dialog, id)->setText(QString::fromLatin1(text));
}

void PressOk(QDialog& dialog)
{
    // click() works on a dialog that was never shown, which most tests here rely on. The OK button
    // has id 1.
    dialog.findChild<QPushButton*>("1")->click();
}

// A control's id and its place in dialog units, not pixels.
struct Placed {
    int id;
    int x, y, width, height;
};

// Every control with an id sits at its place in dialog units.
void ExpectTemplate(const QDialog& dialog, const char* caption, int width, int height,
                    const std::vector<Placed>& controls, const std::vector<const char*>& texts)
{
    const platform::DialogUnits units;
    EXPECT_EQ(dialog.windowTitle().toStdString(), caption);
    EXPECT_EQ(dialog.size(), QSize(units.X(width), units.Y(height)));
    for (const Placed& c : controls) {
        QWidget* control = dialog.findChild<QWidget*>(QString::number(c.id));
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->property("controlId").toInt(), c.id);
        const QRect expected = units.Rect(c.x, c.y, c.width, c.height);
        EXPECT_EQ(control->pos(), expected.topLeft()) << c.id;
        EXPECT_EQ(control->width(), expected.width()) << c.id;
        if (qobject_cast<QComboBox*>(control) == nullptr) {  // a closed list is as tall as an edit
            EXPECT_EQ(control->height(), expected.height()) << c.id;
        }
    }
    // Labels, group titles and check box texts are pooled, so a text has to be present but its
    // kind and place are not checked.
    QStringList shown;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        shown << label->text();
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        shown << group->title();
    for (const QCheckBox* check : dialog.findChildren<QCheckBox*>())
        shown << check->text();
    for (const char* text : texts)
        EXPECT_TRUE(shown.contains(QString::fromLatin1(text))) << text;
    QPushButton* ok = dialog.findChild<QPushButton*>("1");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
}

// The entries in list order, so a test can also tell which position holds which text.
std::vector<std::string> Entries(const QComboBox* list)
{
    std::vector<std::string> entries;
    for (int k = 0; k < list->count(); ++k)
        entries.push_back(list->itemText(k).toStdString());
    return entries;
}

// Adds nothing to the fixture but gives these tests a suite name of their own.
class DialogTest : public DisplayTest {};

TEST_F(DialogTest, PropertiesTemplateAndEntries)
{
    display::CProperties dialog(settings);
    ExpectTemplate(dialog, "Properties", 212, 196,
                   {{1000, 51, 20, 50, 50},
                    {1001, 51, 45, 50, 50},
                    {1008, 136, 20, 40, 14},
                    {1009, 136, 45, 40, 14},
                    {1024, 76, 70, 112, 10},
                    {1013, 76, 105, 55, 64},
                    {1014, 76, 125, 68, 10},
                    {1010, 76, 145, 44, 10},
                    {1, 76, 170, 50, 14}},
                   {"Maximum", "Minimum", "Other Max/Min Values ", "Max/Min chosen automatically", "Square",
                    "Fit in Full Screen", "Squaring"});
    EXPECT_EQ(Entries(ListOf(dialog, 1000)),
              (std::vector<std::string>{"0,005", "0,05", "0,25", "0,5", "0,75", "1", "2", "3", "4", "5", "6",
                                        "7", "8", "9", "10"}));
    EXPECT_EQ(Entries(ListOf(dialog, 1001)).front(), "-0,005");
    EXPECT_EQ(Entries(ListOf(dialog, 1001)).back(), "-10");
    const std::vector<std::string> squares = Entries(ListOf(dialog, 1013));
    ASSERT_EQ(squares.size(), 31u);
    EXPECT_EQ(squares.front(), "10");
    EXPECT_EQ(squares.back(), "40");
    for (int id : {1000, 1001, 1013})
        EXPECT_FALSE(ListOf(dialog, id)->isEditable()) << id;
}

TEST_F(DialogTest, PropertiesOpensOnThreeWhateverTheSettings)
{
    {
        display::CProperties dialog(settings);
        EXPECT_EQ(ListOf(dialog, 1000)->currentText(), "3");
        EXPECT_EQ(ListOf(dialog, 1001)->currentText(), "-3");
        EXPECT_EQ(TextOf(dialog, 1008), "3");
        EXPECT_EQ(TextOf(dialog, 1009), "-3");
        EXPECT_EQ(ListOf(dialog, 1013)->currentText(), "20");
        EXPECT_TRUE(CheckOf(dialog, 1024)->isChecked());
        EXPECT_FALSE(CheckOf(dialog, 1014)->isChecked());
        EXPECT_FALSE(CheckOf(dialog, 1010)->isChecked());
    }
    settings.MatrixScaleMax = 0.005f;
    settings.MatrixScaleMin = -1.5f;
    settings.MatrixSquareSize = 35;
    settings.MatrixFitScreen = 1;
    settings.MatrixSquaring = 1;
    settings.MatrixAutoScale = 0;
    display::CProperties dialog(settings);
    EXPECT_EQ(ListOf(dialog, 1000)->currentText(), "3");
    EXPECT_EQ(ListOf(dialog, 1001)->currentText(), "-3");
    EXPECT_EQ(TextOf(dialog, 1008), "0.005");
    EXPECT_EQ(TextOf(dialog, 1009), "-1.5");
    EXPECT_EQ(ListOf(dialog, 1013)->currentText(), "35");
    EXPECT_TRUE(CheckOf(dialog, 1014)->isChecked());
    EXPECT_TRUE(CheckOf(dialog, 1010)->isChecked());
    EXPECT_FALSE(CheckOf(dialog, 1024)->isChecked());
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.MatrixSquareSize, 35);
    EXPECT_EQ(settings.MatrixScaleMax, 0.005f);
    EXPECT_EQ(settings.MatrixScaleMin, -1.5f);
    EXPECT_EQ(settings.MatrixFitScreen, 1);
    EXPECT_EQ(settings.MatrixAutoScale, 0);
}

TEST_F(DialogTest, PropertiesListChoicesAreStoredAtOnce)
{
    display::CProperties dialog(settings);
    Type(dialog, 1009, "-7.5");  // typed, not confirmed
    Choose(ListOf(dialog, 1000), 2);
    EXPECT_EQ(settings.MatrixScaleMax, 0.25f);
    EXPECT_EQ(TextOf(dialog, 1008), "0.25");
    EXPECT_EQ(TextOf(dialog, 1009), "-3");  // back to the dialog's minimum
    Choose(ListOf(dialog, 1001), 0);
    EXPECT_EQ(settings.MatrixScaleMin, -0.005f);
    EXPECT_EQ(TextOf(dialog, 1009), "-0.005");
    Choose(ListOf(dialog, 1013), 0);  // the square size waits for OK
    CheckOf(dialog, 1010)->setChecked(true);
    dialog.reject();
    EXPECT_EQ(settings.MatrixScaleMax, 0.25f);
    EXPECT_EQ(settings.MatrixScaleMin, -0.005f);
    EXPECT_EQ(settings.MatrixSquareSize, 20);
    EXPECT_EQ(settings.MatrixSquaring, 0);
}

TEST_F(DialogTest, PropertiesTakeTheTypedValuesOnOk)
{
    display::CProperties dialog(settings);
    Type(dialog, 1008, "1.5");
    Type(dialog, 1009, " 2 ");  // a maximum below the minimum is stored as typed
    Choose(ListOf(dialog, 1013), 5);
    CheckOf(dialog, 1024)->setChecked(false);
    PressOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ListOf(dialog, 1000)->currentText(), "3");
    EXPECT_EQ(settings.MatrixScaleMax, 1.5f);
    EXPECT_EQ(settings.MatrixScaleMin, 2.0f);
    EXPECT_EQ(settings.MatrixSquareSize, 15);
    EXPECT_EQ(settings.MatrixAutoScale, 0);
}

TEST_F(DialogTest, BadEntriesArePromptedOnceAndStoreNothing)
{
    Windows().ActiveMatrixWindow = nullptr;
    struct Case {
        std::function<QDialog*()> make;
        int id;
        const char* text;
        const char* prompt;
    };
    const Case cases[] = {
        {[&] { return new display::CProperties(settings); }, 1009, "abc", "Please enter a number."},
        {[&] { return new display::CProperties(settings); }, 1008, "", "Please enter a number."},
        {[&] { return new display::CCurrentWindow(Windows().ActiveMatrixWindow); }, 1019, "2.5",
         "Please enter an integer."},
        {[&] { return new display::CCurrentWindow(Windows().ActiveMatrixWindow); }, 1008, "1,5",
         "Please enter a number."},
        {[&] { return new display::CCurrentHistogram(Windows().ActiveHistogramWindow); }, 1029, "-3",
         "Please enter a positive integer."},
        {[&] { return new display::CCurrentHistogram(Windows().ActiveHistogramWindow); }, 1027, "x",
         "Please enter a positive integer."},
        {[&] { return new display::CCurrentHistogram(Windows().ActiveHistogramWindow); }, 1009, "nan",
         "Please enter a number."},
    };
    const ApplicationSettings before = settings;
    for (const Case& c : cases) {
        messages.entries.clear();
        std::unique_ptr<QDialog> dialog(c.make());
        dialog->show();
        Type(*dialog, c.id, c.text);
        PressOk(*dialog);
        EXPECT_TRUE(dialog->isVisible()) << c.id << " " << c.text;
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{c.prompt})) << c.id << " " << c.text;
        EXPECT_EQ(settings.MatrixScaleMax, before.MatrixScaleMax);
        EXPECT_EQ(settings.MatrixScaleMin, before.MatrixScaleMin);
        EXPECT_EQ(settings.MatrixSquareSize, before.MatrixSquareSize);
    }
}

TEST_F(DialogTest, ZoomOpensOnStepTwoWhateverTheSetting)
{
    settings.MatrixZoomStep = 5;
    display::CZoom dialog(settings);
    ExpectTemplate(
        dialog, "Zoom", 137, 182,
        {{1018, 15, 25, 50, 68}, {1025, 15, 95, 48, 67}, {1026, 15, 125, 48, 64}, {1, 15, 155, 105, 14}},
        {"Matrix Zoom", "Histogram Zoom", "In Pixels", "Histogram Width", "Histogram Height"});
    EXPECT_EQ(Entries(ListOf(dialog, 1018)).size(), 15u);
    EXPECT_EQ(Entries(ListOf(dialog, 1026)).back(), "150");
    EXPECT_EQ(Entries(ListOf(dialog, 1026)).size(), 16u);
    EXPECT_EQ(Entries(ListOf(dialog, 1025)).back(), "20");
    EXPECT_EQ(Entries(ListOf(dialog, 1025)).size(), 11u);
    EXPECT_EQ(ListOf(dialog, 1018)->currentText(), "2");
    EXPECT_EQ(ListOf(dialog, 1026)->currentText(), "30");
    EXPECT_EQ(ListOf(dialog, 1025)->currentText(), "6");
    PressOk(dialog);
    EXPECT_EQ(settings.MatrixZoomStep, 2);
    EXPECT_EQ(settings.HistogramHeightStep, 30);
    EXPECT_EQ(settings.HistogramWidthStep, 6);
}

TEST_F(DialogTest, ZoomStepsAreStoredOnOkOnly)
{
    settings.HistogramHeightStep = 120;
    settings.HistogramWidthStep = 14;
    display::CZoom dialog(settings);
    EXPECT_EQ(ListOf(dialog, 1026)->currentText(), "120");
    EXPECT_EQ(ListOf(dialog, 1025)->currentText(), "14");
    Choose(ListOf(dialog, 1018), 14);
    Choose(ListOf(dialog, 1026), 0);
    Choose(ListOf(dialog, 1025), 10);
    EXPECT_EQ(settings.HistogramHeightStep, 120);
    PressOk(dialog);
    EXPECT_EQ(settings.MatrixZoomStep, 15);
    EXPECT_EQ(settings.HistogramHeightStep, 0);
    EXPECT_EQ(settings.HistogramWidthStep, 20);
}

TEST_F(DialogTest, CurrentWindowPropertiesOfTheActiveMatrixWindow)
{
    {
        display::CCurrentWindow none(Windows().ActiveMatrixWindow);
        ExpectTemplate(
            none, "Current Window Properties", 152, 124,
            {{1019, 75, 20, 40, 14}, {1008, 75, 45, 40, 14}, {1009, 75, 70, 40, 14}, {1, 50, 95, 50, 14}},
            {"Square", "Max", "Min"});
        EXPECT_EQ(TextOf(none, 1019), "0");
        EXPECT_EQ(TextOf(none, 1008), "0");
        EXPECT_EQ(TextOf(none, 1009), "0");
        PressOk(none);
        EXPECT_EQ(none.result(), QDialog::Accepted);
    }
    ChooseResult("ramp.bgr");
    display::CNewWindow* window = display::OpenMatrixWindow(&area, settings);
    ASSERT_NE(window, nullptr);
    settings.MatrixScaleMax = 9;  // the settings of new windows are not shown here
    display::CCurrentWindow dialog(Windows().ActiveMatrixWindow);
    EXPECT_EQ(TextOf(dialog, 1019), "20");
    EXPECT_EQ(TextOf(dialog, 1008), "6");
    EXPECT_EQ(TextOf(dialog, 1009), "1");
    Type(dialog, 1019, "30");
    Type(dialog, 1008, "8");
    Type(dialog, 1009, "-2");
    PressOk(dialog);
    EXPECT_EQ(window->record().squareSize, 30);
    EXPECT_EQ(window->record().scaleMaximum, 8.0f);
    EXPECT_EQ(window->record().scaleMinimum, -2.0f);
    EXPECT_EQ(window->clientSize(), QSize(120, 90));
    EXPECT_EQ(settings.LegendMaximum, 8.0f);
    EXPECT_EQ(settings.LegendMinimum, -2.0f);
    EXPECT_EQ(settings.MatrixScaleMax, 9.0f);
    EXPECT_EQ(settings.MatrixSquareSize, 20);
}

TEST_F(DialogTest, CurrentWindowSquareBelowOneBecomesOne)
{
    ChooseResult("ramp.bgr");
    display::CNewWindow* window = display::OpenMatrixWindow(&area, settings);
    ASSERT_NE(window, nullptr);
    for (const char* square : {"0", "-4"}) {
        display::CCurrentWindow dialog(Windows().ActiveMatrixWindow);
        Type(dialog, 1019, square);
        PressOk(dialog);
        EXPECT_EQ(window->record().squareSize, 1) << square;
        EXPECT_EQ(window->clientSize(), ClientFor(*window, QSize(4, 3)));
    }
}

TEST_F(DialogTest, CurrentHistogramPropertiesOfTheActiveHistogram)
{
    {
        display::CCurrentHistogram none(Windows().ActiveHistogramWindow);
        ExpectTemplate(none, "Current Histogram Properties", 157, 182,
                       {{1008, 81, 15, 40, 14},
                        {1009, 81, 40, 40, 14},
                        {1027, 81, 75, 40, 14},
                        {1028, 81, 100, 40, 14},
                        {1029, 81, 125, 40, 14},
                        {1, 53, 155, 50, 14}},
                       {"Max Positive Value", "Min Negative Value", "Histogram Height", "Pixels",
                        "Histogram Width", "Space Between"});
        for (int id : {1008, 1009, 1027, 1028, 1029})
            EXPECT_EQ(TextOf(none, id), "0") << id;
    }
    display::ShowHistograms(&area, settings, {{DisplayData("means.apr"), "means.apr"}});
    display::CHistogram* rows = Windows().ActiveHistogramWindow;
    ASSERT_NE(rows, nullptr);
    {
        // All values positive: the minimum shows as 0, and OK without changes
        // makes it 0, which keeps the zero line at the plot bottom.
        display::CCurrentHistogram dialog(Windows().ActiveHistogramWindow);
        EXPECT_EQ(TextOf(dialog, 1008), "12");
        EXPECT_EQ(TextOf(dialog, 1009), "0");
        EXPECT_EQ(TextOf(dialog, 1027), "300");
        EXPECT_EQ(TextOf(dialog, 1028), "10");
        EXPECT_EQ(TextOf(dialog, 1029), "5");
        PressOk(dialog);
        EXPECT_EQ(rows->record().scaleMinimum, 0.0f);
        rows->Layout();
        EXPECT_EQ(rows->record().zeroLine, 320);
    }
    {
        display::CCurrentHistogram dialog(Windows().ActiveHistogramWindow);
        Type(dialog, 1008, "2");
        Type(dialog, 1009, "5");
        Type(dialog, 1027, "50");
        Type(dialog, 1028, "0");
        Type(dialog, 1029, "1");
        PressOk(dialog);
        EXPECT_EQ(dialog.maximum, 5.0f);
        EXPECT_EQ(dialog.minimum, 2.0f);
        const display::HistogramProperties p = rows->ReadProperties();
        EXPECT_EQ(p.maximum, 5.0f);
        EXPECT_EQ(p.minimum, 2.0f);
        EXPECT_EQ(p.plotHeight, 100);
        EXPECT_EQ(p.barWidth, 1);
        EXPECT_EQ(p.space, 1);
    }
}

TEST_F(DialogTest, HistogramIsLaidOutAgainHoweverTheDialogClosed)
{
    display::ShowHistograms(&area, settings, {{DisplayData("means.apr"), "means.apr"}});
    display::CHistogram* rows = Windows().ActiveHistogramWindow;
    ASSERT_NE(rows, nullptr);
    const QRect laidOut = rows->geometry();

    rows->setGeometry(100, 100, 300, 200);
    const auto escaped =
        AnswerNextDialog("the Current Histogram Properties", [](QDialog& dialog) { dialog.reject(); });
    display::ActiveHistogramProperties(&area, &area);
    EXPECT_EQ(rows->geometry(), laidOut);

    const auto typed = AnswerNextDialog("the Current Histogram Properties again", [](QDialog& dialog) {
        Type(dialog, 1027, "400");
        PressOk(dialog);
    });
    display::ActiveHistogramProperties(&area, &area);
    EXPECT_EQ(rows->record().plotHeight, 400);
    EXPECT_EQ(rows->record().zeroLine, 420);
    EXPECT_EQ(rows->height(), 400 + 110);

    // The other dialog commands open their dialogs modally as well.
    const auto zoom = AnswerNextDialog("the Zoom dialog", [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Zoom");
        dialog.reject();
    });
    display::ZoomProperties(settings, &area);
    const auto properties = AnswerNextDialog("the Properties dialog", [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Properties");
        Choose(ListOf(dialog, 1000), 9);
        dialog.reject();
    });
    display::InitialMatrixProperties(settings, &area);
    EXPECT_EQ(settings.MatrixScaleMax, 5.0f);
    const auto current = AnswerNextDialog("the Current Window Properties", [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Current Window Properties");
        PressOk(dialog);
    });
    display::ActiveMatrixProperties(&area, &area);
}

}  // namespace
}  // namespace orvelle::testing
