// Options the quality commands share: the layout, the hit threshold and the
// median polish.
#pragma once

#include <string>

#include "cli/CliSupport.h"
#include "quality/Normalization.h"
#include "quality/SystematicError.h"

namespace orvelle::cli {

struct QualityOptions {
    std::string layout;
    HitThreshold threshold;
    bool sideGiven = false;
    MedianPolishOptions polish;
};

// True when the current argument is one of --layout, --hit-z, --side,
// --tolerance or --max-iterations (each stores its value; a bad value
// throws UsageError).
bool QualityOption(Arguments& args, QualityOptions& options);

// The side of the hits: as given by --side, or from the inhibition setting
// (low for an inhibition assay, high otherwise).
void SettleSide(QualityOptions& options, const ApplicationSettings& settings);

// The layout named by --layout for the assay of `context` (InputPath), or
// without it the one kept beside the assay (none: empty roles). False after
// telling the user why it cannot be read.
bool LayoutOption(const QualityOptions& options, ComputationContext& context, WellRoles& roles);

// The help lines of those options.
inline constexpr const char* kLayoutHelp =
    "  --layout FILE         the plate layout (CSV plate,well,role; roles sample,\n"
    "                        neg, pos, empty, other); default: NAME.layout.csv\n"
    "                        beside the assay, or none (every well a sample)\n";
inline constexpr const char* kHitHelp =
    "  --hit-z X             a hit lies beyond X plate standard deviations\n"
    "                        (default 3)\n"
    "  --side S              low, high or both (default: low, or high with\n"
    "                        --no-inhibition)\n";
inline constexpr const char* kPolishHelp =
    "  --tolerance X         median polish: stop when the absolute residuals change\n"
    "                        by less than X times their sum (default 0.01)\n"
    "  --max-iterations N    median polish: at most N sweeps (default 10)\n";

}  // namespace orvelle::cli
