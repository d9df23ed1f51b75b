// Frame, lists and OK button of the display dialogs.
#include "display/DialogParts.h"

#include <QComboBox>
#include <QDialog>

#include <algorithm>

#include "platform/DialogControls.h"
#include "platform/DialogUnits.h"

namespace orvelle::display {

namespace {
// Builds the parts the display dialogs share: the frame, lists without free text and the OK
// button. Sizes and positions are handed to the platform helpers together with the dialog units.
constexpr int kClosedListHeight = 14;
}  // namespace

void SetUpDialog(QDialog* dialog, const platform::DialogUnits& units, const QString& caption, int width,
                 int height)
{
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint drops the default title bar hints, so only those named here apply.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    platform::SetDialogGeometry(dialog, units, width, height);
}

QComboBox* DropDownList(QDialog* dialog, const platform::DialogUnits& units, int id,
                        const QStringList& entries, int x, int y, int width, int height)
{
    auto* list = new QComboBox(dialog);
    list->setEditable(false);
    list->addItems(entries);
    // An opened height of 60 gives a closed control of 14, while 10 stays 10.
    return platform::Place(list, units, id, x, y, width, std::min(height, kClosedListHeight));
}

QPushButton* AcceptButton(QDialog* dialog, const platform::DialogUnits& units, int x, int y, int width,
                          int height)
{
    QPushButton* ok = platform::OkButton(dialog, units, x, y, width, height);
    // accept() is virtual, so a click runs the dialog's own override, which may keep it open.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

}  // namespace orvelle::display
