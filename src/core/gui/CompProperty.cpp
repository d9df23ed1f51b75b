// The "Initial Computation Properties" dialog.
#include "core/gui/CompProperty.h"

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"

namespace orvelle {

using namespace platform;

// Shows the computation settings in a dialog and writes them back to the same ApplicationSettings
// object, which is held by reference and must outlive the dialog. The constructor builds the
// controls and fills them from the settings; accept, reached through OK, carries the values the
// other way. The outlier switch is the exception, as its click handler stores it straight away, so
// leaving with Escape discards every other edit but keeps that one.
CCompProperty::CCompProperty(ApplicationSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), settings_(settings)
{
    // A caption bar without system menu or close box: OK or Escape end it.
    setWindowTitle(QStringLiteral("Initial Computation Properties"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 194, 193);

    Group(this, units, "Data transformation", 17, 4, 160, 36);
    logTransform_ = Check(this, units, 1030, "Use logarithmic transformation", 33, 19, 110, 10);
    Group(this, units, "Background coputation settings", 17, 45, 160, 56);
    removeOutliers_ = Check(this, units, 1031, "Remove outliers", 33, 60, 67, 10);
    Label(this, units, "Remove outlies that exceed", 33, 75, 89, 8);
    outlierSigma_ = Edit(this, units, 1034, 125, 73, 21, 12);
    Label(this, units, "Sigma", 150, 75, 20, 8);
    Group(this, units, "Hit selection settings", 17, 105, 160, 56);
    inhibition_ = Check(this, units, 1032, "Inhibition assay", 33, 120, 64, 10);
    Label(this, units, "Select hits by", 33, 138, 43, 8);
    hitSigma_ = Edit(this, units, 1033, 80, 136, 20, 12);
    Label(this, units, "Sigma", 105, 138, 20, 8);
    ok_ = OkButton(this, units, 75, 170, 50, 14);

    ShowNumber(hitSigma_, static_cast<double>(settings_.HitSigma));
    ShowNumber(outlierSigma_, static_cast<double>(settings_.OutlierSigma));
    // Only the value 1 ticks a box; any other number shows as off and is stored as 0 on OK.
    logTransform_->setChecked(settings_.UseLogTransform == 1);
    inhibition_->setChecked(settings_.InhibitionAssay == 1);
    removeOutliers_->setChecked(settings_.RemoveOutliers == 1);
    // Set by hand, because the handler below follows `clicked`, which setChecked does not emit.
    outlierSigma_->setEnabled(settings_.RemoveOutliers == 1);

    // The outlier switch takes effect at once, whether or not OK follows.
    connect(removeOutliers_, &QCheckBox::clicked, this, [this](bool checked) {
        settings_.RemoveOutliers = checked ? 1 : 0;
        outlierSigma_->setEnabled(checked);
    });
    connect(ok_, &QPushButton::clicked, this, &CCompProperty::accept);
}

void CCompProperty::accept()
{
    float hitSigma = 0.0f;
    float outlierSigma = 0.0f;
    // Both numbers go into locals first, so a bad second entry cannot leave the first one stored.
    // A bad first entry ends the test, and the second field is not read.
    if (!ReadFloat(hitSigma_, hitSigma) || !ReadFloat(outlierSigma_, outlierSigma))
        return;
    settings_.HitSigma = hitSigma;
    settings_.OutlierSigma = outlierSigma;
    settings_.UseLogTransform = logTransform_->isChecked() ? 1 : 0;
    settings_.InhibitionAssay = inhibition_->isChecked() ? 1 : 0;
    settings_.RemoveOutliers = removeOutliers_->isChecked() ? 1 : 0;
    QDialog::accept();
}

}  // namespace orvelle
