// orvelle-batch well-correction: one assay corrected well by well.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/WellCorrection.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"

namespace orvelle::cli {

namespace {

// Gathers settings, one assay, an output file and an optional reports directory from the command
// line, then runs a single CWellCorrection on them through RunOnAssay. The option lambda stores
// each argument as it comes, and requirements that concern the whole line, such as a missing
// --output, wait for the check lambda. Reading the line comes first, opening the screens second
// and the correction last; a status from either of the first two ends the command.
const std::string kHelp = std::string(
    "Usage: orvelle-batch well-correction [OPTION]... --output FILE ASSAY\n"
    "Correct each well position of an assay across its plates: every plate is\n"
    "standardised, the values of each well on plates 1 to P are fitted by a straight\n"
    "line in the plate number, the line is subtracted and the residuals are\n"
    "standardised. The corrected assay is written to the output file and its path\n"
    "printed, then the paths of three reports written into the reports directory,\n"
    "each replacing a file of its name:\n"
    "WC.out (per well its number, intercept and slope), NormMatrix.out (the\n"
    "standardised plates with the outliers of plate 1 set to 0) and NormMatrixRem.out\n"
    "(the standardised plates as they are).\n\n"
    "  --output FILE         where the corrected assay is written; an existing file is\n"
    "                        replaced once the new one is complete. It may not be the\n"
    "                        assay.\n"
    "  --reports-dir DIR     write the three reports into DIR (default: the current\n"
    "                        directory, as the desktop application does)\n"
    "  --no-log              do not log-transform the values first\n"
    "  --no-outliers         leave the outliers of plate 1 in the fitted lines\n"
    "  --outlier-sigma X     a standardised value beyond +-X is an outlier (default 3)\n") + kScreenPickHelp + kHelpVersionHelp + "\n"
    "The assay must have at least two plates.\n"
    "Exit status: 0 on success, 1 if the correction failed, 2 for a usage error.\n";

}  // namespace

int RunWellCorrection(int argc, char** argv, int first)
{
    // Everything the option lambda fills is local and captured by reference; output and reports
    // start empty, and that emptiness stands for "not given" below.
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    std::string output, reports;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        std::string text;
        // Three shared settings are accepted here: no log transform, no outlier removal and the
        // outlier limit.
        if (SettingOption(args, settings, kNoLog | kNoOutliers | kOutlierSigmaValue))
            return;
        if (args.Value("--output", text))
            output = text;
        else if (args.Value("--reports-dir", text)) {
            // An empty directory is refused at once because an empty reports string already means
            // that the option was absent; --reports-dir "" would otherwise pass for the default.
            if (text.empty())
                throw UsageError{"option --reports-dir needs a directory"};
            reports = text;
        } else
            AssayArgument(args, pick, assays);
    };
    const auto check = [&] {
        // One assay and the file chosen for it, as in the desktop command.
        RequireAssays(assays, true);
        // Catches both a command line without --output and one that gives it an empty value, since
        // either leaves the string empty.
        if (output.empty())
            throw UsageError{"option --output is required: the file that receives the corrected assay"};
        RefuseStandardOutput("--output", output);
    };
    if (const std::optional<int> status =
            ReadCommandLine("well-correction", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    // Runs once the arguments are read, as pick and assays come from them; a nonzero status
    // becomes the exit status.
    if (const int status = OpenScreens("well-correction", pick, assays))
        return status;

    // The callback holds reports by reference, which works because the string lives in this
    // function until RunOnAssay returns. front() needs a list that is not empty.
    return RunOnAssay(settings, assays.front(), output, true, [&reports](ComputationContext& context) {
        CWellCorrection computation(context, reports);
        return computation.Run();
    });
}

}  // namespace orvelle::cli
