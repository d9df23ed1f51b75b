// The open-file commands of the File menu and the save dialog for new assays.
#pragma once

#include "app/Launchers.h"

class QWidget;

namespace orvelle::app {

// Asks for one existing file with the category's filter and lists it under
// the category (its name and full path first go to InputName / InputPath
// for an assay, to OutputName / OutputPath otherwise). The file is not read.
// Cancel does nothing.
void OpenFileCommand(LaunchContext& context, FileCategory category);

// Asks for the name of a new assay file, confirming before an existing file
// is replaced; a name typed without extension is used as typed. On OK the
// name goes to OutputName and the full path to OutputPath and 1 is
// returned; on Cancel 0.
int AskSaveAssayName(ApplicationSettings& settings, QWidget* parent = nullptr);

}  // namespace orvelle::app
