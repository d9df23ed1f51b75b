// The framed child window that every display window is: a sub-window of the
// work area with caption, close box, sizing border, minimize and maximize
// boxes, whose client area is a canvas with a vertical and a horizontal
// scroll bar beside it. A scroll bar is shown only while its range is larger
// than 0, and then takes its room from the client area.
//
// The window also holds the one tooltip tool of the display windows: a
// rectangle and a text registered on every mouse movement. The tip appears
// 50 ms after the mouse stopped over a registered rectangle, stays 500 ms,
// and shows each word of its text on a line of its own.
#pragma once

#include <QMdiSubWindow>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <deque>

#include "display/DisplayWindows.h"
#include "render/DisplayGeometry.h"
#include "render/Painting.h"
#include "render/Picture.h"

class QMdiArea;
class QPainter;
class QScrollBar;

namespace orvelle {
struct ApplicationSettings;
}

namespace orvelle::display {

class DisplayCanvas;
class DisplayWindow;

// The registered tooltip tool: an empty rectangle shows no tip.
struct TipTool {
    render::PixelRect rect;
    QString text;
};

// The text as the tip shows it: one word per line.
QString TipLines(const QString& text);

class DisplayWindow : public QMdiSubWindow {
    Q_OBJECT

public:
    static constexpr int kTipDelayMs = 50;
    static constexpr int kTipShownMs = 500;

    ~DisplayWindow() override;

    QMdiArea* workArea() const { return workArea_; }
    // The client area: the canvas beside the scroll bars.
    QWidget* client() const;
    QSize clientSize() const;
    // Outer size minus client size, as it is at this moment.
    QSize frameExtent() const;
    QScrollBar* verticalBar() const { return vertical_; }
    QScrollBar* horizontalBar() const { return horizontal_; }
    const TipTool& tip() const { return tip_; }

    // Moves and sizes the window (frame included) in the work area, and lets
    // the client area take its new size at once.
    void Place(const render::WindowPlacement& placement);
    // Once in the work area: no placement makes the window too small to show
    // its caption and close box.
    void KeepRoomForCaption();
    // Brings the window to the top of the work area and gives it the focus.
    void BringToTop();

    // Makes the window the active one of its kind.
    virtual void Activate() = 0;
    // What the client area shows, whole (every row, column or bar, not only
    // the part scrolled into view) at the current zoom: the picture that
    // File > Save Picture As... saves.
    virtual render::Picture WholePicture() const = 0;
    // Whether the window is in the list of open windows of its kind.
    bool IsListed() const;
    DisplayKind displayKind() const { return displayKind_; }

protected:
    DisplayWindow(DisplayKind kind, QMdiArea* workArea, ApplicationSettings& settings,
                  const QString& caption);

    // What the client area shows, painted whole.
    virtual void PaintClient(QPainter& painter) = 0;
    // A mouse movement over the client area, in client pixels.
    virtual void ClientMouseMoved(QPoint point) = 0;
    // The client area changed its size.
    virtual void ClientResized() {}
    // The new position of a scroll bar for a line or page notification.
    virtual int ScrollPosition(Qt::Orientation orientation, render::ScrollAction action, int position) = 0;
    // The scroll bar has come to rest at a position: the display follows.
    virtual void ScrolledTo(Qt::Orientation orientation, int position) = 0;
    // The record of the open windows of the work area, which also holds the
    // active window of each kind.
    DisplayWindows& Windows() const;

    // Puts a newly created window at the front of its list, activates it and
    // brings it to the top.
    void Enlist();
    // Takes the window out of its list when it is still listed: the active
    // window of its kind becomes none and the first remaining window of the
    // list is activated. Called when the window closes and, for a window
    // destroyed without closing, by the destructor (after Detach()).
    void Unlist();

    void closeEvent(QCloseEvent* event) override;

    // Sets a scroll bar's range 0 .. last, its position and page, shows it
    // only while last > 0, and lets the client area take its new size.
    void SetScrollBar(Qt::Orientation orientation, int last, int position, int page);
    void RegisterTip(const render::PixelRect& rect, const QString& text);
    void ApplyLayout();
    // Cuts the window off from its notifications; the first step of the
    // destructor.
    void Detach();

    ApplicationSettings& settings_;

private:
    friend class DisplayCanvas;
    void OnScrollAction(QScrollBar* bar, int action);
    void ShowTip();

    DisplayKind displayKind_;
    QMdiArea* workArea_;
    DisplayWindows::Membership membership_;
    DisplayCanvas* canvas_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    TipTool tip_;
    QPoint lastMouse_;
    QTimer tipTimer_;
};

// The client area of a display window.
class DisplayCanvas final : public QWidget {
public:
    explicit DisplayCanvas(DisplayWindow* owner);
    void Detach() { owner_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DisplayWindow* owner_;
};

}  // namespace orvelle::display
