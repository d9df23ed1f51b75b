// The silent progress host.
#include "core/Reporting.h"

namespace orvelle {

namespace {
class SilentProgress final : public Progress {
public:
    void Step() override {}
};
}  // namespace

std::unique_ptr<Progress> SilentProgressHost::CreateProgress(int)
{
    return std::make_unique<SilentProgress>();
}

}  // namespace orvelle
