// The threaded and vectorised Lloyd steps give the very bits of the plain
// loops: every label, size, SSE and C-H, on random data whose sizes are no
// multiple of the vector width or the task size.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "kmeans/KMeans.h"
#include "kmeans/KMeansParallel.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

std::uint64_t Bits(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

// Plates around a few shared patterns, with noise: n x p values.
DataMatrix ClusteredData(int n, int p, int patterns, std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<std::vector<double>> centres(static_cast<size_t>(patterns),
                                             std::vector<double>(static_cast<size_t>(p)));
    for (auto& centre : centres)
        for (double& v : centre)
            v = 10.0 * uniform(engine);
    DataMatrix::Storage cells;
    for (int i = 0; i < n; ++i) {
        const auto& centre = centres[engine() % size_t(patterns)];
        for (int j = 0; j < p; ++j)
            cells.push_back(centre[size_t(j)] + 3.0 * uniform(engine));
    }
    return DataMatrix(n, p, std::move(cells));
}

void ExpectSameResults(const std::vector<KMeansResult>& plain, const std::vector<KMeansResult>& fast, int k1,
                       int k2, const char* what)
{
    ASSERT_EQ(plain.size(), fast.size());
    int stored = 0;
    for (int K = k2; K <= k1; ++K) {
        const KMeansResult& a = plain[size_t(K)];
        const KMeansResult& b = fast[size_t(K)];
        EXPECT_EQ(Bits(a.ch), Bits(b.ch)) << what << " K " << K;
        EXPECT_EQ(Bits(a.sse), Bits(b.sse)) << what << " K " << K;
        EXPECT_EQ(a.iterations, b.iterations) << what << " K " << K;
        EXPECT_EQ(a.randomStart, b.randomStart) << what << " K " << K;
        EXPECT_EQ(a.labels, b.labels) << what << " K " << K;
        EXPECT_EQ(a.sizes, b.sizes) << what << " K " << K;
        stored += a.ch > 0;
    }
    EXPECT_GT(stored, (k1 - k2) / 2) << what << ": the comparison should cover real partitions";
}

// Small integers on few variables: many objects share a position and many
// distances tie exactly, so the lowest group must win ties that the bounds
// come close to.
DataMatrix LatticeData(int n, int p, int range, std::uint64_t seed)
{
    std::mt19937_64 engine(seed);
    DataMatrix::Storage cells;
    for (int k = 0; k < n * p; ++k)
        cells.push_back(double(engine() % unsigned(range)));
    return DataMatrix(n, p, std::move(cells));
}

KMeansData SearchData(const DataMatrix& x)
{
    const std::vector<double> weights(size_t(x.columns()), 1.0);
    return PrepareSearch(x, weights, KeptVariables(weights));
}

// Each instruction set's kernels, forced, against the plain loops; a level
// the processor lacks is skipped, not quietly replaced by a narrower one.
class KMeansKernels : public ::testing::TestWithParam<SimdLevel> {
protected:
    void SetUp() override
    {
        if (BestSimdLevel() < GetParam())
            GTEST_SKIP() << "this processor lacks " << LevelName(GetParam())
                         << "; its kernels are not tested";
    }

public:
    static const char* LevelName(SimdLevel simd)
    {
        switch (simd) {
        case SimdLevel::Generic:
            return "Generic";
        case SimdLevel::Avx2:
            return "AVX2";
        case SimdLevel::Avx512:
            return "AVX512";
        }
        return "?";
    }
};

INSTANTIATE_TEST_SUITE_P(EachLevel, KMeansKernels,
                         ::testing::Values(SimdLevel::Generic, SimdLevel::Avx2, SimdLevel::Avx512),
                         [](const ::testing::TestParamInfo<SimdLevel>& info) {
                             return KMeansKernels::LevelName(info.param);
                         });

TEST_P(KMeansKernels, RunKMeansGivesThePlainBits)
{
    // The cascade with bounds carried from K to K - 1, with and without
    // passing over distances, on one thread and on several. From K = 40 down
    // the padded groups end in every way the tiled kernels split them.
    const KMeansData clustered = SearchData(ClusteredData(1003, 37, 9, 11));
    const KMeansData lattice = SearchData(LatticeData(611, 3, 4, 5));
    // Far from 1 the rounding margins of the bounds meet underflow and large
    // squares.
    auto scaled = [](DataMatrix x, double factor) {
        for (double& v : x.cells())
            v *= factor;
        return SearchData(x);
    };
    const KMeansData tiny = scaled(LatticeData(611, 3, 4, 5), 1.0e-150);
    const KMeansData huge = scaled(ClusteredData(1003, 37, 9, 11), 1.0e55);
    ThreadPool one(1), three(3);
    struct Case {
        const char* what;
        const KMeansData* data;
        int iassign, starts, k1;
    } cases[] = {
        {"equal ranges", &clustered, kEqualRanges, 1, 23},
        {"random starts", &clustered, kRandomStarts, 2, 23},
        // 64 positions for 40 groups: equal ranges leave some groups empty
        // on the way, and ties abound.
        {"lattice, ties and empty groups", &lattice, kEqualRanges, 1, 40},
        {"lattice, random starts", &lattice, kRandomStarts, 2, 40},
        {"lattice scaled by 1e-150", &tiny, kEqualRanges, 1, 40},
        {"clustered scaled by 1e55", &huge, kEqualRanges, 1, 23},
    };
    for (const Case& c : cases) {
        std::vector<KMeansResult> plain;
        std::vector<std::string> plainWarnings;
        struct Fast {
            const char* what;
            ThreadPool* pool;
            bool pruning;
        } fast[] = {{"pruned, 1 thread", &one, true},
                    {"pruned, 3 threads", &three, true},
                    {"pruned, shared pool", nullptr, true},
                    {"every distance, 3 threads", &three, false}};
        for (int k = -1; k < 4; ++k) {
            KMeansSearch search;
            search.k1 = c.k1;
            search.k2 = 2;
            search.iassign = c.iassign;
            search.randomStarts = c.starts;
            search.seed.seed = 2024u;
            search.execution = k < 0 ? KMeansExecution::Plain : KMeansExecution::Parallel;
            if (k >= 0) {
                search.pool = fast[k].pool;
                search.pruning = fast[k].pruning;
                search.simd = GetParam();
            }
            KMeansRandom random;
            testing::RecordingMessages messages;
            std::vector<KMeansResult> results = RunKMeans(*c.data, search, random, messages);
            if (k < 0) {
                plain = std::move(results);
                plainWarnings = messages.warnings;
                continue;
            }
            ExpectSameResults(plain, results, c.k1, 2, (std::string(c.what) + ", " + fast[k].what).c_str());
            EXPECT_EQ(messages.warnings, plainWarnings) << c.what << ", " << fast[k].what;
        }
    }
}

TEST_P(KMeansKernels, PassesOverDistancesOnlyWhenTheyCannotWin)
{
    // Lloyd iterations with the bounds kept from call to call, against the
    // plain steps, on data large enough to be shared out among threads; the
    // accelerator must really pass over distances here.
    const DataMatrix x = ClusteredData(2203, 131, 6, 21);
    const KMeansData data = SearchData(x);
    const int K = 17;
    ThreadPool three(3);
    {
        const SimdLevel simd = GetParam();
        Partition plain;
        KMeansRandom random;
        testing::RecordingMessages messages;
        Assign(1, data.n, K, kEqualRanges, plain, random, {}, messages);
        Partition fast = plain;
        KMeansAccelerator accelerator(three, simd);
        ASSERT_EQ(accelerator.Simd(), simd);
        long long passedOver = 0;
        for (int t = 1; t <= 12; ++t) {
            std::vector<double> plainCentroids, centroids;
            ComputeCentroids(data, K, plain, plainCentroids);
            accelerator.ComputeCentroids(data, K, fast, centroids);
            ASSERT_EQ(centroids, plainCentroids) << "iteration " << t;
            const double plainSse = AssignToNearest(data, plainCentroids, K, plain);
            const double sse = accelerator.AssignToNearest(data, centroids, K, fast);
            ASSERT_EQ(Bits(sse), Bits(plainSse)) << "iteration " << t;
            ASSERT_EQ(fast.labels, plain.labels) << "iteration " << t;
            ASSERT_EQ(fast.sizes, plain.sizes) << "iteration " << t;
            passedOver += static_cast<long long>(data.n) * K - accelerator.DistancesComputed();
        }
        EXPECT_GT(passedOver, 0);
    }

    // An exact tie between the own group (2) and a lower one (1): the lower
    // group wins although its bound is close to the own distance.
    const KMeansData line = SearchData(DataMatrix{4, 1, {1, 1, 5, 9}});
    Partition partition;
    partition.labels = {1, 1, 1, 1};
    partition.sizes = {4, 0, 0};
    KMeansAccelerator tied(three, GetParam());
    tied.AssignToNearest(line, {-10.0, 1.0, 20.0}, 3, partition);
    EXPECT_EQ(partition.labels, (std::vector<int>{2, 2, 2, 2}));
    const double sse = tied.AssignToNearest(line, {0.0, 2.0, 20.0}, 3, partition);
    EXPECT_EQ(partition.labels, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_EQ(sse, 1.0 + 1.0 + 9.0 + 49.0);
}

TEST_P(KMeansKernels, EachKernelMatchesThePlainLoop)
{
    // General weights (the run itself only keeps weight 1), a partition with
    // an empty group, sizes that were not recounted, a stray label and a NaN;
    // enough plates that a pool of several threads shares the work.
    const int n = 9103, p = 29, K = 13;
    for (bool withNaN : {false, true}) {
        SCOPED_TRACE(withNaN ? "with a NaN" : "finite");
        DataMatrix x = ClusteredData(n, p, 5, 3);
        if (withNaN)
            x.at(200, 7) = std::numeric_limits<double>::quiet_NaN();
        std::mt19937_64 engine(5);
        std::vector<double> weights(static_cast<size_t>(p));
        for (double& w : weights)
            w = 0.5 + double(engine() % 100000) / 50000.0;
        std::vector<int> kept(static_cast<size_t>(p));
        for (int j = 0; j < p; ++j)
            kept[size_t(j)] = j + 1;
        const KMeansData data = PrepareSearch(x, weights, kept);

        Partition start;
        for (int i = 0; i < n; ++i)
            start.labels.push_back(1 + int(engine() % (K - 1)));  // group K stays empty
        start.labels[17] = K + 3;
        start.sizes.assign(size_t(K), 40);
        start.sizes[size_t(K - 1)] = 0;

        std::vector<double> plainCentroids;
        ComputeCentroids(data, K, start, plainCentroids);
        Partition plain = start;
        const double plainSse = AssignToNearest(data, plainCentroids, K, plain);

        ThreadPool three(3);
        for (ThreadPool* pool : {&three, &ThreadPool::Shared()}) {
            KMeansAccelerator accelerator(*pool, GetParam());
            ASSERT_EQ(accelerator.Simd(), GetParam());
            std::vector<double> centroids;
            accelerator.ComputeCentroids(data, K, start, centroids);
            ASSERT_EQ(centroids.size(), plainCentroids.size());
            for (size_t k = 0; k < centroids.size(); ++k)
                ASSERT_EQ(Bits(centroids[k]), Bits(plainCentroids[k])) << k;
            Partition fast = start;
            const double sse = accelerator.AssignToNearest(data, plainCentroids, K, fast);
            EXPECT_EQ(Bits(sse), Bits(plainSse));
            EXPECT_EQ(fast.labels, plain.labels);
            EXPECT_EQ(fast.sizes, plain.sizes);
        }
    }
}

TEST(KMeansParallel, TotalSumOfSquaresPlateByPlateIsTheColumnWalk)
{
    // The reference walks each kept variable down its column of objects.
    const DataMatrix x = ClusteredData(301, 23, 4, 17);
    std::vector<double> weights(size_t(x.columns()), 1.0);
    weights[3] = 0.0;
    weights[10] = 2.5;
    const std::vector<int> kept = KeptVariables(weights);
    double reference = 0.0;
    for (int j : kept) {
        double sum = 0.0, squares = 0.0;
        for (int i = 1; i <= x.rows(); ++i) {
            sum += x.at(i, j);
            squares += x.at(i, j) * x.at(i, j);
        }
        reference += weights[size_t(j - 1)] * (squares - sum * sum / x.rows());
    }
    EXPECT_EQ(Bits(TotalSumOfSquares(x, kept, weights)), Bits(reference));
}

TEST(KMeansParallel, ThreadPoolRunsEveryTaskOnce)
{
    ThreadPool pool(4);
    for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(1000)}) {
        std::vector<std::atomic<int>> calls(count);
        pool.Run(count, [&](size_t k) { calls[k].fetch_add(1); });
        for (size_t k = 0; k < count; ++k)
            EXPECT_EQ(calls[k].load(), 1) << count << " " << k;
    }
}

}  // namespace
}  // namespace orvelle
