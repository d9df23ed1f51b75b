// orvelle-batch normalize: each named assay normalised plate by plate.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/QualityOptions.h"
#include "quality/QualityComputations.h"

namespace orvelle::cli {

namespace {

const std::string kHelp = std::string(
    "Usage: orvelle-batch normalize --method M [OPTION]... ASSAY...\n"
    "Normalise every plate of each assay and write the result as a corrected assay,\n"
    "NAME_K-LOG_M.mtr (NAME_K_M.mtr from raw values) in the working directory, K\n"
    "counting from 1 over the assays in the order given; each result's path is\n"
    "printed. zscore, robust-z, bscore and control-surface log-transform the values\n"
    "first unless --no-log is given; percent-of-control and\n"
    "normalized-percent-inhibition work on the raw values unless --log is given.\n"
    "The statistics of a plate come from its measured sample wells (a nan is a\n"
    "missing measurement; controls, empty and other wells of the layout are left\n"
    "out), those of control-surface from its measured neg wells; they are applied\n"
    "to every well of the plate.\n\n"
    "Methods:\n"
    "  zscore                         (x - mean) / sample standard deviation\n"
    "  robust-z                       (x - median) / (1.4826 MAD)\n"
    "  bscore                         the residual of a two-way median polish of rows\n"
    "                                 and columns / (1.4826 MAD of the residuals)\n"
    "  percent-of-control             100 x / mean of the neg wells (needs a layout)\n"
    "  normalized-percent-inhibition  100 (mean neg - x) / (mean neg - mean pos)\n"
    "                                 (needs a layout with neg and pos wells)\n"
    "  control-surface                x - a loess surface fitted to the plate's neg\n"
    "                                 wells (needs a layout that scatters them over\n"
    "                                 at least 3 rows and 3 columns of every plate)\n\n"
    "  --method M            the normalisation (required)\n") + kLayoutHelp + kPolishHelp +
    "  --log                 log-transform the values first\n"
    "  --no-log              do not log-transform the values first\n"
    "  --workdir DIR         write the results into DIR (default: current directory)\n"
    "  --replicate N, --channel N\n"
    "                        of a screen (.screen) named for the assay, the assay\n"
    "                        of that replicate and channel\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

int RunNormalize(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    QualityOptions options;
    std::optional<Normalization> method;
    std::optional<bool> log;
    ScreenPick pick;
    try {
        Arguments args(argc, argv, first);
        while (args.More()) {
            std::string text;
            if (args.HelpOrVersion(kHelp.c_str()))
                return 0;
            if (args.Flag("--no-log"))
                log = false;
            else if (args.Flag("--log"))
                log = true;
            else if (args.Value("--method", text)) {
                method = NormalizationByName(text);
                if (!method)
                    throw UsageError{"unknown method '" + text + "': zscore, robust-z, bscore, "
                                     "percent-of-control, normalized-percent-inhibition or control-surface"};
            } else if (!QualityOption(args, options) && !args.Value("--workdir", settings.WorkingDirectory))
                if (!ScreenPickOption(args, pick))
                    args.Operand(assays);
        }
        if (!method)
            throw UsageError{"option --method is required"};
        if (assays.empty())
            throw UsageError{"no assay file named"};
    } catch (const UsageError& error) {
        return ReportUsage("normalize", error);
    }
    if (const int status = OpenScreens("normalize", pick, assays))
        return status;
    return RunPerAssay(settings, assays, [&](ComputationContext& context) {
        WellRoles roles;
        if (!LayoutOption(options, context, roles))
            return 0;
        CNormalize computation(context, *method, std::move(roles), options.polish, log);
        return computation.Run();
    });
}

}  // namespace orvelle::cli
