// "K-means properties" and the groups dialog: texts, ids and layout, the
// enabling rules, the order of the entry checks, and what OK, Skip and
// Escape leave in the settings.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "kmeans/gui/AssaySeparationProp.h"
#include "kmeans/gui/SepGroups.h"
#include "platform/DialogUnits.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using platform::MessageRecorder;

using testing::Defaults;
using testing::ExpectControlsAt;

// Gathers the group box titles first and the label texts after them, each in the order
// findChildren meets the children. The expected lists below therefore depend on the order of the
// dialog's children as well as on the wording. Check boxes, radio buttons, edits and push buttons
// are left out, as their type is neither QGroupBox nor QLabel.
std::vector<std::string> Texts(QWidget& dialog)
{
    std::vector<std::string> texts;
    for (auto* group : dialog.findChildren<QGroupBox*>())
        texts.push_back(group->title().toStdString());
    for (auto* label : dialog.findChildren<QLabel*>())
        texts.push_back(label->text().toStdString());
    return texts;
}

TEST(KMeansPropertiesDialog, LaysOutItsControlsInDialogUnits)
{
    ApplicationSettings settings = Defaults();
    CAssaySeparationProp dialog(settings);
    EXPECT_EQ(dialog.windowTitle(), "K-means properties");
    const platform::DialogUnits units;
    // The expected size is converted from dialog units while the test runs, with separate factors
    // across and down, so no pixel count is fixed here.
    EXPECT_EQ(dialog.size(), QSize(units.X(182), units.Y(262)));
    // Each row holds a control id, its text and its rectangle in dialog units; nullptr stands
    // where no text is given.
    ExpectControlsAt(dialog, {
                                 {1045, "Normalize assay ", {35, 15, 110, 10}},
                                 {1047, "Use logarithnic transformation", {35, 24, 110, 10}},
                                 {1048, "Remove outliers that exceed", {35, 33, 110, 10}},
                                 {1046, nullptr, {58, 45, 20, 12}},
                                 {1035, "Euclidian distance", {35, 82, 78, 10}},
                                 {1036, "Chord distance", {35, 92, 78, 10}},
                                 {1037, "Chi-square metric", {35, 102, 78, 10}},
                                 {1038, "Chi-square distance", {35, 112, 78, 10}},
                                 {1039, "Equial ranges", {35, 141, 59, 10}},
                                 {1041, "Random starts", {35, 151, 61, 10}},
                                 {1042, nullptr, {58, 162, 20, 12}},
                                 {1043, nullptr, {35, 196, 20, 12}},
                                 {1044, nullptr, {35, 211, 20, 12}},
                                 {1, "OK", {65, 236, 50, 14}},
                             });
    EXPECT_EQ(Texts(dialog),
              (std::vector<std::string>{"Transformation parameters (recommended)",
                                        "k-means transformation parameters", "Start properties",
                                        "Number of groups", "Sigma", "Random starts",
                                        "Minimum number of groups", "Maximum number of groups"}));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // With OK as the sole push button, the close box and Escape are the ways out that reject the
    // dialog, which is why the close hint is checked just before.
    EXPECT_TRUE(dialog.findChildren<QPushButton*>().size() == 1) << "no Cancel button";
}

