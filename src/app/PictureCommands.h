// "Save Picture As..." and "Save Report..." of the File menu: the active
// display window, whole, as a PNG or SVG picture, and the one-file HTML
// report of a checked assay.
#pragma once

#include <string>

#include "app/Launchers.h"

namespace orvelle::app {

inline constexpr const char* kNoDisplayWindowOpen = "No Display Window Open";
inline constexpr const char* kPictureFilter =
    "PNG Picture (*.png)|*.png|PNG Picture at Double Size (*@2x.png)|*@2x.png|SVG Picture (*.svg)|*.svg||";

// The PNG scale of a picture name: 2 for NAME@2x.png, 1 otherwise.
int PictureScaleOf(const std::string& name);

// Asks for a picture name and saves the active matrix, table, histogram,
// overview (the tab it shows) or well trend window in it (at double size for
// NAME@2x.png); "No Display Window Open" without one. A picture that cannot be saved is reported; nothing else
// changes.
void SavePictureCommand(LaunchContext& context);

// "Screen Overview" of the View menu: an overview window for every checked
// assay; kNoAssayFileInList without one.
void ScreenOverviewCommand(LaunchContext& context);

inline constexpr const char* kReportFilter = "HTML Reports (*.html)|*.html|All Files (*.*)|*.*||";

// Asks for a report name for every checked assay and writes its report
// there, as `orvelle-batch report` does (the assay's own layout and plate
// list are used); kNoAssayFileInList without a checked assay. A report that
// cannot be made is reported; a cancelled name ends the command.
void SaveReportCommand(LaunchContext& context);

}  // namespace orvelle::app
