// orvelle-batch replicates: the agreement of a screen's replicates, the
// reproducibility of their hits, and an assay summarising them.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "plates/Export.h"
#include "plates/ScreenFile.h"
#include "quality/AssayLayout.h"
#include "quality/QualityComputations.h"
#include "screen/Replicates.h"
#include "screen/ScreenResults.h"
#include "screen/ScreenRuns.h"
#ifdef ORVELLE_PICTURES
#include "render/ReplicateScatter.h"
#endif

namespace orvelle::cli {

namespace {

// Compares the replicates of a screen channel by channel and writes a table, with optional summary
// assays, hit lists and scatter pictures. RunReplicates works in three stages: it computes every
// channel's results in memory, checks all output paths against all inputs, and then writes the
// files inside one ResultSet that is committed at the end. A failure while computing or checking
// therefore leaves no file written. WithChannel names the per-channel files, and the checking and
// writing stages must call it under the same condition.
const std::string kHelp = std::string(
    "Usage: orvelle-batch replicates [OPTION]... SCREEN\n"
    "Compare the replicates of a screen (NAME.screen, as import writes it): for every\n"
    "channel and every two replicates, their agreement over the sample wells both\n"
    "hold (Pearson's and Spearman's correlation) and the share of the hits of each\n"
    "that are hits in the other, over the screen and plate by plate, as the CSV table\n"
    "NAME_replicates.csv:\n"
    "  channel,replicate_a,replicate_b,plate,pairs,pearson,spearman,hits_a,hits_b,\n"
    "  hits_both,reproduced_a,reproduced_b\n"
    "(plate \"all\" for the whole screen first). Hits are called as hits calls them.\n"
    "Controls and empty wells of the layout take no part.\n\n"
    "  --summary HOW         also write per channel an assay holding in every well the\n"
    "                        summary of its replicates: mean, median, min, max,\n"
    "                        closest-to-zero or furthest-from-zero (NAME_HOW.mtr, or\n"
    "                        NAME_ChN_HOW.mtr for several channels), with the first\n"
    "                        replicate's plate list and layout beside it\n"
    "  --hits FILE           with --summary, also the hits called on the summary as CSV,\n"
    "                        with each replicate's value beside it:\n"
    "                        plate,barcode,well,value,z,side,replicate_1,replicate_2\n"
    "                        (FILE_ChN.csv per channel when several are compared)\n"
    "  --picture FILE        also draw replicate 1 against replicate 2 (the first two\n"
    "                        replicates) as a PNG or SVG scatter picture; with several\n"
    "                        channels one per channel, FILE_ChN.png\n"
    "  --channel N           only channel N (default: every channel)\n"
    "  --table FILE          the table's file (default NAME_replicates.csv in the\n"
    "                        working directory); - writes it to standard output\n"
    "  --layout FILE         the layout (default: the one beside the first replicate)\n"
    "  --no-log              call hits on the values as they are, not their logarithms\n"
    "  --no-inhibition       hits lie above +sigma (default: below -sigma)\n"
    "  --hit-sigma X         the hit threshold in standard deviations (default 1)\n") + kWorkdirHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if the screen could not be compared, 2 for a usage\n"
    "error.\n";

// FILE.png as FILE_Ch2.png.
std::string WithChannel(const std::string& path, int channel)
{
    // Only a dot after the last slash starts an extension. For channel 2, "plots/a.png" has its
    // dot at 7 and its slash at 5, so the cut is at 7 and the result is "plots/a_Ch2.png". In
    // "out.d/scatter" the dot at 3 comes before the slash at 5, so the suffix goes to the end:
    // "out.d/scatter_Ch2".
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    const size_t cut =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot;
    return path.substr(0, cut) + Format("_Ch%d", channel) + path.substr(cut);
}

}  // namespace

int RunReplicates(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> operands;
    std::string table, picture, layout, summaryName, hitList;
    std::optional<ReplicateSummary> summary;
    // 0 stands for every channel. It cannot be typed, since --channel refuses numbers below 1.
    long long onlyChannel = 0;
    const auto option = [&](Arguments& args) {
        if (SettingOption(args, settings, kNoLog | kNoInhibition | kHitSigmaValue))
            return;
        if (args.Integer("--channel", onlyChannel)) {
            // The upper bound keeps the number within int for the cast made when the channel list
            // is narrowed.
            if (onlyChannel < 1 || onlyChannel > 1000000)
                throw UsageError{Format("--channel needs a whole number from 1, not %d", onlyChannel)};
        } else if (!args.Value("--summary", summaryName) && !args.Value("--picture", picture)
                   && !args.Value("--table", table) && !args.Value("--hits", hitList)
                   && !args.Value("--layout", layout) && !args.Value("--workdir", settings.WorkingDirectory))
            args.Operand(operands);
    };
    const auto check = [&] {
        RequireOneScreen(operands);
        if (!summaryName.empty()) {
            // Resolved here rather than while reading the options; from now on the optional, not
            // the name, tells whether a summary is wanted.
            summary = ReplicateSummaryNamed(summaryName);
            if (!summary)
                throw UsageError{
                    "--summary takes mean, median, min, max, closest-to-zero or furthest-from-zero"};
        }
        RefuseStandardOutput("--picture", picture);
        RefuseStandardOutput("--hits", hitList);
        // The hit list is made from the summary assay, so the code that fills it sits inside the
        // summary branch below and would never run without one.
        if (!hitList.empty() && !summary)
            throw UsageError{"--hits lists the hits of the summary: name one with --summary"};
#ifdef ORVELLE_PICTURES
        if (!picture.empty() && render::PictureFormatOf(picture) == render::PictureFormat::Unknown)
            throw UsageError{"the picture must end in .png or .svg"};
#else
        if (!picture.empty())
            throw UsageError{"this build of orvelle-batch draws no pictures: leave out --picture"};
#endif
    };
    if (const std::optional<int> status =
            ReadCommandLine("replicates", kHelp.c_str(), argc, argv, first, option, check))
        return *status;

    const std::string screenPath = operands.front();
    Screen screen;
    std::string error;
    if (!ReadScreenFile(screenPath, screen, error))
        return ReportFailure(error);
    // The screen's own channels, cut down to one entry by --channel. An unknown channel is a
    // failure with status 1 and not a usage error, because only the file could tell.
    std::vector<int> channels = screen.Channels();
    if (onlyChannel != 0) {
        if (std::find(channels.begin(), channels.end(), onlyChannel) == channels.end())
            return ReportFailure(Format("%s holds no channel %d.", screenPath, onlyChannel));
        channels = {static_cast<int>(onlyChannel)};
    }
    // Counts the channels of the screen, not those compared. With channels 1 and 2 and --channel
    // 2, this is true although the list holds one entry: the summary's name and the picture's
    // title are told of several channels, while the --hits and --picture files keep the names
    // given.
    const bool severalChannels = screen.Channels().size() > 1;
    const std::string stem = ResultStem(FileNameOf(screenPath));
    // The default is formed only now because it needs the final working directory, wherever
    // --workdir stood on the command line.
    if (table.empty())
        table = JoinPath(settings.WorkingDirectory, stem + "_replicates.csv");

    TerminalMessages messages;
    // One hit call serves both the comparison of the replicates and the hits of the summary, so
    // the two use the same transform, side and threshold.
    const HitCall call{settings.UseLogTransform == 1, settings.InhibitionAssay == 1,
                       static_cast<double>(settings.HitSigma)};
    // Shared by all passes of the channel loop and turned into a single table at the end, so a
    // reader of one channel's rows has to filter by channel.
    std::vector<ReplicateComparison> comparisons;
    // Everything one channel will write, held until all channels are computed and the output paths
    // are checked. Fields of parts that were not asked for stay empty, and an empty summaryPath is
    // how the later stages know that there is no summary.
    struct ChannelResult {
        int channel = 1;
        std::string firstAssay;
        Assay summary;
        std::string summaryPath;
        std::string hitList;  // the text of the summary's hit list
        ReplicatePoints points;
        Agreement agreement;
        int replicateA = 1;
        int replicateB = 2;
    };
    std::vector<ChannelResult> results;
    // Collects each file read, including the replicates' inputs added in the loop, for the
    // overwrite check.
    InputFiles inputs;
    inputs.Add(screenPath);
    if (!layout.empty())
        inputs.Add(layout);
    // Passed to the comparison, which gets its roles through it. Setting the subject first makes a
    // message about a layout name the assay concerned. A layout given with --layout is handed on
    // for every assay.
    const LayoutReader layoutOf = [&](const std::string& assay, WellRoles& roles) {
        messages.subject = assay;
        return LayoutForAssay(layout, assay, roles, messages);
    };
    for (const int channel : channels) {
        ReplicateValues replicates;
        WellRoles roles;
        // An empty error after a failure is taken as already reported, as when the layout reader
        // has told the user through messages; only a filled one is printed here.
        if (!CompareChannelReplicates(screen, screenPath, channel, layoutOf, call, replicates, roles,
                                      comparisons, error))
            return error.empty() ? 1 : ReportFailure(error);
        // The replicates' numbers as the screen gives them, which need not be 1 and 2. With 2 and
        // 3 the axes read "replicate 2" and "replicate 3". The code below relies on a successful
        // comparison having at least two.
        const std::vector<int>& numbers = replicates.Replicates();
        AddReplicateInputs(screen, channel, replicates, inputs);
        ChannelResult result;
        result.channel = channel;
        // The first replicate stands for the channel: its plate information goes into the hit
        // list, and it is the assay handed over when the summary is written.
        result.firstAssay = screen.Find(numbers.front(), channel)->assay;
        result.replicateA = numbers[0];
        result.replicateB = numbers[1];
        if (summary) {
            if (!SummarizeChannel(replicates, *summary, result.summary, error))
                return ReportFailure(error);
            // Made into text now, because the roles and the replicates' values last only for this
            // pass of the loop.
            if (!hitList.empty())
                result.hitList =
                    ReplicateHitList(HitsOf(result.summary, roles, call), ReadPlateInfo(result.firstAssay),
                                     result.summary.R, replicates);
            result.summaryPath =
                ReplicateSummaryPath(settings.WorkingDirectory, stem, severalChannels, channel, *summary);
        }
        if (!picture.empty()) {
            // Taken with the roles, so that the scatter picture can use the role of each point.
            result.points = FirstTwoReplicates(replicates, roles);
            // The title gives the agreement over the samples, as the table does.
            for (const ReplicateComparison& c : comparisons)
                if (c.channel == channel && c.replicateA == numbers[0] && c.replicateB == numbers[1])
                    result.agreement = c.screen;
        }
        // Moved, since it holds a whole assay and the points; result is not used after this.
        results.push_back(std::move(result));
    }

    // Every result is checked against every input before any is written.
    std::vector<std::string> outputs;
    // Standard output is no file, so it has no place in the overwrite check.
    if (table != kStandardOutputName)
        outputs.push_back(table);
    for (const ChannelResult& result : results) {
        // A summary is more than one file: the paths beside it are checked as well, since writing
        // the assay also writes those.
        if (!result.summaryPath.empty())
            for (const std::string& path : PathsBeside(result.summaryPath))
                outputs.push_back(path);
        // The writing loop repeats this condition and must keep the same one, or the path checked
        // would differ from the path written. With two channels compared, "hits.csv" becomes
        // "hits_Ch1.csv" and "hits_Ch2.csv"; with one it stays as it is.
        if (!hitList.empty())
            outputs.push_back(channels.size() > 1 ? WithChannel(hitList, result.channel) : hitList);
        if (!picture.empty())
            outputs.push_back(channels.size() > 1 ? WithChannel(picture, result.channel) : picture);
    }
    if (const std::optional<std::string> overwrite = OverwrittenInput(outputs, inputs))
        return ReportFailure(*overwrite);

    const std::string text = ReplicateTable(comparisons);
    std::vector<std::string> written;
#ifdef ORVELLE_PICTURES
    // Once, before the loop draws its first picture.
    if (!picture.empty())
        StartPainting();
#endif
    ResultSet set;
    {
        // Ties the writes of this block to the set. A return on failure leaves the block without
        // reaching Commit, and the closing brace ends the gathering before the commit.
        ResultSet::Gathering gather(set);
        if (table != kStandardOutputName) {
            if (!WriteText(table, text, error))
                return ReportFailure(error);
            written.push_back(table);
        }
        for (const ChannelResult& result : results) {
            if (!result.summaryPath.empty()
                && !WriteAssayBeside(result.summaryPath, result.summary, result.firstAssay, written, error))
                return ReportFailure(error);
            if (!hitList.empty()) {
                const std::string path = channels.size() > 1 ? WithChannel(hitList, result.channel) : hitList;
                if (!WriteText(path, result.hitList, error))
                    return ReportFailure(error);
                written.push_back(path);
            }
#ifdef ORVELLE_PICTURES
            if (!picture.empty()) {
                const std::string path = channels.size() > 1 ? WithChannel(picture, result.channel) : picture;
                render::ScatterPlot plot;
                plot.title =
                    ReplicateScatterTitle(screen.name, severalChannels, result.channel, result.agreement);
                plot.xLabel = Format("replicate %d", result.replicateA);
                plot.yLabel = Format("replicate %d", result.replicateB);
                plot.x = result.points.x;
                plot.y = result.points.y;
                plot.roles = result.points.roles;
                // The plot is moved away here, so its title, labels and points must all be set
                // before this line.
                if (!render::SavePicture(render::ScatterPicture(std::move(plot)), path, 1, error))
                    return ReportFailure(error);
                written.push_back(path);
            }
#endif
        }
    }
    // Reached only when every file of every channel was written.
    if (!set.Commit(error))
        return ReportFailure(error);
    // Printed after the commit, so a table on standard output is not followed by a failure to put
    // the files in place.
    if (table == kStandardOutputName && !WriteStandardOutput(text))
        return 1;
    // The files are in place by now; a failure here concerns only what was printed, but still
    // gives status 1.
    return PrintResultPaths({}, written) && StandardOutputWritten() ? 0 : 1;
}

}  // namespace orvelle::cli