// Neither dialog is shown here, so the values must be in the controls as soon as the constructor
// returns. A change to the settings afterwards needs a new dialog to be seen.
TEST(KMeansPropertiesDialog, OpensWithTheSettings)
{
    ApplicationSettings settings = Defaults();
    CAssaySeparationProp dialog(settings);
    EXPECT_TRUE(dialog.normalizeBox()->isChecked());
    // Checked yet disabled: the user sees that normalizing is on but cannot turn it off.
    EXPECT_FALSE(dialog.normalizeBox()->isEnabled());
    EXPECT_TRUE(dialog.logTransformBox()->isChecked());
    EXPECT_TRUE(dialog.removeOutliersBox()->isChecked());
    EXPECT_EQ(dialog.sigmaEdit()->text(), "3");
    EXPECT_TRUE(dialog.sigmaEdit()->isEnabled());
    EXPECT_TRUE(dialog.distanceButton(0)->isChecked());
    EXPECT_TRUE(dialog.startButton(0)->isChecked());
    EXPECT_EQ(dialog.randomStartsEdit()->text(), "5");
    // Greyed because start 0 is selected; the field still carries its stored value of 5.
    EXPECT_FALSE(dialog.randomStartsEdit()->isEnabled());
    EXPECT_EQ(dialog.minimumEdit()->text(), "3");
    EXPECT_EQ(dialog.maximumEdit()->text(), "10");

    // The two radio groups are separate.
    settings.KMeansDistance = 3;
    // Distance 3 and start 1 must both show as checked below. If all the radio buttons shared one
    // exclusive group, checking the second would clear the first.
    settings.KMeansStart = 1;
    settings.KMeansRemoveOutliers = 0;
    settings.KMeansOutlierSigma = 2.5f;
    CAssaySeparationProp other(settings);
    EXPECT_TRUE(other.distanceButton(3)->isChecked());
    EXPECT_TRUE(other.startButton(1)->isChecked());
    EXPECT_TRUE(other.randomStartsEdit()->isEnabled());
    EXPECT_FALSE(other.sigmaEdit()->isEnabled());
    EXPECT_EQ(other.sigmaEdit()->text(), "2.5");
}

TEST(KMeansPropertiesDialog, OkStoresEveryEntry)
{
    ApplicationSettings settings = Defaults();
    // The recorder is not handed to the dialog, yet it collects the prompts the dialog raises; an
    // empty list after OK means that no entry was refused.
    MessageRecorder recorder;
    CAssaySeparationProp dialog(settings);
    dialog.show();
    QTest::mouseClick(dialog.startButton(1), Qt::LeftButton);
    // The field is enabled by the click itself, before OK has stored anything.
    EXPECT_TRUE(dialog.randomStartsEdit()->isEnabled());
    QTest::mouseClick(dialog.distanceButton(2), Qt::LeftButton);
    QTest::mouseClick(dialog.logTransformBox(), Qt::LeftButton);
    dialog.randomStartsEdit()->setText("0");  // no range: even 0 starts
    dialog.sigmaEdit()->setText("2.25");
    dialog.minimumEdit()->setText("4");
    dialog.maximumEdit()->setText("20");
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(settings.KMeansStart, 1);
    EXPECT_EQ(settings.KMeansDistance, 2);
    EXPECT_EQ(settings.KMeansLogTransform, 0);
    // Still 1 because the box is disabled and was not clicked; the outlier switch below was left
    // alone too.
    EXPECT_EQ(settings.KMeansNormalize, 1);
    EXPECT_EQ(settings.KMeansRemoveOutliers, 1);
    EXPECT_EQ(settings.KMeansRandomStarts, 0);
    // 2.25 has an exact binary form, so the typed text and the float literal can be compared
    // without a tolerance.
    EXPECT_EQ(settings.KMeansOutlierSigma, 2.25f);
    EXPECT_EQ(settings.KMeansMinGroups, 4);
    EXPECT_EQ(settings.KMeansMaxGroups, 20);

    // Back to equal ranges: the random-starts field is greyed again.
    CAssaySeparationProp again(settings);
    again.show();
    QTest::mouseClick(again.startButton(0), Qt::LeftButton);
    EXPECT_FALSE(again.randomStartsEdit()->isEnabled());
}

