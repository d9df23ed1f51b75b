// orvelle-batch approximate: the polynomial surface of each named evaluated
// background.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/ApproximateBackground.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"

namespace orvelle::cli {

namespace {

// Fits a surface to each background named on the command line and prints where the result went.
// One TerminalRun serves the whole loop, and settings carries the data: the loop names the
// background in it, the computation reads it there, and the result's path is taken from the same
// field afterwards. A background that fails does not stop the others; it only turns the exit
// status to 1.
const std::string kHelp = std::string(
    "Usage: orvelle-batch approximate [OPTION]... BACKGROUND...\n"
    "Approximate each evaluated background file (.bgr) by the polynomial surface of\n"
    "total degree 4 in the column and row numbers that fits all its wells best by\n"
    "least squares. Each result is written into the working directory as NAME_K.apr,\n"
    "NAME being the background's file name cut at its first '.' and K counting from 1\n"
    "over the backgrounds in the order given (assay_2-LOG.bgr gives assay_2-LOG_1.apr),\n"
    "and its path printed.\n\n") + kWorkdirHelp + kHelpVersionHelp + "\n"
    "A plate format of fewer than 5 rows or columns cannot carry the surface. When\n"
    "its equations come out exactly singular, \"gaussj: Singular Matrix\" is reported\n"
    "and the result holds only its header; otherwise the values written for such a\n"
    "format are not a meaningful surface. The other files are still approximated.\n"
    "Exit status: 0 when every background was approximated, 1 otherwise, 2 for a\n"
    "usage error.\n";

}  // namespace

int RunApproximate(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> backgrounds;
    // Whatever is not --workdir goes to Operand, which also handles --threads and "--" and throws
    // for an unknown option.
    const auto option = [&](Arguments& args) {
        std::string text;
        if (args.Value("--workdir", text))
            settings.WorkingDirectory = text;
        else
            args.Operand(backgrounds);
    };
    // Called by ReadCommandLine once all arguments are read; the exception is caught there and
    // becomes exit status 2.
    const auto check = [&] {
        if (backgrounds.empty())
            throw UsageError{"no background file named"};
    };
    if (const std::optional<int> status =
            ReadCommandLine("approximate", kHelp.c_str(), argc, argv, first, option, check))
        return *status;

    TerminalRun terminal(settings);
    int status = 0;
    for (const std::string& path : backgrounds) {
        // The approximation reads the background named in OutputPath and
        // OutputName, as the desktop command hands it over.
        settings.OutputPath = path;
        settings.OutputName = FileNameOf(path);
        // Warnings are printed with this name, so it has to change with each background.
        terminal.messages.subject = path;
        PlacedResults placed;
        CApproximateBackground computation(terminal.context);
        // When the computation fails, the || skips the printing, so no path appears for it. A
        // failed write to standard output counts as a failure too.
        if (computation.Run() != 1 || !PrintResultPaths(settings.OutputPath, placed.Paths()))
            status = 1;
    }
    return status;
}

}  // namespace orvelle::cli
