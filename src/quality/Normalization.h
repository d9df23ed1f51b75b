// Plate normalisations used across the screening field, beside Orvelle's own
// corrections: z-score, robust z-score, B-score (a two-way median polish of
// rows and columns), percent of control and normalised percent inhibition.
//
// Each works plate by plate. Its statistics come from the sample wells that
// were measured: a missing measurement (nan) and every control, empty or
// other well of the layout are left out. The transformation found from them
// is then applied to every measured well of the plate, controls included, so
// that the control separation can be judged after normalisation; a missing
// well stays nan.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/AssayFile.h"
#include "plates/WellRoles.h"

namespace orvelle {

enum class Normalization { ZScore, RobustZ, BScore, PercentOfControl, NormalizedPercentInhibition };

// The name used on the command line and in result names ("zscore",
// "robust-z", "bscore", "percent-of-control", "normalized-percent-inhibition").
std::string_view NormalizationName(Normalization method);
std::optional<Normalization> NormalizationByName(std::string_view name);
// The name as a user reads it in a dialog ("Z-score", "Robust z-score",
// "B-score (median polish)", "Percent of control", "Normalized percent
// inhibition").
std::string_view NormalizationTitle(Normalization method);
// Whether the method reads log-transformed values unless asked not to (when
// the log transformation is on): the z-scores and the B-score do; percent
// of control and normalised percent inhibition are shares of the controls'
// signal as measured, so they read the raw values unless asked to log.
bool NormalizationLogsByDefault(Normalization method);
// Every method, in the order above.
const std::vector<Normalization>& AllNormalizations();

// Tukey's median polish: alternately the median of every row and then of
// every column is swept out, until the sum of absolute residuals changes by
// less than `tolerance` times itself or after `maxIterations` sweeps.
struct MedianPolishOptions {
    double tolerance = 0.01;
    int maxIterations = 10;
};

struct MedianPolish {
    double overall = 0.0;
    std::vector<double> rowEffects;     // R values
    std::vector<double> columnEffects;  // C values
    PlateMatrix residuals;              // nan where the plate had nan
    int iterations = 0;
    bool converged = false;
};

// The polish of a plate; cells holding nan are left out of every median.
MedianPolish PolishPlate(const PlateMatrix& plate, const MedianPolishOptions& options);

// Normalises every plate of the assay in place. `roles` may be empty (no
// layout: every well is a sample). False, with a message in `error` naming
// the plate, when a statistic the method divides by is not defined: fewer
// than two measured samples, no spread, no measured control, or controls
// whose means coincide.
bool NormalizePlates(Assay& assay, const WellRoles& roles, Normalization method,
                     const MedianPolishOptions& options, std::string& error);

}  // namespace orvelle
