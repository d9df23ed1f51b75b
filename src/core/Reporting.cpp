// The silent progress host and the stop of a computation.
#include "core/Reporting.h"

namespace orvelle {

namespace {
class SilentProgress final : public Progress {
public:
    void Step() override {}
};
}  // namespace

const char* ComputationStopped::what() const noexcept
{
    return kComputationStopped;
}

std::unique_ptr<Progress> SilentProgressHost::CreateProgress(int)
{
    return std::make_unique<SilentProgress>();
}

}  // namespace orvelle
