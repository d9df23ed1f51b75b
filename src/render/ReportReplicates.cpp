// The replicates of a screen in its report.
#include "render/ReportReplicates.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/ResultName.h"
#include "io/TextFiles.h"
#include "plates/ScreenFile.h"
#include "quality/AssayLayout.h"
#include "render/ReplicateScatter.h"
#include "render/Report.h"
#include "render/ReportSections.h"
#include "screen/ScreenResults.h"

namespace orvelle::render {

namespace {

// Copies a file the screen keeps (its annotation, its description) beside
// the summary, under the name the report looks for there.
bool CopyBeside(const std::string& from, const std::string& to, std::string& error)
{
    // An empty name means the screen has no such file. That counts as success with nothing copied,
    // so the caller can pass both names on without testing them first.
    if (from.empty())
        return true;
    std::error_code failure;
    // The overload with an error code reports a failure through it instead of throwing.
    // Overwriting lets a second report into the same folder replace the copy the first one left.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, failure);
    if (failure)
        error = Format("The file %s cannot be copied for the report: %s.", from, failure.message());
    return !failure;
}

// Joins the channel numbers for an error message: {1} gives "1", {1, 2} gives "1 and 2" and {1, 2,
// 3} gives "1, 2 and 3". The separator goes before each number, so the last one is recognised by k
// + 1 reaching the size.
std::string ChannelWords(const std::vector<int>& channels)
{
    std::string words;
    for (size_t k = 0; k < channels.size(); ++k)
        words += (k == 0 ? "" : k + 1 == channels.size() ? " and " : ", ") + Format("%d", channels[k]);
    return words;
}

}  // namespace

bool PrepareReplicates(const ApplicationSettings& settings, const ReportRequest& request,
                       const std::string& folder, Messages& messages, ReportReplicates& replicates,
                       std::string& error)
{
    Screen screen;
    if (!ReadScreenFile(request.screen, screen, error))
        return false;
    // `screen` is replaced by the combined screen further down when channels are combined. This
    // copy keeps the assays as the screen file names them, because the annotation and description
    // kept beside an assay are looked up there.
    const Screen original = screen;
    const std::string screenName = FileNameOf(request.screen);
    const std::vector<int> channels = screen.Channels();
    replicates.screenName = screenName;
    replicates.severalChannels = channels.size() > 1;
    replicates.layoutName = request.layout.empty() ? std::string() : FileNameOf(request.layout);
    // A combination takes precedence: when the request names one, its channel number is not looked
    // at. All these checks come before any file is written into the folder.
    if (!request.combine.empty()) {
        replicates.combination = ChannelCombinationNamed(request.combine);
        if (!replicates.combination) {
            error = Format("The report knows no combination of channels '%s'.", request.combine);
            return false;
        }
        // A combination works on channel 2 and channel 1, so both must be in the screen. Further
        // channels do no harm and are left out of the report.
        if (std::find(channels.begin(), channels.end(), 1) == channels.end()
            || std::find(channels.begin(), channels.end(), 2) == channels.end()) {
            error = Format("%s holds no channels 1 and 2 to combine: it holds channel %s.", screenName,
                           ChannelWords(channels));
            return false;
        }
    } else if (request.channel != 0) {
        // Channel 0 in the request stands for no channel asked for, so any other number must be
        // one the screen holds.
        if (std::find(channels.begin(), channels.end(), request.channel) == channels.end()) {
            error = Format("%s holds no channel %d: it holds channel %s.", screenName, request.channel,
                           ChannelWords(channels));
            return false;
        }
        replicates.channel = request.channel;
    } else if (channels.size() > 1) {
        // Several channels and no choice is refused rather than settled by a default, since the
        // page shows one assay only.
        error = Format("%s holds channels %s: pick one with --channel N, or combine them with --combine M.",
                       screenName, ChannelWords(channels));
        return false;
    } else {
        // A screen of one channel needs no choice, and its channel is taken whatever its number: a
        // screen that holds just channel 2 is reported as channel 2.
        replicates.channel = channels.front();
    }
    // Without a name in the request, `replicates.summary` stays as the caller passed it, which is
    // the mean for a fresh ReportReplicates.
    if (!request.summary.empty()) {
        const std::optional<ReplicateSummary> how = ReplicateSummaryNamed(request.summary);
        if (!how) {
            error = Format("The report knows no summary of replicates '%s'.", request.summary);
            return false;
        }
        replicates.summary = *how;
    }

    // A combined screen is made as the combine command makes it: every
    // replicate's combination written as an assay, with channel 2's plate
    // list and layout beside it, then read back like any screen, so that
    // the numbers are those of the printed commands.
    const std::string stem = ResultStem(screenName);
    std::vector<std::string> written;
    std::string replicatedStem = stem;
    if (replicates.combination) {
        const std::string method(ChannelCombinationName(*replicates.combination));
        // This stem names the combined assays, the combined screen and the summary alike, so the
        // method stays visible in every name derived from it.
        replicatedStem = stem + "_" + method;
        ReplicateValues a, b;
        // `a` is channel 2 and `b` is channel 1. CombineChannels takes them in this order below,
        // so swapping them would change which channel is combined by which.
        if (!a.Read(screen, 2, error) || !b.Read(screen, 1, error))
            return false;
        // The loop below pairs the two channels by index. That is right only if both list the same
        // replicates in the same order: {1, 2} against {1, 3} would pair replicate 2 with
        // replicate 3.
        if (a.Replicates() != b.Replicates()) {
            error = Format("The channels 1 and 2 of %s are not measured in the same replicates.", screenName);
            return false;
        }
        const std::string firstA = screen.Find(a.Replicates().front(), 2)->assay;
        WellRoles roles;
        // One layout serves every replicate's combination: the request's own, or the one found for
        // channel 2's first assay.
        if (!LayoutForAssay(request.layout, firstA, roles, messages)) {
            error = Format("The layout of %s cannot be read for the report.", FileNameOf(firstA));
            return false;
        }
        Screen combined;
        combined.name = replicatedStem;
        const bool several = a.Replicates().size() > 1;
        for (size_t k = 0; k < a.Replicates().size(); ++k) {
            const int replicate = a.Replicates()[k];
            Assay values;
            if (!CombineChannels(a.Assays()[k], b.Assays()[k], roles, *replicates.combination, values, error))
                return false;
            // The suffix carries the replicate's own number, not its place in the list: replicates
            // 1 and 3 are written with _R1.mtr and _R3.mtr. A single replicate gets no suffix.
            const std::string path = JoinPath(
                folder, replicatedStem + (several ? Format("_R%d", replicate) : std::string()) + ".mtr");
            if (!WriteAssayBeside(path, values, screen.Find(replicate, 2)->assay, written, error))
                return false;
            // The combined screen has one channel, numbered 1 whatever went into it. This is why
            // the channel shown is set to 1 after the loop.
            combined.assays.push_back({replicate, 1, path, PlateListPathOf(path)});
        }
        combined.annotation = screen.annotation;
        combined.description = screen.description;
        // From here on both paths run the same code: `screen` names either the files of the
        // request or the combined ones just written, and the rest reads it without asking which.
        screen = std::move(combined);
        replicates.channel = 1;
    }
    replicates.replicatedName = replicatedStem + std::string(kScreenExtension);
    // The wells' annotation and the description: the screen's own, else
    // those the import kept beside the assay the summary's plates come from.
    std::string annotation = screen.annotation, description = screen.description;
    // The lookup goes to the original screen, with channel 2 standing in for a combination because
    // that is the channel whose side files the combined assays take. The result can be null, hence
    // the test below.
    const ScreenAssay* sideOf =
        original.Find(original.Replicates().front(), replicates.combination ? 2 : replicates.channel);
    if (sideOf != nullptr) {
        // The screen's own file comes first. One beside the assay is taken only when it exists, so
        // a name left empty here later makes CopyBeside do nothing.
        if (annotation.empty() && PathExists(AnnotationPathOf(sideOf->assay)))
            annotation = AnnotationPathOf(sideOf->assay);
        if (description.empty() && PathExists(DescriptionPathOf(sideOf->assay)))
            description = DescriptionPathOf(sideOf->assay);
    }
    replicates.annotationName = annotation.empty() ? std::string() : FileNameOf(annotation);

    ReplicateValues values;
    if (!values.Read(screen, replicates.channel, error))
        return false;
    replicates.replicates = values.Replicates();
    // Everything after this counts on two replicates: the pairs to compare, `assays[1]` for the
    // scatter picture, and the first comparison that ReplicatesSection reads.
    if (replicates.replicates.size() < 2) {
        error = Format("%s holds one replicate of channel %d: there is nothing to compare it with.",
                       replicates.replicatedName, replicates.channel);
        return false;
    }
    // For a combined screen this is the first combined assay, which was written above with channel
    // 2's plate list and layout beside it. The summary takes its side files from the same assay.
    const std::string firstAssay = screen.Find(replicates.replicates.front(), replicates.channel)->assay;
    WellRoles roles;
    if (!LayoutForAssay(request.layout, firstAssay, roles, messages)) {
        error = Format("The layout of %s cannot be read for the report.", FileNameOf(firstAssay));
        return false;
    }
    // The same call serves every comparison and is kept for the page, so the sentence and the
    // printed command in ReplicatesSection quote the settings the hits were really counted with. A
    // setting counts as on only when it is exactly 1.
    replicates.call = HitCall{settings.UseLogTransform == 1, settings.InhibitionAssay == 1,
                              static_cast<double>(kReportHitSigma)};
    const std::vector<Assay>& assays = values.Assays();
    // Each pair is compared once, with the earlier replicate as A: replicates 1, 2 and 3 give 1
    // and 2, 1 and 3, then 2 and 3. The first comparison is therefore that of the first two
    // replicates, the same two whose wells go into `x` and `y`.
    for (size_t i = 0; i < assays.size(); ++i)
        for (size_t j = i + 1; j < assays.size(); ++j) {
            ReplicateComparison comparison;
            if (!CompareReplicates(assays[i], assays[j], roles, replicates.call, comparison, error))
                return false;
            comparison.channel = replicates.channel;
            comparison.replicateA = replicates.replicates[i];
            comparison.replicateB = replicates.replicates[j];
            replicates.comparisons.push_back(std::move(comparison));
        }
    // Plates and wells count from 1. The three lists grow together, so one index means the same
    // well in `x`, `y` and `roles`.
    for (int p = 1; p <= assays[0].P; ++p)
        for (int w = 1; w <= assays[0].Wells(); ++w) {
            replicates.x.push_back(assays[0].at(p, w));
            replicates.y.push_back(assays[1].at(p, w));
            replicates.roles.push_back(roles.at(p, w));
        }

    // The summary under the name the replicates command gives it.
    std::vector<const Assay*> all;
    // The pointers lead into the assays that `values` holds, so `values` must outlive the call
    // that makes the summary.
    for (const Assay& assay : assays)
        all.push_back(&assay);
    Assay summary;
    if (!SummarizeReplicates(all, replicates.summary, summary, error))
        return false;
    // The channel is named only where the screen leaves a choice. Channel 2 of a screen of several
    // adds _Ch2 before the summary's name; a combined screen has one channel and adds nothing.
    const bool channelInName = replicates.severalChannels && !replicates.combination;
    replicates.summaryPath = JoinPath(
        folder, replicatedStem + (channelInName ? Format("_Ch%d", replicates.channel) : std::string()) + "_"
                    + std::string(ReplicateSummaryName(replicates.summary)) + ".mtr");
    // The chain stops at the first step that fails, so `error` keeps that step's reason. The
    // summary is written before the two files copied beside it.
    return WriteAssayBeside(replicates.summaryPath, summary, firstAssay, written, error)
           && CopyBeside(annotation, AnnotationPathOf(replicates.summaryPath), error)
           && CopyBeside(description, DescriptionPathOf(replicates.summaryPath), error);
}

bool ReplicatesSection(const ReportScreen& screen, ReportSection& section, std::string& error)
{
    // A report of a single assay leaves the section empty and still succeeds, because
    // WriteSections takes false as the failure of the whole report.
    if (screen.replicates == nullptr)
        return true;
    const ReportReplicates& r = *screen.replicates;
    const std::string what =
        r.combination ? Format("channel 2 combined with channel 1 (%s) in each replicate",
                               std::string(ChannelCombinationName(*r.combination)))
                      : (r.severalChannels ? Format("channel %d", r.channel) : std::string("the screen"));
    std::string& html = section.html;
    html = "<h2>Agreement of the replicates</h2>\n";
    html += Format(
        "<p>The screen %s holds %d replicates of %s; this report shows their %s well by well (%s). Their "
        "agreement is taken over the sample wells that both replicates measure: Pearson's and Spearman's "
        "correlation, and the hits of each (%.6g standard deviations %s the plate's mean%s, before any "
        "correction) that are hits in the other.</p>\n",
        Escaped(r.screenName), static_cast<long long>(r.replicates.size()), Escaped(what),
        Escaped(std::string(ReplicateSummaryName(r.summary))), Escaped(screen.name), r.call.sigma,
        r.call.inhibition ? "below" : "above", r.call.log ? ", the values log-transformed" : "");
    // The ten headings and the ten cells built in `row` below must stay in the same order; a
    // column added to one needs its partner in the other.
    html += TableStart({"replicates", "plate", "wells", "Pearson", "Spearman", "hits A", "hits B",
                        "hits in both", "of A's reproduced", "of B's reproduced"});
    const auto row = [&html](const ReplicateComparison& c, const std::string& plate,
                             const Agreement& agreement, const HitOverlap& hits) {
        html += TableRow({Format("%d and %d", c.replicateA, c.replicateB), plate,
                          Format("%d", static_cast<long long>(agreement.pairs)), Readable(agreement.pearson),
                          Readable(agreement.spearman), Format("%d", static_cast<long long>(hits.hitsA)),
                          Format("%d", static_cast<long long>(hits.hitsB)),
                          Format("%d", static_cast<long long>(hits.both)), Readable(hits.ReproducedA()),
                          Readable(hits.ReproducedB())});
    };
    // The whole screen first, then plate by plate, as the replicates
    // command's table lists them.
    for (const ReplicateComparison& c : r.comparisons) {
        row(c, "all", c.screen, c.screenHits);
        // `plates` and `plateHits` are read by the same index, and the page counts plates from 1.
        for (size_t p = 0; p < c.plates.size(); ++p)
            row(c, Format("%d", static_cast<long long>(p + 1)), c.plates[p], c.plateHits[p]);
    }
    html += "</table>\n";

    // PrepareReplicates fails for fewer than two replicates, so there is a first comparison. It
    // belongs to the replicates whose values are in `r.x` and `r.y`, so the title's figures
    // describe the points drawn.
    const ReplicateComparison& first = r.comparisons.front();
    ScatterPlot plot;
    plot.title =
        Format("%s: Pearson %.3f, Spearman %.3f over %d sample wells", ResultStem(r.replicatedName),
               first.screen.pearson, first.screen.spearman, static_cast<long long>(first.screen.pairs));
    plot.xLabel = Format("replicate %d", first.replicateA);
    plot.yLabel = Format("replicate %d", first.replicateB);
    plot.x = r.x;
    plot.y = r.y;
    plot.roles = r.roles;
    if (!AddPngImage(ScatterPicture(std::move(plot)),
                     Format("replicate %d against replicate %d", first.replicateA, first.replicateB), section,
                     error))
        return false;

    std::string& commands = section.commands;
    commands = "# The replicates' agreement and the summary the report shows:\n";
    // A layout given for the report is the one both commands read.
    const std::string layout =
        r.layoutName.empty() ? std::string() : "--layout " + ShellWord(r.layoutName) + " ";
    // The combine command has to come first: the replicates command after it reads the combined
    // screen under `r.replicatedName`.
    if (r.combination)
        commands +=
            Format("orvelle-batch combine --method %s %s%s\n",
                   std::string(ChannelCombinationName(*r.combination)), layout, ShellWord(r.screenName));
    // The channel option is printed only for a screen of several channels that was not combined,
    // by the same test that puts the channel into the summary's name. After a combination there is
    // just one channel to read.
    commands +=
        Format("orvelle-batch replicates %s%s%s--hit-sigma %.6g --summary %s %s--picture %s %s\n", layout,
               screen.log, screen.inhibition, r.call.sigma, std::string(ReplicateSummaryName(r.summary)),
               r.severalChannels && !r.combination ? Format("--channel %d ", r.channel) : std::string(),
               ShellWord(ResultStem(r.replicatedName) + "_replicates.png"), ShellWord(r.replicatedName));
    if (!r.layoutName.empty())
        commands += Format("# The layout given for the report, beside the summary:\ncp %s %s\n",
                           ShellWord(r.layoutName), ShellWord(screen.layoutName));
    if (screen.hasAnnotation && !r.annotationName.empty())
        commands +=
            Format("# The screen's annotation beside the summary, as the hit list reads it:\ncp %s %s\n",
                   ShellWord(r.annotationName), ShellWord(screen.annotationName));
    return true;
}

}  // namespace orvelle::render
