// "Initial Computation Properties" and "Change Current Directory".
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/gui/CompProperty.h"
#include "core/gui/Directory.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using platform::MessageRecorder;

using testing::Defaults;
using testing::ExpectControlsAt;

// Finds a control by object name, which is its numeric id in decimal: 1006 is looked up as "1006".
// The search includes nested children and gives null if there is no match; the callers here use
// the result without testing it.
QWidget* Control(QWidget* dialog, int id)
{
    return dialog->findChild<QWidget*>(QString::number(id));
}

TEST(CompPropertyDialog, LaysOutItsControlsInDialogUnits)
{
    ApplicationSettings settings = Defaults();
    CCompProperty dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), "Initial Computation Properties");
    const platform::DialogUnits units;
    // The expected size goes through the same unit conversion, so the test states dialog units and
    // holds no pixel numbers.
    EXPECT_EQ(dialog.size(), QSize(units.X(194), units.Y(193)));

    ExpectControlsAt(dialog, {
                                 {1030, "Use logarithmic transformation", {33, 19, 110, 10}},
                                 {1031, "Remove outliers", {33, 60, 67, 10}},
                                 {1034, nullptr, {125, 73, 21, 12}},
                                 {1032, "Inhibition assay", {33, 120, 64, 10}},
                                 {1033, nullptr, {80, 136, 20, 12}},
                                 {1, "OK", {75, 170, 50, 14}},
                             });
    EXPECT_TRUE(dialog.okButton()->isDefault());

    // Titles and labels are compared in the order in which findChildren returns them, so creating
    // the controls in another order fails the test even if they look the same. "Sigma" appears
    // twice, once for each of the two edits.
    std::vector<std::string> groups, labels;
    for (auto* group : dialog.findChildren<QGroupBox*>())
        groups.push_back(group->title().toStdString());
    for (auto* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    EXPECT_EQ(groups, (std::vector<std::string>{"Data transformation", "Background coputation settings",
                                                "Hit selection settings"}));
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Remove outlies that exceed", "Sigma", "Select hits by", "Sigma"}));

    // A caption bar without system menu or close box.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
}

TEST(CompPropertyDialog, ShowsTheSettings)
{
    ApplicationSettings settings = Defaults();
    settings.UseLogTransform = 0;
    // A quarter is exact in a float, so it can be expected back as "1.25". Whole numbers show no
    // decimals: 3.0 appears as "3".
    settings.HitSigma = 1.25f;
    {
        // The inner scope ends this dialog before the settings are changed for the second one.
        CCompProperty dialog(settings);
        EXPECT_FALSE(dialog.logTransformBox()->isChecked());
        EXPECT_TRUE(dialog.removeOutliersBox()->isChecked());
        EXPECT_TRUE(dialog.inhibitionBox()->isChecked());
        EXPECT_EQ(dialog.hitSigmaEdit()->text(), "1.25");
        EXPECT_EQ(dialog.outlierSigmaEdit()->text(), "3");
        EXPECT_TRUE(dialog.outlierSigmaEdit()->isEnabled());
    }
    // Without outlier removal the sigma edit opens disabled; checking the
    // box enables it and stores the switch at once.
    settings.RemoveOutliers = 0;
    // Built only after RemoveOutliers is set to 0, so the dialog opens with that state.
    CCompProperty dialog(settings);
    dialog.show();
    EXPECT_FALSE(dialog.outlierSigmaEdit()->isEnabled());
    QTest::mouseClick(dialog.removeOutliersBox(), Qt::LeftButton);
    EXPECT_TRUE(dialog.outlierSigmaEdit()->isEnabled());
    // The setting has changed although OK was not pressed.
    EXPECT_EQ(settings.RemoveOutliers, 1);
}

// The dialog has two ways of storing. The outlier box writes to the settings on each click, so
// Escape cannot take it back; the other fields are written only by OK. Here RemoveOutliers goes
// from 1 to 0 and stays there.
TEST(CompPropertyDialog, TheOutlierSwitchIsKeptAfterEscapeAndNothingElseIs)
{
    ApplicationSettings settings = Defaults();
    CCompProperty dialog(settings);
    dialog.show();
    QTest::mouseClick(dialog.removeOutliersBox(), Qt::LeftButton);
    EXPECT_FALSE(dialog.outlierSigmaEdit()->isEnabled());
    EXPECT_EQ(settings.RemoveOutliers, 0);

    // These two edits are left pending, so that a dialog which stored them too early or on Escape
    // would be caught below.
    QTest::mouseClick(dialog.logTransformBox(), Qt::LeftButton);
    dialog.hitSigmaEdit()->setText("2");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(settings.RemoveOutliers, 0);
    // These are the starting values, although the dialog held an unchecked box and a hit sigma of
    // "2" when it closed.
    EXPECT_EQ(settings.UseLogTransform, 1);
    EXPECT_EQ(settings.HitSigma, 1.0f);
    EXPECT_EQ(settings.OutlierSigma, 3.0f);
}

