// Sigma distribution (.sgm).
#include "compute/SigmaDistribution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "compute/ParallelPlates.h"
#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/ResultName.h"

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

// Wells gathered together: on every plate their values lie side by side, so
// one pass over the plates reads each stretch of memory once for all of them.
constexpr size_t kTile = 4;

// The number of workers that share the wells of an evaluation.
size_t Workers(const Assay& assay)
{
    const long long values = static_cast<long long>(assay.P) * assay.Wells();
    if (values < kParallelValues)
        return 1;
    return std::min(size_t(ThreadPool::Shared().Threads()), size_t(assay.Wells()));
}

// Calls `tile(first, count, buffer)` for consecutive tiles of at most kTile
// wells, the tiles shared out among workers in blocks; `buffer` has room
// for kTile x P values, a buffer per worker.
template <class Tile>
void ForEachTile(const Assay& assay, Tile&& tile)
{
    const size_t wells = size_t(assay.Wells());
    const size_t workers = Workers(assay);
    auto block = [&](size_t worker) {
        std::vector<double> buffer(kTile * size_t(assay.P));
        const size_t begin = wells * worker / workers;
        const size_t end = wells * (worker + 1) / workers;
        for (size_t w = begin; w < end; w += kTile)
            tile(w, std::min(kTile, end - w), buffer.data());
    };
    if (workers == 1)
        block(0);
    else
        ThreadPool::Shared().Run(workers, block);
}

// Copies the values of wells first .. first + count - 1 (0-based) into
// `buffer`, P apart, leaving out those that are not numbers; `numbers[g]`
// tells how many well first + g has.
void GatherTile(const Assay& assay, size_t first, size_t count, double* buffer, int* numbers)
{
    const size_t wells = size_t(assay.Wells());
    const size_t P = size_t(assay.P);
    std::fill(numbers, numbers + count, 0);
    const double* plate = assay.values.data() + first;
    for (size_t p = 0; p < P; ++p, plate += wells)
        for (size_t g = 0; g < count; ++g) {
            const double v = plate[g];
            buffer[g * P + size_t(numbers[g])] = v;
            numbers[g] += std::isnan(v) ? 0 : 1;
        }
}

long long OrderOf(long long k)
{
    // An order below 1 would keep no candidate at all; it is taken as 1.
    return k < 1 ? 1 : k;
}

// Where the value that gives the level of order k lies among a well's n
// numbers in ascending order, or -1 when the level is 0 because the well has
// fewer than k numbers.
long long LevelPosition(long long k, int n, SigmaSide side)
{
    if (k > n)
        return -1;
    return side == SigmaSide::High ? n - k : k - 1;
}

// The level that the value at LevelPosition gives: the k zeros of the
// definition win over a value on the other side of 0.0 (or 0.0 itself).
double LevelOf(double v, SigmaSide side)
{
    if (side == SigmaSide::High)
        return v > 0.0 ? v : 0.0;
    return v < 0.0 ? std::fabs(v) : 0.0;
}

// The mean of the levels, summed in well order (down the columns).
double MeanOf(const SigmaLevelMatrix& levels)
{
    double sum = 0.0;
    for (int c = 1; c <= levels.columns(); ++c)
        for (int r = 1; r <= levels.rows(); ++r)
            sum += levels.at(r, c);
    return sum / static_cast<double>(levels.rows() * levels.columns());
}

}  // namespace

double EvaluateSigmaLevels(const Assay& standardized, long long k, SigmaSide side, SigmaLevelMatrix& levels)
{
    k = OrderOf(k);
    const int R = standardized.R;
    const size_t P = size_t(standardized.P);
    // Each worker writes only the levels of its own wells.
    ForEachTile(standardized, [&](size_t first, size_t count, double* buffer) {
        int numbers[kTile];
        GatherTile(standardized, first, count, buffer, numbers);
        for (size_t g = 0; g < count; ++g) {
            double* const values = buffer + g * P;
            const long long at = LevelPosition(k, numbers[g], side);
            double level = 0.0;
            if (at >= 0) {
                std::nth_element(values, values + at, values + numbers[g]);
                level = LevelOf(values[at], side);
            }
            const int w = int(first + g);
            levels.at(w % R + 1, w / R + 1) = level;
        }
    });
    return MeanOf(levels);
}

