// The silent progress host and the stop of a computation.
#include "core/Reporting.h"

#include <algorithm>
#include <cmath>

namespace orvelle {

namespace {
// Keeps the inherited StopRequested, which returns false, so this progress never asks a
// computation to stop.
class SilentProgress final : public Progress {
public:
    void Step() override {}
};
}  // namespace

const char* ComputationStopped::what() const noexcept
{
    return kComputationStopped;
}

std::string ProgressStatus(long long steps, int maximum, double elapsedSeconds)
{
    if (steps <= 0)
        return "starting";
    if (maximum <= 0 || steps > maximum)
        return "step " + std::to_string(steps);
    std::string status = "step " + std::to_string(steps) + " of " + std::to_string(maximum);
    if (steps < maximum && elapsedSeconds >= 1.0) {
        // Average time per step so far times the steps left: 2 of 5 steps in 4 s give 4 / 2 * 3 =
        // 6 s.
        const double left = elapsedSeconds / double(steps) * double(maximum - steps);
        // Below 59.5 the rounding yields at most 59, so "60 s" never appears. Minutes round up: 61
        // s reads as 2 min.
        if (left < 59.5)
            status += ", about " + std::to_string(std::max(1LL, std::llround(left))) + " s left";
        else
            status += ", about " + std::to_string(std::llround(std::ceil(left / 60.0))) + " min left";
    }
    return status;
}

std::unique_ptr<Progress> SilentProgressHost::CreateProgress(int)
{
    return std::make_unique<SilentProgress>();
}

}  // namespace orvelle
