// The shared steps of the commands on a screen's replicates and channels.
#include "screen/ScreenRuns.h"

#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/PlateList.h"
#include "io/ResultName.h"
#include "io/TextFiles.h"
#include "quality/QualityComputations.h"
#include "screen/ScreenResults.h"

namespace orvelle {

// Carries a screen's replicates and channels from reading to results held in memory, and writes
// combined channels to disk. ReplicateValues is the shared state of a comparison:
// CompareChannelReplicates fills it and the well roles, and the summary, the scatter points and
// the input list then draw on it, so the reading has to come first. For channels,
// CombineScreenChannels computes the assays and collects the inputs without writing; the caller
// can then hold CombinedChannels::Outputs against those inputs here, before
// CombinedChannels::Write commits the files as one set. The check stops at the first clash, in the
// order of `outputs`.
std::optional<std::string> OverwrittenInput(const std::vector<std::string>& outputs, const InputFiles& inputs)
{
    for (const std::string& output : outputs)
        if (const std::optional<std::string> input = InputNamedBy(output, inputs))
            return OverwritingInputMessage(output, *input);
    return std::nullopt;
}

// The result of Find is dereferenced as it comes, so `replicates` must have been read from this
// same screen and channel.
void AddReplicateInputs(const Screen& screen, int channel, const ReplicateValues& replicates,
                        InputFiles& inputs)
{
    for (const int replicate : replicates.Replicates())
        inputs.AddWithSideFiles(screen.Find(replicate, channel)->assay);
}

bool CompareChannelReplicates(const Screen& screen, const std::string& screenName, int channel,
                              const LayoutReader& layoutOf, const HitCall& call, ReplicateValues& replicates,
                              WellRoles& roles, std::vector<ReplicateComparison>& comparisons,
                              std::string& error)
{
    if (!replicates.Read(screen, channel, error))
        return false;
    const std::vector<int>& numbers = replicates.Replicates();
    // Tested before the layout is read, so a lone replicate ends here and the user sees no message
    // about a layout.
    if (numbers.size() < 2) {
        error = Format("%s holds one replicate of channel %d: there is nothing to compare it with.",
                       screenName, channel);
        return false;
    }
    // One layout serves the whole channel: the roles found beside the first replicate's assay
    // decide the sample wells of every pair.
    if (!layoutOf(screen.Find(numbers.front(), channel)->assay, roles)) {
        error.clear();  // the user has been told
        return false;
    }
    const std::vector<Assay>& assays = replicates.Assays();
    // Starting j after i takes each pair once and none with itself: replicates 1, 2 and 4 give 1
    // with 2, 1 with 4, 2 with 4. If a later pair fails, those already appended stay in
    // `comparisons`.
    for (size_t i = 0; i < assays.size(); ++i)
        for (size_t j = i + 1; j < assays.size(); ++j) {
            ReplicateComparison comparison;
            if (!CompareReplicates(assays[i], assays[j], roles, call, comparison, error))
                return false;
            // CompareReplicates sees two assays without their numbers, so they are filled in here.
            // `numbers` runs parallel to `assays`: index 1 may well be replicate 4.
            comparison.channel = channel;
            comparison.replicateA = numbers[i];
            comparison.replicateB = numbers[j];
            comparisons.push_back(std::move(comparison));
        }
    return true;
}

bool SummarizeChannel(const ReplicateValues& replicates, ReplicateSummary how, Assay& summary,
                      std::string& error)
{
    // Pointers into `replicates` spare copying the assays; they are needed only until the call
    // below returns.
    std::vector<const Assay*> all;
    for (const Assay& assay : replicates.Assays())
        all.push_back(&assay);
    return SummarizeReplicates(all, how, summary, error);
}

std::string ReplicateSummaryPath(const std::string& directory, const std::string& stem, bool severalChannels,
                                 int channel, ReplicateSummary how)
{
    // Without the channel part, the summaries of several channels made the same way would share
    // one name and overwrite each other.
    return JoinPath(directory, stem + (severalChannels ? Format("_Ch%d", channel) : std::string()) + "_"
                                   + std::string(ReplicateSummaryName(how)) + ".mtr");
}

// Needs at least two replicates of the same shape, since the second is read with the first one's
// plate and well counts. A successful CompareChannelReplicates ensures both.
ReplicatePoints FirstTwoReplicates(const ReplicateValues& replicates, const WellRoles& roles)
{
    const Assay& a = replicates.Assays()[0];
    const Assay& b = replicates.Assays()[1];
    ReplicatePoints points;
    // Plates and wells count from 1. Control wells are kept too, and one index in the three
    // vectors means one well: 2 plates of 96 wells give 192 points.
    for (int p = 1; p <= a.P; ++p)
        for (int w = 1; w <= a.Wells(); ++w) {
            points.x.push_back(a.at(p, w));
            points.y.push_back(b.at(p, w));
            points.roles.push_back(roles.at(p, w));
        }
    return points;
}

std::string ReplicateScatterTitle(const std::string& screenName, bool severalChannels, int channel,
                                  const Agreement& agreement)
{
    return Format("%s%s: Pearson %.3f, Spearman %.3f over %d sample wells", screenName,
                  severalChannels ? Format(", channel %d", channel) : std::string(), agreement.pearson,
                  agreement.spearman, static_cast<long long>(agreement.pairs));
}

std::string CombinedChannels::ScreenPath() const
{
    return ScreenPathOf(base);
}

// Counts three paths for each replicate even where the source has no plate list or layout, so the
// check may cover more than Write produces. Two replicates give 2 x 3 + 1 = 7 paths with the
// screen file.
std::vector<std::string> CombinedChannels::Outputs() const
{
    std::vector<std::string> outputs;
    for (const CombinedReplicate& result : replicates)
        for (const std::string& path : PathsBeside(result.path))
            outputs.push_back(path);
    if (WritesScreen())
        outputs.push_back(ScreenPath());
    return outputs;
}

bool CombinedChannels::Write(std::vector<std::string>& written, std::string& error) const
{
    ResultSet set;
    {
        // Files written while `gather` lives join `set`. Its block closes before the commit below,
        // and an early return leaves without committing the set.
        ResultSet::Gathering gather(set);
        for (const CombinedReplicate& result : replicates)
            if (!WriteAssayBeside(result.path, result.assay, result.source, written, error))
                return false;
        if (WritesScreen()) {
            ResultFile file;
            if (!file.Open(ScreenPath())) {
                error = Format("%s: %s", ScreenPath(), kCannotWrite);
                return false;
            }
            file.File().Write(screenText);
            if (!file.Commit(error))
                return false;
            written.push_back(ScreenPath());
        }
    }
    return set.Commit(error);
}

bool CombineScreenChannels(const Screen& screen, const std::string& screenName,
                           const std::vector<int>& replicates, int channelA, int channelB,
                           ChannelCombination how, const LayoutReader& layoutOf, const std::string& base,
                           InputFiles& inputs, CombinedChannels& combined, std::string& error)
{
    combined = {};
    combined.base = base;
    for (const int replicate : replicates) {
        const ScreenAssay* a = screen.Find(replicate, channelA);
        const ScreenAssay* b = screen.Find(replicate, channelB);
        if (a == nullptr || b == nullptr) {
            // When both channels are missing the message names channel A.
            error = Format("%s holds no channel %d of replicate %d.", screenName,
                           a == nullptr ? channelA : channelB, replicate);
            return false;
        }
        inputs.AddWithSideFiles(a->assay);
        inputs.AddWithSideFiles(b->assay);
        Assay first, second;
        if (!ReadAssayFile(a->assay, first, error) || !ReadAssayFile(b->assay, second, error))
            return false;
        WellRoles roles;
        // The layout is asked for only when normalising; otherwise `roles` goes on to
        // CombineChannels as constructed.
        if (how == ChannelCombination::Normalized && !layoutOf(a->assay, roles)) {
            error.clear();  // the user has been told
            return false;
        }
        // With base out/ratio, replicates 1 and 3 go to out/ratio_R1.mtr and out/ratio_R3.mtr,
        // while a single replicate goes to out/ratio.mtr.
        CombinedReplicate result{replicate,
                                 a->assay,
                                 base + (replicates.size() > 1 ? Format("_R%d", replicate) : "") + ".mtr",
                                 {}};
        if (!CombineChannels(first, second, roles, how, result.assay, error))
            return false;
        combined.replicates.push_back(std::move(result));
    }
    Screen screenOfThem;
    screenOfThem.name = FileNameOf(base);
    // Needs at least one replicate. The layout is looked for beside the source, because its copy
    // beside the result does not exist until Write runs.
    if (PathExists(LayoutPathOf(combined.replicates.front().source)))
        screenOfThem.layout = LayoutPathOf(combined.replicates.front().path);
    // The two channels have become one, so each result is listed as channel 1 of its replicate.
    for (const CombinedReplicate& result : combined.replicates)
        screenOfThem.assays.push_back({result.replicate, 1, result.path, PlateListPathOf(result.path)});
    return ScreenText(screenOfThem, combined.screenText, error);
}

}  // namespace orvelle
