// orvelle-batch sigma: the sigma distribution of each named assay.
#include <cmath>
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/SigmaDistribution.h"
#include "core/TextFormat.h"

namespace orvelle::cli {

namespace {

// Turns the sigma command line into settings and a list of assays, then hands both to RunPerAssay
// with a callback that builds a CSigmaDistribution and runs it. ReadCommandLine receives two
// lambdas: one fills settings, assays and pick by reference, the other checks that assays were
// named. Bad option values are thrown as UsageError, while a status from reading the line or
// opening the screens ends the command before a computation starts.
const std::string kHelp = std::string(
    "Usage: orvelle-batch sigma [OPTION]... ASSAY...\n"
    "Compute the sigma distribution of each assay file: the sigma level of a well\n"
    "position is the absolute value of its k-th most extreme standardised value over\n"
    "the plates, on the low side (an inhibition assay, the default) or, with\n"
    "--no-inhibition, on the high side; 0 when fewer than k values lie on that side.\n"
    "The order k comes from the hit rate (k = plates x PCT / 100, cut to an integer,\n"
    "and at least 1), or is searched so that the mean of the levels comes closest to\n"
    "the target mean sigma. The levels are written into the working directory as\n"
    "NAME_K-LOG.sgm (NAME_K.sgm with --no-log), K counting from 1 over the assays in\n"
    "the order given, and each result's path is printed.\n\n"
    "  --no-log              do not transform the values first (otherwise each value x\n"
    "                        becomes ln(x + 1 - m), m the smallest of 0 and all values)\n"
    "  --no-inhibition       take the high values instead of the low ones\n"
    "  --mode MODE           hit-rate (the default) or mean-sigma\n"
    "  --hit-rate PCT        the share of the plates that may be hits (default 1)\n"
    "  --mean-sigma X        the mean sigma to reach in mean-sigma mode (default 3)\n") + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp + "\n"
    "In mean-sigma mode a target above the mean sigma of the most extreme values\n"
    "(\"Mean Sigma is too big\") or below that of k = plates (\"Mean Sigma is too\n"
    "small\") fails; the result file then holds only its header.\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

// A finite number for option `name`.
double FiniteNumber(const char* name, double number)
{
    // Turns down nan and both infinities; a finite number of any sign or size passes through
    // unchanged.
    if (!std::isfinite(number))
        throw UsageError{Format("option %s needs a finite number", name)};
    return number;
}

}  // namespace

int RunSigma(int argc, char** argv, int first)
{
    // These locals stand before the lambdas, which capture them by reference and fill them
    // argument by argument; an option that is not given leaves the value from BatchSettings.
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        double number = 0;
        std::string text;
        // The mask names the shared settings this command accepts; true means the argument has
        // been dealt with, so the command's own options are tried only after false.
        if (SettingOption(args, settings, kNoLog | kNoInhibition))
            return;
        // Mode and numbers are stored independently: --mean-sigma 2.5 alone sets SigmaMeanSigma
        // but leaves SigmaSelection as it was, so it does not switch the mode. What no branch
        // takes goes on to AssayArgument.
        if (args.Value("--mode", text)) {
            if (text == "hit-rate")
                settings.SigmaSelection = 0;
            else if (text == "mean-sigma")
                settings.SigmaSelection = 1;
            else
                throw UsageError{Format("option --mode takes hit-rate or mean-sigma, not '%s'", text)};
        } else if (args.Number("--hit-rate", number))
            settings.SigmaHitRate = FiniteNumber("--hit-rate", number);
        else if (args.Number("--mean-sigma", number))
            settings.SigmaMeanSigma = FiniteNumber("--mean-sigma", number);
        else
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] { RequireAssays(assays); };
    if (const std::optional<int> status =
            ReadCommandLine("sigma", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    // Zero means success, so only a nonzero status leaves here. The call has to follow
    // ReadCommandLine, because pick and assays are filled while the arguments are read.
    if (const int status = OpenScreens("sigma", pick, assays))
        return status;
    return RunPerAssay(settings, assays, [](ComputationContext& context) {
        CSigmaDistribution computation(context);
        return computation.Run();
    });
}

}  // namespace orvelle::cli
