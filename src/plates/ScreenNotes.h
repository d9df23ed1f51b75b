// What an import keeps beside each assay about its screen besides the
// measurements: the annotation of its wells and its description.
#pragma once

#include <string>
#include <vector>

#include "io/AssayFile.h"
#include "plates/Annotation.h"
#include "plates/Description.h"

namespace orvelle {

struct ImportOptions;

struct ScreenNotes {
    Annotation annotation;    // the annotation file's, with the layout's named controls
    std::string description;  // the description file's text, as it was written
    bool hasDescription = false;
};

// Reads the annotation and the description an import names, for an
// assay of the shape of `shape` whose plates bear `numbers`, and adds the
// layout's named controls to the annotation; each file read is added to
// `readPaths`. False, with a message naming file and line, when either is
// refused.
bool ReadScreenNotes(const ImportOptions& options, const Assay& shape, const std::vector<int>& numbers,
                     const ControlNames& controlNames, ScreenNotes& notes,
                     std::vector<std::string>& readPaths, std::string& error);
// The paths the notes of the assay at `assayPath` take.
void AddScreenNoteOutputs(const ScreenNotes& notes, const std::string& assayPath,
                          std::vector<std::string>& outputs);
// Writes them beside the assay through the result writer (so that they
// join the import's result set); each path written is added to `written`.
bool WriteScreenNotes(const ScreenNotes& notes, const std::string& assayPath, int R,
                      const std::vector<int>& numbers, std::vector<std::string>& written, std::string& error);

}  // namespace orvelle
