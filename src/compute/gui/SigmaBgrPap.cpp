// The "Sigma distribution" dialog.
#include "compute/gui/SigmaBgrPap.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/Messages.h"

namespace orvelle {

using namespace platform;

// Fills the controls from the settings record and writes nothing back; accept does the storing.
// The record is kept by reference, so it must outlive the dialog.
CSigmaBgrPap::CSigmaBgrPap(ApplicationSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      settings_(settings)
{
    setWindowTitle(QStringLiteral("Sigma distribution"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 177, 91);

    Group(this, units, "Select parameter for Sigma level evaluation", 9, 5, 160, 60);
    selection_ = new QButtonGroup(this);
    hitRate_ = Place(new QRadioButton(QStringLiteral("Hit rate"), this), units, 1052, 46, 20, 39, 10);
    // The ids given to the group are the SigmaSelection values themselves, 0 here and 1 for the
    // mean sigma, so accept can store checkedId unconverted. Changing an id means changing the
    // tests below too.
    selection_->addButton(hitRate_, 0);
    hitRateEdit_ = Edit(this, units, 1054, 91, 20, 25, 12);
    Label(this, units, "%", 121, 22, 8, 8);
    meanSigma_ = Place(new QRadioButton(QStringLiteral("Mean Sigma"), this), units, 1053, 46, 45, 55, 10);
    selection_->addButton(meanSigma_, 1);
    meanSigmaEdit_ = Edit(this, units, 1055, 106, 44, 25, 12);
    ok_ = OkButton(this, units, 63, 70, 50, 14);

    // Both edits start disabled; the choice enables one of them.
    hitRateEdit_->setEnabled(false);
    meanSigmaEdit_->setEnabled(false);
    // Both numbers are shown whichever choice is stored, because accept reads both edits back, the
    // disabled one included.
    ShowNumber(hitRateEdit_, settings_.SigmaHitRate, 15);
    ShowNumber(meanSigmaEdit_, settings_.SigmaMeanSigma, 15);
    if (settings_.SigmaSelection == 0) {
        // setChecked does not emit clicked, so the handlers connected below cannot enable the edit
        // for the initial choice; it is done by hand here.
        hitRate_->setChecked(true);
        hitRateEdit_->setEnabled(true);
    } else if (settings_.SigmaSelection == 1) {
        meanSigma_->setChecked(true);
        meanSigmaEdit_->setEnabled(true);
    } else {
        // Neither button is checked; the user picks one.
        ShowMessage(kWrongSigmaSelection, MessageIcon::Warning, parent);
    }

    connect(hitRate_, &QRadioButton::clicked, this, [this] {
        hitRateEdit_->setEnabled(true);
        meanSigmaEdit_->setEnabled(false);
    });
    connect(meanSigma_, &QRadioButton::clicked, this, [this] {
        meanSigmaEdit_->setEnabled(true);
        hitRateEdit_->setEnabled(false);
    });
    connect(ok_, &QPushButton::clicked, this, &CSigmaBgrPap::accept);
}

void CSigmaBgrPap::accept()
{
    double hitRate = 0.0, meanSigma = 0.0;
    // Both numbers go into locals first, so a bad mean sigma cannot leave a new hit rate stored. A
    // refused hit rate ends the test before the second edit is read.
    if (!ReadDouble(hitRateEdit_, hitRate) || !ReadDouble(meanSigmaEdit_, meanSigma))
        return;
    // The index of the checked button; -1 when none is (the dialog was
    // opened with a choice that is neither), which the computation refuses.
    settings_.SigmaSelection = selection_->checkedId();
    settings_.SigmaHitRate = hitRate;
    settings_.SigmaMeanSigma = meanSigma;
    // Closes the dialog with the Accepted result, after the settings already hold the new values.
    QDialog::accept();
}

}  // namespace orvelle
