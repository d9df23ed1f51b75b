// The sigma levels by candidate upkeep: per well, k candidates start at 0.0
// and are offered the well's values in plate order; a value beyond the
// candidate nearest to 0.0 replaces it and is moved into place by exchanges.
// This is the plain definition, one well and one order at a time, kept for
// comparing the sorted-lookup evaluation against it (the tests) and for
// timing both side by side (bench/sigma_bench.cpp).
#pragma once

#include <cmath>
#include <vector>

#include "compute/SigmaDistribution.h"
#include "core/ThreadPool.h"

namespace orvelle::reference {

// The level of one well: `values` are its P standardised values, `stride`
// apart.
inline double CandidateLevel(const double* values, size_t stride, int P, long long k, SigmaSide side,
                             std::vector<double>& candidates)
{
    if (k < 1)
        k = 1;
    // More than P + 1 candidates hold 0.0 beyond the first P + 1 for ever.
    const size_t kept = size_t(k < P + 1LL ? k : P + 1LL);
    candidates.assign(kept, 0.0);
    double* const first = candidates.data();
    double* const last = first + kept - 1;
    size_t zeros = kept;
    for (int p = 0; p < P; ++p, values += stride) {
        const double v = *values;
        // A value that is not a number compares false: never a candidate.
        if (side == SigmaSide::High ? !(v > *first) : !(v < *first))
            continue;
        double* a = first;
        if (zeros > 0)
            a += --zeros;
        if (side == SigmaSide::High) {
            for (; a != last && v > a[1]; ++a)
                a[0] = a[1];
        } else {
            for (; a != last && v < a[1]; ++a)
                a[0] = a[1];
        }
        *a = v;
    }
    return std::fabs(*first);
}

// Every level of the standardised assay at order k, and the mean sigma summed
// in well order. The wells are shared out among the processors, as they were
// when this was the program's own evaluation.
inline double CandidateLevels(const Assay& standardized, long long k, SigmaSide side,
                              SigmaLevelMatrix& levels)
{
    const int R = standardized.R;
    const size_t wells = size_t(standardized.Wells());
    ThreadPool::Shared().Run(wells, [&](size_t w) {
        std::vector<double> candidates;
        levels.at(int(w) % R + 1, int(w) / R + 1) =
            CandidateLevel(standardized.values.data() + w, wells, standardized.P, k, side, candidates);
    });
    double sum = 0.0;
    for (int c = 1; c <= standardized.C; ++c)
        for (int r = 1; r <= R; ++r)
            sum += levels.at(r, c);
    return sum / static_cast<double>(wells);
}

// The search of the order whose mean sigma comes closest to `target`, each
// evaluation by candidate upkeep.
inline MeanSigmaSearch CandidateSearch(const Assay& standardized, double target, SigmaSide side,
                                       SigmaLevelMatrix& levels)
{
    MeanSigmaSearch search;
    const long long P = standardized.P;
    search.k = 1;
    search.meanSigma = CandidateLevels(standardized, 1, side, levels);
    if (target > search.meanSigma) {
        search.outcome = MeanSigmaSearch::Outcome::TooBig;
        return search;
    }
    search.k = P;
    search.meanSigma = CandidateLevels(standardized, P, side, levels);
    if (target < search.meanSigma) {
        search.outcome = MeanSigmaSearch::Outcome::TooSmall;
        return search;
    }
    long long lo = 1, hi = P, evaluated = 0;
    do {
        ++search.loopEvaluations;
        search.k = (lo + hi) / 2;
        if (search.k != evaluated) {
            search.meanSigma = CandidateLevels(standardized, search.k, side, levels);
            evaluated = search.k;
        }
        if (target < search.meanSigma)
            lo = search.k;
        else if (target > search.meanSigma)
            hi = search.k;
    } while (!(std::fabs(target - search.meanSigma) <= 0.001) && search.loopEvaluations < 100);
    return search;
}

}  // namespace orvelle::reference
