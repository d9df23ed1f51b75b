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
#include "plates/ScreenFile.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "render/Picture.h"
#include "render/Report.h"
#include "screen/Channels.h"

namespace orvelle::app {

// Saves the active display window as a picture, opens overview windows and writes reports for
// checked assays. The CMainFrame slots just hand launchContext() to free functions.
// SavePictureCommand renders first, then asks for a name, and lets PictureScaleOf read the scale
// from the full path. The overview and report commands share CheckedAssays, which warns on an
// empty list, so their loops then simply do nothing.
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
    // Copied into a vector so that dialogs and computations run after the walk of the tree has
    // ended, not inside it.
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

// The screens checked in the file list, as one report each.
static std::vector<WorkspaceFile> CheckedScreens(LaunchContext& context)
{
    std::vector<WorkspaceFile> screens;
    for (const int index : context.workspace.Screens())
        if (context.workspace.IsChecked(index))
            if (const WorkspaceFile* screen = context.workspace.FindFileByIndex(index))
                screens.push_back(*screen);
    return screens;
}

void SaveReportCommand(LaunchContext& context)
{
    // A checked screen is reported whole: the summary of its replicates and
    // their agreement, and for a screen of two channels their ratio, which
    // is what a dual-channel screen is scored by. Then each checked assay.
    std::vector<render::ReportRequest> requests;
    std::vector<std::string> names;
    for (const WorkspaceFile& screen : CheckedScreens(context)) {
        render::ReportRequest request;
        request.screen = screen.path;
        Screen read;
        std::string error;
        if (ReadScreenFile(screen.path, read, error) && read.Channels().size() > 1)
            request.combine = ChannelCombinationName(ChannelCombination::Ratio);
        requests.push_back(request);
        names.push_back(screen.name);
    }
    context.workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& assay) {
        render::ReportRequest request;
        request.assay = assay.path;
        requests.push_back(request);
        names.push_back(assay.name);
    });
    if (requests.empty())
        context.messages.Warning(kNoAssayFileInList);
    for (size_t k = 0; k < requests.size(); ++k) {
        // Cancel (Escape, the close box) ends the command: no later report is asked for.
        const std::optional<std::string> chosen = platform::AskSaveFileName(kReportFilter, context.window);
        if (!chosen)
            return;
        // On the worker thread, as every computation: the report runs all the
        // corrections and may take a while on a large screen.
        ComputationContext computation = context.Computation();
        render::ReportRequest request = requests[k];
        request.output = FullPath(*chosen);
        request.correction = render::kAdvisedCorrection;
        render::CScreenReport report(computation, request);
        if (context.Run(report) == 1)
            platform::ShowWritten(
                WrittenText("The report on " + names[k] + " was saved as", {request.output}),
                {request.output}, context.window);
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
