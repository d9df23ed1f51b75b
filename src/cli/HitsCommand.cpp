// orvelle-batch hits: hit selection in each named assay.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/SelectHits.h"
#include "core/TextFormat.h"
#include "plates/Export.h"

namespace orvelle::cli {

namespace {

// The option lines say what the mask in the option lambda lets through: --no-log, --no-inhibition
// and --hit-sigma. A setting added to one has to be added to the other.
const std::string kHelp = std::string(
    "Usage: orvelle-batch hits [OPTION]... ASSAY...\n"
    "Select the hits of each assay file and count them per well position. A well is a\n"
    "hit on a plate when its value, standardised within the plate, lies below -X (an\n"
    "inhibition assay, the default) or, with --no-inhibition, above X; a value equal\n"
    "to the threshold is no hit. The counts are written into the working directory as\n"
    "NAME_K-LOG.hit (NAME_K.hit with --no-log), K counting from 1 over the assays in\n"
    "the order given, and each result's path is printed.\n\n"
    "  --no-log              do not log-transform the values first\n"
    "  --no-inhibition       count the high values instead of the low ones\n"
    "  --hit-sigma X         the threshold in standard deviations (default 1)\n") + kWorkdirHelp +
    "  --list FILE           also write every hit, one line per plate and well, as CSV\n"
    "                        (plate,barcode,well,value,z,side) to FILE; one assay only;\n"
    "                        - writes it to standard output instead of the result path\n"
    "  --ranked FILE         also write the hits ranked by score, the strongest first, as\n"
    "                        CSV (rank,plate,barcode,well,value,z,side) to FILE; one\n"
    "                        assay only; - as for --list\n"
    "An assay with an annotation beside it (NAME.annotation.tsv, written by import) gets\n"
    "its columns in both lists: after the side in --list, after the well in --ranked.\n" + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

// Options go into the settings, the two list paths and the screen pick; after the checks and
// OpenScreens, one CSelectHits is run per assay. The list paths are handed to the computation,
// which writes them along with its result.
int RunHits(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    std::string list;
    std::string ranked;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        // The chain stops at the first call that takes the argument, so AssayArgument sees only
        // what the settings and the two list options have left over.
        if (!SettingOption(args, settings, kNoLog | kNoInhibition | kHitSigmaValue)
            && !args.Value("--list", list) && !args.Value("--ranked", ranked))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] {
        RequireAssays(assays);
        // The same path is passed to the computation of every assay, so a second assay would write
        // to the list of the first. The ranked list has the same limit for the same reason.
        if (!list.empty() && assays.size() > 1)
            throw UsageError{"--list takes one assay file"};
        if (!ranked.empty() && assays.size() > 1)
            throw UsageError{"--ranked takes one assay file"};
        // The names are compared as typed. This also refuses "-" for both, which would put two
        // tables of different columns on one standard output. The first condition lets the usual
        // case pass in which neither option is given.
        if (!ranked.empty() && ranked == list)
            throw UsageError{"--list and --ranked name the same file"};
    };
    if (const std::optional<int> status =
            ReadCommandLine("hits", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("hits", pick, assays))
        return status;
    return RunPerAssay(
        settings, assays,
        [&list, &ranked](ComputationContext& context) {
            CSelectHits computation(context);
            // Both paths have to be set before Run, which does the work; a path stays empty when
            // its option was not given.
            computation.SetHitList(list);
            computation.SetRankedList(ranked);
            return computation.Run();
        },
        list != kStandardOutputName && ranked != kStandardOutputName);
}

}  // namespace orvelle::cli
