// What the display dialogs add to the platform's dialog controls: the
// dialog frame (caption bar with a close box only, the dialog font, the size
// in dialog units) and the drop-down list that accepts only its entries.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QPushButton;

namespace orvelle::platform {
class DialogUnits;
}

namespace orvelle::display {

void SetUpDialog(QDialog* dialog, const platform::DialogUnits& units, const QString& caption, int width,
                 int height);

// A drop-down list with the control id `id` and the entries in the order
// given (not sorted). `height` is the height of the opened list; the closed
// control is as tall as an edit of the templates.
QComboBox* DropDownList(QDialog* dialog, const platform::DialogUnits& units, int id,
                        const QStringList& entries, int x, int y, int width, int height);

// The default button "OK" (id 1), which accepts the dialog.
QPushButton* AcceptButton(QDialog* dialog, const platform::DialogUnits& units, int x, int y, int width,
                          int height);

}  // namespace orvelle::display
