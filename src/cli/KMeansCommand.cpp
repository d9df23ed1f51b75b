// orvelle-batch kmeans: k-means partitioning of the plates of an assay, with
// the reports and group files of the desktop command.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "kmeans/KMeansAnalysis.h"

namespace orvelle::cli {

namespace {

// The ranges in this text are written by hand and repeated as numbers or as kMaxGroups in the
// option lambda, so a change to one needs the other changed too.
const char* const kHelp =
    "Usage: orvelle-batch kmeans [OPTION]... ASSAY\n"
    "Partition the plates of an assay into groups of similar plates by k-means, for\n"
    "every number of groups K from the largest down to the smallest, and compare the\n"
    "partitions by the Calinski-Harabasz pseudo-F statistic (C-H). The reports\n"
    "NAME_N.out (best partition of each K) and NAME_N.cls (group of every plate for\n"
    "each K) are written into the working directory, N counting from 1, and the\n"
    "summary is printed on standard output. With --groups G the assay is then split\n"
    "into NAME_N_gr1.mtr .. NAME_N_grG.mtr, one assay file per group of the partition\n"
    "into G groups, holding the plates' values as the source file has them. After the\n"
    "summary the path of each file written is printed.\n\n"
    "Preparation of the plates:\n"
    "  --no-log                  do not log-transform the values first\n"
    "  --no-normalize            do not standardise each plate\n"
    "  --no-remove-outliers      keep outlying values of each plate\n"
    "  --outlier-sigma X         a value beyond the plate's mean +- X standard\n"
    "                            deviations is replaced by the mean (0 to 100, default 3)\n"
    "  --distance D              euclidean (default), chord, chi-square-metric or\n"
    "                            chi-square-distance\n\n"
    "Search:\n"
    "  --start S                 equal-ranges (default) or random\n"
    "  --random-starts N         number of random starts with --start random (default 5)\n"
    "  --seed N                  seed of the random starts (0 to 4294967295; default:\n"
    "                            the clock, so every run differs)\n"
    "  --min-groups N            smallest K (2 to 100, default 3)\n"
    "  --max-groups N            largest K (2 to 100, default 10; at most half the plates)\n\n"
    "Separation:\n"
    "  --groups G                split the assay into G groups; G must lie within the\n"
    "                            group settings and the K computed. Without it, or with\n"
    "                            1, the assay is not split.\n\n"
    "  --workdir DIR             write the results into DIR (default: current directory)\n"
    "  --replicate N, --channel N\n"
    "                            of a screen (.screen) named for the assay, the assay\n"
    "                            of that replicate and channel\n"
    "  -h, --help                show this help and exit\n"
    "  -V, --version             show the version and exit\n\n"
    "Messages go to standard error. Exit status: 0 on success, 1 if the run failed or\n"
    "the number of groups was refused, 2 for a usage error.\n";

// Answers the groups dialog with the number from the command line. Asked a
// second time, the number was refused: the run ends without separation.
class CommandLineGroups final : public GroupsChooser {
public:
    // One object serves one run, since it remembers that it has been asked and is not reset.
    explicit CommandLineGroups(int groups) : groups_(groups) {}
    // The argument is ignored: whatever the analysis proposes, the first answer is the number from
    // the command line.
    int AskNumberOfGroups(int) override
    {
        if (asked_) {
            // 1 means no separation, which lets the analysis finish instead of asking forever. The
            // flag tells the caller that this answer was not the user's.
            refused = true;
            return 1;
        }
        asked_ = true;
        return groups_;
    }
    bool refused = false;

private:
    int groups_;
    bool asked_ = false;
};

// Returns the position of value in names, and that position is stored as the setting: for
// --distance, chord gives 1. The order of the names at the call is therefore part of the setting's
// meaning, and reordering them would select another method.
int Choice(std::string_view option, const std::string& value, const std::vector<std::string>& names)
{
    for (size_t k = 0; k < names.size(); ++k)
        if (value == names[k])
            return static_cast<int>(k);
    std::string list;
    // Joins the names for the message: two become "equal-ranges or random", while four get commas
    // and an "or" before the last.
    for (size_t k = 0; k < names.size(); ++k)
        list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    throw UsageError{Format("%s needs %s, not '%s'", option, list, value)};
}

// Both limits are allowed values. The callers pass limits that fit an int, which is what makes the
// cast lossless once the check has passed.
int Bounded(std::string_view option, long long value, long long low, long long high)
{
    if (value < low || value > high)
        throw UsageError{Format("%s needs an integer between %d and %d, not %d", option, low, high, value)};
    return static_cast<int>(value);
}

}  // namespace

// Fills the k-means settings, insists on a single assay, and runs CKMeansAnalysis with a chooser
// that stands in for the groups dialog. The exit status then combines the analysis's own result
// with what the chooser saw.
int RunKMeansPartitioning(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    SeedSource seed;
    // Without --groups the answer is 1, which means the assay is not split.
    int groups = 1;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        double number = 0;
        long long integer = 0;
        std::string text;
        if (args.Flag("--no-log")) {
            settings.KMeansLogTransform = 0;
        } else if (args.Flag("--no-normalize")) {
            settings.KMeansNormalize = 0;
        } else if (args.Flag("--no-remove-outliers")) {
            settings.KMeansRemoveOutliers = 0;
        } else if (args.Number("--outlier-sigma", number)) {
            // Written as a negated test so that a nan is refused as well: every comparison with
            // nan is false, so asking for number < 0 or number > 100 would let it through.
            if (!(number >= 0 && number <= 100))
                throw UsageError{
                    Format("--outlier-sigma needs a number between 0 and 100, not %.*g", 6, number)};
            settings.KMeansOutlierSigma = static_cast<float>(number);
        } else if (args.Value("--distance", text)) {
            settings.KMeansDistance = Choice(
                "--distance", text, {"euclidean", "chord", "chi-square-metric", "chi-square-distance"});
        } else if (args.Value("--start", text)) {
            settings.KMeansStart = Choice("--start", text, {"equal-ranges", "random"});
        } else if (args.Integer("--random-starts", integer)) {
            settings.KMeansRandomStarts = Bounded("--random-starts", integer, 0, 1000000);
        } else if (args.Integer("--seed", integer)) {
            // The limit is the largest 32-bit unsigned number. It is tested on the 64-bit value,
            // because after the cast 4294967296 would already have become 0.
            if (integer < 0 || integer > 4294967295LL)
                throw UsageError{Format("--seed needs an integer between 0 and 4294967295, not %d", integer)};
            seed.seed = static_cast<std::uint32_t>(integer);
        } else if (args.Integer("--min-groups", integer)) {
            settings.KMeansMinGroups = Bounded("--min-groups", integer, 2, kMaxGroups);
        } else if (args.Integer("--max-groups", integer)) {
            settings.KMeansMaxGroups = Bounded("--max-groups", integer, 2, kMaxGroups);
        } else if (args.Integer("--groups", integer)) {
            // These limits only keep the number within an int. Whether G suits the partitions
            // computed is decided during the analysis, which asks the chooser a second time if it
            // does not.
            groups = Bounded("--groups", integer, -1000000, 1000000);
        } else {
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
        }
    };
    const auto check = [&] {
        RequireAssays(assays);
        // The one number in the chooser answers for one analysis; a second assay would need an
        // answer of its own.
        if (assays.size() > 1)
            throw UsageError{"name one assay file: --groups answers for one assay"};
    };
    if (const std::optional<int> status = ReadCommandLine("kmeans", kHelp, argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("kmeans", pick, assays))
        return status;

    TerminalRun terminal(settings);
    // The analysis takes its input from the settings, so the path and the bare file name have to
    // be there before Run. The check and OpenScreens come first, which is why the first entry can
    // be used.
    settings.InputPath = assays[0];
    settings.InputName = FileNameOf(assays[0]);
    terminal.messages.subject = assays[0];
    CommandLineGroups chooser(groups);
    // Declared before the analysis runs and read after it, as the source of the paths printed at
    // the end. It is not passed to the analysis, so moving it below Run would change what it can
    // report.
    PlacedResults placed;
    CKMeansAnalysis analysis(terminal.context, chooser, seed);
    const int result = analysis.Run();
    // Done before the result is looked at, so reports written by a run that ended without its
    // separation are still named.
    if (!PrintResultPaths({}, placed.Paths()))
        return 1;
    // Run gives 1 for success. A refused number of groups counts as a failure even then: the
    // reports exist, but the split asked for does not.
    return result == 1 && !chooser.refused ? 0 : 1;
}

}  // namespace orvelle::cli
