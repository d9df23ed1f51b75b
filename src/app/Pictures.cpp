// Pictures drawn by the application, and its icon.
#include "app/Pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace orvelle::app {

namespace {

// Paints the tree images and zoom pictures with QPainter on cleared pixmaps, and assembles the
// application icon from built-in PNG files. Each drawing function starts from Transparent, so
// whatever it leaves unpainted shows the background behind it. As with any QPixmap, a GUI
// application object must exist before these are called.
QPixmap Transparent(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined contents, so without this fill the unpainted pixels would show
    // garbage.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap CheckBox(bool checked)
{
    QPixmap pixmap = Transparent(16, 16);
    QPainter painter(&pixmap);
    painter.setPen(QColor(64, 64, 64));
    painter.setBrush(Qt::white);
    painter.drawRect(2, 2, 11, 11);  // a 12 x 12 box
    if (checked) {
        // Switched on only after the box is drawn: its straight edges stay sharp while the slanted
        // tick is smoothed.
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0, 0, 0), 2.0);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        QPainterPath tick;
        tick.moveTo(4.5, 8.0);
        tick.lineTo(7.0, 10.5);
        tick.lineTo(11.5, 5.0);
        painter.drawPath(tick);
    }
    return pixmap;
}

QPixmap CategorySymbol()
{
    QPixmap pixmap = Transparent(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 0, 0));
    painter.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));
    painter.setBrush(QColor(255, 255, 0));
    // Both circles are centred on (8, 8), 4.5 + 3.5 for this one, which leaves a ring 3.5 wide.
    painter.drawEllipse(QRectF(4.5, 4.5, 7.0, 7.0));
    return pixmap;
}

}  // namespace

QPixmap TreeImage(int image)
{
    switch (image) {
    case 0:
        return CheckBox(false);
    case 1:
        return CheckBox(true);
    default:
        return CategorySymbol();
    }
}

QPixmap ZoomPicture(bool zoomIn)
{
    QPixmap pixmap = Transparent(49, 13);
    QPainter painter(&pixmap);
    const QColor darkBlue(0, 0, 128);
    const QColor lightBlue(128, 200, 255);
    // The 13-pixel square is centred in the 49-pixel width: (49 - 13) / 2 = 18. Both strokes of
    // the sign keep a 2-pixel border inside it.
    painter.fillRect(QRect(18, 0, 13, 13), darkBlue);
    painter.fillRect(QRect(20, 5, 9, 3), lightBlue);  // the bar of both signs
    if (zoomIn)
        painter.fillRect(QRect(23, 2, 3, 9), lightBlue);
    return pixmap;
}

QIcon ApplicationIcon()
{
    // The PNG sizes rendered from packaging/orvelle.svg, the same pictures
    // that are installed for the desktop's menus and launchers.
    QIcon icon;
    for (int size : kApplicationIconSizes)
        icon.addFile(QStringLiteral(":/icons/orvelle-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace orvelle::app
