// Sigma distribution (.sgm).
#include "compute/SigmaDistribution.h"

#include <algorithm>
#include <cmath>

#include "compute/ResultName.h"
#include "core/TextFormat.h"
#include "core/ThreadPool.h"

namespace orvelle {

long long HitRateOrder(int plates, double hitRatePercent)
{
    const double q = hitRatePercent / 100.0;
    const double order = static_cast<double>(plates) * q;
    if (order >= static_cast<double>(plates) + 1.0)
        return static_cast<long long>(plates) + 1;
    if (!(order >= 1.0))
        return 1;
    return static_cast<long long>(order);  // towards zero
}

namespace {

// Below this many values an evaluation stays on the calling thread.
constexpr long long kParallelValues = 1 << 16;

// The number of workers that share the wells of an evaluation.
size_t Workers(const Assay& assay)
{
    const long long values = static_cast<long long>(assay.P) * assay.Wells();
    if (values < kParallelValues)
        return 1;
    return std::min(size_t(ThreadPool::Shared().Threads()), size_t(assay.Wells()));
}

// Of more than P + 1 candidates, the ones beyond P + 1 can only ever hold 0.0
// and never reach the end that gives the level: P + 1 keep the same level, 0.
size_t CandidatesKept(const Assay& assay, long long k)
{
    // An order below 1 would keep no candidate at all; it is taken as 1.
    if (k < 1)
        k = 1;
    const long long most = static_cast<long long>(assay.P) + 1;
    return static_cast<size_t>(k < most ? k : most);
}

// The level of one well: `values` are its P standardised values, `stride`
// apart; `first` .. `first + kept` the candidates.
template <SigmaSide side>
double WellLevel(const double* values, size_t stride, int P, double* first, size_t kept)
{
    std::fill(first, first + kept, 0.0);
    double* const last = first + kept - 1;
    // The candidates are kept sorted with the one that gives the level first:
    // ascending on the high side, descending on the low side. Until every
    // starting 0.0 has been replaced, the first `zeros` candidates are 0.0,
    // and a newcomer (beyond 0.0 on the side, or it would not have entered)
    // passes all of them.
    size_t zeros = kept;
    for (int p = 0; p < P; ++p, values += stride) {
        const double v = *values;
        // A z-score that is not a number (its plate's values were all equal)
        // compares false, so it never replaces a candidate.
        if constexpr (side == SigmaSide::High) {
            if (!(v > *first))
                continue;
        } else {
            if (!(v < *first))
                continue;
        }
        // The newcomer replaces the first candidate and moves up, past every
        // neighbour on the near side of it, by exchanges; it is held aside
        // while its neighbours step down.
        double* a = first;
        if (zeros > 0)
            a += --zeros;
        if constexpr (side == SigmaSide::High) {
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

}  // namespace

size_t SigmaCandidateBufferSize(const Assay& standardized, long long k)
{
    return Workers(standardized) * CandidatesKept(standardized, k);
}

double EvaluateSigmaLevels(const Assay& standardized, long long k, SigmaSide side,
                           SigmaLevelMatrix& levels, std::vector<double>& candidates)
{
    const int P = standardized.P, R = standardized.R;
    const int wells = standardized.Wells();
    const size_t kept = CandidatesKept(standardized, k);
    const size_t workers = Workers(standardized);
    candidates.resize(workers * kept);
    const size_t stride = size_t(wells);

    // Each worker takes a block of wells with its own part of the buffer and
    // writes only the levels of its wells; the mean is summed afterwards in
    // well order, so the result does not depend on the number of workers.
    auto block = [&](size_t worker) {
        double* const first = candidates.data() + worker * kept;
        const int begin = int(size_t(wells) * worker / workers);
        const int end = int(size_t(wells) * (worker + 1) / workers);
        for (int w = begin; w < end; ++w) {
            const double* values = standardized.values.data() + size_t(w);
            const double level = side == SigmaSide::High
                                     ? WellLevel<SigmaSide::High>(values, stride, P, first, kept)
                                     : WellLevel<SigmaSide::Low>(values, stride, P, first, kept);
            levels.at(w % R + 1, w / R + 1) = level;
        }
    };
    if (workers == 1)
        block(0);
    else
        ThreadPool::Shared().Run(workers, block);

    double sum = 0.0;
    for (int c = 1; c <= standardized.C; ++c)
        for (int r = 1; r <= R; ++r)
            sum += levels.at(r, c);
    return sum / static_cast<double>(wells);
}

MeanSigmaSearch SearchMeanSigma(const Assay& standardized, double target, SigmaSide side,
                                SigmaLevelMatrix& levels, std::vector<double>& candidates,
                                const std::function<void()>& afterLoopEvaluation)
{
    MeanSigmaSearch search;
    const long long P = standardized.P;
    // The mean sigma does not grow with k: the most extreme values give the
    // largest, and at k = P it is at its smallest.
    search.k = 1;
    search.meanSigma = EvaluateSigmaLevels(standardized, 1, side, levels, candidates);
    if (target > search.meanSigma) {
        search.outcome = MeanSigmaSearch::Outcome::TooBig;
        return search;
    }
    search.k = P;
    search.meanSigma = EvaluateSigmaLevels(standardized, P, side, levels, candidates);
    if (target < search.meanSigma) {
        search.outcome = MeanSigmaSearch::Outcome::TooSmall;
        return search;
    }
    long long lo = 1, hi = P;
    long long evaluated = 0;  // the order whose levels `levels` holds
    do {
        ++search.loopEvaluations;
        search.k = (lo + hi) / 2;
        // Once hi = lo + 1 the same order comes again and again; its levels
        // and mean sigma are already at hand.
        if (search.k != evaluated) {
            search.meanSigma = EvaluateSigmaLevels(standardized, search.k, side, levels, candidates);
            evaluated = search.k;
        }
        if (target < search.meanSigma)
            lo = search.k;
        else if (target > search.meanSigma)
            hi = search.k;
        if (afterLoopEvaluation)
            afterLoopEvaluation();
    } while (!(std::fabs(target - search.meanSigma) <= 0.001) && search.loopEvaluations < 100);
    return search;
}

int CSigmaDistribution::Compute()
{
    const double hitRate = settings_.SigmaHitRate;
    NumberedResult result;
    if (!OpenNumberedResult(".sgm", settings_.SgmCounter, result))
        return 0;
    NumberScanner& scanner = result.scanner;
    Assay& assay = result.assay;
    const int P = assay.P, R = assay.R, C = assay.C;
    // A failure of the search leaves the file with its header.
    auto failWithHeader = [&](std::string_view message) {
        CommitOutput(result.output);
        return Fail(message);
    };

    const long long k0 = std::isnan(hitRate) ? 1 : HitRateOrder(P, hitRate);

    PlateMatrix plate(R, C);
    SigmaLevelMatrix levels(R, C);
    std::vector<double> candidates;
    Step();

    // Unlike the other computations the transformation starts from 0.0:
    // positive data become ln(x + 1).
    if (!ReadValues(scanner, assay, 0.0))
        return 0;
    for (int p = 1; p <= P; ++p) {
        ExtractPlate(assay, p, plate);
        StandardizePlate(plate);
        StorePlate(plate, assay, p);
    }

    if (settings_.SigmaSelection == 0) {
        if (std::isnan(hitRate))
            return failWithHeader(kHitRateNotANumber);
        const SigmaSide side = settings_.InhibitionAssay == 1 ? SigmaSide::Low : SigmaSide::High;
        candidates.reserve(SigmaCandidateBufferSize(assay, k0));
        EvaluateSigmaLevels(assay, k0, side, levels, candidates);
    } else if (settings_.SigmaSelection == 1) {
        if (settings_.InhibitionAssay != 0 && settings_.InhibitionAssay != 1)
            return failWithHeader(kWrongInhibition);
        const double target = settings_.SigmaMeanSigma;
        if (std::isnan(target))
            return failWithHeader(kMeanSigmaNotANumber);
        const SigmaSide side = settings_.InhibitionAssay == 1 ? SigmaSide::Low : SigmaSide::High;
        // The largest order of the search is P: one buffer serves every evaluation.
        candidates.reserve(SigmaCandidateBufferSize(assay, P));
        const MeanSigmaSearch search =
            SearchMeanSigma(assay, target, side, levels, candidates, [this] { Step(); });
        if (search.outcome == MeanSigmaSearch::Outcome::TooBig)
            return failWithHeader(kMeanSigmaTooBig);
        if (search.outcome == MeanSigmaSearch::Outcome::TooSmall)
            return failWithHeader(kMeanSigmaTooSmall);
    } else {
        return failWithHeader(kWrongModus);
    }

    WriteSingleMatrixValues(result.output.File(), levels.levels, R, C, "  ");
    Step();
    assay.values = {};
    candidates = {};
    Step();
    return CommitOutput(result.output) ? 1 : 0;
}

}  // namespace orvelle
