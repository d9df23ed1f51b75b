// Plate quality from the controls of a layout: per plate the mean and
// standard deviation of the negative (neg) and positive (pos) controls, the
// Z'-factor, the strictly standardised mean difference (SSMD), the
// signal-to-background ratio and the coefficient of variation of each
// control.
//
//   Z'   = 1 - 3 (sd_pos + sd_neg) / |mean_pos - mean_neg|
//   SSMD = (mean_pos - mean_neg) / sqrt(sd_pos^2 + sd_neg^2)
//   S/B  = mean_pos / mean_neg
//   CV   = 100 sd / mean, in percent
//
// Missing measurements (nan) are left out; a figure that is not defined
// (fewer than two controls of a kind, a mean of 0) is nan.
//
// A plate is flagged only for what can be computed on it:
//  - a Z'-factor below the threshold (a plate without one is not flagged
//    for want of it);
//  - reversed controls: for an assay whose hits lie low (an inhibition
//    assay) the positive control is expected below the negative one, for
//    one whose hits lie high above it; a plate whose control means lie the
//    other way round (S/B on the wrong side of 1 for positive readings) is
//    reversed. An assay with hits on both sides has no expected direction;
//  - controls that do not separate: |mean pos - mean neg| below 3 times the
//    robust standard deviation of the plate's sample wells (1.4826 times
//    their median absolute deviation, which a few hits do not carry), when
//    two or more sample wells are measured. This needs only one well of each
//    control, so it judges plates where Z' cannot.
#pragma once

#include <string>
#include <vector>

#include "io/AssayFile.h"
#include "io/WellRoles.h"
#include "quality/SystematicError.h"

namespace orvelle {

inline constexpr double kDefaultZPrimeThreshold = 0.5;
// Controls whose means lie closer than this many robust sample standard
// deviations do not separate: the usual three-sigma hit threshold, so a
// positive control that would not itself be called a hit is flagged.
inline constexpr double kSeparationSampleSds = 3.0;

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
    double sampleSd = 0.0;     // robust sd of the sample wells; nan with fewer than two
    bool lowZPrime = false;    // a Z'-factor below the threshold
    bool reversed = false;     // control means the wrong way round for the side
    bool inseparable = false;  // control means within the sample noise
    bool flagged = false;      // any of the three
};

// True when the layout has both negative and positive controls.
bool HasControls(const WellRoles& roles);

// One entry per plate, in plate order. `side` is where the assay's hits lie
// (the direction the positive control is expected to take); Both checks no
// direction.
std::vector<PlateQuality> AssessPlateQuality(const Assay& assay, const WellRoles& roles,
                                             double zPrimeThreshold, HitSide side = HitSide::Both);

// The median Z'-factor of the plates that have one; nan when none has.
double MedianZPrime(const std::vector<PlateQuality>& plates);

// The sentences under the table, one a line: the Z'-factors below the
// threshold among the plates that have one, then the plates with reversed
// controls and those whose controls do not separate, where there are any.
std::string PlateQualitySummary(const std::vector<PlateQuality>& plates, double zPrimeThreshold);
// The table as printed (a header and one line per plate, flagged plates
// marked with why, then sentences that count only what could be computed)
// and as CSV (the reasons as 0/1 columns after `flagged`).
std::string PlateQualityTable(const std::vector<PlateQuality>& plates, double zPrimeThreshold);
std::string PlateQualityCsv(const std::vector<PlateQuality>& plates);

}  // namespace orvelle
