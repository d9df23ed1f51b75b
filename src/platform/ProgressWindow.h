// The 260 x 90 progress window in which every computation runs: a child of
// the work area, centred over it, filled RGB(204, 204, 183) with a black
// outline, "Computation: please wait" at 30, 5 in RGB(11, 11, 83), and a
// smooth progress bar (id 851) at 30, 25, 200 x 30.
//
// The computation may step the bar from a worker thread: every step is
// counted at once, and the user-interface thread shows the count at most
// about 30 times a second, so a computation with many steps does not spend
// its time repainting.
//
// While the window is up, Escape pressed in the window it belongs to (the
// main frame) and a request to close that window (its close box, Alt+F4, its
// key to quit) ask the computation to stop at its next step; the bar's
// tooltip says so.
// The request is kept by the host until its owner takes it at the end of the
// command: the computations that command still starts stop at once, and a
// request to close tells the owner to close the window then.
#pragma once

#include <QKeySequence>
#include <QString>

#include <atomic>

#include "core/Reporting.h"

class QWidget;

namespace orvelle::platform {

// How often a running bar is repainted at most.
inline constexpr int kProgressRepaintMs = 33;
// The tooltip of the bar: the step and, where it can be estimated, the time
// left (ProgressStatus), then that Escape stops the computation ("Step 2 of
// 5, about 6 s left. Press Escape to stop the computation").
inline constexpr const char* kProgressToolTip = "Press Escape to stop the computation";
QString ProgressToolTip(long long steps, int maximum, double elapsedSeconds);

// Where the bar stands after `steps` steps of 1 on a range 0 .. maximum:
// past the end it starts over from the beginning, so a computation with
// more steps than its range still shows that it is moving
// (maximum 5: 1 2 3 4 5 1 2 ...).
int ProgressPosition(long long steps, int maximum);

class WindowProgressHost final : public ProgressHost {
public:
    // `workArea` is the parent of the progress windows (the right view).
    explicit WindowProgressHost(QWidget* workArea) : workArea_(workArea) {}
    // May be called from a worker thread: the window is made on the
    // user-interface thread.
    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override;

    enum class StopRequest { None, Stop, Close };
    // What the user asked while a progress window was up, since the last
    // time this was asked; asking forgets it. On the user-interface thread.
    StopRequest TakeStopRequest() { return request_.exchange(StopRequest::None); }
    // Kept by a progress window; a request to close outweighs a stop.
    void Request(StopRequest request);
    // Whether a stop or close is pending: asked at each step, from any thread.
    bool StopPending() const { return request_.load() != StopRequest::None; }
    // The key that quits the window (its Exit command's): pressed during a
    // run, it asks to close the window.
    void SetQuitKey(const QKeySequence& key) { quitKey_ = key; }
    const QKeySequence& QuitKey() const { return quitKey_; }

private:
    QWidget* workArea_;
    QKeySequence quitKey_;
    std::atomic<StopRequest> request_{StopRequest::None};
};

}  // namespace orvelle::platform
