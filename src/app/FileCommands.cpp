// The open-file commands and the save dialog for new assays.
#include "app/FileCommands.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/ScreenCommands.h"
#include "io/TextFiles.h"
#include "plates/ScreenFile.h"
#include "platform/FileDialogs.h"
#include "platform/UserSettings.h"

namespace orvelle::app {

// Turns a path from the open dialog, a drop or the recent files into an entry in the workspace.
// These routes meet in ListOpenedFile, which makes the path absolute and either passes a screen to
// ListScreen or fills the path and name fields of the settings for the workspace to read. The
// recent list is not cached here: a change reads it through RecentAssays, edits that copy and
// stores it whole. Its paths are compared as encoded text, so two spellings of one file count as
// two entries.
std::string FullPath(const std::string& chosen)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(chosen, error);
    return error ? chosen : full.string();
}

namespace {

// The stored list holds paths as text; the engine opens files by their bytes.
std::string EncodedPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString DecodedPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void StoreRecentAssays(const std::vector<std::string>& paths)
{
    QStringList stored;
    for (const std::string& path : paths)
        stored.append(DecodedPath(path));
    platform::StoreRecentAssays(stored);
}

void RememberRecentAssay(const std::string& path)
{
    std::vector<std::string> recent = RecentAssays();
    // Erasing before inserting moves a known path to the front instead of doubling it. With A, B,
    // C, D stored, opening C gives C, A, B, D, and opening E gives E, A, B, C.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > static_cast<size_t>(kRecentAssayCount))
        recent.resize(kRecentAssayCount);
    StoreRecentAssays(recent);
}

void ForgetRecentAssay(const std::string& path)
{
    std::vector<std::string> recent = RecentAssays();
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    StoreRecentAssays(recent);
}

// Names what the file tree lists, from the open commands' own filters.
std::string UnknownExtensionMessage(const std::string& path)
{
    std::string kinds;
    for (FileCategory category : kFileCategories) {
        if (!kinds.empty())
            kinds += ", ";
        kinds += InfoOf(category).rootText;
        kinds += " (";
        kinds += DefaultPatternOf(category);
        kinds += ')';
    }
    return "Cannot open " + FileNameOf(path) + ": its extension is none of the file tree's: " + kinds + ".";
}

bool IsExistingFile(const std::string& path)
{
    // With an error code the check returns false instead of throwing when the path cannot be
    // examined. A directory also gives false.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

void ListOpenedFile(LaunchContext& context, FileCategory category, const std::string& chosen)
{
    ApplicationSettings& settings = context.settings;
    const std::string path = FullPath(chosen);
    // This test must precede the plain assay branch, because a screen arrives under the Assay
    // category too. It is remembered only when ListScreen reports success.
    if (category == FileCategory::Assay && IsScreenPath(path)) {
        // A screen is opened as its assays, listed under it.
        if (ListScreen(context, path))
            RememberRecentAssay(path);
        return;
    }
    if (category == FileCategory::Assay) {
        settings.InputPath = path;
        settings.InputName = FileNameOf(path);
        RememberRecentAssay(path);
    } else {
        settings.OutputPath = path;
        settings.OutputName = FileNameOf(path);
    }
    // AddFile receives the settings, not the path, so the fields above must be filled first.
    context.workspace.AddFile(category, settings);
}

void OpenFileCommand(LaunchContext& context, FileCategory category)
{
    const std::optional<std::string> chosen =
        platform::AskOpenFileName(InfoOf(category).openFilter, context.window);
    if (!chosen)
        return;
    ListOpenedFile(context, category, *chosen);
}

void OpenDroppedFiles(LaunchContext& context, const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (!IsExistingFile(path)) {
            context.messages.Warning("Cannot open " + path + ": it is not a file.");
            continue;
        }
        // An empty category means that the name is neither a screen's nor one CategoryOfFileName
        // knows.
        const std::optional<FileCategory> category =
            IsScreenPath(path) ? std::optional(FileCategory::Assay) : CategoryOfFileName(path);
        if (!category) {
            context.messages.Warning(UnknownExtensionMessage(path));
            continue;
        }
        ListOpenedFile(context, *category, path);
    }
}

std::vector<std::string> RecentAssays()
{
    std::vector<std::string> recent;
    for (const QString& path : platform::StoredRecentAssays()) {
        const std::string encoded = EncodedPath(path);
        if (!path.isEmpty() && std::find(recent.begin(), recent.end(), encoded) == recent.end())
            recent.push_back(encoded);
        // Counting after the filter keeps empty and repeated entries from using up a place: A,
        // empty, A, B, C, D, E yields A, B, C, D.
        if (recent.size() == static_cast<size_t>(kRecentAssayCount))
            break;
    }
    return recent;
}

void OpenRecentAssay(LaunchContext& context, const std::string& path)
{
    if (!IsExistingFile(path)) {
        // The path must be spelt as RecentAssays returned it, or the erase finds no match and the
        // entry stays.
        ForgetRecentAssay(path);
        context.messages.Warning("The file " + path + " no longer exists; it is taken off the recent files.");
        return;
    }
    ListOpenedFile(context, FileCategory::Assay, path);
}

int AskSaveAssayName(ApplicationSettings& settings, QWidget* parent)
{
    const std::optional<std::string> chosen = platform::AskSaveFileName(kAssayFilter, parent);
    // Cancel returns before either output field is touched, so the earlier values remain.
    if (!chosen)
        return 0;
    settings.OutputPath = FullPath(*chosen);
    settings.OutputName = FileNameOf(settings.OutputPath);
    return 1;
}

}  // namespace orvelle::app