TEST(KMeansPropertiesDialog, TheFirstBadEntryIsReportedAndNothingIsStored)
{
    // The fields stand in the order in which OK checks them. In the last row both "x" for the
    // random starts and "-1" for sigma are bad; sigma would ask for a number between 0 and 100, so
    // the integer prompt shows that the random starts were checked first.
    struct Case {
        const char* maximum;
        const char* minimum;
        const char* randomStarts;
        const char* sigma;
        std::string prompt;
    } cases[] = {
        {"1", "3", "5", "3", "Please enter an integer between 2 and 100."},
        {"ten", "3", "5", "3", "Please enter an integer."},
        {"10", "101", "5", "3", "Please enter an integer between 2 and 100."},
        {"10", "3", "5.5", "3", "Please enter an integer."},
        {"10", "3", "5", "100.5", "Please enter a number between 0 and 100."},
        {"10", "3", "5", "x", "Please enter a number."},
        {"1", "1", "x", "x", "Please enter an integer between 2 and 100."},  // maximum first
        {"10", "3", "x", "-1", "Please enter an integer."},                  // random starts before sigma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt + " " + c.maximum);
        ApplicationSettings settings = Defaults();
        // Copied before the dialog exists, since the dialog works on the settings by reference and
        // could write to them at any time.
        const ApplicationSettings before = settings;
        MessageRecorder recorder;
        CAssaySeparationProp dialog(settings);
        dialog.show();
        // A valid change made beside the bad entry. The last check of the loop shows that it is
        // not stored either: OK must check all four entries before it writes the first one.
        QTest::mouseClick(dialog.logTransformBox(), Qt::LeftButton);
        dialog.maximumEdit()->setText(c.maximum);
        dialog.minimumEdit()->setText(c.minimum);
        dialog.randomStartsEdit()->setText(c.randomStarts);
        dialog.sigmaEdit()->setText(c.sigma);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        // Exactly one prompt, even for the row with four bad entries: checking stops at the first
        // failure and the dialog stays open for a correction.
        EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{c.prompt}));
        EXPECT_TRUE(dialog.isVisible());
        // The comparison comes after Escape, so it covers both the refused OK and the cancelling.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(settings.KMeansMaxGroups, before.KMeansMaxGroups);
        EXPECT_EQ(settings.KMeansMinGroups, before.KMeansMinGroups);
        EXPECT_EQ(settings.KMeansRandomStarts, before.KMeansRandomStarts);
        EXPECT_EQ(settings.KMeansOutlierSigma, before.KMeansOutlierSigma);
        EXPECT_EQ(settings.KMeansLogTransform, before.KMeansLogTransform);
    }
}

// Unlike the other entries, this switch writes to the settings on the click, without waiting for
// OK, and cancelling does not restore it. The value goes from 1 to 0, stays 0 after the close, and
// returns to 1 through the second dialog.
TEST(KMeansPropertiesDialog, TheOutlierSwitchIsStoredAtOnce)
{
    ApplicationSettings settings = Defaults();
    CAssaySeparationProp dialog(settings);
    dialog.show();
    QTest::mouseClick(dialog.removeOutliersBox(), Qt::LeftButton);
    EXPECT_EQ(settings.KMeansRemoveOutliers, 0);
    EXPECT_FALSE(dialog.sigmaEdit()->isEnabled());
    dialog.close();  // the close box cancels: the switch stays
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(settings.KMeansRemoveOutliers, 0);

    CAssaySeparationProp again(settings);
    again.show();
    // The new dialog opened with the stored 0, so a single click turns the switch on again.
    QTest::mouseClick(again.removeOutliersBox(), Qt::LeftButton);
    EXPECT_EQ(settings.KMeansRemoveOutliers, 1);
    EXPECT_TRUE(again.sigmaEdit()->isEnabled());
}

TEST(GroupsDialog, LaysOutItsControlsInDialogUnits)
{
    CSepGroups dialog;
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    // A new dialog holds 0, which is outside the 1 to 100 that OK accepts, so a caller has to set
    // a proposal before showing it.
    EXPECT_EQ(dialog.NumberOfGroups, 0);
    const platform::DialogUnits units;
    EXPECT_EQ(dialog.size(), QSize(units.X(186), units.Y(151)));
    // Id 1046 also occurs in the properties dialog; ids tell controls apart only within one
    // dialog.
    ExpectControlsAt(dialog, {
                                 {1046, nullptr, {94, 90, 30, 12}},
                                 {1, "OK", {37, 115, 50, 14}},
                                 {1049, "Skip", {99, 115, 50, 14}},
                             });
    // Compared to the letter, spelling and trailing blanks included, so any change of wording in
    // the dialog must be repeated here.
    EXPECT_EQ(Texts(dialog),
              (std::vector<std::string>{
                  "Assay analysis succesfully completed", "Please, select number of groups ",
                  "for assay separation", "(see saved *.cls and *.out files)",
                  "or select Skip to avoid to avoid separation", "Devide assay on", "groups"}));
    EXPECT_TRUE(dialog.okButton()->isDefault());
}

