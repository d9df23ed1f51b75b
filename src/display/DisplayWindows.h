// The open display windows of a work area, the active one of each kind and
// the counts that number them.
//
// For each kind (matrix, histogram, table) the open windows, most recently
// opened first, and the count that numbers (and for matrix and table
// windows, places) new ones: 1 at the start, increased after each window
// created, never decreased. One object holds them for each work area: the
// main frame makes the one of its work area, which owns it; a work area
// that has none gets one with its first window. A window is in its list for
// as long as its Membership lives, which ends at the latest with the window.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <deque>
#include <vector>

class QMdiArea;

namespace orvelle::display {

class DisplayWindow;
class CNewWindow;
class CHistogram;
class CTableWindow;

enum class DisplayKind { Matrix = 0, Histogram = 1, Table = 2 };
inline constexpr int kDisplayKindCount = 3;

class DisplayWindows final : public QObject {
public:
    // Becomes the record of `workArea`, which owns it.
    explicit DisplayWindows(QMdiArea* workArea);
    ~DisplayWindows() override;

    // The record of a work area, made at first use.
    static DisplayWindows& Of(QMdiArea* workArea);

    const std::deque<DisplayWindow*>& List(DisplayKind kind) const { return lists_[Index(kind)]; }
    int Count(DisplayKind kind) const { return counts_[Index(kind)]; }
    void CountCreated(DisplayKind kind) { ++counts_[Index(kind)]; }

    // Empties every list without closing anything: the main frame does it
    // first when it closes, so that the windows being destroyed activate
    // none of the others.
    void ForgetAll();

    // The window of each kind most recently made current, or none; zoom,
    // the clipboard commands and the active window dialogs act on these.
    // ActiveDisplayKind is 0 after a matrix or table window was made
    // current, 1 after a histogram window: Zoom In and Zoom Out act on the
    // active histogram window or the active matrix window accordingly.
    CNewWindow* ActiveMatrixWindow = nullptr;
    CHistogram* ActiveHistogramWindow = nullptr;
    CTableWindow* ActiveTableWindow = nullptr;
    int ActiveDisplayKind = 0;
    DisplayWindow* Active(DisplayKind kind) const;
    void SetActive(DisplayKind kind, DisplayWindow* window);

    // Set while a display window closes: the work area then activates
    // another sub-window on its own, which must not count as that window's
    // activation; the closing window activates the first of its list itself.
    bool closing = false;

    // A window's place in its list: taken at the front, left when the
    // membership ends or the window is taken out.
    class Membership {
    public:
        Membership() = default;
        ~Membership() { Leave(); }
        Membership(const Membership&) = delete;
        Membership& operator=(const Membership&) = delete;
        void Join(DisplayWindows& windows, DisplayKind kind, DisplayWindow* window);
        // True when the window was in its list until now.
        bool Leave();
        bool Listed() const;
        // The record the window joined, until it leaves it; none once the
        // record has gone with its work area.
        DisplayWindows* Record() const { return static_cast<DisplayWindows*>(windows_.data()); }

    private:
        QPointer<QObject> windows_;  // none once the record has gone
        DisplayKind kind_ = DisplayKind::Matrix;
        DisplayWindow* window_ = nullptr;
    };

private:
    static size_t Index(DisplayKind kind) { return static_cast<size_t>(kind); }

    std::array<std::deque<DisplayWindow*>, kDisplayKindCount> lists_;
    std::array<int, kDisplayKindCount> counts_{1, 1, 1};
};

// The open windows of one kind in a work area, most recently opened first
// (CNewWindow, CHistogram, CTableWindow).
template <class Window>
std::vector<Window*> OpenWindows(QMdiArea* workArea)
{
    std::vector<Window*> windows;
    for (DisplayWindow* window : DisplayWindows::Of(workArea).List(Window::kKind))
        windows.push_back(static_cast<Window*>(window));
    return windows;
}

}  // namespace orvelle::display
