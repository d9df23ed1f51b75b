// orvelle-batch assess: the systematic-error tests of each named assay.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/QualityOptions.h"
#include "quality/QualityComputations.h"

namespace orvelle::cli {

namespace {

// Prints a table with one row of bias tests per assay, and the paths of the files written. Screens
// are resolved to assays before the header is printed, because its width depends on the final
// names. RunPerAssay then drives the loop, setting the input name in settings for each assay. The
// lambda answers 1 to have the result paths printed, or 0 to mark the run as failed while the
// remaining assays still go on.
const std::string kHelp = std::string(
    "Usage: orvelle-batch assess [OPTION]... ASSAY...\n"
    "Test each assay (raw or corrected, its values as they stand in the file) for\n"
    "systematic error in its hits. A well is a hit on a plate when its value,\n"
    "standardised over the plate's measured sample wells, lies beyond the threshold.\n"
    "The hits per row and per column are compared with an even share by a chi-square\n"
    "test, the hit rates of the outer-ring positions with those of the inner ones by\n"
    "a two-sided Welch t-test, and the edge enrichment is the ring's share of the\n"
    "hits over its share of the wells (1 without bias). The table is printed; the\n"
    "hit-distribution surface is written as NAME_K.hit and the table as\n"
    "NAME_K_errors.csv into the working directory, and the table's path is printed.\n\n")
    + kLayoutHelp + kHitHelp +
    "  --no-inhibition       count the high values as hits (unless --side says\n"
    "                        otherwise)\n" + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

int RunAssess(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    QualityOptions options;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        // --no-log and the outlier options are not in the mask, so they end as unknown options.
        if (!SettingOption(args, settings, kNoInhibition) && !QualityOption(args, options))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] { RequireAssays(assays); };
    if (const std::optional<int> status =
            ReadCommandLine("assess", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("assess", pick, assays))
        return status;
    SettleSide(options, settings);
    std::vector<std::string> names;
    for (const std::string& assay : assays)
        names.push_back(FileNameOf(assay));
    const int nameWidth = TestsNameWidth(names);
    // Written before anything is computed, so the header appears even when every assay fails.
    std::fputs(TestsTableHeader(nameWidth).c_str(), stdout);
    return RunPerAssay(settings, assays, [&](ComputationContext& context) {
        // Made anew for each assay, since the computation takes it over by move; a layout that
        // fails ends only this assay's turn.
        WellRoles roles;
        if (!LayoutOption(options, context, roles))
            return 0;
        CAssessSystematicError computation(context, std::move(roles), options.threshold);
        if (computation.Run() != 1)
            return 0;
        std::fputs(TestsTableRow(context.settings.InputName, computation.Tests(), nameWidth).c_str(), stdout);
        // The row is already printed here. An assay with no defined test keeps its row, but the 0
        // leaves its paths unprinted and makes the exit status 1.
        if (!AnyTestDefined(computation.Tests())) {
            context.messages.Warning(std::string("the screen ") + kCannotBeAssessed);
            return 0;
        }
        return 1;
    });
}

}  // namespace orvelle::cli