// NumberOfGroups carries the proposal in and the answer out. OK stores a valid entry, Skip gives 1
// whatever was typed, and Escape or a refused entry leaves the proposal of 5.
TEST(GroupsDialog, OkSkipAndEscape)
{
    struct Case {
        const char* entry;
        const char* action;  // "ok", "skip", "escape"
        int result;
        std::vector<std::string> prompts;
        bool open;
    } cases[] = {
        {"7", "ok", 7, {}, false},
        {"100", "ok", 100, {}, false},
        {"0", "ok", 5, {"Please enter an integer between 1 and 100."}, true},
        {"101", "ok", 5, {"Please enter an integer between 1 and 100."}, true},
        {"four", "ok", 5, {"Please enter an integer."}, true},
        {"7", "skip", 1, {}, false},
        {"7", "escape", 5, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.entry);
        MessageRecorder recorder;
        CSepGroups dialog;
        // Set after construction and before show: the edit reads "5" once the dialog is shown, so
        // the value is carried into the field at that point and not by the constructor.
        dialog.NumberOfGroups = 5;
        dialog.show();
        EXPECT_EQ(dialog.groupsEdit()->text(), "5");
        dialog.groupsEdit()->setText(c.entry);
        // Wrapped in std::string because == on two const char pointers would compare addresses,
        // not letters.
        if (std::string(c.action) == "ok")
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        else if (std::string(c.action) == "skip")
            QTest::mouseClick(dialog.skipButton(), Qt::LeftButton);
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.NumberOfGroups, c.result);
        EXPECT_EQ(recorder.Texts(), c.prompts);
        EXPECT_EQ(dialog.isVisible(), c.open);
    }
}

TEST(GroupsDialog, TheChooserShowsOneDialogWithEachProposal)
{
    DialogGroupsChooser chooser;
    std::vector<std::string> shown;
    // Each answer is given from inside the modal loop of the dialog.
    auto answer = [&](const char* entry, bool skip) {
        // The zero timer fires only once an event loop runs, here the modal one inside
        // AskNumberOfGroups. So answer must be called before the question, which would otherwise
        // wait for input. The entry and skip arguments are captured by value because answer has
        // returned by then; chooser and shown outlive the timer.
        QTimer::singleShot(0, [&, entry, skip] {
            CSepGroups& dialog = chooser.dialog();
            // Read before anything is typed, so it records the proposal and not the answer.
            shown.push_back(dialog.groupsEdit()->text().toStdString());
            if (skip) {
                QTest::mouseClick(dialog.skipButton(), Qt::LeftButton);
            } else if (entry == nullptr) {
                // A null entry stands for Escape; skip is tested first and takes precedence over
                // any entry.
                QTest::keyClick(&dialog, Qt::Key_Escape);
            } else {
                dialog.groupsEdit()->setText(entry);
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            }
        });
    };
    answer("4", false);
    EXPECT_EQ(chooser.AskNumberOfGroups(6), 4);
    answer(nullptr, false);
    EXPECT_EQ(chooser.AskNumberOfGroups(10), 10);  // Escape keeps the proposal
    // The "8" is never typed, as the skip branch ignores it; the result is 1.
    answer("8", true);
    EXPECT_EQ(chooser.AskNumberOfGroups(3), 1);
    // The third text is "3", neither the 10 of the previous call nor an earlier answer, so each
    // call puts its own proposal into the dialog.
    EXPECT_EQ(shown, (std::vector<std::string>{"6", "10", "3"}));
}

}  // namespace
}  // namespace orvelle
