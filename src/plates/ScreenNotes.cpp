// What an import keeps beside each assay about its screen.
#include "plates/ScreenNotes.h"

#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "plates/Import.h"

namespace orvelle {

// Carries what an import knows of its screen, apart from the measurements, from the files the
// options name to files beside an assay. ReadScreenNotes gathers both parts into one ScreenNotes;
// AddScreenNoteOutputs tells which paths those notes take, and WriteScreenNotes writes them. The
// last two test the same two conditions, which must stay alike so that the paths listed match
// those written.
bool ReadScreenNotes(const ImportOptions& options, const Assay& shape, const std::vector<int>& numbers,
                     const ControlNames& controlNames, ScreenNotes& notes,
                     std::vector<std::string>& readPaths, std::string& error)
{
    if (!options.annotationPath.empty()) {
        const std::string name = FileNameOf(options.annotationPath);
        std::optional<TextLines> lines = TextLines::OpenFile(options.annotationPath, name, error);
        if (!lines)
            return false;
        readPaths.push_back(options.annotationPath);
        if (!ReadAnnotation(*lines, name, numbers, shape.R, shape.C, notes.annotation, error))
            return false;
    }
    // Runs with or without an annotation file, so named controls alone can make the annotation
    // non-empty and have it written.
    AddControlNames(notes.annotation, controlNames, shape.P, shape.R, shape.C);
    if (!options.descriptionPath.empty()) {
        std::optional<std::string> text = ReadTextFile(options.descriptionPath, error);
        if (!text)
            return false;
        readPaths.push_back(options.descriptionPath);
        // Parsed only to refuse a malformed text here; the result is dropped and the raw text
        // kept, so the move must come after the check.
        Description description;
        if (!ReadDescription(*text, FileNameOf(options.descriptionPath), description, error))
            return false;
        notes.description = std::move(*text);
        // The flag, not the text's length, decides on writing, so an empty description file that
        // is accepted still counts as one.
        notes.hasDescription = true;
    }
    return true;
}

void AddScreenNoteOutputs(const ScreenNotes& notes, const std::string& assayPath,
                          std::vector<std::string>& outputs)
{
    if (!notes.annotation.empty())
        outputs.push_back(AnnotationPathOf(assayPath));
    if (notes.hasDescription)
        outputs.push_back(DescriptionPathOf(assayPath));
}

bool WriteScreenNotes(const ScreenNotes& notes, const std::string& assayPath, int R,
                      const std::vector<int>& numbers, std::vector<std::string>& written, std::string& error)
{
    if (!notes.annotation.empty()) {
        const std::string path = AnnotationPathOf(assayPath);
        if (!WriteAnnotationFile(path, notes.annotation, R, numbers, error))
            return false;
        written.push_back(path);
    }
    if (notes.hasDescription) {
        const std::string path = DescriptionPathOf(assayPath);
        ResultFile output;
        if (!output.Open(path)) {
            error = Format("The description %s cannot be written: %s.", path, UnwritableCause(path));
            return false;
        }
        output.File().Write(notes.description);
        if (!output.Commit(error))
            return false;
        // Listed only once Commit has succeeded; an annotation written before a failing
        // description stays listed.
        written.push_back(path);
    }
    return true;
}

}  // namespace orvelle
