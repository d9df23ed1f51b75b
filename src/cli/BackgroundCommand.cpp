// orvelle-batch background: background evaluation of each named assay.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/EvaluateBackground.h"

namespace orvelle::cli {

namespace {

// Evaluates the background of each assay named and prints the result paths. The command line is
// read and checked, screens are replaced by their assays, and RunPerAssay runs the computation on
// each in turn.
const std::string kHelp =
    std::string(
        "Usage: orvelle-batch background [OPTION]... ASSAY...\n"
        "Evaluate the background of each assay file: for every well position, the mean\n"
        "over the plates of the well's standardised value. Each result is written into\n"
        "the working directory as NAME_K-LOG.bgr (NAME_K.bgr with --no-log), K counting\n"
        "from 1 over the assays in the order given, and its path printed.\n\n"
        "  --no-log              do not log-transform the values first\n"
        "  --no-outliers         keep outlying values in the means\n"
        "  --outlier-sigma X     a standardised value beyond +-X is an outlier (default 3)\n")
    + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp;

}  // namespace

int RunBackground(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        // The mask names the settings this command takes. --no-inhibition is not among them, so it
        // falls through to AssayArgument and is refused as unknown.
        if (!SettingOption(args, settings, kNoLog | kNoOutliers | kOutlierSigmaValue))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] { RequireAssays(assays); };
    if (const std::optional<int> status =
            ReadCommandLine("background", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    // Replaces each screen operand in place, so the order of the assays stays as it was given.
    if (const int status = OpenScreens("background", pick, assays))
        return status;
    return RunPerAssay(settings, assays, [](ComputationContext& context) {
        CEvaluateBackground computation(context);
        // Handed on as it is: RunPerAssay takes 1 as success and anything else as failure.
        return computation.Run();
    });
}

}  // namespace orvelle::cli
