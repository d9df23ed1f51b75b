// The layout of an assay for the quality computations.
//
// Interim: a minimal reader of "plate,well,role" layout files for the
// quality commands only (orvelle-batch --layout and the app's quality
// commands), to be folded into the plate module's layout reader once that
// reader is in place. A plate is a number or "*" for every plate,
// a well a name such as A01 or B7 (rows A..Z, then AA, AB, ...), a role one
// of sample, neg, pos, empty, other. A header line naming the columns is
// skipped; wells that no line names are samples.
#pragma once

#include <string>

#include "plates/WellRoles.h"

namespace orvelle {

// Reads the layout for an assay of P plates of R x C wells. False with a
// message naming the file and line in `error`.
bool ReadLayoutOption(const std::string& path, int P, int R, int C, WellRoles& roles, std::string& error);

// The assay's plates, rows and columns from its header, then its layout.
// An empty `layoutPath` gives an empty layout.
bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    std::string& error);

// Where the layout of an assay is kept: NAME.layout.csv beside NAME.mtr (the
// assay's path with its last extension replaced).
std::string LayoutPathBeside(const std::string& assayPath);

}  // namespace orvelle