SortedWellValues::SortedWellValues(Assay standardized)
    : assay_(std::move(standardized)), numbers_(size_t(assay_.Wells()), 0)
{
    const size_t wells = size_t(assay_.Wells());
    const size_t P = size_t(assay_.P);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ForEachTile(assay_, [&](size_t first, size_t count, double* buffer) {
        int* const numbers = numbers_.data() + first;
        GatherTile(assay_, first, count, buffer, numbers);
        for (size_t g = 0; g < count; ++g)
            std::sort(buffer + g * P, buffer + g * P + numbers[g]);
        // Back into the wells' own positions, plate after plate, the values
        // that are not numbers last.
        double* plate = assay_.values.data() + first;
        for (size_t p = 0; p < P; ++p, plate += wells)
            for (size_t g = 0; g < count; ++g)
                plate[g] = p < size_t(numbers[g]) ? buffer[g * P + p] : nan;
    });
}

double SortedWellValues::Evaluate(long long k, SigmaSide side, SigmaLevelMatrix& levels) const
{
    k = OrderOf(k);
    const int R = assay_.R;
    const size_t wells = size_t(assay_.Wells());
    for (size_t w = 0; w < wells; ++w) {
        const long long at = LevelPosition(k, numbers_[w], side);
        levels.at(int(w) % R + 1, int(w) / R + 1) =
            at < 0 ? 0.0 : LevelOf(assay_.values[size_t(at) * wells + w], side);
    }
    return MeanOf(levels);
}

MeanSigmaSearch SearchMeanSigma(const SortedWellValues& sorted, double target, SigmaSide side,
                                SigmaLevelMatrix& levels, const std::function<void()>& afterLoopEvaluation)
{
    MeanSigmaSearch search;
    const long long P = sorted.Plates();
    // The mean sigma does not grow with k: the most extreme values give the
    // largest, and at k = P it is at its smallest.
    search.k = 1;
    search.meanSigma = sorted.Evaluate(1, side, levels);
    if (target > search.meanSigma) {
        search.outcome = MeanSigmaSearch::Outcome::TooBig;
        return search;
    }
    search.k = P;
    search.meanSigma = sorted.Evaluate(P, side, levels);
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
            search.meanSigma = sorted.Evaluate(search.k, side, levels);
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
    // A failure of the search leaves the file with its header, where no
    // older result stands.
    auto failWithHeader = [&](std::string_view message) {
        CommitNote(result.output);
        return Fail(message);
    };

    const long long k0 = std::isnan(hitRate) ? 1 : HitRateOrder(P, hitRate);

    SigmaLevelMatrix levels(R, C);
    Step();

    // Unlike the other computations the transformation starts from 0.0:
    // positive data become ln(x + 1).
    if (!ReadValues(scanner, assay, 0.0))
        return 0;
    // Each plate is standardised on its own.
    TransformPlates(assay, 1, P, [](int, PlateMatrix& plate) { StandardizePlate(plate); });

    if (settings_.SigmaSelection == 0) {
        if (std::isnan(hitRate))
            return failWithHeader(kHitRateNotANumber);
        const SigmaSide side = settings_.InhibitionAssay == 1 ? SigmaSide::Low : SigmaSide::High;
        EvaluateSigmaLevels(assay, k0, side, levels);
    } else if (settings_.SigmaSelection == 1) {
        if (settings_.InhibitionAssay != 0 && settings_.InhibitionAssay != 1)
            return failWithHeader(kWrongInhibition);
        const double target = settings_.SigmaMeanSigma;
        if (std::isnan(target))
            return failWithHeader(kMeanSigmaNotANumber);
        const SigmaSide side = settings_.InhibitionAssay == 1 ? SigmaSide::Low : SigmaSide::High;
        // The search sorts the standardised values in place: the assay is
        // not needed after it.
        const SortedWellValues sorted(std::move(assay));
        const MeanSigmaSearch search = SearchMeanSigma(sorted, target, side, levels, [this] { Step(); });
        if (search.outcome == MeanSigmaSearch::Outcome::TooBig)
            return failWithHeader(kMeanSigmaTooBig);
        if (search.outcome == MeanSigmaSearch::Outcome::TooSmall)
            return failWithHeader(kMeanSigmaTooSmall);
    } else {
        return failWithHeader(kWrongModus);
    }

    WriteSingleMatrixValues(result.output.File(), levels, "  ");
    Step();
    assay.values = {};
    Step();
    return CommitOutput(result.output) ? 1 : 0;
}

}  // namespace orvelle
