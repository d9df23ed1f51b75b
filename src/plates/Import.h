// Importing plate-reader data into assay files.
//
// An import reads the files of one screen (a long table, a plate list with
// its per-plate files, or plate-map grids; see ImportFormats.h), checks them
// all, and only then writes one assay (.mtr) per replicate and channel, its
// plates in plate order, and beside each assay its plate list
// NAME.plates.csv ("plate,barcode,source": the plate's number, barcode and
// the file it came from) and, with a layout, NAME.layout.csv, with an
// annotation or a layout's named controls NAME.annotation.tsv, and with a
// description NAME.description.txt. Wells absent
// from the input, or given as empty, NA or NaN, and flagged wells are
// missing measurements: "nan" in the assay. Values are written in their
// shortest form that reads back as the same number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Reporting.h"
#include "io/AssayFile.h"
#include "io/Layout.h"
#include "io/PlateList.h"
#include "io/TextFiles.h"
#include "io/WellRoles.h"
#include "plates/ImportFormats.h"

namespace orvelle {

struct ImportOptions {
    std::optional<ImportFormat> format;  // detected from the first file when not given
    int wells = 0;                       // the plate format; 0: told from the wells named
    LongTableColumns columns;
    std::string layoutPath;       // optional
    std::string flagsPath;        // optional; a screen log is one
    std::string annotationPath;   // optional: what the wells hold (see Annotation.h)
    std::string descriptionPath;  // optional: the screen's description (see Description.h)
    std::string outputBase;       // the results' path without extension: BASE.mtr or BASE_R1_Ch2.mtr
    // A plate list may name files outside its own folder (by a full path,
    // "..", or a link leading out); refused otherwise.
    bool allowOutsidePaths = false;
};

struct ImportedAssay {
    int replicate = 1;
    int channel = 1;
    Assay assay;
    std::vector<PlateInfo> plates;
    std::string path;  // BASE.mtr, BASE_R1.mtr, BASE_Ch2.mtr or BASE_R1_Ch2.mtr
};

// How the assembly reads the import a second (and third) time: the same
// readers on the same texts into `data`, as they first read it. False, with
// a message in `error`, when they cannot (a file changed in between).
using ReadImportAgain = std::function<bool(ImportedData& data, std::string& error)>;

// Puts the measurements together from the survey in `data`: the plates in
// plate order (numbered plates by number, plates named only by barcode in
// the order they first appear), one assay per replicate and channel, each
// measurement written into it as `readAgain` reads it once more. False,
// naming file and line, for a duplicate (plate, well), a well outside the
// plate format (given by `wells`, or else told from the wells each plate
// names), plates of mixed formats, flags naming a plate, replicate or
// channel the import does not hold, or an input that changed since the
// survey.
bool AssembleImport(ImportedData& data, const ReadImportAgain& readAgain, int wells,
                    const std::vector<FlagEntry>& flags, std::string_view flagsName,
                    std::vector<ImportedAssay>& assays, std::string& error);

// The text of an assay file: "P R C", then per well the values of its plates.
std::string AssayText(const Assay& assay);
// Writes that text to `file` a well at a time.
void WriteAssayText(OutputFile& file, const Assay& assay);

// The whole import: reads `inputs`, assembles, and writes every result:
// the assays, their plate lists and layouts, and last, when there are
// several assays, the screen file BASE.screen that names them all
// (ScreenFile.h). The paths written come
// out in `written` (assays first, in replicate and channel order; the
// screen file last). False, with a message in `error`, when anything is
// refused; nothing is written then. Throws ComputationStopped, with
// nothing written, at the step after the progress says the user asked it to
// stop.
bool ImportPlateData(const std::vector<std::string>& inputs, const ImportOptions& options,
                     ProgressHost& progressHost, std::vector<std::string>& written, std::string& error);

}  // namespace orvelle
