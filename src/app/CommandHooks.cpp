// The hooks of the commands built outside the main frame.
#include "app/CommandHooks.h"

#include "app/Launchers.h"
#include "display/DisplayCommands.h"

namespace orvelle::app {

// Ties the main frame's commands to the functions that carry them out. InstallCommandHooks fills a
// table with launchers for the computations and lambdas for most display commands. Each lambda
// unpacks the LaunchContext into the settings, work area or window that its display function
// takes. The table returned here is created empty on the first call and shared by all callers, so
// its hooks do nothing until they are installed.
CommandHooks& Hooks()
{
    static CommandHooks hooks;
    return hooks;
}

namespace {

// The checked files of the four result categories, in tree order.
std::vector<display::DisplayFile> DisplayFiles(const LaunchContext& context)
{
    std::vector<display::DisplayFile> files;
    for (const WorkspaceFile& file : CheckedResultFiles(context.workspace))
        files.push_back({file.path, file.name});
    return files;
}

}  // namespace

void InstallCommandHooks(CommandHooks& hooks)
{
    hooks.Approximation = LaunchApproximation;
    hooks.RemoveBackground = LaunchRemoveBackground;
    hooks.SelectHits = LaunchSelectHits;
    hooks.WellCorrection = LaunchWellCorrection;
    hooks.SigmaDistribution = LaunchSigmaDistribution;
    hooks.KMeans = LaunchKMeans;

    // DisplayFiles runs inside the lambda, so the files are those checked when the command is
    // chosen, not when the hooks are installed.
    hooks.ShowTable = [](LaunchContext& c) { display::ShowTables(c.workArea, c.settings, DisplayFiles(c)); };
    hooks.ShowHistogram = [](LaunchContext& c) { display::ShowHistograms(c.workArea, c.settings, DisplayFiles(c)); };
    hooks.InitialMatrixProperties = [](LaunchContext& c) { display::InitialMatrixProperties(c.settings, c.window); };
    hooks.ActiveMatrixProperties = [](LaunchContext& c) { display::ActiveMatrixProperties(c.settings, c.window); };
    hooks.ActiveHistogramProperties = [](LaunchContext& c) { display::ActiveHistogramProperties(c.settings, c.window); };
    hooks.ZoomProperties = [](LaunchContext& c) { display::ZoomProperties(c.settings, c.window); };
    hooks.OpenMatrixWindow = [](LaunchContext& c, const WorkspaceFile& file) {
        display::OpenMatrixWindow(c.workArea, c.settings, display::DisplayFile{file.path, file.name});
    };
    // The context carries no window to zoom; only the settings are handed on.
    hooks.ZoomActiveWindow = [](LaunchContext& c, bool zoomIn) {
        if (zoomIn)
            display::ZoomIn(c.settings);
        else
            display::ZoomOut(c.settings);
    };
    hooks.CopyWindowPicture = [](LaunchContext& c, bool histogram, bool wholeWindow) {
        display::CopyWindowPicture(c.settings, histogram ? display::PictureOf::Histogram : display::PictureOf::Matrix,
                                   wholeWindow);
    };
    // Stored without a lambda because it needs no LaunchContext.
    hooks.ForgetAllDisplayWindows = display::ForgetAllDisplayWindows;
}

}  // namespace orvelle::app
