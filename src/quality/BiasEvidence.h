// What the correction advisor weighs for each corrected screen besides the
// tests of its hit surface: tests of its values, a calibrated test of the
// outer ring's hits, an estimate of its false hits and how many of the raw
// screen's hits it keeps (those that no positional bias explains).
//
// Tests of the values. Each plate is standardised robustly (median and
// 1.4826 x median absolute deviation of its measured sample wells, so hits
// do not carry the scale), and each well position takes the median of its
// standardised values across the plates, which a few hit plates do not
// move. Without systematic error those position medians are exchangeable;
// the Kruskal-Wallis rank test compares them by row, by column and between
// the outer ring and the inner positions. The rank test needs no normality
// and a few extreme positions weigh no more than their ranks.
//
// The ring's hits. Given the number of hits, each falls on a measured well
// at random without bias, so the ring's hits are binomial with the ring's
// share of the measured wells: an exact test that holds its level where hits
// are sparse (the t-test of per-position rates does not).
//
// The family. The row and column chi-square tests of the hits, the ring's
// binomial test and the three tests of the values are one family: a screen
// shows systematic error when Holm's procedure rejects any of them at the
// family-wise level, that is when the smallest p-value times the number of
// defined tests lies below the level.
//
// False hits. Each plate's hits lie beyond its threshold (mean -/+ z sd of
// its sample wells). Its null wells are taken to be symmetric about their
// centre, the mean of the wells between the two thresholds: the wells
// beyond the mirror image of the threshold about it count the null wells
// beyond the threshold (right for any symmetric noise, heavy tails too),
// summed over the plates. The centre is as close to the plate's mean as the
// hits allow, for about the plate's own mean the two counts have the same
// distribution; about the median, whose noise the steep tail turns into
// more wells, the count runs high. A normal null with the robust scale
// expects wells x Phi(-(median - threshold) / robust sd) of them, which the
// noise of that scale also makes too many: it is shown, and it is the
// estimate only with hits on both sides, where nothing can be mirrored.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Grid.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"
#include "quality/Statistics.h"
#include "quality/SystematicError.h"

namespace orvelle {

struct ValueTests {
    RankTest rows;
    RankTest columns;
    RankTest ring;  // outer ring against the inner positions
};

struct FalseHitEstimate {
    double mirrored = 0.0;  // wells beyond the mirrored thresholds (nan with hits on both sides)
    double normal = 0.0;    // the normal expectation with the robust scale
    double estimate = 0.0;  // the mirrored count; the normal one with hits on both sides
    // Per plate with a spread and hits on one side, how far its mirrored
    // threshold lies from the centre, in robust standard deviations.
    std::vector<double> distances;
};

// Per well position (row after row), the median across the plates of the
// robustly standardised sample values; nan where a position was never
// measured on a plate with a spread.
Grid<double> PositionMedians(const Assay& assay, const WellRoles& roles);
ValueTests TestPositionValues(const Grid<double>& medians);

// The positional bias where no biology is expected: every measured negative
// control well, standardised robustly over its plate's sample wells, grouped
// by its row, its column and ring against inner, in Kruskal-Wallis tests (a
// test whose controls all lie in one group is nan). `wells` is the number of
// control values tested.
struct ControlBias {
    int wells = 0;
    ValueTests tests;
};
ControlBias TestNegativeControls(const Assay& assay, const WellRoles& roles);

// The exact binomial test of the ring's hits against its share of the
// measured wells; nan without hits or without ring or inner wells.
double RingBinomialP(const HitSurface& surface);

FalseHitEstimate EstimateFalseHits(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold);

// The `most` strongest of `hits` that no positional bias explains, as
// indices into PlateHits::hit. The bias of a well position is estimated
// robustly: the median across the plates of its robust z, which actives on
// a minority of the plates do not carry (a systematic error moves every
// plate's well there, biology only the plates with an active). A hit counts
// when its robust z, less its position's bias, still lies beyond the
// threshold; the strongest lie furthest beyond it.
std::vector<size_t> HitsBeyondBias(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold,
                                   const PlateHits& hits, size_t most);

// The false hits a screen's positional bias makes, net of those it moves
// past the mirrored threshold (which the mirrored count took for false
// hits by chance). Each position's bias b is its median robust z across the
// plates (PositionMedians), which carries the noise of a median of
// `plates` unit-scale values, se = 1.2533 / sqrt(plates). A null well at a
// position of true bias beta crosses the threshold z with probability
// Phi(-z - beta), and Phi((-z - b) / sqrt(1 - se^2)) estimates that
// without bias. Over the positions and the plates, those made are the sum
// of that less Phi(-z); those moved the same at +b, at the distance t of
// each plate's mirrored threshold (`chance`.distances) in place of z, and
// at most the mirrored count, among which they lie.
// With hits on both sides (no mirrored count: nan) both thresholds make
// them, and nothing is moved. Near 0 on a screen without positional error;
// negative where a bias away from the hits moves more null wells past the
// mirrored threshold than a bias towards them makes. The threshold is taken
// at z robust standard deviations, where a plate free of the bias would
// draw it; a plate's own threshold (mean -/+ z sd) is widened by the bias
// itself, so on a strongly biased screen this counts more false hits than
// the bias makes there. 0 when se is 1 or more (a single plate).
double BiasHits(const Grid<double>& medians, int plates, const HitThreshold& threshold,
                const FalseHitEstimate& chance);

// Holm's family-wise adjusted p-value of the family's first rejection: the
// smallest p times the number of defined (not nan) p-values, at most 1; 1
// when none is defined.
double FamilyP(const std::vector<double>& p);

}  // namespace orvelle
