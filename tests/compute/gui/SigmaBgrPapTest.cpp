// The "Sigma distribution" dialog: layout, what it shows, the radio rules,
// and what OK, Escape and the close box store.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "compute/gui/SigmaBgrPap.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using platform::MessageRecorder;

using testing::Defaults;
using testing::ExpectControlsAt;

// Drives a CSigmaBgrPap dialog through its widgets and compares the settings record it was built
// over with what was typed and clicked. Values flow from the record into the widgets when the
// dialog is constructed, and back only when OK accepts both numbers. The dialog writes into the
// caller's record, so each test declares the record first and lets it outlive the dialog. Tests
// that look at messages also create the MessageRecorder before the dialog, because construction
// itself can report one.
TEST(SigmaBgrPapDialog, LaysOutItsControlsInDialogUnits)
{
    ApplicationSettings settings = Defaults();
    CSigmaBgrPap dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), "Sigma distribution");
    const platform::DialogUnits units;
    EXPECT_EQ(dialog.size(), QSize(units.X(177), units.Y(91)));

    ExpectControlsAt(dialog, {
                                 {1052, "Hit rate", {46, 20, 39, 10}},
                                 {1054, nullptr, {91, 20, 25, 12}},
                                 {1053, "Mean Sigma", {46, 45, 55, 10}},
                                 {1055, nullptr, {106, 44, 25, 12}},
                                 {1, "OK", {63, 70, 50, 14}},
                             });
    EXPECT_TRUE(dialog.okButton()->isDefault());
    const QList<QGroupBox*> groups = dialog.findChildren<QGroupBox*>();
    // An assertion that ends the test, since groups[0] below would index an empty list if the box
    // were gone.
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title(), "Select parameter for Sigma level evaluation");
    EXPECT_EQ(groups[0]->geometry(), units.Rect(9, 5, 160, 60));
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "%");
    EXPECT_EQ(labels[0]->geometry(), units.Rect(121, 22, 8, 8));
    // A caption bar with a system menu and a close box.
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

// Selections 0 and 1 check one button and enable its edit alone. An out-of-range selection, tried
// on both sides with 2 and -1, checks neither button, disables both edits and reports one message,
// yet both numbers are still shown. The numbers carry up to 15 significant digits without trailing
// zeros: 2.0 / 3.0 shows as 0.666666666666667 and 3.0 as 3.
TEST(SigmaBgrPapDialog, ShowsTheChoiceAndItsNumber)
{
    const struct {
        int selection;
        double rate, mean;
        const char* rateText;
        const char* meanText;
        bool hitRateChecked, meanSigmaChecked, rateEnabled, meanEnabled;
        std::vector<std::string> messages;
    } rows[] = {
        {0, 1.0, 3.0, "1", "3", true, false, true, false, {}},
        {1, 0.1, 2.0 / 3.0, "0.1", "0.666666666666667", false, true, false, true, {}},
        {2, 12.5, 1e-20, "12.5", "1e-20", false, false, false, false, {kWrongSigmaSelection}},
        {-1, 1.0, 3.0, "1", "3", false, false, false, false, {kWrongSigmaSelection}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.selection);
        ApplicationSettings settings = Defaults();
        settings.SigmaSelection = row.selection;
        settings.SigmaHitRate = row.rate;
        settings.SigmaMeanSigma = row.mean;
        MessageRecorder recorder;
        CSigmaBgrPap dialog(settings);
        // The list is compared whole, so the rows with a valid selection also prove that
        // construction reports nothing.
        EXPECT_EQ(recorder.Texts(), row.messages);
        EXPECT_EQ(dialog.hitRateEdit()->text().toStdString(), row.rateText);
        EXPECT_EQ(dialog.meanSigmaEdit()->text().toStdString(), row.meanText);
        EXPECT_EQ(dialog.hitRateButton()->isChecked(), row.hitRateChecked);
        EXPECT_EQ(dialog.meanSigmaButton()->isChecked(), row.meanSigmaChecked);
        EXPECT_EQ(dialog.hitRateEdit()->isEnabled(), row.rateEnabled);
        EXPECT_EQ(dialog.meanSigmaEdit()->isEnabled(), row.meanEnabled);
    }
}

