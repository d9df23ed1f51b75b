// The k-means engine: data preparation, start partitions, the plain Lloyd
// iteration and the cascade over the numbers of groups.
#include "kmeans/KMeans.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <span>
#include <stdexcept>
#include <utility>

#include "core/MeanSd.h"
#include "kmeans/KMeansParallel.h"

namespace orvelle {

namespace {

// Prepares a matrix of objects by variables and searches it for the best partition at each number
// of groups. The preparation steps change the matrix in place; Transform may also set weights to
// 0, so it has to run before KeptVariables turns the weights into the list of variables that
// PrepareSearch gathers. RunKMeans then takes one Partition through each start: Assign fills it,
// centroid and assignment steps refine it, and Merge turns it into the start for one group fewer.
// The search relies on the SST and overall means in KMeansData, the first for scoring partitions
// and the second as centroids of empty groups.
struct ObjectStatistics {
    double mean = 0.0;
    double sd = 0.0;
    bool constant = false;  // every value equal (or a spread of exactly 0)
};

// Mean and sample standard deviation of one object's p values.
ObjectStatistics Statistics(const double* values, int p)
{
    ObjectStatistics s;
    bool allEqual = true;
    for (int j = 0; j < p; ++j)
        if (values[j] != values[0])
            allEqual = false;
    // The predicate accepts every index, so no value is left out of the mean and spread.
    const MeanSd m = MeanAndSd(std::span<const double>(values, size_t(p)), [](size_t) { return true; });
    s.mean = m.mean;
    s.sd = m.sd;
    // All-equal values can still give a tiny spread when their mean rounds,
    // so they are recognised by the values themselves.
    s.constant = allEqual || s.sd == 0.0;
    return s;
}

}  // namespace

KMeansCapacity CheckCapacity(long long n, long long p, double memoryBytes)
{
    // The estimate is formed in double, so large counts cannot overflow an integer product. With
    // 100 groups it comes to 8p + 2440 bytes per object and 3232 per variable: 1000 objects of 384
    // variables need 5512000 + 1241088 = 6753088 bytes.
    const double objects = static_cast<double>(n), variables = static_cast<double>(p);
    // Per object: its gathered values, the bounds and nearest-group record of
    // the search (about two doubles per group) and a label in the best
    // partition of every K.
    const double perObject =
        8.0 * variables + 8.0 * (2.0 * kMaxGroups + 4.0) + 4.0 * (kMaxGroups + 1.0) * 2.0;
    // Per variable: the centroids, their sums and their transposed copy.
    const double perVariable = 8.0 * 4.0 * kMaxGroups + 8.0 * 4.0;
    const double needed = objects * perObject + variables * perVariable;
    // PhysicalMemoryBytes returns 0 when the size is unknown; the search is then let through
    // rather than refused.
    if (memoryBytes <= 0.0 || needed <= memoryBytes)
        return KMeansCapacity::Fits;
    // The larger count decides which side is reported, with a tie going to the objects.
    return objects >= variables ? KMeansCapacity::TooManyObjects : KMeansCapacity::TooManyVariables;
}

double PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell, so both factors are tested before they are
    // multiplied.
    if (pages <= 0 || pageSize <= 0)
        return 0.0;
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

int DropIncompleteVariables(DataMatrix& x)
{
    // The first pass only marks variables, because a NaN in the last object can still rule out a
    // variable that looked complete in the others.
    const size_t p = size_t(x.columns());
    std::vector<char> complete(p, 1);
    for (int i = 1; i <= x.rows(); ++i) {
        const double* values = x.row(i).data();
        for (size_t j = 0; j < p; ++j)
            if (std::isnan(values[j]))
                complete[j] = 0;
    }
    const size_t kept = size_t(std::count(complete.begin(), complete.end(), char(1)));
    if (kept == p)
        return 0;
    // Compacted in place: object i's kept values land at or before where
    // they were read from.
    const int n = x.rows();
    DataMatrix::Storage cells = x.TakeCells();
    size_t target = 0;
    // Reading and writing share one buffer, so the walk must go forward. With 3 variables and the
    // second dropped, object 2's values at indexes 3 and 5 move to 2 and 3. The buffer is resized
    // only afterwards, which keeps the row pointers valid during the loop.
    for (int i = 1; i <= n; ++i) {
        const double* values = cells.data() + size_t(i - 1) * p;
        for (size_t j = 0; j < p; ++j)
            if (complete[j])
                cells[target++] = values[j];
    }
    cells.resize(target);
    cells.shrink_to_fit();
    x = DataMatrix(n, static_cast<int>(kept), std::move(cells));
    return static_cast<int>(p - kept);
}

void NormalizeAssay(DataMatrix& x)
{
    for (int i = 1; i <= x.rows(); ++i) {
        double* values = x.row(i).data();
        // Mean and spread are complete before the first value is overwritten. The values 1, 2, 3
        // have mean 2 and sd 1 and become -1, 0, 1; the constant case avoids a division by 0.
        const ObjectStatistics s = Statistics(values, x.columns());
        for (int j = 0; j < x.columns(); ++j)
            values[j] = s.constant ? 0.0 : (values[j] - s.mean) / s.sd;
    }
}

void ReplaceOutliers(DataMatrix& x, float sigma)
{
    for (int i = 1; i <= x.rows(); ++i) {
        double* values = x.row(i).data();
        const ObjectStatistics s = Statistics(values, x.columns());
        // With equal values a rounded mean could differ slightly from the values and put them
        // outside the bounds, so the object is passed over.
        if (s.constant)
            continue;
        const double spread = static_cast<double>(sigma) * s.sd;
        const double low = s.mean - spread;
        const double high = s.mean + spread;
        // With mean 10, sd 2 and sigma 3 the bounds are 4 and 16: 17 becomes 10 while 16 stays. A
        // NaN fails both comparisons and is left as it is.
        for (int j = 0; j < x.columns(); ++j)
            if (values[j] < low || values[j] > high)
                values[j] = s.mean;
    }
}

// The chi-square transformations assume non-negative abundances. Standardised
// data can have a negative column or row total; no check is made and the
// formulas are applied as they stand, so the square root of a negative column
// total gives NaN values for that variable (which then take part in no
// comparison of distances) and a negative row total flips the object's signs.
void Transform(DataMatrix& x, std::vector<double>& weights, int code, Messages& messages)
{
    // An unknown code changes neither the data nor the weights.
    if (code < kEuclidean || code > kChiSquareDistance) {
        messages.Warning(kWrongTransformation);
        return;
    }
    if (code == kEuclidean)
        return;

    const int n = x.rows(), p = x.columns();
    std::vector<double> columnSums;
    double total = 0.0;
    // Column sums and the grand total must be taken before the main loop, which overwrites the
    // values they are formed from.
    if (code == kChiSquareMetric || code == kChiSquareDistance) {
        columnSums.assign(size_t(p), 0.0);
        for (int i = 1; i <= n; ++i) {
            const double* values = x.row(i).data();
            for (int j = 0; j < p; ++j) {
                columnSums[size_t(j)] += values[j];
                total += values[j];
            }
        }
        // A weight of 0 makes KeptVariables leave the variable out. The main loop passes over the
        // same columns, which would otherwise divide by 0.
        for (int j = 0; j < p; ++j)
            if (columnSums[size_t(j)] == 0.0)
                weights[size_t(j)] = 0.0;
    }

    bool stopped = false;
    for (int i = 1; i <= n && !stopped; ++i) {
        double* values = x.row(i).data();
        if (code == kChord) {
            double norm2 = 0.0;
            for (int j = 0; j < p; ++j)
                norm2 += values[j] * values[j];
            // The first all-zero object ends the whole transformation: objects before it are
            // already transformed, while it and those after it keep their values. A zero row sum
            // below does the same, and the messages are shown once after the loop.
            if (norm2 == 0.0) {
                stopped = true;
                break;
            }
            // An object 3, 4 has norm 5 and becomes 0.6, 0.8.
            const double norm = std::sqrt(norm2);
            for (int j = 0; j < p; ++j)
                values[j] /= norm;
        } else {
            double rowSum = 0.0;
            for (int j = 0; j < p; ++j)
                rowSum += values[j];
            if (rowSum == 0.0) {
                stopped = true;
                break;
            }
            // The two chi-square codes differ only by this factor, the root of the grand total.
            // For value 4, row sum 8, column sum 16 and total 100, the metric gives 4 / (8 * 4) =
            // 0.125 and the distance 10 times that, 1.25.
            const double scale = code == kChiSquareDistance ? std::sqrt(total) : 1.0;
            for (int j = 0; j < p; ++j) {
                const double columnSum = columnSums[size_t(j)];
                if (columnSum == 0.0)
                    continue;
                if (code == kChiSquareMetric)
                    values[j] = values[j] / (rowSum * std::sqrt(columnSum));
                else
                    values[j] = scale * values[j] / (rowSum * std::sqrt(columnSum));
            }
        }
    }
    if (stopped) {
        messages.Warning(kZeroAbundance);
        messages.Warning(kIncompatibleTransformation);
    }
}

std::vector<int> KeptVariables(const std::vector<double>& weights)
{
    // Weights 1, 0, 1 give the list 1, 3. The numbers are 1-based, so code that indexes with them
    // subtracts 1.
    std::vector<int> kept;
    for (size_t j = 0; j < weights.size(); ++j)
        if (weights[j] != 0.0)
            kept.push_back(static_cast<int>(j) + 1);
    return kept;
}

double TotalSumOfSquares(const DataMatrix& x, const std::vector<int>& kept,
                         const std::vector<double>& weights)
{
    // Plate after plate, so the data are read in memory order; each kept
    // variable still adds its objects in increasing order, so every sum is
    // the one a walk down the variable's column gives.
    const double n = static_cast<double>(x.rows());
    const size_t m = kept.size();
    std::vector<double> sums(m, 0.0), squares(m, 0.0);
    for (int i = 1; i <= x.rows(); ++i) {
        const double* values = x.row(i).data();
        for (size_t q = 0; q < m; ++q) {
            const double v = values[kept[q] - 1];
            sums[q] += v;
            squares[q] += v * v;
        }
    }
    double sst = 0.0;
    // For one variable with values 1, 2, 3 and weight 1 the term is 14 - 6 * 6 / 3 = 2. The weight
    // is applied once per variable, after its sums are complete.
    for (size_t q = 0; q < m; ++q)
        sst += weights[size_t(kept[q] - 1)] * (squares[q] - sums[q] * sums[q] / n);
    return sst;
}

std::vector<double> OverallMeans(const DataMatrix& x, const std::vector<int>& kept)
{
    std::vector<double> means(kept.size(), 0.0);
    for (int i = 1; i <= x.rows(); ++i) {
        const double* values = x.row(i).data();
        for (size_t q = 0; q < kept.size(); ++q)
            means[q] += values[kept[q] - 1];
    }
    // The means are unweighted; weights enter only when squared differences are summed.
    for (double& m : means)
        m = m / static_cast<double>(x.rows());
    return means;
}

KMeansData GatherKeptVariables(const DataMatrix& x, const std::vector<double>& weights,
                               const std::vector<int>& kept)
{
    KMeansData data;
    data.n = x.rows();
    data.p = static_cast<int>(kept.size());
    data.x.resize(size_t(x.rows()) * kept.size());
    for (int i = 1; i <= x.rows(); ++i) {
        const double* source = x.row(i).data();
        double* target = data.x.data() + size_t(i - 1) * kept.size();
        for (size_t q = 0; q < kept.size(); ++q)
            target[q] = source[kept[q] - 1];
    }
    // Weights are appended in the order of kept, so weight q belongs to position q of every
    // gathered object.
    for (int j : kept)
        data.weights.push_back(weights[size_t(j - 1)]);
    return data;
}

KMeansData GatherKeptVariables(DataMatrix&& x, const std::vector<double>& weights,
                               const std::vector<int>& kept)
{
    // With a variable left out the rows have to be compacted, so the values are copied and x is
    // then replaced by an empty matrix. Otherwise the storage itself moves over.
    if (kept.size() != size_t(x.columns())) {
        KMeansData data = GatherKeptVariables(static_cast<const DataMatrix&>(x), weights, kept);
        x = {};
        return data;
    }
    // Kept variables are listed in increasing order, so all of them kept is
    // every variable in its place.
    KMeansData data;
    data.n = x.rows();
    data.p = x.columns();
    data.x = x.TakeCells();
    data.weights = weights;
    return data;
}

KMeansData PrepareSearch(const DataMatrix& x, const std::vector<double>& weights,
                         const std::vector<int>& kept)
{
    KMeansData data = GatherKeptVariables(x, weights, kept);
    // SST and means are computed from x with the same kept list, so their position q matches that
    // of the gathered values.
    data.sst = TotalSumOfSquares(x, kept, weights);
    data.means = OverallMeans(x, kept);
    return data;
}

void Assign(int r, int n, int K, int iassign, Partition& partition, KMeansRandom& random,
            const SeedSource& seed, Messages& messages)
{
    if (iassign != kEqualRanges && iassign != kRandomStarts) {
        messages.Warning(kWrongAssignMode);
        return;
    }
    if (K < 1 || n < 0)
        throw std::invalid_argument("Assign needs at least one group");
    // The last group absorbs the remainder: 10 objects in 3 groups give sizes 3, 3, 4. With 2
    // objects in 3 groups a is 0 and the sizes are 0, 0, 2; the label formula tests a == 0 first,
    // which also avoids dividing by it.
    const int a = n / K;
    partition.sizes.assign(size_t(K), a);
    partition.sizes[size_t(K - 1)] = n - a * (K - 1);
    partition.labels.resize(size_t(n));
    // Objects 1..a form group 1, a+1..2a group 2, and so on; the last group
    // takes the rest (all of them when there are fewer objects than groups).
    for (int i = 0; i < n; ++i)
        partition.labels[size_t(i)] = a == 0 || i / a + 1 > K ? K : i / a + 1;
    if (iassign == kEqualRanges)
        return;
    // Only start 1 seeds the generator. Later starts continue its sequence and so get other
    // permutations, and a given seed repeats the whole run as long as the starts are taken in
    // order from 1.
    if (r == 1) {
        random.Seed(seed.seed ? *seed.seed : static_cast<std::uint32_t>(std::time(nullptr)));
        for (int k = 0; k < 100; ++k)
            random.Next();
    }
    // Shuffling labels leaves the number of each unchanged, so the sizes set above stay valid.
    Permute(partition.labels, random);
}

void Permute(std::vector<int>& labels, KMeansRandom& random)
{
    const int n = static_cast<int>(labels.size());
    // A Fisher-Yates shuffle from the end: m is the length of the part not yet settled, and each
    // step swaps a drawn position of it into place m.
    int m = n;
    for (int step = 1; step < n; ++step) {
        int idx;
        do {
            const double u = random.Next();
            // The draw maps to 1..m, except that the largest one, 32767, gives m + 1 and is drawn
            // again. For m = 10, u = 16383 gives 5.9998, cut to 5. Redraws advance the generator
            // too, so they affect all later draws.
            idx = static_cast<int>(u / KMeansRandom::kDivisor * m + 1.0);
        } while (idx > m);
        std::swap(labels[size_t(m - 1)], labels[size_t(idx - 1)]);
        --m;
    }
}

void ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                      std::vector<double>& centroids)
{
    const size_t p = size_t(data.p);
    std::vector<double> sums(size_t(K) * p, 0.0);
    for (int i = 1; i <= data.n; ++i) {
        const int g = partition.labels[size_t(i - 1)];
        if (g < 1 || g > K)
            continue;
        const double* values = data.Object(i);
        double* s = sums.data() + size_t(g - 1) * p;
        for (size_t q = 0; q < p; ++q)
            s[q] += values[q];
    }
    centroids.resize(size_t(K) * p);
    for (int g = 1; g <= K; ++g) {
        // The divisor comes from the partition, not from the labels just summed, so both must
        // agree on entry. The empty-group case avoids 0 / 0 and keeps the centroid usable.
        const int size = partition.sizes[size_t(g - 1)];
        const double* s = sums.data() + size_t(g - 1) * p;
        double* c = centroids.data() + size_t(g - 1) * p;
        for (size_t q = 0; q < p; ++q)
            c[q] = size == 0 ? data.means[q] : s[q] / static_cast<double>(size);
    }
}

