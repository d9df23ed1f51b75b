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

}  // namespace orvelle::app
