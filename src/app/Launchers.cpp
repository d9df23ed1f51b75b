// The launch protocol of the computation commands.
#include "app/Launchers.h"

#include "app/CommandHooks.h"
#include "compute/EvaluateBackground.h"

namespace orvelle::app {

void ListResult(LaunchContext& context, FileCategory category)
{
    ApplicationSettings& settings = context.settings;
    if (category == FileCategory::Assay) {
        settings.InputName = settings.OutputName;
        settings.InputPath = settings.OutputPath;
    }
    context.workspace.AddFile(category, settings);
}

int LaunchBackgroundEvaluation(LaunchContext& context)
{
    if (!context.workspace.HasFiles(FileCategory::Assay)) {
        context.messages.Warning(kNoAssayFileInList);
        return 0;
    }
    ComputationContext computation = context.Computation();
    context.workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& assay) {
        context.settings.InputPath = assay.path;
        context.settings.InputName = assay.name;
        CEvaluateBackground window(computation);
        if (window.Run() == 1)
            ListResult(context, FileCategory::EvaluatedBackground);
    });
    return 1;
}

std::vector<WorkspaceFile> CheckedResultFiles(const Workspace& workspace)
{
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
    const WorkspaceFile file = *node;
    context.settings.OutputPath = file.path;
    context.settings.OutputName = file.name;
    if (Hooks().OpenMatrixWindow)
        Hooks().OpenMatrixWindow(context, file);
}

}  // namespace orvelle::app