// This is a squared distance with no root taken, which keeps the order of the groups and lets
// AssignToNearest add it directly to the SSE.
double DistanceToCentroid(const KMeansData& data, int i, int g, const std::vector<double>& centroids)
{
    const double* values = data.Object(i);
    const double* c = centroids.data() + size_t(g - 1) * size_t(data.p);
    double d = 0.0;
    for (int q = 0; q < data.p; ++q) {
        const double t = values[q] - c[q];
        d += t * t * data.weights[size_t(q)];
    }
    return d;
}

double AssignToNearest(const KMeansData& data, const std::vector<double>& centroids, int K,
                       Partition& partition)
{
    double sse = 0.0;
    partition.sizes.assign(size_t(K), 0);
    // Old labels need no clearing, since the loop writes one for each object.
    partition.labels.resize(size_t(data.n));
    for (int i = 1; i <= data.n; ++i) {
        int best = 1;
        double smallest = DistanceToCentroid(data, i, 1, centroids);
        for (int g = 2; g <= K; ++g) {
            const double d = DistanceToCentroid(data, i, g, centroids);
            // The strict comparison lets the lowest group win a tie. A NaN distance never replaces
            // smallest, and a NaN for group 1 is never replaced, which leaves the object in group
            // 1.
            if (d < smallest) {
                smallest = d;
                best = g;
            }
        }
        sse += smallest;
        ++partition.sizes[size_t(best - 1)];
        partition.labels[size_t(i - 1)] = best;
    }
    // The sum is measured against the centroids passed in; they are not recomputed for the new
    // labels.
    return sse;
}

