// The report of a screen of several replicates: the assay the page shows is
// the summary of the replicates well by well (of one channel, or of two
// channels combined in every replicate first), and a part of the page shows
// how well the replicates agree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/WellRoles.h"
#include "screen/Channels.h"
#include "screen/Replicates.h"

namespace orvelle {
struct ApplicationSettings;
class Messages;
}  // namespace orvelle

namespace orvelle::render {

struct ReportRequest;
struct ReportScreen;
struct ReportSection;

// What the replicates' part of the page reads.
struct ReportReplicates {
    std::string screenName;        // the screen file's name, as the printed commands name it
    std::string annotationName;    // the screen's annotation file, beside it
    std::string layoutName;        // the layout the report was given, or empty
    std::string replicatedName;    // the screen the replicates come from: the combined one when combined
    int channel = 1;               // the channel shown, of a screen not combined
    bool severalChannels = false;  // the screen holds more than one channel
    std::optional<ChannelCombination> combination;  // channel 2 by channel 1
    ReplicateSummary summary = ReplicateSummary::Mean;
    std::vector<int> replicates;  // their numbers
    std::vector<ReplicateComparison> comparisons;
    // The first two replicates well by well, for the scatter picture.
    std::vector<double> x, y;
    std::vector<WellRole> roles;
    std::string summaryPath;  // the summary written in the report's folder
    HitCall call;             // how the hits of the comparison were called
};

// Reads the screen of the request, combines its channels when asked,
// compares every two replicates on the layout's sample wells and writes
// the summary of the replicates, with the first replicate's plate list and
// layout and the screen's annotation and description beside it, into
// `folder`. False, with the reason in `error`, when the screen cannot be
// read, holds one replicate, needs a channel picked, or a file cannot be
// written.
bool PrepareReplicates(const ApplicationSettings& settings, const ReportRequest& request,
                       const std::string& folder, Messages& messages, ReportReplicates& replicates,
                       std::string& error);

// The part of the page with the replicates' agreement; nothing for a report
// of a single assay.
bool ReplicatesSection(const ReportScreen& screen, ReportSection& section, std::string& error);

}  // namespace orvelle::render
