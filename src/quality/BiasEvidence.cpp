// Tests of the values, the ring's binomial test, the false-hit estimate and
// the hits of a screen beyond its positional bias.
#include "quality/BiasEvidence.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compute/ParallelPlates.h"
#include "core/ThreadPool.h"

namespace orvelle {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The measured sample wells of plate p (nan elsewhere).
void PlateSamples(const Assay& assay, const WellRoles& roles, int p, std::vector<double>& samples)
{
    const double* plate = assay.Plate(p);
    const size_t wells = size_t(assay.Wells());
    samples.resize(wells);
    for (size_t w = 0; w < wells; ++w)
        samples[w] = roles.IsSample(p, int(w) + 1) ? plate[w] : kNaN;
}

struct RobustCentre {
    double median = kNaN;
    double sd = kNaN;  // 1.4826 x median absolute deviation
};

RobustCentre RobustCentreOf(const std::vector<double>& samples)
{
    std::vector<double> copy = samples;
    RobustCentre centre;
    centre.median = MedianOf(copy);
    if (!std::isnan(centre.median))
        centre.sd = kMadScale * MedianAbsoluteDeviation(samples, centre.median);
    return centre;
}

// The robust centre of each plate's measured sample wells, plate after
// plate, found on the shared pool.
std::vector<RobustCentre> SampleCentres(const Assay& assay, const WellRoles& roles)
{
    std::vector<RobustCentre> centres(size_t(assay.P));
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    ForPlateBlocks(blocks, [&](size_t k) {
        std::vector<double> samples;
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
            PlateSamples(assay, roles, p, samples);
            centres[size_t(p - 1)] = RobustCentreOf(samples);
        }
    });
    return centres;
}

}  // namespace

namespace {

// Well w (0-based, down the columns) of plate p standardised robustly over
// its plate's measured sample wells; nan for the other wells and on plates
// without a spread. `centres` are the plates' SampleCentres.
double RobustZ(const Assay& assay, const WellRoles& roles, const std::vector<RobustCentre>& centres, int p,
               size_t w)
{
    const RobustCentre& centre = centres[size_t(p - 1)];
    if (!(centre.sd > 0.0) || !roles.IsSample(p, int(w) + 1))
        return kNaN;
    const double v = assay.Plate(p)[w];
    return std::isnan(v) ? kNaN : (v - centre.median) / centre.sd;
}

// Per well position (down the columns), the median of its robust z across
// the plates. The positions are shared out on the pool a few at a time, so
// that each call reads neighbouring wells of every plate.
std::vector<double> MediansByPosition(const Assay& assay, const WellRoles& roles,
                                      const std::vector<RobustCentre>& centres)
{
    const int plates = assay.P;
    const size_t wells = size_t(assay.Wells());
    std::vector<double> medians(wells);
    const size_t perCall = size_t(plates) * wells < (size_t(1) << 16) ? wells : 8;
    const size_t calls = (wells + perCall - 1) / perCall;
    ThreadPool::Shared().Run(calls, [&](size_t k) {
        std::vector<double> values;
        values.reserve(size_t(plates));
        for (size_t w = k * perCall; w < std::min(wells, (k + 1) * perCall); ++w) {
            values.clear();
            for (int p = 1; p <= plates; ++p)
                values.push_back(RobustZ(assay, roles, centres, p, w));
            medians[w] = MedianOf(values);
        }
    });
    return medians;
}

}  // namespace

Grid<double> PositionMedians(const Assay& assay, const WellRoles& roles)
{
    const size_t wells = size_t(assay.Wells());
    const std::vector<double> medians = MediansByPosition(assay, roles, SampleCentres(assay, roles));
    Grid<double> grid(assay.R, assay.C, kNaN);
    for (size_t w = 0; w < wells; ++w) {
        // Well w + 1 lies in row w mod R + 1, column w div R + 1.
        const int r = int(w % size_t(assay.R)) + 1, c = int(w / size_t(assay.R)) + 1;
        grid.at(r, c) = medians[w];
    }
    return grid;
}

ValueTests TestPositionValues(const Grid<double>& medians)
{
    const int R = medians.rows(), C = medians.columns();
    std::vector<double> values;
    std::vector<int> row, column, ring;
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c) {
            values.push_back(medians.at(r, c));
            row.push_back(r - 1);
            column.push_back(c - 1);
            ring.push_back(OnRing(r, c, R, C) ? 0 : 1);
        }
    ValueTests tests;
    tests.rows = KruskalWallis(values, row, R);
    tests.columns = KruskalWallis(values, column, C);
    tests.ring = KruskalWallis(values, ring, 2);
    return tests;
}