double CalinskiHarabasz(double sst, double sse, int n, int K)
{
    // One group has no between-group spread: its statistic would divide by
    // K - 1 = 0.
    if (K <= 1)
        return 0.0;
    double ch = 0.0;
    // With SST 100, SSE 20, 12 objects and 2 groups, w = 20 / 10 = 2 and the statistic is 80 / 1 /
    // 2 = 40. As many groups as objects makes the divisor 0, and the result is still 0: w is then
    // infinite, or NaN when the SSE is 0 too.
    const double w = sse / static_cast<double>(n - K);
    if (w > 0)
        ch = ((sst - sse) / static_cast<double>(K - 1)) / w;
    return ch;
}

namespace {

// The closest pair of centroids (a, b), a < b, 1-based; (1, 2) when every
// pair is at least 1.0e6 apart.
std::pair<int, int> ClosestPair(const KMeansData& data, const std::vector<double>& centroids, int K)
{
    std::pair<int, int> pair{1, 2};
    double smallest = 1.0e6;
    const size_t p = size_t(data.p);
    for (int a = 1; a <= K; ++a)
        for (int b = a + 1; b <= K; ++b) {
            const double* ca = centroids.data() + size_t(a - 1) * p;
            const double* cb = centroids.data() + size_t(b - 1) * p;
            double d = 0.0;
            for (size_t q = 0; q < p; ++q) {
                const double t = ca[q] - cb[q];
                d += t * t * data.weights[q];
            }
            // Equal distances keep the pair found first, the one with the lowest a and then the
            // lowest b.
            if (d < smallest) {
                smallest = d;
                pair = {a, b};
            }
        }
    return pair;
}

// Merges group g2 into g1 (g1 < g2) and closes the gap in the numbering.
void Merge(Partition& partition, int K, int g1, int g2)
{
    // With 5 groups, merging 4 into 2 relabels 4 as 2 and 5 as 4, so the labels again run without
    // a gap from 1 to 4.
    for (int& label : partition.labels) {
        if (label == g2)
            label = g1;
        else if (label > g2)
            --label;
    }
    std::vector<int>& size = partition.sizes;
    // The addition must come before the shift, which overwrites the slot of g2.
    size[size_t(g1 - 1)] += size[size_t(g2 - 1)];
    for (int h = g2 + 1; h <= K; ++h)
        size[size_t(h - 2)] = size[size_t(h - 1)];
    size.resize(size_t(K - 1));
}

}  // namespace

