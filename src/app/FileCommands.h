// The open-file commands of the File menu and the save dialog for new assays.
#pragma once

#include <string>
#include <vector>

#include "app/Launchers.h"

class QWidget;

namespace orvelle::app {

// A name chosen in a file dialog as an absolute path (as chosen when the
// current directory cannot be found).
std::string FullPath(const std::string& chosen);

// Asks for one existing file with the category's filter and lists it under
// the category (its name and full path first go to InputName / InputPath
// for an assay, to OutputName / OutputPath otherwise). The file is not read.
// Cancel does nothing.
void OpenFileCommand(LaunchContext& context, FileCategory category);

// Lists a file chosen without the dialog (dropped on the tree, taken from
// the recent files) as OpenFileCommand does; an assay also becomes the most
// recent of the recent files.
void ListOpenedFile(LaunchContext& context, FileCategory category, const std::string& path);

// Files dropped on the file tree: each is listed under the category whose
// open command lists it by default (by its extension, "*.mtr" under
// "Assay"), in the order dropped. A name with another extension, or one that
// is not an existing file, is refused with a message; the others are listed.
void OpenDroppedFiles(LaunchContext& context, const std::vector<std::string>& paths);

// The recent files of the File menu: the last assays opened, most recent
// first, at most kRecentAssayCount, kept between runs.
inline constexpr int kRecentAssayCount = 4;
std::vector<std::string> RecentAssays();
// A recent file chosen from the menu: listed under "Assay" and moved to the
// top; a file that no longer exists is taken off the list with a message.
void OpenRecentAssay(LaunchContext& context, const std::string& path);

// Asks for the name of a new assay file, confirming before an existing file
// is replaced; a name typed without extension is used as typed. On OK the
// name goes to OutputName and the full path to OutputPath and 1 is
// returned; on Cancel 0.
int AskSaveAssayName(ApplicationSettings& settings, QWidget* parent = nullptr);

}  // namespace orvelle::app
