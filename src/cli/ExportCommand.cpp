// orvelle-batch export: assays and results as tidy CSV tables.
#include <cstdio>
#include <optional>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "plates/Export.h"

namespace orvelle::cli {

namespace {

// The text is put together once, when the program starts, with the screen and help options taken
// from shared pieces, so a change to those pieces shows here as well. The --output, -o and
// --workdir lines are spelled out by hand and have to follow the option lambda below.
const std::string kHelp = std::string(
    "Usage: orvelle-batch export [OPTION]... FILE...\n"
    "Write each assay (.mtr, corrected assays, group files) or result (.bgr, .apr, .hit,\n"
    ".sgm) as a CSV table, one line per well:\n"
    "    plate,barcode,well,row,column,role,value\n"
    "(plate and barcode from the assay's plate list, role from its layout), and a\n"
    "k-means classification table (.cls) as plate,barcode,groups,group. Numbers are\n"
    "written so that they read back as the same double. Each table is written into\n"
    "the working directory as FILE.csv (run_1.bgr gives run_1.bgr.csv) and its path\n"
    "is printed.\n\n"
    "  -o, --output FILE     the table's path (one file only); - for standard output\n"
    "  --workdir DIR         write the tables into DIR (default: current directory)\n") + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if a file could not be exported, 2 for a usage error.\n";

}  // namespace

// Reads the command line, lets OpenScreens work on the files named, registers the inputs and then
// exports them one at a time. A file that fails does not stop the ones after it, but the exit
// status remembers it.
int RunExport(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> files;
    std::string output;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        if (!args.Value("--output", output) && !args.Value("-o", output)
            && !args.Value("--workdir", settings.WorkingDirectory))
            if (!ScreenPickOption(args, pick))
                args.Operand(files);
    };
    const auto check = [&] {
        if (files.empty())
            throw UsageError{"no file to export named"};
        // One output path can hold one table; with two files the second would replace the first.
        if (!output.empty() && files.size() > 1)
            throw UsageError{"--output takes one file to export"};
    };
    if (const std::optional<int> status =
            ReadCommandLine("export", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("export", pick, files))
        return status;
    // Every file named is read by the command: none may be another's table.
    InputFiles inputs;
    // The whole list is registered before the first table is written. Otherwise the table of the
    // first file could replace the third before its turn to be read.
    for (const std::string& file : files)
        inputs.AddWithSideFiles(file);
    int status = 0;
    for (const std::string& file : files) {
        // With --workdir out, run_1.bgr goes to run_1.bgr.csv in out. A path given by --output is
        // used as it stands, without the working directory in front.
        const std::string path =
            output.empty() ? JoinPath(settings.WorkingDirectory, ExportNameOf(file)) : output;
        std::string error;
        if (const std::optional<std::string> input = InputNamedBy(path, inputs))
            error = OverwritingInputMessage(path, *input);
        // A message already in error short-circuits the test, so ExportFile is not called and the
        // input in the way stays untouched.
        if (!error.empty() || !ExportFile(file, path, error)) {
            status = ReportFailure(error);
            continue;
        }
        // When the table itself goes to standard output, a path line would end up among its CSV
        // rows.
        if (path != kStandardOutputName)
            std::printf("%s\n", path.c_str());
    }
    // printf writes into a buffer, so a full disk or a closed pipe may show only at the flush;
    // that too gives exit status 1.
    return std::fflush(stdout) == 0 ? status : 1;
}

}  // namespace orvelle::cli