ControlBias TestNegativeControls(const Assay& assay, const WellRoles& roles)
{
    ControlBias bias;
    if (roles.empty())
        return bias;
    const size_t wells = size_t(assay.Wells());
    const std::vector<RobustCentre> centres = SampleCentres(assay, roles);
    std::vector<double> values;
    std::vector<int> row, column, ring;
    for (int p = 1; p <= assay.P; ++p) {
        const RobustCentre& centre = centres[size_t(p - 1)];
        if (!(centre.sd > 0.0))
            continue;
        const double* plate = assay.Plate(p);
        for (size_t w = 0; w < wells; ++w) {
            if (roles.at(p, int(w) + 1) != WellRole::Negative || std::isnan(plate[w]))
                continue;
            const int r = int(w % size_t(assay.R)) + 1, c = int(w / size_t(assay.R)) + 1;
            values.push_back((plate[w] - centre.median) / centre.sd);
            row.push_back(r - 1);
            column.push_back(c - 1);
            ring.push_back(OnRing(r, c, assay.R, assay.C) ? 0 : 1);
        }
    }
    bias.wells = int(values.size());
    bias.tests.rows = KruskalWallis(values, row, assay.R);
    bias.tests.columns = KruskalWallis(values, column, assay.C);
    bias.tests.ring = KruskalWallis(values, ring, 2);
    return bias;
}

double RingBinomialP(const HitSurface& surface)
{
    const int R = surface.hits.rows(), C = surface.hits.columns();
    long long hits = 0, ringHits = 0;
    double measured = 0.0, ringMeasured = 0.0;
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c) {
            const int m = surface.measured.at(r, c);
            if (m == 0)
                continue;
            hits += surface.hits.at(r, c);
            measured += m;
            if (OnRing(r, c, R, C)) {
                ringHits += surface.hits.at(r, c);
                ringMeasured += m;
            }
        }
    if (hits == 0 || measured == 0.0)
        return kNaN;
    return BinomialTwoSided(int(ringHits), int(hits), ringMeasured / measured);
}

FalseHitEstimate EstimateFalseHits(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold)
{
    FalseHitEstimate estimate;
    // Each plate's share is found on the shared pool; the shares are then
    // added plate after plate, in the order of one thread.
    struct Share {
        bool counted = false, spread = false;
        double low = 0.0, high = 0.0;  // the normal tails beyond the threshold
        double mirrored = 0.0;
        bool hasDistance = false;
        double distance = 0.0;  // the threshold's distance from the middle, in robust sd
    };
    std::vector<Share> shares(size_t(assay.P));
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    ForPlateBlocks(blocks, [&](size_t k) {
        std::vector<double> samples;
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
            Share& share = shares[size_t(p - 1)];
            PlateSamples(assay, roles, p, samples);
            // The plate's hits as FindHits finds them.
            const Summary s = Summarize(samples);
            if (s.n < 2 || !(s.sd > 0.0))
                continue;
            share.counted = true;
            const RobustCentre centre = RobustCentreOf(samples);
            const double n = double(s.n);
            const double low = s.mean - threshold.z * s.sd, high = s.mean + threshold.z * s.sd;
            if (centre.sd > 0.0) {
                share.spread = true;
                share.low = n * NormalLowerTail((low - centre.median) / centre.sd);
                share.high = n * NormalLowerTail((centre.median - high) / centre.sd);
            }
            if (threshold.side == HitSide::Both)
                continue;
            // The threshold mirrored about the mean of the wells between the
            // two thresholds. Mirrored about the plate's mean, the count
            // beyond it would have exactly the distribution of the false hits
            // under symmetric noise, for the thresholds are drawn from the
            // same mean; leaving out the wells beyond either threshold keeps
            // the hits from pulling that centre towards them. The median, the
            // other choice, strays from the mean by about 0.75 sd /
            // sqrt(wells), and the steep tail turns that noise into a count
            // too high on every plate.
            double inside = 0.0, insideSum = 0.0;
            for (double v : samples)
                if (!std::isnan(v) && v >= low && v <= high) {
                    inside += 1.0;
                    insideSum += v;
                }
            const double middle = inside > 0.0 ? insideSum / inside : s.mean;
            if (centre.sd > 0.0) {
                share.hasDistance = true;
                share.distance = (threshold.side == HitSide::Low ? middle - low : high - middle) / centre.sd;
            }
            const double cut = 2.0 * middle - (threshold.side == HitSide::Low ? low : high);
            for (double v : samples)
                if (!std::isnan(v) && (threshold.side == HitSide::Low ? v > cut : v < cut))
                    share.mirrored += 1.0;
        }
    });
    for (const Share& share : shares) {
        if (!share.counted)
            continue;
        if (share.spread && threshold.side != HitSide::High)
            estimate.normal += share.low;
        if (share.spread && threshold.side != HitSide::Low)
            estimate.normal += share.high;
        if (threshold.side != HitSide::Both)
            estimate.mirrored += share.mirrored;
        if (share.hasDistance)
            estimate.distances.push_back(share.distance);
    }
    if (threshold.side == HitSide::Both)
        estimate.mirrored = kNaN;
    // The normal expectation rests on the plate's robust scale, whose noise
    // the convex tail also turns into too many false hits; it stands in only
    // where nothing can be mirrored.
    estimate.estimate = std::isnan(estimate.mirrored) ? estimate.normal : estimate.mirrored;
    return estimate;
}

