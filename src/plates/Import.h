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
//
// Each form is one descriptor of ImportFormats(): its name, how a file's
// start tells it, its reader, and its words in the help and the messages.
// The import, the command line's --format, its help and its usage errors
// read the formats from there; a new form is one more descriptor and its
// reader.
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
    // The threads a long table is read on; nullptr: the shared pool.
    ThreadPool* pool = nullptr;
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

// What a format's reader reads an input through: the import's own way of
// opening the files an input names, and of telling that a file read again
// is the file the survey read.
class ImportInput {
public:
    virtual ~ImportInput() = default;
    virtual ImportedData& Data() = 0;
    virtual const ImportOptions& Options() const = 0;
    // Opens a file that an input names (a plate list's plate files) as the
    // import opens its inputs; nothing, with a message, when it cannot.
    virtual std::optional<TextLines> Open(const std::string& path, const std::string& name,
                                          std::string& error) = 0;
    // After a reader has read the file it opened last, to its end when
    // `read`: false, with a message, when it did not or when the file is
    // not the one the survey read.
    virtual bool Finish(bool read, const TextLines& lines, std::string& error) = 0;
    // A format of many files counts them in the import's progress: `steps`
    // in all, announced in the survey, and one Step() per file read.
    // Step() throws ComputationStopped once the user has asked the import
    // to stop.
    virtual void BeginSteps(int steps) = 0;
    virtual void Step() = 0;
};

// An import format: the name options give it, the words the help and the
// messages use for it, how a file's start tells it, and its reader, which
// reads the input file `path` (named `name` in messages), opened in
// `lines`, into input.Data().
struct ImportFormatDescriptor {
    ImportFormat format;
    std::string_view name;
    std::string_view phrase;  // as a message names a file of the form
    std::string_view help;    // its lines in the import's help
    bool (*detect)(const FileStart& start, const LongTableColumns& names);
    bool (*read)(ImportInput& input, TextLines& lines, const std::string& path, const std::string& name,
                 std::string& error);
};

// Every import format, in the order their starts are tried and the help
// lists them.
const std::vector<ImportFormatDescriptor>& ImportFormats();
const ImportFormatDescriptor& DescriptorOf(ImportFormat format);
// The format named so by --format.
std::optional<ImportFormat> ImportFormatNamed(std::string_view name);
// The format of a file from its start; nothing when it is none of them.
std::optional<ImportFormat> DetectImportFormat(std::string_view text, const LongTableColumns& names = {});
// The names of the formats for usage: "long, platelist or grid".
std::string ImportFormatNames();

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
