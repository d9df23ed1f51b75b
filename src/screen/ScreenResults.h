// The assays a screen's replicates or channels are made into (a summary, a
// combination of channels), written so that every command reads them as it
// reads an imported assay.
#pragma once

#include <string>
#include <vector>

#include "io/AssayFile.h"

namespace orvelle {

// Writes `assay` to `path` through the assay writer of the import and,
// beside it, the plate list and the layout kept beside `sourceAssay` (when
// it has them): the new assay shows the same plates, barcodes and controls.
// Every file is a result file; within a ResultSet::Gathering they join its
// set. The paths written are added to `written`. False, with a message in
// `error`, when a file cannot be written.
bool WriteAssayBeside(const std::string& path, const Assay& assay, const std::string& sourceAssay,
                      std::vector<std::string>& written, std::string& error);

// The paths WriteAssayBeside writes for `path`, to check against the inputs
// before anything is written.
std::vector<std::string> PathsBeside(const std::string& path);

}  // namespace orvelle
