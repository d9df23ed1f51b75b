// The layout a quality computation works with: the file the user names, or
// else the layout kept beside the assay (NAME.layout.csv), read by the plate
// module's layout reader for the assay's plates, rows and columns.
#pragma once

#include <string>

#include "core/Reporting.h"
#include "io/WellRoles.h"

namespace orvelle {

// Reads the assay's header, then the layout `layoutPath` or, when that is
// empty, the one beside the assay; empty roles when there is none. False
// after telling the user: "No Input File Open" when the assay cannot be
// opened, else a message naming the file.
bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    Messages& messages);

}  // namespace orvelle
