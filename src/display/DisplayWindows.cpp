// The record of the open display windows of a work area.
#include "display/DisplayWindows.h"

#include <QMdiArea>
#include <QVariant>

#include <algorithm>

#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"

namespace orvelle::display {

namespace {
// Keeps, for each work area, the lists of open display windows and the active window of each kind.
// The record hangs on the work area as a child object and is found again through this dynamic
// property. A window enters and leaves its list through its Membership, while the active pointers
// are set separately with SetActive.
constexpr const char* kProperty = "orvelleDisplayWindows";
}  // namespace

DisplayWindows::DisplayWindows(QMdiArea* workArea) : QObject(workArea)
{
    workArea->setProperty(kProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

DisplayWindows::~DisplayWindows()
{
    // While the work area itself is being destroyed, its children go after its QMdiArea part, so
    // the cast gives null and the property is left alone.
    if (auto* area = qobject_cast<QMdiArea*>(parent()))
        area->setProperty(kProperty, QVariant());
}

DisplayWindows& DisplayWindows::Of(QMdiArea* workArea)
{
    if (auto* own = static_cast<DisplayWindows*>(workArea->property(kProperty).value<QObject*>()))
        return *own;
    // The constructor stores the property, so the next call finds this record; the work area owns
    // it as parent.
    return *new DisplayWindows(workArea);
}

DisplayWindow* DisplayWindows::Active(DisplayKind kind) const
{
    switch (kind) {
    case DisplayKind::Matrix:
        return ActiveMatrixWindow;
    case DisplayKind::Histogram:
        return ActiveHistogramWindow;
    case DisplayKind::Table:
        return ActiveTableWindow;
    }
    return nullptr;
}

void DisplayWindows::SetActive(DisplayKind kind, DisplayWindow* window)
{
    switch (kind) {
    case DisplayKind::Matrix:
        // The casts are unchecked: kind must match the window's real class. Null is allowed and
        // means none.
        ActiveMatrixWindow = static_cast<CNewWindow*>(window);
        break;
    case DisplayKind::Histogram:
        ActiveHistogramWindow = static_cast<CHistogram*>(window);
        break;
    case DisplayKind::Table:
        ActiveTableWindow = static_cast<CTableWindow*>(window);
        break;
    }
}

void DisplayWindows::ForgetAll()
{
    for (auto& list : lists_)
        list.clear();
}

void DisplayWindows::Membership::Join(DisplayWindows& windows, DisplayKind kind, DisplayWindow* window)
{
    // Leaving first keeps a window from being listed twice.
    Leave();
    windows_ = &windows;
    kind_ = kind;
    window_ = window;
    // Newest first: opening A, B, C gives C, B, A, and closing C makes Unlist activate B.
    windows.lists_[Index(kind)].push_front(window);
}

bool DisplayWindows::Membership::Listed() const
{
    if (Record() == nullptr)
        return false;
    const auto& list = Record()->lists_[Index(kind_)];
    return std::find(list.begin(), list.end(), window_) != list.end();
}

bool DisplayWindows::Membership::Leave()
{
    if (Record() == nullptr)
        return false;
    auto& list = Record()->lists_[Index(kind_)];
    const auto it = std::find(list.begin(), list.end(), window_);
    const bool listed = it != list.end();
    if (listed)
        list.erase(it);
    // The link is dropped even if ForgetAll had emptied the list, so a second Leave returns false.
    windows_ = nullptr;
    return listed;
}

}  // namespace orvelle::display
