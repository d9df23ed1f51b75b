// Start-up of the desktop application.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "core/ApplicationSettings.h"

namespace orvelle::app {

// A file:// address of the first of `guides` that exists, or "" when none does.
std::string HelpPageUrlFor(const std::vector<std::string>& guides);

// Where the user guide is looked for: installed next to the program
// (<prefix>/share/doc/orvelle/guide.html, then guide.md, for
// <prefix>/bin/orvelle), then docs/guide.md of the source tree the program
// was built from, for a program run from its build directory.
std::vector<std::string> GuideLocations(const std::string& applicationDir, const std::string& sourceDir);

// Creates the main window with both panes (the file tree records the working
// directory, the work area assigns every default), points HelpPageUrl at the
// guide, shows the window and gives it its caption " Orvelle".
std::unique_ptr<CMainFrame> StartMainWindow(ApplicationSettings& settings,
                                            const std::vector<std::string>& guides);

// What the command line asks of the application besides the toolkit's own
// options.
struct StartArguments {
    std::string screenshot;         // --screenshot=PNG: a picture of the window, then quit
    std::vector<std::string> open;  // with --open, every FILE named: listed at start
};

// Reads `arguments` (the program's name first). Switches it does not know
// are passed over, as desktop programs do (a launcher may add its own); a
// FILE named without --open stands for an empty document: it is neither
// read nor listed. False with a message in `error` when --screenshot lacks
// its picture.
bool ReadStartArguments(const std::vector<std::string>& arguments, StartArguments& start, std::string& error);

// Lists the files named by --open as File > Open would list each: under
// the category its extension belongs to, an assay becoming the input and
// the most recent file; a file that does not exist or whose extension no
// category has is refused with a message.
void OpenStartFiles(CMainFrame& frame, const std::vector<std::string>& paths);

}  // namespace orvelle::app
