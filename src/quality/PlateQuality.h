// Plate quality from the controls of a layout: per plate the mean and
// standard deviation of the negative (neg) and positive (pos) controls, the
// Z'-factor, the strictly standardised mean difference (SSMD), the
// signal-to-background ratio and the coefficient of variation of each
// control. A plate whose Z'-factor lies below the threshold (or has none) is
// flagged.
//
//   Z'   = 1 - 3 (sd_pos + sd_neg) / |mean_pos - mean_neg|
//   SSMD = (mean_pos - mean_neg) / sqrt(sd_pos^2 + sd_neg^2)
//   S/B  = mean_pos / mean_neg
//   CV   = 100 sd / mean, in percent
//
// Missing measurements (nan) are left out; a figure that is not defined
// (fewer than two controls of a kind, a mean of 0) is nan.
#pragma once

#include <string>
#include <vector>

#include "compute/AssayFile.h"
#include "plates/WellRoles.h"

namespace orvelle {

inline constexpr double kDefaultZPrimeThreshold = 0.5;

struct ControlFigures {
    int n = 0;
    double mean = 0.0;
    double sd = 0.0;
    double cv = 0.0;
};

struct PlateQuality {
    int plate = 0;
    ControlFigures negative;
    ControlFigures positive;
    double zPrime = 0.0;
    double ssmd = 0.0;
    double signalToBackground = 0.0;
    bool flagged = false;
};

// True when the layout has both negative and positive controls.
bool HasControls(const WellRoles& roles);

// One entry per plate, in plate order.
std::vector<PlateQuality> AssessPlateQuality(const Assay& assay, const WellRoles& roles,
                                             double zPrimeThreshold);

// The median Z'-factor of the plates that have one; nan when none has.
double MedianZPrime(const std::vector<PlateQuality>& plates);

// The table as printed (a header and one line per plate, flagged plates
// marked) and as CSV.
std::string PlateQualityTable(const std::vector<PlateQuality>& plates, double zPrimeThreshold);
std::string PlateQualityCsv(const std::vector<PlateQuality>& plates);

}  // namespace orvelle
