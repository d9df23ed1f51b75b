// Where Orvelle's own windows open in the work area: whole inside its visible
// part, so that no control lies beyond its edges.
#pragma once

#include <QSize>

class QMdiArea;
class QMdiSubWindow;

namespace orvelle::platform {

// Shows `window` (already added to `workArea`) at `wanted` size, or smaller
// where the visible work area is smaller, moved so that it lies whole inside
// it, and makes it the active window.
void ShowInsideWorkArea(QMdiArea* workArea, QMdiSubWindow* window, QSize wanted);

}  // namespace orvelle::platform
