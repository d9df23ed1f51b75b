// orvelle-batch qc: plate quality from the controls of a layout.
#include <cmath>
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/QualityOptions.h"
#include "quality/QualityComputations.h"

namespace orvelle::cli {

namespace {

// A worked case for the formulas: with means of 20 (pos) and 100 (neg) and standard deviations of
// 2 and 4, Z' is 1 - 3 * 6 / 80 = 0.775, the SSMD is -80 / sqrt(20), about -17.9, and the
// signal-to-background ratio is 0.2. With the default threshold of 0.5 and hits lying low, neither
// Z' nor the direction flags this plate.
const std::string kHelp = std::string(
    "Usage: orvelle-batch qc [OPTION]... ASSAY...\n"
    "Per plate of each assay, from the negative (neg) and positive (pos) controls of\n"
    "the layout: their mean, standard deviation and coefficient of variation, the\n"
    "Z'-factor 1 - 3 (sd pos + sd neg) / |mean pos - mean neg|, the SSMD\n"
    "(mean pos - mean neg) / sqrt(sd pos^2 + sd neg^2) and the signal-to-background\n"
    "ratio mean pos / mean neg. Z', SSMD and CV need two wells of a control; a\n"
    "plate without them is not flagged for want of them. Flagged are plates with a\n"
    "Z'-factor below the threshold, plates whose controls are reversed (the positive\n"
    "control above the negative one when the hits lie low, below it when they lie\n"
    "high) and plates whose controls do not separate (|mean pos - mean neg| below 3\n"
    "robust standard deviations of the plate's sample wells). The table is printed\n"
    "and written as NAME_K_qc.csv into the working directory, and its path is\n"
    "printed.\n\n")
    + kLayoutHelp +
    "  --side S              where the hits lie, which sets the direction the\n"
    "                        controls should take: low, high or both (none);\n"
    "                        default: low, or high with --no-inhibition\n"
    "  --no-inhibition       the hits lie high: the positive control above the\n"
    "                        negative one\n"
    "  --z-prime X           flag plates with a Z'-factor below X (default 0.5)\n" + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

// Reads the threshold, the side and the layout options, settles the side once for the whole run,
// and then computes and prints a quality table for each assay.
int RunQc(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    QualityOptions options;
    double threshold = kDefaultZPrimeThreshold;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        if (args.Number("--z-prime", threshold)) {
            // Z' is 1 minus a quantity that is never negative, so it cannot exceed 1, and a higher
            // threshold would flag each plate that has a Z'. Negative thresholds are allowed. The
            // test for finite numbers refuses nan, which no comparison would catch.
            if (!std::isfinite(threshold) || threshold > 1.0)
                throw UsageError{"option --z-prime needs a number of at most 1"};
        } else if (!SettingOption(args, settings, kNoInhibition) && !QualityOption(args, options))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] { RequireAssays(assays); };
    if (const std::optional<int> status =
            ReadCommandLine("qc", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("qc", pick, assays))
        return status;
    // Done after the whole command line is read, because --side and --no-inhibition may come in
    // either order and the default side depends on the second. The per-assay runs below read the
    // settled side.
    SettleSide(options, settings);
    return RunPerAssay(settings, assays, [&](ComputationContext& context) {
        // Needed anew for each assay, as the roles are moved into the computation.
        WellRoles roles;
        if (!LayoutOption(options, context, roles))
            return 0;
        // Two different thresholds meet here: the local one is the Z' limit, while
        // options.threshold only supplies the side on which the hits lie.
        CPlateQuality computation(context, std::move(roles), threshold, options.threshold.side);
        // Any result other than 1 fails this assay, and no table is printed for it.
        if (computation.Run() != 1)
            return 0;
        // Plates() is read after a successful Run. The table gets the same threshold as the
        // computation, so that both apply one limit.
        std::fputs(PlateQualityTable(computation.Plates(), threshold).c_str(), stdout);
        return 1;
    });
}

}  // namespace orvelle::cli
