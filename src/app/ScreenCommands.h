// A screen in the app: listed as one node with the assays of its replicates
// and channels under it, and the commands on its replicates and channels:
// their agreement, a summary of the replicates, a combination of two
// channels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Launchers.h"
#include "screen/Channels.h"
#include "screen/Replicates.h"

class QMdiSubWindow;
class QWidget;

namespace orvelle::app {

inline constexpr const char* kCheckOneScreen = "Check one screen, or the assays of two replicates";
inline constexpr const char* kTwoChannelsNeeded = "Check a screen of two channels";

// Lists the screen file at `path` under "Assay", its assays under it (each
// by its file name, as a computation names its results after it). False
// after a message when the file cannot be read.
bool ListScreen(LaunchContext& context, const std::string& path);

// The replicates a command works on: the one checked screen, or else two
// checked assays taken as replicates 1 and 2 of one channel (their screen
// named after the first). False after a message for anything else.
bool CheckedReplicates(LaunchContext& context, Screen& screen);

// The agreement of every two replicates of every channel of `screen`, hits
// called with the hit settings, the first replicate's layout leaving its
// controls out. False, with a message in `error`, when an assay cannot be
// read, a channel holds one replicate or the replicates differ in shape.
bool CompareScreenReplicates(const Screen& screen, const ApplicationSettings& settings, Messages& messages,
                             std::vector<ReplicateComparison>& comparisons, std::string& error);

// "Replicate &Agreement...": for the checked screen, a table of the
// agreement per screen and plate (Pearson, Spearman, the hits of each and
// the share reproduced) and, per channel, the scatter picture of its first
// two replicates. Returns the table's window, null when nothing was shown.
QMdiSubWindow* LaunchReplicateAgreement(LaunchContext& context);

// "Summarise &Replicates...": per channel of the checked screen, the assay
// of its replicates' summary, written as WORKDIR/NAME_HOW.mtr
// (NAME_ChN_HOW.mtr with several channels) beside the first replicate's
// plate list and layout, and listed under "Assay". Returns how many were
// listed.
int LaunchSummarizeReplicates(LaunchContext& context, ReplicateSummary how);
// The dialog that asks how; nothing on Cancel.
std::optional<ReplicateSummary> AskReplicateSummary(QWidget* parent);

// "Combine &Channels...": per replicate of the checked two-channel screen,
// channel 2 combined with channel 1, written as WORKDIR/NAME_HOW.mtr
// (NAME_HOW_RN.mtr and the screen NAME_HOW.screen of them with several
// replicates) and listed. Returns how many assays were written.
int LaunchCombineChannels(LaunchContext& context, ChannelCombination how);
std::optional<ChannelCombination> AskChannelCombination(QWidget* parent);

}  // namespace orvelle::app