// Blanks and tabs around a number are ignored and there is no check of its range: " 0\t" is stored
// as 0 and "-1.5 " as -1.5.
TEST(CompPropertyDialog, OkStoresEveryFieldAsTyped)
{
    const struct {
        const char* outlier;
        const char* hit;
        float outlierValue;
        float hitValue;
    } rows[] = {{"2.5", "1", 2.5f, 1.0f}, {" 0\t", "-1.5 ", 0.0f, -1.5f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.outlier);
        ApplicationSettings settings = Defaults();
        // Collects the messages raised during the test; that it is still empty after OK shows that
        // the input was accepted without complaint.
        MessageRecorder recorder;
        CCompProperty dialog(settings);
        dialog.show();
        dialog.outlierSigmaEdit()->setText(row.outlier);
        dialog.hitSigmaEdit()->setText(row.hit);
        // Both boxes start out checked, so one click each must store 0, while the untouched
        // outlier switch stays 1.
        QTest::mouseClick(dialog.logTransformBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.inhibitionBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_TRUE(recorder.entries.empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Exact comparison is fine here, since 2.5, 1, 0 and -1.5 all have exact float forms.
        EXPECT_EQ(settings.OutlierSigma, row.outlierValue);
        EXPECT_EQ(settings.HitSigma, row.hitValue);
        EXPECT_EQ(settings.UseLogTransform, 0);
        EXPECT_EQ(settings.InhibitionAssay, 0);
        EXPECT_EQ(settings.RemoveOutliers, 1);
    }
}

// OK stores everything or nothing. In the row with "2.5" and an empty hit sigma the first number
// is good, yet OutlierSigma stays 3 because the second one fails.
TEST(CompPropertyDialog, ABadNumberIsReportedOnceAndNothingIsStored)
{
    // Either edit, or both; a disabled sigma edit is read all the same.
    const struct {
        const char* outlier;
        const char* hit;
        bool outlierEnabled;
    } rows[] = {{"abc", "1", true}, {"2.5", "", true}, {"x", "y", true}, {"3 sigma", "1", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.outlier) + " / " + row.hit);
        ApplicationSettings settings = Defaults();
        MessageRecorder recorder;
        CCompProperty dialog(settings);
        dialog.show();
        // The box starts out checked, so this click turns it off and disables the edit. Its text
        // can still be set from code, and OK still reads it.
        if (!row.outlierEnabled)
            QTest::mouseClick(dialog.removeOutliersBox(), Qt::LeftButton);
        dialog.outlierSigmaEdit()->setText(row.outlier);
        dialog.hitSigmaEdit()->setText(row.hit);
        // Changed as well, so that a partial store would show up in UseLogTransform.
        QTest::mouseClick(dialog.logTransformBox(), Qt::LeftButton);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // One message is expected even in the row where both edits are bad.
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Please enter a number."});
        // The dialog stays open after the message, so the number can be corrected.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(settings.OutlierSigma, 3.0f);
        EXPECT_EQ(settings.HitSigma, 1.0f);
        EXPECT_EQ(settings.UseLogTransform, 1);
    }
}

// The text is taken over unchanged: an empty string, a relative path and a directory that does not
// exist are all accepted without a message, and the slash at the end of "/no/such/place/" is kept.
TEST(DirectoryDialog, ShowsAndStoresTheWorkingDirectoryAsTyped)
{
    const platform::DialogUnits units;
    for (const char* typed : {"", "relative/dir", "/no/such/place/", "/tmp"}) {
        SCOPED_TRACE(typed);
        ApplicationSettings settings;
        settings.WorkingDirectory = "/home/screen";
        MessageRecorder recorder;
        CDirectory dialog(settings);
        EXPECT_EQ(dialog.windowTitle(), "Change Current Directory");
        EXPECT_EQ(dialog.size(), QSize(units.X(244), units.Y(90)));
        EXPECT_EQ(Control(&dialog, 1006)->geometry(), units.Rect(21, 20, 201, 14));
        EXPECT_EQ(Control(&dialog, 1)->geometry(), units.Rect(96, 55, 50, 14));
        EXPECT_EQ(dialog.directoryEdit()->text(), "/home/screen");
        dialog.show();
        dialog.directoryEdit()->setText(typed);
        QTest::keyClick(dialog.directoryEdit(), Qt::Key_Return);  // the default button
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(settings.WorkingDirectory, typed);
        EXPECT_TRUE(recorder.entries.empty());
    }
}

TEST(DirectoryDialog, EscapeLeavesTheWorkingDirectory)
{
    ApplicationSettings settings;
    settings.WorkingDirectory = "/home/screen";
    CDirectory dialog(settings);
    dialog.show();
    // The edit must differ from the stored value here, or a store on Escape would go unnoticed.
    dialog.directoryEdit()->setText("");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings.WorkingDirectory, "/home/screen");
}

}  // namespace
}  // namespace orvelle
