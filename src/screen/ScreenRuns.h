// The steps the command line and the desktop share when they compare,
// summarise or combine a screen's replicates and channels: the loop over the
// channels or replicates, the names of the results, and the inputs the
// results must not overwrite.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "io/AssayFile.h"
#include "io/OutputGuard.h"
#include "io/WellRoles.h"
#include "plates/ScreenFile.h"
#include "screen/Channels.h"
#include "screen/Replicates.h"

namespace orvelle {

// Reads the layout of the assay `assayPath` into `roles` (empty roles
// without one). False after telling the user, who then needs no further
// message.
using LayoutReader = std::function<bool(const std::string& assayPath, WellRoles& roles)>;

// The message for the first of `outputs` that would overwrite one of
// `inputs`, or none. Every output is checked before the first is written.
std::optional<std::string> OverwrittenInput(const std::vector<std::string>& outputs,
                                            const InputFiles& inputs);

// Adds the assay of every replicate of `replicates` (a channel of `screen`)
// to `inputs`, with the files kept beside it.
void AddReplicateInputs(const Screen& screen, int channel, const ReplicateValues& replicates,
                        InputFiles& inputs);

// Reads the replicates of `channel` of `screen` and their layout (through
// `layoutOf`, for the first replicate's assay), then compares every two on
// the sample wells, appending to `comparisons` (1 with 2, 1 with 3, ... 2
// with 3). False, with a message in `error`, when the channel has a single
// replicate (the screen named `screenName` in the message), one cannot be
// read or two differ in shape; with `error` empty when `layoutOf` has told
// the user.
bool CompareChannelReplicates(const Screen& screen, const std::string& screenName, int channel,
                              const LayoutReader& layoutOf, const HitCall& call, ReplicateValues& replicates,
                              WellRoles& roles, std::vector<ReplicateComparison>& comparisons,
                              std::string& error);

// The assay summarising the replicates of one channel well by well.
bool SummarizeChannel(const ReplicateValues& replicates, ReplicateSummary how, Assay& summary,
                      std::string& error);

// DIRECTORY/STEM_HOW.mtr, or STEM_ChN_HOW.mtr when the screen has several
// channels: where a channel's summary is written.
std::string ReplicateSummaryPath(const std::string& directory, const std::string& stem, bool severalChannels,
                                 int channel, ReplicateSummary how);

// The first two replicates of a channel side by side, well by well, plate
// after plate, with each well's role: the points of their scatter picture.
struct ReplicatePoints {
    std::vector<double> x, y;
    std::vector<WellRole> roles;
};
ReplicatePoints FirstTwoReplicates(const ReplicateValues& replicates, const WellRoles& roles);

// "SCREEN[, channel N]: Pearson 0.912, Spearman 0.887 over 320 sample
// wells", the title of a scatter picture of two replicates.
std::string ReplicateScatterTitle(const std::string& screenName, bool severalChannels, int channel,
                                  const Agreement& agreement);

// One replicate's channels combined, with the assay of channel A it came
// from (whose plate list and layout it keeps).
struct CombinedReplicate {
    int replicate = 1;
    std::string source;
    std::string path;
    Assay assay;
};

// The channels of a screen's replicates combined: BASE.mtr, or BASE_R1.mtr,
// BASE_R2.mtr, ... and the screen file BASE.screen naming them when there
// are several replicates, so that they are compared and summarised as any
// screen's.
struct CombinedChannels {
    std::string base;  // the results' path without extension
    std::vector<CombinedReplicate> replicates;
    std::string screenText;

    bool WritesScreen() const { return replicates.size() > 1; }
    std::string ScreenPath() const;
    // Every file Write writes, to check against the inputs first.
    std::vector<std::string> Outputs() const;
    // Writes the assays with their side files and the screen file as one
    // result set; the paths written are added to `written`.
    bool Write(std::vector<std::string>& written, std::string& error) const;
};

// Combines channel `channelA` by `channelB` in each of `replicates` of
// `screen` (named `screenName` in messages); the normalisation reads the
// layout of channel A's assay through `layoutOf`. Each assay read is added
// to `inputs`. False with a message in `error`, or with `error` empty when
// `layoutOf` has told the user.
bool CombineScreenChannels(const Screen& screen, const std::string& screenName,
                           const std::vector<int>& replicates, int channelA, int channelB,
                           ChannelCombination how, const LayoutReader& layoutOf, const std::string& base,
                           InputFiles& inputs, CombinedChannels& combined, std::string& error);

}  // namespace orvelle
