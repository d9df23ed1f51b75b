// The "K-means properties" dialog.
#include "kmeans/gui/AssaySeparationProp.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"

namespace orvelle {

using namespace platform;

namespace {

// Lays out a fixed dialog and carries the k-means settings through it. The constructor builds the
// controls, copies the settings into members and from there into the controls, then connects the
// clicks; accept goes the other way, from controls to locals, members and settings. A radio choice
// travels as its index in a button group, which is also the number kept in the settings. The
// settings are held by reference, so they must outlive the dialog.
QRadioButton* Radio(QWidget* dialog, const DialogUnits& units, QButtonGroup* group, int index, int id,
                    const char* text, int x, int y, int width, int height)
{
    auto* button = Place(new QRadioButton(QString::fromUtf8(text), dialog), units, id, x, y, width, height);
    // The group knows the button by index, not by control id, so checkedId gives the stored value
    // directly: the Chi-square metric has control 1037 but index 2, and KMeansDistance becomes 2.
    group->addButton(button, index);
    return button;
}

// The radio group's selection as an index; -1 when none is selected.
void SelectIndex(QButtonGroup* group, int index)
{
    // Qt returns null for an index that no button carries, so a setting such as 7 clears the group
    // just as -1 does.
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // Nothing selected: exclusivity would keep the last checked button.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    // Without this a later click could leave two buttons checked.
    group->setExclusive(true);
}

}  // namespace

CAssaySeparationProp::CAssaySeparationProp(ApplicationSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      settings_(settings)
{
    setWindowTitle(QStringLiteral("K-means properties"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 182, 262);

    Group(this, units, "Transformation parameters (recommended)", 16, 5, 149, 60);
    normalize_ = Check(this, units, 1045, "Normalize assay ", 35, 15, 110, 10);
    normalize_->setEnabled(false);  // shown, never changed here
    logTransform_ = Check(this, units, 1047, "Use logarithnic transformation", 35, 24, 110, 10);
    removeOutliers_ = Check(this, units, 1048, "Remove outliers that exceed", 35, 33, 110, 10);
    sigma_ = Edit(this, units, 1046, 58, 45, 20, 12);
    Label(this, units, "Sigma", 82, 47, 26, 10);

    Group(this, units, "k-means transformation parameters", 16, 71, 149, 55);
    // All radio buttons have the dialog as parent and would by themselves form one exclusive set;
    // the two button groups let a distance and a start be selected at the same time.
    distance_ = new QButtonGroup(this);
    Radio(this, units, distance_, 0, 1035, "Euclidian distance", 35, 82, 78, 10);
    Radio(this, units, distance_, 1, 1036, "Chord distance", 35, 92, 78, 10);
    Radio(this, units, distance_, 2, 1037, "Chi-square metric", 35, 102, 78, 10);
    Radio(this, units, distance_, 3, 1038, "Chi-square distance", 35, 112, 78, 10);

    Group(this, units, "Start properties", 16, 131, 149, 51);
    start_ = new QButtonGroup(this);
    QRadioButton* equalRanges = Radio(this, units, start_, 0, 1039, "Equial ranges", 35, 141, 59, 10);
    QRadioButton* randomStarts = Radio(this, units, start_, 1, 1041, "Random starts", 35, 151, 61, 10);
    randomStarts_ = Edit(this, units, 1042, 58, 162, 20, 12);
    Label(this, units, "Random starts", 82, 164, 46, 10);

    Group(this, units, "Number of groups", 16, 186, 149, 45);
    minimum_ = Edit(this, units, 1043, 35, 196, 20, 12);
    Label(this, units, "Minimum number of groups", 58, 198, 85, 8);
    maximum_ = Edit(this, units, 1044, 35, 211, 20, 12);
    Label(this, units, "Maximum number of groups", 58, 213, 87, 8);
    ok_ = OkButton(this, units, 65, 236, 50, 14);

    // Opening: the settings into the controls.
    normalize_->setChecked(settings_.KMeansNormalize != 0);
    logTransform_->setChecked(settings_.KMeansLogTransform != 0);
    removeOutliers_->setChecked(settings_.KMeansRemoveOutliers != 0);
    sigmaValue_ = settings_.KMeansOutlierSigma;
    distanceChoice_ = settings_.KMeansDistance;
    startChoice_ = settings_.KMeansStart;
    randomStartCount_ = settings_.KMeansRandomStarts;
    maximumGroups_ = settings_.KMeansMaxGroups;
    minimumGroups_ = settings_.KMeansMinGroups;
    // setChecked does not emit clicked, so the handlers below cannot set the enabled states at
    // opening; they are set by hand. Any start other than 0 leaves the count editable.
    randomStarts_->setEnabled(settings_.KMeansStart != 0);
    sigma_->setEnabled(settings_.KMeansRemoveOutliers != 0);
    ShowNumber(sigma_, static_cast<double>(sigmaValue_));
    SelectIndex(distance_, distanceChoice_);
    SelectIndex(start_, startChoice_);
    ShowInteger(randomStarts_, randomStartCount_);
    ShowInteger(maximum_, maximumGroups_);
    ShowInteger(minimum_, minimumGroups_);

    connect(randomStarts, &QRadioButton::clicked, this, [this] { randomStarts_->setEnabled(true); });
    // Disabling the field keeps its text, and accept still reads and stores it.
    connect(equalRanges, &QRadioButton::clicked, this, [this] { randomStarts_->setEnabled(false); });
    // The outlier switch takes effect at once, whether or not OK follows.
    connect(removeOutliers_, &QCheckBox::clicked, this, [this](bool checked) {
        settings_.KMeansRemoveOutliers = checked ? 1 : 0;
        sigma_->setEnabled(checked);
    });
    connect(ok_, &QPushButton::clicked, this, &CAssaySeparationProp::accept);
}

QRadioButton* CAssaySeparationProp::distanceButton(int index) const
{
    // The cast holds because only Radio fills the group; an unknown index gives null, which the
    // cast passes on.
    return static_cast<QRadioButton*>(distance_->button(index));
}

QRadioButton* CAssaySeparationProp::startButton(int index) const
{
    return static_cast<QRadioButton*>(start_->button(index));
}

void CAssaySeparationProp::accept()
{
    // Every entry is read and checked, in this order, before anything is
    // stored; the first bad one keeps the dialog open.
    int maximum = 0, minimum = 0, randomStarts = 0;
    float sigma = 0.0f;
    if (!ReadInt(maximum_, maximum, 2, 100) || !ReadInt(minimum_, minimum, 2, 100))
        return;
    // This is -1 when nothing is selected. It is stored like any other choice and shows as an
    // empty selection at the next opening.
    const int start = start_->checkedId();
    const int distance = distance_->checkedId();
    // Both fields are read even while disabled, so a bad sigma refuses OK with the outlier switch
    // off as well.
    if (!ReadInt(randomStarts_, randomStarts) || !ReadFloat(sigma_, sigma, 0.0, 100.0))
        return;
    maximumGroups_ = maximum;
    minimumGroups_ = minimum;
    startChoice_ = start;
    distanceChoice_ = distance;
    randomStartCount_ = randomStarts;
    sigmaValue_ = sigma;

    // The box is disabled but still holds the state loaded at opening, so the setting returns as
    // plain 0 or 1: a stored 5 comes back as 1.
    settings_.KMeansNormalize = normalize_->isChecked() ? 1 : 0;
    settings_.KMeansLogTransform = logTransform_->isChecked() ? 1 : 0;
    settings_.KMeansRemoveOutliers = removeOutliers_->isChecked() ? 1 : 0;
    settings_.KMeansOutlierSigma = sigmaValue_;
    settings_.KMeansDistance = distanceChoice_;
    settings_.KMeansStart = startChoice_;
    settings_.KMeansRandomStarts = randomStartCount_;
    settings_.KMeansMaxGroups = maximumGroups_;
    settings_.KMeansMinGroups = minimumGroups_;
    // The base version closes the dialog; naming it keeps this override from calling itself.
    QDialog::accept();
}

}  // namespace orvelle
