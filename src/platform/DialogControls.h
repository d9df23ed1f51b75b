// Dialog controls built at their places in dialog units, the way a dialog
// template lays them out. Each control with an id carries it as its object
// name and as the property "controlId", so tests and code can find it.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "platform/DialogUnits.h"

namespace orvelle::platform {

template <class Control>
Control* Place(Control* control, const DialogUnits& units, int id, int x, int y, int width, int height)
{
    if (id >= 0) {
        control->setObjectName(QString::number(id));
        control->setProperty("controlId", id);
    }
    PlaceControl(control, units, x, y, width, height);
    return control;
}

inline QLabel* Label(QWidget* dialog, const DialogUnits& units, const char* text, int x, int y, int width,
                     int height)
{
    auto* label = new QLabel(QString::fromUtf8(text), dialog);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Place(label, units, -1, x, y, width, height);
    // A text wider in this font than in the one the layout was made for
    // takes the room it needs to the right, up to the dialog's edge, instead
    // of being cut off.
    const int needed = label->sizeHint().width();
    if (needed > label->width() && dialog != nullptr)
        label->resize(std::min(needed, std::max(label->width(), dialog->width() - label->x())),
                      label->height());
    return label;
}

inline QGroupBox* Group(QWidget* dialog, const DialogUnits& units, const char* text, int x, int y, int width,
                        int height)
{
    return Place(new QGroupBox(QString::fromUtf8(text), dialog), units, -1, x, y, width, height);
}

inline QCheckBox* Check(QWidget* dialog, const DialogUnits& units, int id, const char* text, int x, int y,
                        int width, int height)
{
    return Place(new QCheckBox(QString::fromUtf8(text), dialog), units, id, x, y, width, height);
}

inline QLineEdit* Edit(QWidget* dialog, const DialogUnits& units, int id, int x, int y, int width, int height)
{
    return Place(new QLineEdit(dialog), units, id, x, y, width, height);
}

// The default push button "OK" (id 1).
inline QPushButton* OkButton(QWidget* dialog, const DialogUnits& units, int x, int y, int width, int height)
{
    auto* button = Place(new QPushButton(QStringLiteral("OK"), dialog), units, 1, x, y, width, height);
    button->setDefault(true);
    button->setAutoDefault(true);
    return button;
}

// Puts OK and Cancel below the rows of `form` and runs `dialog`; true when
// the user accepted it.
inline bool RunWithOkCancel(QDialog& dialog, QFormLayout* form)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace orvelle::platform