std::vector<KMeansResult> RunKMeans(const KMeansData& data, const KMeansSearch& search, KMeansRandom& random,
                                    Messages& messages)
{
    const int n = data.n;
    if (search.k2 < 1 || search.k1 < search.k2 || search.k1 > kMaxGroups)
        throw std::invalid_argument("RunKMeans needs 1 <= k2 <= k1 <= 100");
    // One entry more than kMaxGroups lets K itself be the index; entry 0 stays empty.
    std::vector<KMeansResult> results(size_t(kMaxGroups) + 1);
    for (int K = 0; K <= kMaxGroups; ++K) {
        results[size_t(K)].labels.assign(size_t(n), 0);
        results[size_t(K)].sizes.assign(size_t(K), 0);
    }

    // Left empty in plain mode; the iteration below tests it to choose between the two sets of
    // kernels.
    std::optional<KMeansAccelerator> accelerator;
    if (search.execution == KMeansExecution::Parallel)
        accelerator.emplace(search.pool != nullptr ? *search.pool : ThreadPool::Shared(),
                            search.simd.value_or(BestSimdLevel()), search.pruning);

    Partition partition;
    partition.labels.assign(size_t(n), 0);
    partition.sizes.assign(size_t(search.k1), 0);
    std::vector<double> centroids;

    for (int r = 1; r <= search.randomStarts; ++r) {
        Assign(r, n, search.k1, search.iassign, partition, random, search.seed, messages);
        // A new start partition is unrelated to the centroids the previous start ended with, so
        // bounds kept from there must not be used.
        if (accelerator)
            accelerator->ForgetBounds();
        if (search.progress)
            search.progress();
        for (int K = search.k1; K >= search.k2; --K) {
            // K falls by one per pass and Merge has already shortened the sizes to match, so the
            // partition left by one K is the start of the next.
            partition.sizes.resize(size_t(K), 0);
            // A huge first value keeps the first iteration from passing the convergence test at
            // ordinary error sums, so there is something to compare from the second one on.
            double ssePrevious = 1.0e20;
            double sse = 0.0;
            int t = 1;
            bool converged = false;
            for (; t <= kMaxIterations; ++t) {
                if (accelerator) {
                    accelerator->ComputeCentroids(data, K, partition, centroids);
                    sse = accelerator->AssignToNearest(data, centroids, K, partition);
                } else {
                    ComputeCentroids(data, K, partition, centroids);
                    sse = AssignToNearest(data, centroids, K, partition);
                }
                // Stops once the SSE changes by at most a thousandth of itself: from 1001 to
                // 1000.5 the change is 0.5, within 1.0005. Equality counts, so an SSE that stays
                // at 0 stops as well.
                if (std::fabs(ssePrevious - sse) <= sse / 1000) {
                    converged = true;
                    break;
                }
                ssePrevious = sse;
            }
            if (!converged) {
                messages.Warning(kNoConvergence);
                // A loop that runs out leaves t one past the limit, so it is set back to the
                // iterations actually done.
                t = kMaxIterations;
            }

            const double ch = CalinskiHarabasz(data.sst, sse, n, K);
            KMeansResult& best = results[size_t(K)];
            // The strict comparison keeps the earliest start on a tie and stores nothing for a
            // statistic of 0. K = 1 always scores 0, so its entry is never filled, though the
            // iterations for it still run.
            if (ch > best.ch) {
                best.ch = ch;
                best.sse = sse;
                best.iterations = t;
                best.randomStart = r;
                best.labels = partition.labels;
                best.sizes = partition.sizes;
            }

            // The merge after the smallest K would not be used; with one
            // group there is no pair to merge.
            if (K == search.k2)
                break;
            // The centroids are those the last assignment was measured against, not ones
            // recomputed from the labels it produced.
            const auto [g1, g2] = ClosestPair(data, centroids, K);
            Merge(partition, K, g1, g2);
            // The accelerator gets K as it was before the merge, with the same pair, so that what
            // it holds per group can follow the new numbering.
            if (accelerator)
                accelerator->MergeGroups(K, g1, g2);
        }
        if (search.progress)
            search.progress();
    }
    return results;
}

}  // namespace orvelle
