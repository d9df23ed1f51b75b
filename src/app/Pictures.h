// The pictures of the application: the tree's images, the zoom buttons and
// the legend colours, which it draws itself, and the application icon.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include "render/Painting.h"

namespace orvelle::app {

// 16 x 16 images of the file tree: 0 an empty check box, 1 a checked box,
// 2 the category symbol (a dark red ring with a yellow centre).
QPixmap TreeImage(int image);

// 49 x 13 pictures of the zoom buttons: a plus or a minus sign, light blue
// on a dark blue square.
QPixmap ZoomPicture(bool zoomIn);

// The sizes of the application icon, in pixels.
inline constexpr int kApplicationIconSizes[] = {16, 32, 48, 128, 256};

// The application icon: a screening plate of coloured wells, in every size
// of kApplicationIconSizes (built into the program from packaging/icons).
QIcon ApplicationIcon();

// The colour of legend strip i, shared with the pictures of the display.
using render::LegendStripColor;

}  // namespace orvelle::app