TEST(SigmaBgrPapDialog, AClickEnablesTheEditOfItsChoiceAndStoresNothing)
{
    ApplicationSettings settings = Defaults();
    CSigmaBgrPap dialog(settings);
    dialog.show();
    QTest::mouseClick(dialog.meanSigmaButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.meanSigmaEdit()->isEnabled());
    EXPECT_FALSE(dialog.hitRateEdit()->isEnabled());
    // Mean Sigma is checked by now, but the record keeps 0: a click moves only the widgets.
    EXPECT_EQ(settings.SigmaSelection, 0);
    QTest::mouseClick(dialog.hitRateButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.hitRateEdit()->isEnabled());
    EXPECT_FALSE(dialog.meanSigmaEdit()->isEnabled());
}

TEST(SigmaBgrPapDialog, OkStoresTheChoiceAndBothNumbers)
{
    // Each row gives the selection at the start, an optional click and the two texts, then what OK
    // must store. Blanks around a number are dropped, so " 4\t" stores 4.0. A click repairs a bad
    // start: from 2 it leads to 1. Without one, a start of 7 leaves both buttons unchecked, and
    // that is stored as -1, not as the old 7.
    const struct {
        int start;
        bool clickMeanSigma;
        const char* rate;
        const char* mean;
        int selection;
        double rateValue, meanValue;
    } rows[] = {
        {0, true, "2.5", " 4\t", 1, 2.5, 4.0},
        {0, false, "-1", "0", 0, -1.0, 0.0},  // no range is enforced
        {2, true, "1", "2.75", 1, 1.0, 2.75},
        {7, false, "1", "3", -1, 1.0, 3.0},  // nothing checked: the computation refuses it
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        ApplicationSettings settings = Defaults();
        settings.SigmaSelection = row.start;
        MessageRecorder recorder;
        CSigmaBgrPap dialog(settings);
        // Starts 2 and 7 already reported a wrong selection during construction. Dropping that
        // entry leaves the later check to speak of OK alone.
        recorder.entries.clear();
        dialog.show();
        if (row.clickMeanSigma)
            QTest::mouseClick(dialog.meanSigmaButton(), Qt::LeftButton);
        // A disabled edit is read all the same.
        dialog.hitRateEdit()->setText(row.rate);
        dialog.meanSigmaEdit()->setText(row.mean);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_TRUE(recorder.entries.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(settings.SigmaSelection, row.selection);
        EXPECT_EQ(settings.SigmaHitRate, row.rateValue);
        EXPECT_EQ(settings.SigmaMeanSigma, row.meanValue);
    }
}

// The rows put the bad text in the rate, in the mean and in both. Two bad fields still give a
// single message, and both an empty edit and "nan" count as no number.
TEST(SigmaBgrPapDialog, ABadNumberIsReportedOnceAndNothingIsStored)
{
    const struct {
        const char* rate;
        const char* mean;
    } rows[] = {{"abc", "3"}, {"1", ""}, {"x", "y"}, {"1", "nan"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.rate) + " / " + row.mean);
        ApplicationSettings settings = Defaults();
        MessageRecorder recorder;
        CSigmaBgrPap dialog(settings);
        dialog.show();
        // Moves the choice away from the stored 0, so a refused OK that had written the selection
        // before checking the numbers would show up as 1.
        QTest::mouseClick(dialog.meanSigmaButton(), Qt::LeftButton);
        dialog.hitRateEdit()->setText(row.rate);
        dialog.meanSigmaEdit()->setText(row.mean);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Please enter a number."});
        // The dialog stays open after the message, so the user can correct the entry.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(settings.SigmaSelection, 0);
        EXPECT_EQ(settings.SigmaHitRate, 1.0);
        EXPECT_EQ(settings.SigmaMeanSigma, 3.0);
    }
}

TEST(SigmaBgrPapDialog, EscapeAndTheCloseBoxStoreNothing)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close box");
        ApplicationSettings settings = Defaults();
        CSigmaBgrPap dialog(settings);
        dialog.show();
        QTest::mouseClick(dialog.meanSigmaButton(), Qt::LeftButton);
        // 5 and 7 differ from the defaults 3 and 1, and the click changed the choice, so a write
        // to any of the three fields would be noticed.
        dialog.meanSigmaEdit()->setText("5");
        dialog.hitRateEdit()->setText("7");
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // A QDialog starts with a result equal to Rejected, so it takes the visibility to show
        // that the dialog really closed.
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(settings.SigmaSelection, 0);
        EXPECT_EQ(settings.SigmaHitRate, 1.0);
        EXPECT_EQ(settings.SigmaMeanSigma, 3.0);
    }
}

}  // namespace
}  // namespace orvelle
