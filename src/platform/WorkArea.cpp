// Placing a window inside the work area.
#include "platform/WorkArea.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>

namespace orvelle::platform {

void ShowInsideWorkArea(QMdiArea* workArea, QMdiSubWindow* window, QSize wanted)
{
    const QSize visible = workArea->viewport()->size();
    const QSize smallest = window->minimumSizeHint().boundedTo(visible);
    window->resize(wanted.boundedTo(visible).expandedTo(smallest));
    window->show();
    // The area places a new window beside the others; pull it back where it
    // would reach beyond the right or the bottom edge.
    const QPoint at = window->pos();
    window->move(std::clamp(at.x(), 0, std::max(0, visible.width() - window->width())),
                 std::clamp(at.y(), 0, std::max(0, visible.height() - window->height())));
    workArea->setActiveSubWindow(window);
}

}  // namespace orvelle::platform
