// The launch protocol of the computation commands.
#include "app/Launchers.h"

#include "compute/EvaluateBackground.h"
#include "display/DisplayCommands.h"
#include "platform/UiThread.h"

namespace orvelle::app {

// The window is captured by reference and must live until Run has ended. The launchers keep it as
// a local variable across this call, which hands back the result of Run.
int RunOnWorkerThread(ComputationWindow& window)
{
    return platform::RunInBackground([&window]() { return window.Run(); });
}

int RunDirectly(ComputationWindow& window)
{
    return window.Run();
}

void ListResult(LaunchContext& context, FileCategory category)
{
    ApplicationSettings& settings = context.settings;
    // A corrected assay was written through the output strings, while assays are listed from the
    // input strings. The copy leaves the input pointing at the new assay, so a walk must call
    // SetInput again for its next file.
    if (category == FileCategory::Assay) {
        settings.InputName = settings.OutputName;
        settings.InputPath = settings.OutputPath;
    }
    context.workspace.AddFile(category, settings);
}

int ForEachCheckedFile(LaunchContext& context, FileCategory category, const char* emptyMessage,
                       const std::function<void(const WorkspaceFile&)>& run)
{
    if (!context.workspace.HasFiles(category)) {
        context.messages.Warning(emptyMessage);
        return 0;
    }
    // A run may list new files in the very category being walked, as well correction does with
    // assays. Its result is not passed back, so 1 does not mean that a computation succeeded.
    context.workspace.CheckedFiles(category, run);
    return 1;
}

void SetInput(ApplicationSettings& settings, const WorkspaceFile& assay)
{
    settings.InputPath = assay.path;
    settings.InputName = assay.name;
}

int LaunchBackgroundEvaluation(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  // Set before the window is built, so that the computation finds
                                  // this assay in the settings from its construction on.
                                  SetInput(context.settings, assay);
                                  CEvaluateBackground window(computation);
                                  // Any result other than 1 lists nothing for this assay, and the
                                  // walk goes on with the next one.
                                  if (context.Run(window) == 1)
                                      ListResult(context, FileCategory::EvaluatedBackground);
                              });
}

std::vector<WorkspaceFile> CheckedResultFiles(const Workspace& workspace)
{
    // Holds copies, so the returned files do not depend on later changes to the workspace.
    std::vector<WorkspaceFile> files;
    for (FileCategory category : kFileCategories)
        if (category != FileCategory::Assay)
            workspace.CheckedFiles(category, [&files](const WorkspaceFile& file) { files.push_back(file); });
    return files;
}

void LaunchMatrixDisplay(LaunchContext& context, int selectedIndex)
{
    if (selectedIndex == 0)
        return;  // a category root carries no file
    const WorkspaceFile* node = context.workspace.FindFileByIndex(selectedIndex);
    if (node == nullptr || node->kind != 1)
        return;  // assays are not shown as a matrix
    // Copied so that the steps below no longer depend on a pointer into the workspace.
    const WorkspaceFile file = *node;
    context.settings.OutputPath = file.path;
    context.settings.OutputName = file.name;
    display::OpenMatrixWindow(context.workArea, context.settings, display::DisplayFile{file.path, file.name});
}

}  // namespace orvelle::app