std::vector<size_t> HitsBeyondBias(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold,
                                   const PlateHits& hits, size_t most)
{
    const size_t wells = size_t(assay.Wells());
    const std::vector<RobustCentre> centres = SampleCentres(assay, roles);
    const std::vector<double> bias = MediansByPosition(assay, roles, centres);
    // Each hit that stays beyond the threshold once its position's bias is
    // taken off, with how far beyond it lies.
    std::vector<std::pair<double, size_t>> strength;
    const size_t values = size_t(assay.P) * wells;
    for (size_t i = 0; i < hits.hit.size() && i < values; ++i) {
        if (!hits.hit[i])
            continue;
        const double z = RobustZ(assay, roles, centres, int(i / wells) + 1, i % wells);
        if (std::isnan(z))
            continue;
        const double adjusted = z - bias[i % wells];
        const double beyond = threshold.side == HitSide::Low    ? -adjusted
                              : threshold.side == HitSide::High ? adjusted
                                                                : std::fabs(adjusted);
        if (beyond > threshold.z)
            strength.emplace_back(beyond, i);
    }
    // The strongest first; equal strengths in the assay's order.
    std::sort(strength.begin(), strength.end(), [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    std::vector<size_t> strongest;
    for (size_t i = 0; i < strength.size() && i < most; ++i)
        strongest.push_back(strength[i].second);
    return strongest;
}

double BiasHits(const Grid<double>& medians, int plates, const HitThreshold& threshold,
                const FalseHitEstimate& chance)
{
    // A position's median b is its bias beta plus noise of sd se. Read
    // through a normal curve narrowed by that noise, Phi((a - b) / s) with
    // s^2 = 1 - se^2 has the expectation Phi(a - beta) whatever beta is, so
    // every position counts without bias, including those without error.
    const double se = plates < 1 ? INFINITY : 1.2533 / std::sqrt(double(plates));
    if (!(se < 1.0))
        return 0.0;
    const double s = std::sqrt(1.0 - se * se), z = threshold.z, unbiased = NormalLowerTail(-z);
    const double toward = threshold.side == HitSide::High ? 1.0 : -1.0;
    double made = 0.0, moved = 0.0;
    for (double b : medians.cells()) {
        if (std::isnan(b))
            continue;
        if (threshold.side == HitSide::Both) {
            made += double(plates)
                    * (NormalLowerTail((-z - b) / s) + NormalLowerTail((-z + b) / s) - 2.0 * unbiased);
            continue;
        }
        made += double(plates) * (NormalLowerTail((-z + toward * b) / s) - unbiased);
        // The mirrored threshold lies where each plate's own threshold put
        // it, which its hits and the bias widen beyond z.
        for (double t : chance.distances)
            moved += NormalLowerTail((-t - toward * b) / s) - NormalLowerTail(-t);
    }
    // The wells the bias moved past the mirrored threshold are among those
    // the mirrored count found: no more of them can be taken back.
    if (!std::isnan(chance.mirrored))
        moved = std::min(moved, std::max(chance.mirrored, 0.0));
    return made - moved;
}

double FamilyP(const std::vector<double>& p)
{
    double smallest = 1.0;
    int defined = 0;
    for (double v : p)
        if (!std::isnan(v)) {
            ++defined;
            smallest = std::min(smallest, v);
        }
    return defined == 0 ? 1.0 : std::min(1.0, smallest * double(defined));
}

}  // namespace orvelle
