// Dialog units from the metrics of the dialog font.
#include "platform/DialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>

namespace orvelle::platform {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero, as the
// classic dialog manager scales its coordinates.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    if (QFontInfo(font).family().compare(QStringLiteral("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        return font;
    QFont sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    sans.setPointSize(8);
    sans.setStyleHint(QFont::SansSerif);
    return sans;
}

DialogUnits::DialogUnits(const QFont& font) : font_(font)
{
    // The average width is taken over the 52 letters, rounded to the nearest
    // pixel; the height is the font's cell height (ascent plus descent).
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    averageCharWidth_ = (letters / 26 + 1) / 2;
    charHeight_ = metrics.height();
    if (averageCharWidth_ < 1)
        averageCharWidth_ = 1;
    if (charHeight_ < 1)
        charHeight_ = 1;
}

int DialogUnits::X(int units) const
{
    return MulDiv(units, averageCharWidth_, 4);
}

int DialogUnits::Y(int units) const
{
    return MulDiv(units, charHeight_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Both corners are converted, so neighbouring controls stay flush.
    const int left = X(x), top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

void SetDialogGeometry(QWidget* dialog, const DialogUnits& units, int width, int height)
{
    dialog->setFont(units.font());
    dialog->setFixedSize(units.X(width), units.Y(height));
}

void PlaceControl(QWidget* control, const DialogUnits& units, int x, int y, int width, int height)
{
    control->setGeometry(units.Rect(x, y, width, height));
}

}  // namespace orvelle::platform
