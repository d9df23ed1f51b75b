// The File menu's commands for plate-reader data: importing exports into
// assays, attaching a layout to an assay, exporting files as CSV tables, and
// saving the hit list of an assay.
#pragma once

#include <string>
#include <vector>

#include "app/Launchers.h"

namespace orvelle::app {

// "Import Plate Data...": asks for a long table, a plate list or a grid file,
// then, in the Import Plate Data dialog, for more files, a layout, a screen
// log or flags and the results' name (by default the file's name); imports
// them into the working directory with the checks and messages of
// orvelle-batch import, lists every assay written under "Assay", then names
// every file written (ShowWritten). A refusal is shown; nothing is written
// then.
void ImportPlateDataCommand(LaunchContext& context);
// "Open Layout...": asks for a layout file and stores it beside each checked
// assay as NAME.layout.csv, after checking that it fits the assay; then
// names the layouts written.
void OpenLayoutCommand(LaunchContext& context);

// The text of a word that files were written: what happened, then one path
// a line.
std::string WrittenText(const std::string& what, const std::vector<std::string>& paths);
// "Export As CSV...": asks for a table name for every checked file (assays
// and results) and writes it; a cancelled name ends the command.
void ExportCsvCommand(LaunchContext& context);
// Select hits offers to save the hit list of the assay it counts: the name
// chosen for the CSV table, empty when the dialog is cancelled.
std::string AskHitListName(LaunchContext& context);

}  // namespace orvelle::app
