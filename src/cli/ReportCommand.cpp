// orvelle-batch report: a one-file HTML report of a screen.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "plates/Export.h"
#include "plates/ScreenFile.h"
#include "quality/QualityComputations.h"
#include "render/Report.h"
#include "screen/Channels.h"
#include "screen/Replicates.h"

namespace orvelle::cli {

namespace {

// The corrections the report can show, for its help and its usage error.
std::string CorrectionNames()
{
    // Built from the same list that --correction is checked against, so the help and the error
    // message follow when a method is added or removed.
    std::vector<std::string> names = AdvisedMethodNames();
    names.emplace_back(render::kAdvisedCorrection);
    return ListedWords(names, ", or ");
}

// Built when the program starts, because it calls CorrectionNames and HelpParagraph; these can
// therefore not depend on anything that main sets up.
const std::string kHelp =
    std::string(
    "Usage: orvelle-batch report ASSAY|SCREEN --output REPORT.html [OPTION]...\n"
    "Write one self-contained HTML file about a screen, for colleagues without\n"
    "Orvelle: the screen summary (plates, wells, plate format, missing wells, the\n"
    "layout's controls), the table and recommendation of 'orvelle-batch advise',\n"
    "the screen overview before and after the correction shown, the systematic-error\n"
    "tests of both, the plate quality when the layout has controls, the hits of the\n"
    "corrected screen (beyond 3 standard deviations) with their well names and\n"
    "barcodes (the whole list also as a CSV inside the page), and the orvelle-batch\n"
    "commands that reproduce each part. The page is dated and cautions where the\n"
    "evidence is thin (few plates, no controls, the advisor's warnings). The pictures\n"
    "are inline; the page loads no other file. The computations run on copies in a\n"
    "temporary directory: nothing is written beside the assay.\n\n"
    "  -o, --output FILE     the report to write (.html); - for standard output\n"
    "  --layout FILE         the plate layout (default: ASSAY's NAME.layout.csv, if any)\n"
    )
    + HelpParagraph("the correction shown: " + CorrectionNames()
                        + " (the default: the advisor's recommendation, or the well correction when it has "
                          "none). A correction that cannot be run on the assay is refused.",
                    "  --correction M        ", std::string(24, ' '))
    +
    "  --no-log              no log transformation in the corrections, nor in the\n"
    "                        hits of the screen left uncorrected\n"
    "  --no-inhibition       hits above the plate mean instead of below it\n"
    "  --replicate N, --channel N\n"
    "                        of a screen (.screen) named for the assay, the assay\n"
    "                        of that replicate and channel\n"
    "\nA screen of several replicates (SCREEN.screen, without --replicate) is reported\n"
    "through the summary of its replicates well by well, as 'orvelle-batch replicates\n"
    "--summary' writes it, with a part on the replicates' agreement over the screen\n"
    "and plate by plate (Pearson's and Spearman's correlation, the hits reproduced)\n"
    "and their scatter picture:\n"
    "  --summary HOW         mean (the default), median, min, max, closest-to-zero or\n"
    "                        furthest-from-zero\n"
    "  --channel N           the channel shown, of a screen of several channels\n"
    "  --combine M           instead, channel 2 combined with channel 1 in every\n"
    "                        replicate, as 'orvelle-batch combine --method M' does:\n"
    "                        ratio, difference or normalized\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n\n"
    "Exit status: 0 on success, 1 if the report could not be made, 2 for a usage error.\n";

}  // namespace

// Reads the command line in its own loop, decides whether the request is about a whole screen or a
// single assay, and then writes the report under a progress bar. After the decision either
// request.screen or request.assay is filled, and the rest of the function tells the cases apart by
// whether request.screen is empty. Usage errors go through ReportUsage, and failures to read or
// write give status 1.
int RunReport(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    render::ReportRequest request;
    std::vector<std::string> files;
    ScreenPick pick;
    try {
        Arguments args(argc, argv, first);
        while (args.More()) {
            // Asked first on each turn, so help ends the command at once, before the checks for a
            // missing file or output.
            if (args.HelpOrVersion(kHelp.c_str()))
                return 0;
            if (args.Flag("--no-log")) {
                settings.UseLogTransform = 0;
                continue;
            }
            if (args.Flag("--no-inhibition")) {
                settings.InhibitionAssay = 0;
                continue;
            }
            if (args.Value("--correction", request.correction)) {
                const std::vector<std::string> methods = AdvisedMethodNames();
                // The advisor's choice is not one of the methods listed, so it is compared
                // separately, just as CorrectionNames appends it separately. The value is already
                // stored in the request when it is checked, which does no harm because the throw
                // ends the command.
                if (request.correction != render::kAdvisedCorrection
                    && std::find(methods.begin(), methods.end(), request.correction) == methods.end()) {
                    throw UsageError{"unknown correction '" + request.correction + "': " + CorrectionNames()};
                }
                continue;
            }
            if (args.Value("--summary", request.summary)) {
                // Checked while reading, but only the name is kept: the request carries text, not
                // the resolved summary.
                if (!ReplicateSummaryNamed(request.summary))
                    throw UsageError{
                        "--summary takes mean, median, min, max, closest-to-zero or furthest-from-zero"};
                continue;
            }
            if (args.Value("--combine", request.combine)) {
                if (!ChannelCombinationNamed(request.combine))
                    throw UsageError{"--combine takes ratio, difference or normalized"};
                continue;
            }
            // Three steps in order: the report's own file options, then those that pick from a
            // screen, and last an operand. An argument reaches a later step only if the earlier
            // ones did not take it.
            if (!args.Value("--output", request.output) && !args.Value("-o", request.output)
                && !args.Value("--layout", request.layout))
                if (!ScreenPickOption(args, pick))
                    args.Operand(files);
        }
        // Guards the calls of files.front() below, which need a list that is not empty.
        if (files.size() != 1)
            throw UsageError{files.empty() ? "no assay file named" : "report takes one assay file"};
        if (request.output.empty())
            throw UsageError{"no report named: --output REPORT.html"};
    } catch (const UsageError& error) {
        return ReportUsage("report", error);
    }
    // A screen of several replicates, none picked, is reported as a whole.
    if (IsScreenPath(files.front()) && pick.replicate == 0) {
        Screen screen;
        std::string error;
        // The screen has to be read before the kind of report is known, since only its content
        // tells how many replicates it has.
        if (!ReadScreenFile(files.front(), screen, error)) {
            std::fprintf(stderr, "orvelle-batch: %s\n", error.c_str());
            return 1;
        }
        // A screen with a single replicate is treated as a plain assay further down, unless
        // --combine asks for its channels: combining needs two channels, not several replicates.
        if (screen.Replicates().size() > 1 || !request.combine.empty()) {
            request.screen = files.front();
            // Passed on as picked; 0 means that no channel was named.
            request.channel = pick.channel;
            // Tested here and not in the reading loop, because the two options may come in either
            // order.
            if (!request.combine.empty() && pick.channel != 0)
                return ReportUsage("report",
                                   UsageError{"--combine uses channels 2 and 1: leave out --channel"});
        }
    }
    if (request.screen.empty()) {
        // Reached for a plain assay, a picked replicate or a screen of one replicate. For
        // instance, --summary mean with a one-replicate screen is refused here instead of being
        // ignored, while --combine on that screen never gets this far.
        if (!request.summary.empty() || !request.combine.empty())
            return ReportUsage("report",
                               UsageError{std::string(request.summary.empty() ? "--combine" : "--summary")
                                          + " reports the replicates of a screen: name a .screen of "
                                            "several replicates, without --replicate"});
        // Called only on this path: a report on a whole screen keeps the .screen file itself as
        // its subject.
        if (const int status = OpenScreens("report", pick, files))
            return status;
        request.assay = files.front();
    }
    // Needed before the report is written, as its pictures are drawn during that call.
    StartPainting();
    TerminalMessages messages;
    messages.subject = request.screen.empty() ? request.assay : request.screen;
    std::string error;
    // The report's parts on the terminal's progress bar, as the other
    // commands show their steps; nothing when standard error is no terminal.
    TerminalProgressHost progress;
    // Declared outside the block so that the outcome survives the bar, and the error is printed
    // only after the bar is gone.
    bool failed = false;
    {
        // The bar is made for kParts steps and advanced by the callback below. The callback uses
        // the pointer without a test, so CreateProgress has to return an object even when there is
        // no terminal to draw on.
        const std::unique_ptr<Progress> bar = progress.CreateProgress(render::CScreenReport::kParts);
        // While the bar is up, messages go through the progress host's stream rather than straight
        // to standard error. It is asked for after the bar has been created.
        messages.stream = progress.TraceStream();
        failed = !render::WriteScreenReport(settings, request, messages, error, [&bar] { bar->Step(); });
    }
    // The bar was destroyed at the closing brace, so messages return to plain standard error.
    messages.stream = stderr;
    if (failed) {
        std::fprintf(stderr, "orvelle-batch: %s\n", error.c_str());
        return 1;
    }
    // With - the page itself went to standard output; printing a path as well would add a stray
    // line to the HTML, so only the success of the output is checked.
    if (request.output == kStandardOutputName)
        return StandardOutputWritten() ? 0 : 1;
    return PrintResultPath(request.output) ? 0 : 1;
}

}  // namespace orvelle::cli
