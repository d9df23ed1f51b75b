// orvelle-batch advise: every correction on one assay, judged side by side.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/QualityOptions.h"
#include "io/OutputGuard.h"
#include "quality/Normalization.h"
#include "quality/QualityComputations.h"

namespace orvelle::cli {

namespace {

// The corrections the advisor compares, as its help names them.
std::string AdvisedCorrections()
{
    // The normalisations come from the method table, so one newly marked as advised appears in the
    // help by itself; the two names after the loop are added by hand. ControlSurface is skipped
    // because the end of the sentence names it together with its condition.
    std::vector<std::string> names = {"none"};
    for (const NormalizationMethod& m : NormalizationMethods())
        if (m.advised && m.method != Normalization::ControlSurface)
            names.emplace_back(m.name);
    names.emplace_back("background removal (evaluate, approximate, remove)");
    names.emplace_back("well correction");
    return ListedWords(names, ", ")
           + " and, where the layout puts negative controls on at least 3 rows and 3 columns of every plate, "
             "control-surface, of which a line says it was not offered otherwise";
}

// Joined during static initialisation, so NormalizationMethods() is already called before main and
// must not depend on anything main sets up.
const std::string kHelp =
    "Usage: orvelle-batch advise [OPTION]... ASSAY\n"
    + HelpParagraph("Run every correction on the assay - " + AdvisedCorrections()
                    + " - then the "
                    "systematic-error tests of 'orvelle-batch assess' on each result, print one table (method, "
                    "hits, row and column chi-square with p-values, ring t-test, edge enrichment, the hits on "
                    "the other side and, with controls, the median Z'-factor; then the estimated false hits (by "
                    "chance and made by the bias left) and true hits, the score true - false, the Holm-adjusted "
                    "p of the family of six bias tests - row, column and ring of the hits and of the "
                    "plate-standardised values - and how many of the raw hits that no positional bias explains "
                    "each keeps) and a one-line recommendation with its reason: among the corrections that keep "
                    "the control separation and at least half of those raw hits, taken from the one that fits "
                    "fewest parameters per value to the most, a stronger one only when its score is better by "
                    "more than chance (2.326 x the square root of the wells on which the two disagree). A "
                    "warning line names each correction passed over for removing most of those hits, and a line "
                    "per correction says what it assumes. The corrected assays are written into the working "
                    "directory (NAME_K-LOG_METHOD.mtr, and the .bgr, .apr and well-correction reports on the "
                    "way) and the table as NAME_K_advice.csv; after the table the path of the CSV is printed, "
                    "then those of the files written on the way, then that of each corrected assay, the "
                    "recommended one last. Background removal and well correction take the layout kept beside "
                    "the assay; --layout serves the normalisations and the tests.")
    + "\n" + kLayoutHelp + kHitHelp + kPolishHelp +
    "  --no-log              do not log-transform the values first\n"
    "  --no-outliers         keep outlying values in the evaluated background and in\n"
    "                        the well correction's lines\n"
    "  --outlier-sigma X     a standardised value beyond +-X is an outlier (default 3)\n"
    "  --no-inhibition       count the high values as hits (unless --side says\n"
    "                        otherwise)\n" + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp + "\n"
    "The assay must have at least two plates.\n"
    "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

// Works in one pass on one assay: read the command line, resolve a screen to its assay, fill the
// settings and the layout, run, print. It returns 2 for a usage error and 1 when a step fails or
// no method is chosen.
int RunAdvise(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    QualityOptions options;
    ScreenPick pick;
    // Each reader consumes the argument only when it knows it. The rest falls to AssayArgument,
    // which takes --workdir, --replicate and --channel and ends in the error for an unknown
    // option.
    const auto option = [&](Arguments& args) {
        if (!SettingOption(args, settings, kNoLog | kNoOutliers | kNoInhibition | kOutlierSigmaValue)
            && !QualityOption(args, options))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    // Runs before OpenScreens, so a screen counts as one operand however many assays it holds.
    const auto check = [&] { RequireAssays(assays, true); };
    if (const std::optional<int> status =
            ReadCommandLine("advise", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    // Puts the picked assay in the place of a .screen operand, so it has to come before
    // assays.front() is used as the input path.
    if (const int status = OpenScreens("advise", pick, assays))
        return status;
    // Waits until the whole command line is read: --side and --no-inhibition may come in either
    // order, and the help lets --side decide.
    SettleSide(options, settings);

    settings.InputPath = assays.front();
    settings.InputName = FileNameOf(assays.front());
    TerminalMessages messages;
    messages.subject = assays.front();
    TerminalProgressHost progress;
    ComputationContext context{settings, messages, progress, stderr, stderr};
    WellRoles roles;
    if (!LayoutOption(options, context, roles))
        return 1;
    // Taken now because roles is moved into the computation below and must not be asked
    // afterwards.
    const bool controls = HasControls(roles);
    // Stands before Run, since its Paths() is read afterwards for the files written on the way.
    PlacedResults placed;
    CAdviseCorrection computation(context, std::move(roles), options.threshold, options.polish);
    if (computation.Run() != 1)
        return 1;
    const Advice& advice = computation.Result();
    // The table, its CSV, the files written on the way (background,
    // approximation, well-correction reports), then the corrected assays
    // with the recommended one last.
    std::vector<std::string> corrected;
    // Entry 0, the unavailable methods and the chosen one are left out. With five available
    // entries and chosen == 2, entries 1, 3 and 4 are collected here and entry 2 is appended
    // below.
    for (size_t i = 0; i < advice.methods.size(); ++i)
        if (advice.methods[i].available && int(i) != advice.chosen && i > 0)
            corrected.push_back(advice.methods[i].resultPath);
    // Tests for more than 0: entry 0 adds no path, as in the loop, and a negative value, which
    // means that nothing was chosen, must not be cast to an index.
    if (advice.chosen > 0)
        corrected.push_back(advice.methods[size_t(advice.chosen)].resultPath);
    // The || chain keeps the order of the output and stops at the first failed write. The first
    // call skips the corrected assays among the placed files, so that the second alone prints
    // them, in the order built above.
    if (!WriteStandardOutput(AdviceTable(advice, controls))
        || !PrintResultPaths(advice.tablePath, placed.Paths(), corrected) || !PrintResultPaths({}, corrected))
        return 1;
    return advice.chosen >= 0 ? 0 : 1;
}

}  // namespace orvelle::cli
