// The quality commands of the Computation menu: Normalize..., Systematic
// Error Assessment, Plate Quality and Correction Advisor. Each reads the
// layout kept beside an assay (NAME.layout.csv), when there is one.
#pragma once

#include <optional>

#include "app/Launchers.h"
#include "quality/Normalization.h"

class QWidget;

namespace orvelle::app {

inline constexpr const char* kNoLayoutWithControls =
    "Plate quality needs a layout with neg and pos wells beside the assay (NAME.layout.csv)";

// One normalisation per checked assay, each result listed under "Assay";
// `log` as CNormalize takes it.
int LaunchNormalize(LaunchContext& context, Normalization method, std::optional<bool> log = {});

// What the Normalize dialog asks: the method, listed by the names a user
// reads, and whether its values are log-transformed first. The box is set
// to the method's default (NormalizationLogsByDefault, when UseLogTransform
// is 1) each time a method is chosen. Nothing on Cancel, Escape or the
// close box.
struct NormalizeChoice {
    Normalization method = Normalization::ZScore;
    bool log = false;
};
std::optional<NormalizeChoice> AskNormalization(QWidget* parent, const ApplicationSettings& settings);
// The tests per checked assay: the table window, the surface listed under
// "Hit distribution".
int LaunchSystematicErrorAssessment(LaunchContext& context);
// Per checked assay with controls: the table window and the Z' chart.
int LaunchPlateQuality(LaunchContext& context);
// The advisor on the one checked assay: its table window, every corrected
// assay listed under "Assay".
int LaunchCorrectionAdvisor(LaunchContext& context);

}  // namespace orvelle::app
