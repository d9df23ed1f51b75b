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
    // One line per command as its launcher or window arrives, for example
    //   hooks.Approximation = LaunchApproximation;  // int LaunchApproximation(LaunchContext&)
    //   hooks.ForgetAllDisplayWindows = display::ForgetAllDisplayWindows;
    //   hooks.ZoomProperties = [](LaunchContext& c) { display::ZoomProperties(c.settings, c.window); };
    (void)hooks;
}

}  // namespace orvelle::app
