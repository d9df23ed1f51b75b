// Saving the active display window as a picture.
#include "app/PictureCommands.h"

#include <QMdiArea>

#include "app/FileCommands.h"
#include "app/MainFrame.h"
#include "app/PlateDataCommands.h"
#include "display/DisplayWindow.h"
#include "display/OverviewWindow.h"
#include "display/WellTrendWindow.h"
#include "io/TableText.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "render/Picture.h"
#include "render/Report.h"

namespace orvelle::app {

int PictureScaleOf(const std::string& name)
{
    const std::string lower = LowerCase(name);
    const std::string_view suffix = "@2x.png";
    return lower.size() >= suffix.size()
                   && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0
               ? 2
               : 1;
}

void SavePictureCommand(LaunchContext& context)
{
    QMdiSubWindow* active = context.workArea == nullptr ? nullptr : context.workArea->activeSubWindow();
    std::optional<render::Picture> picture;
    if (auto* window = qobject_cast<display::DisplayWindow*>(active))
        picture = window->WholePicture();
    else if (auto* overview = qobject_cast<display::COverviewWindow*>(active))
        picture = overview->WholePicture();
    else if (auto* trend = qobject_cast<display::CWellTrendWindow*>(active))
        picture = trend->WholePicture();
    if (!picture) {
        context.messages.Warning(kNoDisplayWindowOpen);
        return;
    }
    const std::optional<std::string> chosen = platform::AskSaveFileName(kPictureFilter, context.window);
    if (!chosen)
        return;
    const std::string path = FullPath(*chosen);
    std::string error;
    if (!render::SavePicture(*picture, path, PictureScaleOf(path), error)) {
        context.messages.Warning(error);
        return;
    }
    platform::ShowWritten(WrittenText("The picture was saved as", {path}), {path}, context.window);
}

// The checked assays in tree order; none, after the warning, when no assay is checked.
static std::vector<WorkspaceFile> CheckedAssays(LaunchContext& context)
{
    std::vector<WorkspaceFile> assays;
    context.workspace.CheckedFiles(FileCategory::Assay,
                                   [&](const WorkspaceFile& file) { assays.push_back(file); });
    if (assays.empty())
        context.messages.Warning(kNoAssayFileInList);
    return assays;
}

void ScreenOverviewCommand(LaunchContext& context)
{
    const std::vector<WorkspaceFile> assays = CheckedAssays(context);
    for (const WorkspaceFile& assay : assays)
        display::COverviewWindow::Create(context.workArea, context.settings, assay.path, assay.name);
}

void CMainFrame::OnScreenOverview()
{
    ScreenOverviewCommand(launchContext());
}

void SaveReportCommand(LaunchContext& context)
{
    const std::vector<WorkspaceFile> assays = CheckedAssays(context);
    for (const WorkspaceFile& assay : assays) {
        // Cancel (Escape, the close box) ends the command: no later report is asked for.
        const std::optional<std::string> chosen = platform::AskSaveFileName(kReportFilter, context.window);
        if (!chosen)
            return;
        // On the worker thread, as every computation: the report runs all the
        // corrections and may take a while on a large screen.
        ComputationContext computation = context.Computation();
        const std::string path = FullPath(*chosen);
        render::CScreenReport report(computation,
                                     {assay.path, std::string(), path, render::kAdvisedCorrection});
        if (context.Run(report) == 1)
            platform::ShowWritten(WrittenText("The report on " + assay.name + " was saved as", {path}),
                                  {path}, context.window);
    }
}

void CMainFrame::OnSaveReport()
{
    SaveReportCommand(launchContext());
}

void CMainFrame::OnSavePicture()
{
    SavePictureCommand(launchContext());
}

}  // namespace orvelle::app
