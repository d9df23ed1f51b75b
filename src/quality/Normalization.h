// Plate normalisations used across the screening field, beside Orvelle's own
// corrections: z-score, robust z-score, B-score (a two-way median polish of
// rows and columns), percent of control, normalised percent inhibition and
// the control surface (a loess surface through the negative controls,
// ControlSurface.h).
//
// Each works plate by plate. Its statistics come from the sample wells that
// were measured: a missing measurement (nan) and every control, empty or
// other well of the layout are left out. The transformation found from them
// is then applied to every measured well of the plate, controls included, so
// that the control separation can be judged after normalisation; a missing
// well stays nan.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

enum class Normalization {
    ZScore,
    RobustZ,
    BScore,
    PercentOfControl,
    NormalizedPercentInhibition,
    ControlSurface
};

struct MedianPolishOptions;

// A normalisation: what the program calls it and says of it, and the
// function that does it. Every list of normalisations (the command-line
// help and its usage errors, the dialog, the advisor's corrections and the
// report's wording) reads the table of these (NormalizationMethods), so a
// new normalisation is one row and its plate function.
struct NormalizationMethod {
    Normalization method;
    // On the command line and in result names ("zscore").
    std::string_view name;
    // As a user reads it in a dialog ("Z-score").
    std::string_view title;
    // As a report's headings and sentences name it ("z-score normalisation").
    std::string_view phrase;
    // What it computes, for the command-line help; a line break continues
    // the text on the next line, under the first.
    std::string_view help;
    // What it assumes of the screen, as the advisor tells it.
    std::string_view assumption;
    // It reads the control wells of a layout (neg, and pos for some).
    bool needsControls;
    // The advisor runs it among the corrections it compares.
    bool advised;
    // It reads log-transformed values unless asked not to (when the log
    // transformation is on): the z-scores and the B-score do; percent of
    // control and normalised percent inhibition are shares of the controls'
    // signal as measured, so they read the raw values unless asked to log.
    bool logsByDefault;
    // Normalises plate p of the assay in place; false, with a message
    // naming the plate, when its statistics do not allow it.
    bool (*normalizePlate)(Assay& assay, const WellRoles& roles, const MedianPolishOptions& options, int p,
                           std::string& error);
};

// Every normalisation, in the order the help and the dialog list them.
std::span<const NormalizationMethod> NormalizationMethods();
const NormalizationMethod& MethodOf(Normalization method);
// The normalisation of that name, or nullptr.
const NormalizationMethod* NormalizationNamed(std::string_view name);

// The fields of MethodOf(method), and the method of a name.
std::string_view NormalizationName(Normalization method);
std::optional<Normalization> NormalizationByName(std::string_view name);
std::string_view NormalizationTitle(Normalization method);
bool NormalizationLogsByDefault(Normalization method);
// Every method, in the order of the table.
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
