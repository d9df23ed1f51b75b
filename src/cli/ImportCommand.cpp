// orvelle-batch import: plate-reader exports into assay files.
#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/TextFormat.h"
#include "io/ResultName.h"
#include "io/TextFiles.h"
#include "plates/Import.h"
#include "plates/ImportRequest.h"

namespace orvelle::cli {

namespace {

// The help, its formats as the import knows them.
std::string Help()
{
    // Collects the format list from the table the import itself uses, so a new format appears in
    // the help without a change here. The names stand at the left and their descriptions in a
    // column beside them.
    std::string formats;
    for (const ImportFormatDescriptor& format : ImportFormats()) {
        // The name, then its lines beside it.
        std::string_view help = format.help;
        std::string line = "  " + std::string(format.name);
        // The flag first is true only for the line that carries the name. A format with an empty
        // help text gets no pass at all and is left out of the list, name included.
        for (bool first = true; !help.empty(); first = false) {
            // After the last newline find gives npos, which min turns into the length of the
            // remaining text.
            const size_t end = std::min(help.find('\n'), help.size());
            // Text starts after 13 characters. A name of 5 letters makes a line of 7, padded to
            // 13; one of 14 letters makes 16 and is widened to 17, so at least one blank follows
            // the name. Continuation lines start empty and become 13 blanks.
            line.resize(first ? std::max<size_t>(line.size() + 1, 13) : 13, ' ');
            formats += line + std::string(help.substr(0, end)) + "\n";
            line.clear();
            // Skips the newline too, but not beyond the end: remove_prefix with more than the size
            // is undefined, and the last line has no newline to skip. A text ending in a newline
            // adds no blank line.
            help.remove_prefix(std::min(end + 1, help.size()));
        }
    }
    return "Usage: orvelle-batch import [OPTION]... FILE...\n"
           "Turn plate-reader or LIMS exports into assay files: one NAME.mtr per replicate and\n"
           "channel (NAME_R1_Ch2.mtr when there are several), the plates in plate order, and\n"
           "beside each its plate list NAME.plates.csv (plate, barcode, source file) and, with\n"
           "--layout, its layout NAME.layout.csv, with --annotation (or a layout naming its\n"
           "controls, such as geneA) its annotation NAME.annotation.tsv and with --description\n"
           "the screen's description NAME.description.txt. Absent wells, empty cells, NA and\n"
           "NaN are missing values (nan). Each path written is printed. Nothing is written when\n"
           "anything is refused.\n\n"
           "The form of the input is told from its first file:\n"
           + formats + "\n  --format FORM         " + ImportFormatNames()
           + ", instead of telling it\n"
             "  --wells N             the plate format (6, 12, 24, 48, 96, 384, 1536, 3456)\n"
             "                        instead of telling it from the wells named\n"
             "  --plate-column NAME   the long table's column of plate numbers\n"
             "  --barcode-column NAME, --well-column NAME, --value-column NAME,\n"
             "  --replicate-column NAME, --channel-column NAME   likewise; a column named\n"
             "                        makes the file a long table\n"
             "  --layout FILE         the plate layout (plate,well,role)\n"
             "  --flags FILE          measurements to drop (plate,well; a screen log is one)\n"
             "  --annotation FILE     what the wells hold: columns plate, well and any further\n"
             "                        ones (gene or compound identifiers and names)\n"
             "  --description FILE    the screen's description ([section] and key: value lines)\n"
             "  --allow-outside-paths let a plate list name files outside its folder (by a full\n"
             "                        path, by .. or through a link leading out)\n"
             "  -o, --output NAME     the results' name without extension (default: the first\n"
             "                        file's name cut at its first '.', in the working directory)\n" + kWorkdirHelp + kHelpVersionHelp + "\n"
             "Exit status: 0 on success, 1 if the import was refused, 2 for a usage error.\n";
}

}  // namespace

// Gathers the options, has the base name of the results settled in check, and then makes one call
// to ImportPlateData for all inputs together, unlike the commands that run once per assay.
int RunImport(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> inputs;
    ImportOptions options;
    std::string output;
    std::string format;
    long long wells = 0;
    // Kept apart from the directory itself, because the setting's value does not tell whether the
    // user asked for it, and the naming of the results takes both.
    bool workdirGiven = false;
    const auto option = [&](Arguments& args) {
        if (args.Flag("--allow-outside-paths")) {
            options.allowOutsidePaths = true;
        } else if (args.Value("--format", format)) {
            // An unknown name gives an empty result. The message then lists the names from the
            // same source as the help.
            options.format = ImportFormatNamed(format);
            if (!options.format)
                throw UsageError{"--format takes " + ImportFormatNames()};
        } else if (args.Integer("--wells", wells)) {
            // Keeps the number small enough for the cast to int below.
            if (wells < 1 || wells > 3456)
                throw UsageError{"--wells takes 6, 12, 24, 48, 96, 384, 1536 or 3456"};
            // Set only when --wells is given; otherwise the options keep their initial value and
            // the plate format is told from the wells named.
            options.wells = static_cast<int>(wells);
        } else if (!args.Value("--plate-column", options.columns.plate)
                   && !args.Value("--barcode-column", options.columns.barcode)
                   && !args.Value("--well-column", options.columns.well)
                   && !args.Value("--value-column", options.columns.value)
                   && !args.Value("--replicate-column", options.columns.replicate)
                   && !args.Value("--channel-column", options.columns.channel)
                   && !args.Value("--layout", options.layoutPath) && !args.Value("--flags", options.flagsPath)
                   && !args.Value("--annotation", options.annotationPath)
                   && !args.Value("--description", options.descriptionPath) && !args.Value("--output", output)
                   && !args.Value("-o", output)) {
            // Tried after all the other options, and what is left is an input file. The order of
            // the inputs matters, since the form is told from the first one.
            if (args.Value("--workdir", settings.WorkingDirectory))
                workdirGiven = true;
            else
                args.Operand(inputs);
        }
    };
    const auto check = [&] {
        // The names are checked as the desktop's import checks them.
        ImportRequest request{inputs, output, settings.WorkingDirectory, workdirGiven};
        std::string refusal;
        // Yields the path that the results' names are built on, or an empty one with the reason in
        // refusal. Doing this in check makes a bad name a usage error with status 2, raised before
        // ImportPlateData is called.
        options.outputBase = ImportOutputBase(request, refusal);
        if (options.outputBase.empty())
            throw UsageError{refusal};
    };
    // The string from Help() is a temporary, but it lives until ReadCommandLine has returned, so
    // the pointer stays valid for as long as the call uses it. Keeping the pointer for later would
    // not work.
    if (const std::optional<int> status =
            ReadCommandLine("import", Help().c_str(), argc, argv, first, option, check))
        return *status;

    TerminalProgressHost progress;
    std::vector<std::string> written;
    std::string error;
    // Paths are printed only after the whole import has succeeded, so a script reading standard
    // output never gets the name of a file from a refused import.
    if (!ImportPlateData(inputs, options, progress, written, error))
        return ReportFailure(error);
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    // Unwritten path lines surface at the flush; the exit status is then 1 although the files are
    // there.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace orvelle::cli
