// The open-file commands and the save dialog for new assays.
#include "app/FileCommands.h"

#include <filesystem>
#include <system_error>

#include "compute/TextFiles.h"
#include "platform/FileDialogs.h"

namespace orvelle::app {

namespace {

std::string FullPath(const std::string& chosen)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(chosen, error);
    return error ? chosen : full.string();
}

}  // namespace

void OpenFileCommand(LaunchContext& context, FileCategory category)
{
    const std::optional<std::string> chosen = platform::AskOpenFileName(InfoOf(category).openFilter, context.window);
    if (!chosen)
        return;
    ApplicationSettings& settings = context.settings;
    const std::string path = FullPath(*chosen);
    if (category == FileCategory::Assay) {
        settings.InputPath = path;
        settings.InputName = FileNameOf(path);
    } else {
        settings.OutputPath = path;
        settings.OutputName = FileNameOf(path);
    }
    context.workspace.AddFile(category, settings);
}

int AskSaveAssayName(ApplicationSettings& settings, QWidget* parent)
{
    const std::optional<std::string> chosen = platform::AskSaveFileName(kAssayFilter, parent);
    if (!chosen)
        return 0;
    settings.OutputPath = FullPath(*chosen);
    settings.OutputName = FileNameOf(settings.OutputPath);
    return 1;
}

}  // namespace orvelle::app
