// The hooks of the commands built outside the main frame.
#include "app/CommandHooks.h"

#include "app/Launchers.h"

namespace orvelle::app {

CommandHooks& Hooks()
{
    static CommandHooks hooks;
    return hooks;
}

void InstallCommandHooks(CommandHooks& hooks)
{
    hooks.Approximation = LaunchApproximation;
    hooks.RemoveBackground = LaunchRemoveBackground;
    hooks.KMeans = LaunchKMeans;
}

}  // namespace orvelle::app
