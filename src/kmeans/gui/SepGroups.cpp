// The groups dialog of the k-means separation.
#include "kmeans/gui/SepGroups.h"

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"

namespace orvelle {

using namespace platform;

// Asks for one number and hands it back in NumberOfGroups, which serves as both input and result.
// Each showing copies it into the field, OK copies a valid entry back, and Skip sets it to 1. The
// chooser sets the proposal, runs the dialog modally and returns whatever the member then holds.
CSepGroups::CSepGroups(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Dialog"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 186, 151);

    Label(this, units, "Assay analysis succesfully completed", 32, 15, 120, 10);
    Label(this, units, "Please, select number of groups ", 41, 35, 104, 10);
    Label(this, units, "for assay separation", 60, 45, 65, 10);
    Label(this, units, "(see saved *.cls and *.out files)", 44, 55, 98, 10);
    Label(this, units, "or select Skip to avoid to avoid separation", 26, 70, 133, 8);
    Label(this, units, "Devide assay on", 34, 94, 54, 8);
    groups_ = Edit(this, units, 1046, 94, 90, 30, 12);
    Label(this, units, "groups", 129, 94, 22, 8);
    ok_ = OkButton(this, units, 37, 115, 50, 14);
    skip_ = Place(new QPushButton(QStringLiteral("Skip"), this), units, 1049, 99, 115, 50, 14);
    // Otherwise Enter could press Skip, since push buttons in a dialog are auto-default unless
    // told not to be.
    skip_->setAutoDefault(false);

    connect(ok_, &QPushButton::clicked, this, &CSepGroups::accept);
    // "Skip" means no separation, whatever the field holds.
    connect(skip_, &QPushButton::clicked, this, [this] {
        NumberOfGroups = 1;
        // The dialog's own accept would read the field and replace the 1, or refuse to close on a
        // bad entry, so the base version is called.
        QDialog::accept();
    });
}

void CSepGroups::showEvent(QShowEvent* event)
{
    ShowInteger(groups_, NumberOfGroups);
    groups_->setFocus(Qt::OtherFocusReason);
    groups_->selectAll();
    QDialog::showEvent(event);
}

void CSepGroups::accept()
{
    int groups = 0;
    if (!ReadInt(groups_, groups, 1, 100))
        return;
    NumberOfGroups = groups;
    QDialog::accept();
}

int DialogGroupsChooser::AskNumberOfGroups(int proposal)
{
    dialog_.NumberOfGroups = proposal;
    // The result of exec is not needed: with 4 proposed and 7 typed, OK gives 7 and Escape leaves
    // 4.
    dialog_.exec();
    return dialog_.NumberOfGroups;
}

}  // namespace orvelle
