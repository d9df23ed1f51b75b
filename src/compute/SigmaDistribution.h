// Sigma distribution (the hit-sigma background): for every well position, how
// far out in plate standard deviations the well's values reach across the
// plates. The sigma level of a well is the absolute value of its k-th most
// extreme standardised value on the side of the hits: the low side in an
// inhibition assay, the high side otherwise. The mean of the levels over all
// wells is the mean sigma. The order k comes from the hit rate (the share of
// plates that may be hits), or is searched so that the mean sigma comes
// closest to a target. The levels are written as a .sgm file.
//
// Inputs: InputPath/InputName (the assay), UseLogTransform, InhibitionAssay,
// SigmaSelection (0: hit rate, 1: mean sigma), SigmaHitRate (percent),
// SigmaMeanSigma. The result is numbered by SgmCounter and written into
// WorkingDirectory; OutputName and OutputPath name it afterwards.
#pragma once

#include <functional>
#include <vector>

#include "compute/ComputationWindow.h"
#include "core/Grid.h"

namespace orvelle {

inline constexpr const char* kMeanSigmaTooBig = "Mean Sigma is too big";
inline constexpr const char* kMeanSigmaTooSmall = "Mean Sigma is too small";
inline constexpr const char* kWrongModus = "Wrong Modus value";
inline constexpr const char* kWrongInhibition = "Wrong Inhibition value";
inline constexpr const char* kHitRateNotANumber =
    "The hit rate of the sigma distribution is not a number: enter a percentage of the plates.";
inline constexpr const char* kMeanSigmaNotANumber =
    "The mean sigma of the sigma distribution is not a number: enter the mean sigma to reach.";

// Which values of a well count: the high ones, or the low ones of an
// inhibition assay.
enum class SigmaSide { High, Low };

// The sigma level of every well position, R x C, 1-based.
using SigmaLevelMatrix = Grid<double>;

// The order that a hit rate of `hitRatePercent` gives on `plates` plates:
// plates x rate / 100 cut towards zero (10 plates at 25 % give 2, 150 at 1 %
// give 1). Below 1 (fewer than 100 plates at 1 %, or a rate of 0 or less) it
// is 1, the most extreme value of each well. Above plates + 1 it is
// plates + 1, whose levels are all 0 like those of any larger order. The
// rate must be a number.
long long HitRateOrder(int plates, double hitRatePercent);

// Fills `levels` with the sigma level of every well of the standardised
// assay at order k (at least; an order below 1 is taken as 1) and returns the
// mean sigma, the sum of the levels in well order divided by the number of
// wells. The level of a well is the k-th largest (high side) or smallest (low
// side) of its values and k zeros, as an absolute value: the k-th largest
// value when at least k values are positive, otherwise 0, and on the low side
// minus the k-th smallest when at least k are negative. A value that is not a
// number (a missing well, or a plate of equal values) is never one of them.
// Each well's values are selected on their own; on a large assay the wells
// are shared out among worker threads and the result is the same.
double EvaluateSigmaLevels(const Assay& standardized, long long k, SigmaSide side, SigmaLevelMatrix& levels);

// The values of every well of a standardised assay in ascending order, for
// answering the levels of one order after another by lookup: sorting once
// costs P log P per well, every evaluation after it one value per well. The
// values are sorted in place, each well within its own positions of the
// assay's table, so no second copy of the assay is held; the values that
// are not numbers are left out and counted off.
class SortedWellValues {
public:
    explicit SortedWellValues(Assay standardized);

    int Plates() const { return assay_.P; }
    // The levels and mean sigma of order k, the same bits as
    // EvaluateSigmaLevels gives.
    double Evaluate(long long k, SigmaSide side, SigmaLevelMatrix& levels) const;

private:
    Assay assay_;               // per well, its numbers first in ascending order
    std::vector<int> numbers_;  // per well, how many of its values are numbers
};

// The search of the order whose mean sigma comes closest to `target`.
struct MeanSigmaSearch {
    enum class Outcome { Searched, TooBig, TooSmall } outcome = Outcome::Searched;
    long long k = 0;          // the order of the last evaluation
    double meanSigma = 0.0;   // its mean sigma
    int loopEvaluations = 0;  // evaluations of the bisection, at most 100
};

// Checks the target against the mean sigma at k = 1 (TooBig when it is
// larger) and at k = P (TooSmall when it is smaller), then bisects between
// lo = 1 and hi = P: k = (lo + hi) div 2; when the target is below the mean
// sigma of k, lo = k, when above, hi = k. It ends once the mean sigma is
// within 0.001 of the target or after 100 evaluations; once hi = lo + 1 the
// same order is evaluated again and again, so an inexact target takes all
// 100 (an order evaluated just before is not computed again: its levels are
// at hand). `levels` holds those of the last evaluation.
// `afterLoopEvaluation` is called after each evaluation of the bisection.
// The values are sorted once and every order is answered by lookup.
MeanSigmaSearch SearchMeanSigma(const SortedWellValues& sorted, double target, SigmaSide side,
                                SigmaLevelMatrix& levels,
                                const std::function<void()>& afterLoopEvaluation = {});

class CSigmaDistribution : public ComputationWindow {
public:
    explicit CSigmaDistribution(ComputationContext& context) : ComputationWindow(context) {}

protected:
    int Compute() override;
};

}  // namespace orvelle
