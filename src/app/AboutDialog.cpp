// The About box: the application icon, name and version, and OK.
#include "app/AboutDialog.h"

#include <QLabel>
#include <QPushButton>

#include "app/Pictures.h"
#include "platform/DialogControls.h"

namespace orvelle::app {

using namespace platform;

// Builds the whole box in the constructor, placing each control by dialog-unit coordinates through
// one shared DialogUnits object.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Orvelle"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 235, 55);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    PlaceControl(icon, units, 11, 17, 20, 20);
    // ORVELLE_VERSION must expand to a string literal, because it is joined to the text before it
    // at compile time.
    Label(this, units, "Orvelle Version " ORVELLE_VERSION, 40, 10, 119, 8);
    Label(this, units, "Systematic error in high-throughput screening", 40, 25, 160, 8);
    auto* ok = OkButton(this, units, 178, 7, 50, 14);
    // Accepting hides the dialog and ends a modal run with the Accepted result.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace orvelle::app
