// The quality commands of the Computation menu: Normalize..., Systematic
// Error Assessment, Plate Quality and Correction Advisor. Each reads the
// layout kept beside an assay (NAME.layout.csv), when there is one.
#pragma once

#include "app/Launchers.h"
#include "quality/Normalization.h"

namespace orvelle::app {

inline constexpr const char* kNoLayoutWithControls =
    "Plate quality needs a layout with neg and pos wells beside the assay (NAME.layout.csv)";

// One normalisation per checked assay, each result listed under "Assay".
int LaunchNormalize(LaunchContext& context, Normalization method);
// The tests per checked assay: the table window, the surface listed under
// "Hit distribution".
int LaunchSystematicErrorAssessment(LaunchContext& context);
// Per checked assay with controls: the table window and the Z' chart.
int LaunchPlateQuality(LaunchContext& context);
// The advisor on the one checked assay: its table window, every corrected
// assay listed under "Assay".
int LaunchCorrectionAdvisor(LaunchContext& context);

}  // namespace orvelle::app
