// Importing plate-reader data into assay files.
//
// An import reads the files of one screen (a long table, a plate list with
// its per-plate files, or plate-map grids; see ImportFormats.h), checks them
// all, and only then writes one assay (.mtr) per replicate and channel, its
// plates in plate order, and beside each assay its plate list
// NAME.plates.csv ("plate,barcode,source": the plate's number, barcode and
// the file it came from) and, with a layout, NAME.layout.csv. Wells absent
// from the input, or given as empty, NA or NaN, and flagged wells are
// missing measurements: "nan" in the assay. Values are written in their
// shortest form that reads back as the same number.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compute/AssayFile.h"
#include "compute/TextFiles.h"
#include "core/Reporting.h"
#include "plates/ImportFormats.h"
#include "plates/Layout.h"
#include "plates/WellRoles.h"

namespace orvelle {

struct ImportOptions {
    std::optional<ImportFormat> format;  // detected from the first file when not given
    int wells = 0;                       // the plate format; 0: told from the wells named
    LongTableColumns columns;
    std::string layoutPath;  // optional
    std::string flagsPath;   // optional; a screen log is one
    std::string outputBase;  // the results' path without extension: BASE.mtr or BASE_R1_Ch2.mtr
    // A plate list may name files outside its own folder (by a full path,
    // "..", or a link leading out); refused otherwise.
    bool allowOutsidePaths = false;
    // The threads a long table is read on; nullptr: the shared pool.
    ThreadPool* pool = nullptr;
};

// One plate of an imported assay, as its plate list keeps it.
struct PlateInfo {
    // The plate's number in the input; plates named only by a barcode are
    // numbered after the largest number, in the order they first appear.
    // Layouts and flags name plates by these numbers.
    int plate = 0;
    std::string barcode;
    std::string source;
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
// The text of a plate list.
std::string PlateListText(const std::vector<PlateInfo>& plates);
// NAME.plates.csv beside the assay NAME.mtr.
std::string PlateListPathOf(const std::string& assayPath);
// The plates of the plate list beside an assay; empty when it has none or
// it cannot be read.
std::vector<PlateInfo> ReadPlateInfo(const std::string& assayPath);

// The whole import: reads `inputs`, assembles, and writes every result. The
// paths written come out in `written` (assays first, in replicate and
// channel order). False, with a message in `error`, when anything is
// refused; nothing is written then. Throws ComputationStopped, with
// nothing written, at the step after the progress says the user asked it to
// stop.
bool ImportPlateData(const std::vector<std::string>& inputs, const ImportOptions& options,
                     ProgressHost& progressHost, std::vector<std::string>& written, std::string& error);

}  // namespace orvelle
