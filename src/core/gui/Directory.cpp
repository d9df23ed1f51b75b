// The "Change Current Directory" dialog.
#include "core/gui/Directory.h"

#include "platform/DialogControls.h"

namespace orvelle {

using namespace platform;

// Edits the working directory: the constructor shows the current setting and accept, reached
// through OK, writes the text back, so a cancelled dialog changes nothing.
CDirectory::CDirectory(ApplicationSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setWindowTitle(QStringLiteral("Change Current Directory"));
    const DialogUnits units;
    SetDialogGeometry(this, units, 244, 90);
    directory_ = Edit(this, units, 1006, 21, 20, 201, 14);
    ok_ = OkButton(this, units, 96, 55, 50, 14);
    directory_->setText(QString::fromStdString(settings_.WorkingDirectory));
    connect(ok_, &QPushButton::clicked, this, &CDirectory::accept);
}

void CDirectory::accept()
{
    // toStdString gives UTF-8, the encoding fromStdString assumed when the field was filled.
    settings_.WorkingDirectory = directory_->text().toStdString();
    QDialog::accept();
}

}  // namespace orvelle
