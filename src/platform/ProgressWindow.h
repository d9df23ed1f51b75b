// The 260 x 90 progress window in which every computation runs: a child of
// the work area, centred over it, filled RGB(204, 204, 183) with a black
// outline, "Computation: please wait" at 30, 5 in RGB(11, 11, 83), and a
// smooth progress bar (id 851) at 30, 25, 200 x 30. It is drawn directly,
// without handing control back to the event loop.
#pragma once

#include "core/Reporting.h"

class QWidget;

namespace orvelle::platform {

class WindowProgressHost final : public ProgressHost {
public:
    // `workArea` is the parent of the progress windows (the right view).
    explicit WindowProgressHost(QWidget* workArea) : workArea_(workArea) {}
    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override;

private:
    QWidget* workArea_;
};

}  // namespace orvelle::platform
