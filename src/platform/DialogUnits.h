// Dialog layouts in dialog units, converted to pixels the way the classic
// dialog manager does it from the dialog font: a horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its
// character height.
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace orvelle::platform {

// "MS Sans Serif" at 8 points, falling back to the platform's sans font.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font = DialogFont());
    int X(int units) const;  // horizontal dialog units to pixels
    int Y(int units) const;  // vertical dialog units to pixels
    QRect Rect(int x, int y, int width, int height) const;

    int averageCharWidth() const { return averageCharWidth_; }
    int charHeight() const { return charHeight_; }
    const QFont& font() const { return font_; }

private:
    QFont font_;
    int averageCharWidth_;
    int charHeight_;
};

// Sizes a dialog's client area to width x height dialog units and gives it
// the dialog font.
void SetDialogGeometry(QWidget* dialog, const DialogUnits& units, int width, int height);
// Places a child at its rectangle in dialog units.
void PlaceControl(QWidget* control, const DialogUnits& units, int x, int y, int width, int height);

}  // namespace orvelle::platform
