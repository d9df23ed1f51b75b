// The File menu's commands for plate-reader data.
#include "app/PlateDataCommands.h"

#include <algorithm>

#include "app/FileCommands.h"
#include "app/MainFrame.h"
#include "app/ScreenCommands.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "io/TextFiles.h"
#include "plates/Export.h"
#include "plates/Import.h"
#include "plates/ImportRequest.h"
#include "plates/ScreenFile.h"
#include "plates/gui/ImportPlateData.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/UiThread.h"

namespace orvelle::app {

namespace {

constexpr const char* kCsvFilter = "CSV Tables (*.csv)|*.csv|All Files (*.*)|*.*||";
constexpr const char* kNoFileChecked = "No File Checked";

// The shape of an assay from its header, for fitting a layout to it.
bool AssayShape(const std::string& path, Assay& assay, std::string& error)
{
    std::optional<InputText> input = InputText::Open(path);
    if (!input) {
        error = Format("The assay file %s cannot be opened.", path);
        return false;
    }
    NumberScanner scanner = input->Scanner();
    return ReadAssayHeader(scanner, FileNameOf(path), assay, error);
}

}  // namespace

std::string WrittenText(const std::string& what, const std::vector<std::string>& paths)
{
    std::string text = what;
    for (const std::string& path : paths)
        text += "\n" + path;
    return text;
}

void ImportPlateDataCommand(LaunchContext& context)
{
    const std::optional<std::string> chosen = platform::AskOpenFileName(kPlateDataFilter, context.window);
    if (!chosen)
        return;
    ApplicationSettings& settings = context.settings;
    // The file chosen opens the dialog, which takes more files, the layout,
    // the screen log, the annotation, the description and the name of the
    // results.
    CImportPlateData dialog(context.window);
    dialog.Files = {FullPath(*chosen)};
    dialog.Output = ResultStem(FileNameOf(*chosen));
    if (dialog.exec() != QDialog::Accepted)
        return;
    std::vector<std::string> inputs;
    for (const std::string& file : dialog.Files)
        inputs.push_back(FullPath(file));
    // The names are checked as orvelle-batch import checks them; the
    // results go into the current directory.
    std::string error;
    ImportOptions options;
    options.outputBase = ImportOutputBase({inputs, dialog.Output, settings.WorkingDirectory, false}, error);
    if (options.outputBase.empty()) {
        context.messages.Warning(error);
        return;
    }
    if (!dialog.Layout.empty())
        options.layoutPath = FullPath(dialog.Layout);
    if (!dialog.Flags.empty())
        options.flagsPath = FullPath(dialog.Flags);
    if (!dialog.Annotation.empty())
        options.annotationPath = FullPath(dialog.Annotation);
    if (!dialog.Description.empty())
        options.descriptionPath = FullPath(dialog.Description);
    std::vector<std::string> written;
    // On the worker thread, as the computations run, so that the window
    // keeps painting and Escape on the progress window stops the import
    // (ComputationStopped then ends the command, with nothing written).
    const int imported = platform::RunInBackground(
        [&] { return ImportPlateData(inputs, options, context.progressHost, written, error) ? 1 : 0; });
    if (imported != 1) {
        context.messages.Warning(error);
        return;
    }
    std::vector<std::string> assays;
    // A screen is listed as one node with its assays under it.
    const auto screen = std::find_if(written.begin(), written.end(),
                                     [](const std::string& path) { return IsScreenPath(path); });
    const bool listedScreen = screen != written.end() && ListScreen(context, *screen);
    for (const std::string& path : written) {
        if (path.size() < 4 || path.compare(path.size() - 4, 4, ".mtr") != 0)
            continue;
        if (listedScreen) {
            assays.push_back(FullPath(path));
            continue;
        }
        settings.InputPath = FullPath(path);
        settings.InputName = FileNameOf(path);
        context.workspace.AddFile(FileCategory::Assay, settings);
        assays.push_back(settings.InputPath);
    }
    // The assays first: Open opens the assay, not its plate list.
    for (const std::string& path : written)
        if (std::find(assays.begin(), assays.end(), FullPath(path)) == assays.end())
            assays.push_back(FullPath(path));
    std::string what = FileNameOf(inputs.front()) + " was imported into";
    if (inputs.size() == 2)
        what = FileNameOf(inputs.front()) + " and 1 more file were imported into";
    else if (inputs.size() > 2)
        what = Format("%s and %d more files were imported into", FileNameOf(inputs.front()),
                      static_cast<int>(inputs.size() - 1));
    platform::ShowWritten(WrittenText(what, assays), assays, context.window);
}

void OpenLayoutCommand(LaunchContext& context)
{
    std::vector<WorkspaceFile> assays;
    context.workspace.CheckedFiles(FileCategory::Assay,
                                   [&](const WorkspaceFile& file) { assays.push_back(file); });
    if (assays.empty()) {
        context.messages.Warning(kNoFileChecked);
        return;
    }
    const std::optional<std::string> chosen = platform::AskOpenFileName(kLayoutFilter, context.window);
    if (!chosen)
        return;
    std::vector<std::string> written;
    for (const WorkspaceFile& assay : assays) {
        Assay shape;
        WellRoles roles;
        std::string error;
        const std::string layout = LayoutPathOf(assay.path);
        if (const std::optional<std::string> input = InputNamedBy(layout, InputFiles().Add(assay.path))) {
            context.messages.Warning(OverwritingInputMessage(layout, *input));
            continue;
        }
        if (!AssayShape(assay.path, shape, error)) {
            context.messages.Warning(error);
            continue;
        }
        // The layout names the plates by the numbers of the assay's plate list.
        const std::vector<int> numbers = PlateNumbersOf(assay.path, shape.P);
        if (!ReadLayoutFile(*chosen, shape.P, shape.R, shape.C, roles, error, numbers)
            || !WriteLayoutFile(layout, roles, error, numbers)) {
            context.messages.Warning(error);
            continue;
        }
        written.push_back(layout);
    }
    if (!written.empty())
        platform::ShowWritten(
            WrittenText("The layout " + FileNameOf(*chosen) + " was written beside the assay as", written),
            written, context.window);
}

void ExportCsvCommand(LaunchContext& context)
{
    std::vector<WorkspaceFile> files;
    for (FileCategory category : kFileCategories)
        context.workspace.CheckedFiles(category, [&](const WorkspaceFile& file) { files.push_back(file); });
    if (files.empty()) {
        context.messages.Warning(kNoFileChecked);
        return;
    }
    for (const WorkspaceFile& file : files) {
        // Cancel (Escape, the close box) ends the export: no later file is asked for.
        const std::optional<std::string> chosen = platform::AskSaveFileName(kCsvFilter, context.window);
        if (!chosen)
            return;
        std::string error;
        if (!ExportFile(file.path, FullPath(*chosen), error))
            context.messages.Warning(error);
    }
}

std::string AskHitListName(LaunchContext& context)
{
    const std::optional<std::string> chosen = platform::AskSaveFileName(kCsvFilter, context.window);
    // FullPath is applied to a real choice only, so an empty result still means that the dialog
    // was cancelled.
    return chosen ? FullPath(*chosen) : std::string();
}

void CMainFrame::OnImportPlateData()
{
    ImportPlateDataCommand(launchContext());
}

void CMainFrame::OnOpenLayout()
{
    OpenLayoutCommand(launchContext());
}

void CMainFrame::OnExportCsv()
{
    ExportCsvCommand(launchContext());
}

}  // namespace orvelle::app
