// The layout a quality computation works with: the file the user names, or
// else the layout kept beside the assay (NAME.layout.csv), read by the plate
// module's layout reader for the assay's plates, rows and columns.
#pragma once

#include <string>

#include "plates/WellRoles.h"

namespace orvelle {

// Reads the assay's header, then the layout `layoutPath` or, when that is
// empty, the one beside the assay; empty roles when there is none. False
// with a message naming the file in `error`.
bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    std::string& error);

}  // namespace orvelle
