// Change points in plate order of the plates' positional profiles.
#include "quality/PlateBatches.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "quality/Statistics.h"

namespace orvelle {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest between-part sum of squares over the splits of `rows` (n
// profiles of `width` values, centred and scaled), with both parts at least
// kMinBatchPlates long; `split` receives the first row of the second part.
double LargestChange(const std::vector<double>& rows, const std::vector<int>& order, int width, int& split)
{
    const int n = int(order.size());
    std::vector<double> cumulative(size_t(width), 0.0);
    double best = -1.0;
    split = -1;
    for (int k = 1; k < n; ++k) {
        const double* row = rows.data() + size_t(order[size_t(k - 1)]) * size_t(width);
        for (int j = 0; j < width; ++j)
            cumulative[size_t(j)] += row[j];
        if (k < kMinBatchPlates || n - k < kMinBatchPlates)
            continue;
        double squares = 0.0;
        for (double s : cumulative)
            squares += s * s;
        // With centred columns the second part's sum is minus the first's.
        const double change = squares * double(n) / (double(k) * double(n - k));
        if (change > best) {
            best = change;
            split = k;
        }
    }
    return best;
}

void Segment(const std::vector<double>& profiles, int width, int first, int last, double level,
             std::mt19937_64& random, std::vector<int>& firstPlates)
{
    const int n = last - first + 1;
    if (n < 2 * kMinBatchPlates)
        return;
    // The segment's profiles, each line centred and scaled over the
    // segment; a line without a spread or a value counts for nothing.
    std::vector<double> rows(size_t(n) * size_t(width), 0.0);
    for (int j = 0; j < width; ++j) {
        double sum = 0.0;
        int count = 0;
        for (int p = first; p <= last; ++p) {
            const double v = profiles[size_t(p - 1) * size_t(width) + size_t(j)];
            if (!std::isnan(v)) {
                sum += v;
                ++count;
            }
        }
        if (count < 2)
            continue;
        const double mean = sum / double(count);
        double squares = 0.0;
        for (int p = first; p <= last; ++p) {
            const double v = profiles[size_t(p - 1) * size_t(width) + size_t(j)];
            if (!std::isnan(v))
                squares += (v - mean) * (v - mean);
        }
        const double sd = std::sqrt(squares / double(count - 1));
        if (!(sd > 0.0))
            continue;
        for (int p = first; p <= last; ++p) {
            const double v = profiles[size_t(p - 1) * size_t(width) + size_t(j)];
            rows[size_t(p - first) * size_t(width) + size_t(j)] = std::isnan(v) ? 0.0 : (v - mean) / sd;
        }
    }
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    int split = -1;
    const double observed = LargestChange(rows, order, width, split);
    if (split < 0 || !(observed > 0.0))
        return;
    // The p-value counts the plate order itself among the orders drawn; the
    // test stops as soon as too many drawn orders reach the observed change.
    const int allowed = int(std::floor(level * double(kBatchPermutations + 1))) - 1;
    int reached = 0;
    for (int b = 0; b < kBatchPermutations && reached <= allowed; ++b) {
        for (int i = n - 1; i > 0; --i) {
            const int j = int(random() % std::uint64_t(i + 1));
            std::swap(order[size_t(i)], order[size_t(j)]);
        }
        int ignored = 0;
        if (LargestChange(rows, order, width, ignored) >= observed)
            ++reached;
    }
    if (reached > allowed)
        return;
    const int second = first + split;
    Segment(profiles, width, first, second - 1, level, random, firstPlates);
    firstPlates.push_back(second);
    Segment(profiles, width, second, last, level, random, firstPlates);
}

}  // namespace

std::vector<double> PlateProfiles(const Assay& assay, const WellRoles& roles)
{
    const int R = assay.R, C = assay.C, width = R + C;
    std::vector<double> profiles(size_t(assay.P) * size_t(width), kNaN);
    std::vector<double> samples, line;
    for (int p = 1; p <= assay.P; ++p) {
        const double* plate = assay.Plate(p);
        samples.clear();
        for (int w = 1; w <= R * C; ++w)
            if (roles.IsSample(p, w) && !std::isnan(plate[w - 1]))
                samples.push_back(plate[w - 1]);
        if (samples.size() < 2)
            continue;
        std::vector<double> copy = samples;
        const double median = MedianOf(copy);
        const double sd = 1.4826 * MedianAbsoluteDeviation(samples, median);
        if (!(sd > 0.0))
            continue;
        double* profile = profiles.data() + size_t(p - 1) * size_t(width);
        // Well w + 1 lies in row w mod R + 1, column w div R + 1.
        for (int r = 0; r < R; ++r) {
            line.clear();
            for (int c = 0; c < C; ++c) {
                const int w = c * R + r + 1;
                if (roles.IsSample(p, w) && !std::isnan(plate[w - 1]))
                    line.push_back((plate[w - 1] - median) / sd);
            }
            if (!line.empty())
                profile[r] = MedianOf(line);
        }
        for (int c = 0; c < C; ++c) {
            line.clear();
            for (int r = 0; r < R; ++r) {
                const int w = c * R + r + 1;
                if (roles.IsSample(p, w) && !std::isnan(plate[w - 1]))
                    line.push_back((plate[w - 1] - median) / sd);
            }
            if (!line.empty())
                profile[R + c] = MedianOf(line);
        }
    }
    return profiles;
}

std::vector<int> FindPlateBatches(const Assay& assay, const WellRoles& roles, double level)
{
    std::vector<int> firstPlates = {1};
    if (assay.P < 2 * kMinBatchPlates)
        return firstPlates;
    const std::vector<double> profiles = PlateProfiles(assay, roles);
    std::mt19937_64 random(20270103u);
    Segment(profiles, assay.R + assay.C, 1, assay.P, level, random, firstPlates);
    return firstPlates;
}

}  // namespace orvelle
