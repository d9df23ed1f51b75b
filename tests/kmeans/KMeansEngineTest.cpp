// The k-means engine on small data whose results can be worked out by hand:
// preparation, transformations, start partitions, one Lloyd step, the C-H
// statistic and the cascade with its merge and storing rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kmeans/KMeans.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::RecordingMessages;

DataMatrix Matrix(const std::vector<std::vector<double>>& rows)
{
    DataMatrix::Storage cells;
    for (const auto& row : rows)
        cells.insert(cells.end(), row.begin(), row.end());
    return DataMatrix(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()),
                      std::move(cells));
}

std::vector<double> Row(const DataMatrix& x, int i)
{
    return std::vector<double>(x.row(i).begin(), x.row(i).end());
}

// Objects of one variable each, with unit weight.
KMeansData Line(const std::vector<double>& values)
{
    const DataMatrix x(static_cast<int>(values.size()), 1, DataMatrix::Storage(values.begin(), values.end()));
    return PrepareSearch(x, std::vector<double>(1, 1.0), {1});
}

TEST(KMeansPreparation, NormalizeStandardisesEachObjectOnItsOwn)
{
    DataMatrix x = Matrix({{1, 2, 3, 4}, {10, 20, 30, 40}, {0.1, 0.1, 0.1, 0.1}, {-5, -5, -5, -5}});
    NormalizeAssay(x);
    const double sd = std::sqrt(5.0 / 3.0);  // divisor p - 1
    const std::vector<double> z = {-1.5 / sd, -0.5 / sd, 0.5 / sd, 1.5 / sd};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(x.at(i, j), z[size_t(j - 1)], 1e-12) << i << "," << j;
    // Equal values have no spread (0.1 * 4 / 4 even rounds away from 0.1):
    // they become zeros instead of a division by zero.
    EXPECT_EQ(Row(x, 3), std::vector<double>(4, 0.0));
    EXPECT_EQ(Row(x, 4), std::vector<double>(4, 0.0));

    DataMatrix single = Matrix({{7}, {-2}});  // one variable: p - 1 = 0
    NormalizeAssay(single);
    EXPECT_EQ(single, DataMatrix(2, 1, 0.0));
}

TEST(KMeansPreparation, ReplaceOutliersUsesStrictBoundsPerObject)
{
    // {-1, 0, 1} has mean 0 and sd exactly 1.
    struct Case {
        std::vector<double> object;
        float sigma;
        std::vector<double> expected;
    } cases[] = {
        {{-1, 0, 1}, 1.0f, {-1, 0, 1}},  // values on the bounds stay
        {{-1, 0, 1}, 0.5f, {0, 0, 0}},   // beyond them: the object's mean
        {{4, 4, 4}, 0.0f, {4, 4, 4}},    // no spread: nothing is an outlier
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 10}, 2.0f, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        DataMatrix x = Matrix({c.object, std::vector<double>(c.object.size(), 3.0)});
        ReplaceOutliers(x, c.sigma);
        EXPECT_EQ(Row(x, 1), c.expected) << "sigma " << c.sigma;
        EXPECT_EQ(Row(x, 2), std::vector<double>(c.object.size(), 3.0));
    }
}

TEST(KMeansPreparation, TransformationsAndTheirMessages)
{
    const std::vector<std::string> stopped = {kZeroAbundance, kIncompatibleTransformation};
    struct Case {
        const char* what;
        int code;
        std::vector<std::vector<double>> data;
        std::vector<std::vector<double>> expected;
        std::vector<double> weights;
        std::vector<std::string> messages;
    } cases[] = {
        {"none", kEuclidean, {{3, 4}, {0, 0}}, {{3, 4}, {0, 0}}, {1, 1}, {}},
        {"chord", kChord, {{3, 4}, {0, 5}}, {{0.6, 0.8}, {0, 1}}, {1, 1}, {}},
        {"chord stops at a zero norm",
         kChord,
         {{3, 4}, {0, 0}, {0, 5}},
         {{0.6, 0.8}, {0, 0}, {0, 5}},
         {1, 1},
         stopped},
        // Column sums 4, 0, 12; row sums 4 and 12; total 16.
        {"chi-square metric",
         kChiSquareMetric,
         {{1, 0, 3}, {3, 0, 9}},
         {{1 / (4 * 2.0), 0, 3 / (4 * std::sqrt(12.0))}, {3 / (12 * 2.0), 0, 9 / (12 * std::sqrt(12.0))}},
         {1, 0, 1},
         {}},
        {"chi-square distance",
         kChiSquareDistance,
         {{1, 0, 3}, {3, 0, 9}},
         {{4 * 1 / (4 * 2.0), 0, 4 * 3 / (4 * std::sqrt(12.0))},
          {4 * 3 / (12 * 2.0), 0, 4 * 9 / (12 * std::sqrt(12.0))}},
         {1, 0, 1},
         {}},
        {"chi-square stops at a zero row",
         kChiSquareMetric,
         {{1, 3}, {2, -2}, {1, 1}},
         {{1 / (4 * 2.0), 3 / (4 * std::sqrt(2.0))}, {2, -2}, {1, 1}},
         {1, 1},
         stopped},
        {"code out of range", 4, {{3, 4}}, {{3, 4}}, {1, 1}, {kWrongTransformation}},
        {"negative code", -1, {{3, 4}}, {{3, 4}}, {1, 1}, {kWrongTransformation}},
    };
    for (const Case& c : cases) {
        DataMatrix x = Matrix(c.data);
        std::vector<double> weights(size_t(x.columns()), 1.0);
        RecordingMessages messages;
        Transform(x, weights, c.code, messages);
        EXPECT_EQ(messages.warnings, c.messages) << c.what;
        EXPECT_EQ(weights, c.weights) << c.what;
        for (int i = 1; i <= x.rows(); ++i)
            for (int j = 1; j <= x.columns(); ++j)
                EXPECT_DOUBLE_EQ(x.at(i, j), c.expected[size_t(i - 1)][size_t(j - 1)])
                    << c.what << " object " << i << " variable " << j;
    }
}

TEST(KMeansPreparation, ZeroWellsAreDroppedFromDistancesAndTotals)
{
    // Variable 2 is zero on every object: under the chi-square codes it gets
    // weight 0 and takes no part in SST, means or distances.
    for (int code : {kChiSquareMetric, kChiSquareDistance}) {
        DataMatrix x = Matrix({{1, 0, 3}, {3, 0, 1}, {2, 0, 2}});
        std::vector<double> weights(3, 1.0);
        RecordingMessages messages;
        Transform(x, weights, code, messages);
        const std::vector<int> kept = KeptVariables(weights);
        ASSERT_EQ(kept, (std::vector<int>{1, 3})) << code;
        const KMeansData data = PrepareSearch(x, weights, kept);
        EXPECT_EQ(data.p, 2);
        EXPECT_EQ(data.x,
                  (ValueTable{x.at(1, 1), x.at(1, 3), x.at(2, 1), x.at(2, 3), x.at(3, 1), x.at(3, 3)}));
        double sst = 0;
        for (int j : kept) {
            double sum = 0, squares = 0;
            for (int i = 1; i <= 3; ++i) {
                sum += x.at(i, j);
                squares += x.at(i, j) * x.at(i, j);
            }
            sst += squares - sum * sum / 3;
        }
        EXPECT_EQ(data.sst, sst);
        EXPECT_EQ(data.means[1], (x.at(1, 3) + x.at(2, 3) + x.at(3, 3)) / 3);
    }
}

TEST(KMeansPreparation, TotalsAndMeansOverTheKeptVariables)
{
    const DataMatrix x = Matrix({{1, 5, 2}, {3, 5, 4}, {8, 5, 0}});
    const std::vector<double> weights = {2.0, 0.0, 1.0};
    const std::vector<int> kept = KeptVariables(weights);
    EXPECT_EQ(kept, (std::vector<int>{1, 3}));
    // Variable 1: 74 - 144 / 3 = 26, weight 2; variable 3: 20 - 36 / 3 = 8.
    EXPECT_EQ(TotalSumOfSquares(x, kept, weights), 2 * 26.0 + 8.0);
    EXPECT_EQ(OverallMeans(x, kept), (std::vector<double>{4.0, 2.0}));
}

TEST(KMeansPreparation, DropsEveryVariableMissingOnSomeObject)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        DataMatrix x;
        int dropped;
        DataMatrix expected;
    } cases[] = {
        {"none missing", Matrix({{1, 2, 3}, {4, 5, 6}}), 0, Matrix({{1, 2, 3}, {4, 5, 6}})},
        {"first and last", Matrix({{nan, 2, 3, 4}, {5, 6, 7, nan}}), 2, Matrix({{2, 3}, {6, 7}})},
        {"on one object only", Matrix({{1, 2, 3}, {4, 5, 6}, {7, nan, 9}}), 1,
         Matrix({{1, 3}, {4, 6}, {7, 9}})},
        {"all", Matrix({{nan, 1}, {2, nan}}), 2, DataMatrix{2, 0, {}}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(DropIncompleteVariables(c.x), c.dropped) << c.what;
        EXPECT_EQ(c.x.rows(), c.expected.rows()) << c.what;
        EXPECT_EQ(c.x.columns(), c.expected.columns()) << c.what;
        EXPECT_EQ(c.x, c.expected) << c.what;
    }
}

TEST(KMeansRandom, FirstDrawsOfAKnownSeed)
{
    KMeansRandom random;
    random.Seed(1);
    std::vector<int> draws;
    for (int k = 0; k < 5; ++k)
        draws.push_back(random.Next());
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    // The state wraps modulo 2^32 and every draw is 15 bits.
    random.Seed(0xFFFFFFFFu);
    EXPECT_EQ(random.Next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    EXPECT_EQ(random.State(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(KMeansStart, EqualRangesGiveTheLastGroupTheRest)
{
    struct Case {
        int n, K;
        std::vector<int> labels, sizes;
    } cases[] = {
        {10, 3, {1, 1, 1, 2, 2, 2, 3, 3, 3, 3}, {3, 3, 4}},
        {7, 2, {1, 1, 1, 2, 2, 2, 2}, {3, 4}},
        {4, 4, {1, 2, 3, 4}, {1, 1, 1, 1}},
        {5, 1, {1, 1, 1, 1, 1}, {5}},
    };
    for (const Case& c : cases) {
        Partition partition;
        KMeansRandom random;
        RecordingMessages messages;
        Assign(1, c.n, c.K, kEqualRanges, partition, random, {}, messages);
        EXPECT_EQ(partition.labels, c.labels) << c.n << "/" << c.K;
        EXPECT_EQ(partition.sizes, c.sizes) << c.n << "/" << c.K;
        EXPECT_EQ(random.State(), 1u) << "the equal-ranges start never draws";
    }
}

TEST(KMeansStart, RandomStartsRelabelTheEqualRanges)
{
    RecordingMessages messages;
    KMeansRandom random;
    Partition first, second, again;
    Assign(1, 10, 3, kRandomStarts, first, random, {42u}, messages);
    Assign(2, 10, 3, kRandomStarts, second, random, {42u}, messages);
    Assign(1, 10, 3, kRandomStarts, again, random, {42u}, messages);  // a new run reseeds
    EXPECT_TRUE(messages.all.empty());
    EXPECT_EQ(first.sizes, (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(second.sizes, (std::vector<int>{3, 3, 4}));
    EXPECT_EQ(again.labels, first.labels);
    EXPECT_NE(second.labels, first.labels);
    for (const Partition* p : {&first, &second}) {
        std::vector<int> counts(3, 0);
        for (int label : p->labels)
            ++counts[size_t(label - 1)];
        EXPECT_EQ(counts, (std::vector<int>{3, 3, 4}));
    }

    // The seed is followed by 100 discarded draws, then Permute's draws.
    KMeansRandom manual;
    manual.Seed(42u);
    for (int k = 0; k < 100; ++k)
        manual.Next();
    std::vector<int> labels = {1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    Permute(labels, manual);
    EXPECT_EQ(labels, first.labels);
}

TEST(KMeansStart, PermuteSwapsFromTheLastObjectDown)
{
    // With n = 2 one draw u decides: idx = trunc(u / 32767 * 2 + 1) is 1 (a
    // swap) for u < 16384 and 2 (no swap) from there on.
    KMeansRandom random;
    random.Seed(1);  // first draw 41
    std::vector<int> labels = {1, 2};
    Permute(labels, random);
    EXPECT_EQ(labels, (std::vector<int>{2, 1}));
    random.Seed(1);
    random.Next();  // the next draw is 18467
    labels = {1, 2};
    Permute(labels, random);
    EXPECT_EQ(labels, (std::vector<int>{1, 2}));
}

TEST(KMeansStart, AWrongModeLeavesThePartitionAlone)
{
    Partition partition{{2, 2, 1}, {1, 2}};
    KMeansRandom random;
    RecordingMessages messages;
    Assign(1, 3, 2, 3, partition, random, {}, messages);
    EXPECT_EQ(messages.warnings,
              (std::vector<std::string>{"Wrong perameter <iassign> in function <Assign>."}));
    EXPECT_EQ(partition.labels, (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(partition.sizes, (std::vector<int>{1, 2}));
}

TEST(KMeansIteration, CentroidsUseTheGivenSizesAndTheOverallMeanForEmptyGroups)
{
    const KMeansData data = Line({2, 4, 9, 100});
    std::vector<double> centroids;
    // Sizes are taken as given, not recounted; a label outside 1..K counts nowhere.
    ComputeCentroids(data, 3, Partition{{1, 1, 2, 7}, {4, 1, 0}}, centroids);
    EXPECT_EQ(centroids, (std::vector<double>{6.0 / 4, 9.0, 115.0 / 4}));
}

TEST(KMeansIteration, NearestCentroidWithTheLowestGroupWinningTies)
{
    const KMeansData data = Line({1, 6, 11, -3});
    // Object 1 lies 1 from groups 2 and 3, object 2 lies 4 from groups 1
    // and 3, object 3 lies 1 from groups 1 and 4: the lower group wins.
    const std::vector<double> centroids = {10, 0, 2, 12};
    Partition partition{{4, 4, 4, 4}, {9, 9, 9, 9}};
    const double sse = AssignToNearest(data, centroids, 4, partition);
    EXPECT_EQ(partition.labels, (std::vector<int>{2, 1, 1, 2}));
    EXPECT_EQ(partition.sizes, (std::vector<int>{2, 2, 0, 0}));
    EXPECT_EQ(sse, 1.0 + 16.0 + 1.0 + 9.0);
    EXPECT_EQ(DistanceToCentroid(data, 2, 4, centroids), 36.0);
}

TEST(KMeansIteration, CalinskiHarabasz)
{
    struct Case {
        double sst, sse;
        int n, K;
        double ch;
    } cases[] = {
        {100, 20, 10, 3, (80.0 / 2) / (20.0 / 7)},
        {100, 0, 10, 3, 0.0},                               // SSE 0: W = 0, no statistic
        {100, -1, 10, 3, 0.0},                              // W below 0
        {100, 20, 10, 1, 0.0},                              // one group
        {10, 20, 10, 2, ((10.0 - 20.0) / 1) / (20.0 / 8)},  // negative, never stored
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalinskiHarabasz(c.sst, c.sse, c.n, c.K), c.ch) << c.sse << " " << c.K;
}

struct Search {
    explicit Search(const KMeansData& d) : data(d) {}
    std::vector<KMeansResult> Run(int k1, int k2, int iassign = kEqualRanges, int starts = 1,
                                  KMeansExecution execution = KMeansExecution::Plain)
    {
        KMeansSearch search;
        search.k1 = k1;
        search.k2 = k2;
        search.iassign = iassign;
        search.randomStarts = starts;
        search.seed.seed = 5u;
        search.progress = [this] { ++progress; };
        search.execution = execution;
        return RunKMeans(data, search, random, messages);
    }
    const KMeansData& data;
    KMeansRandom random;
    RecordingMessages messages;
    int progress = 0;
};

void ExpectEmpty(const KMeansResult& r, int n, int K)
{
    EXPECT_EQ(r.ch, 0.0);
    EXPECT_EQ(r.sse, 0.0);
    EXPECT_EQ(r.iterations, 0);
    EXPECT_EQ(r.randomStart, 0);
    EXPECT_EQ(r.labels, std::vector<int>(size_t(n), 0));
    EXPECT_EQ(r.sizes, std::vector<int>(size_t(K), 0));
}

TEST(KMeansCascade, AnEmptyGroupKeepsTheOverallMeanAndSizeZero)
{
    // Equal ranges {0, 10} {4, 6} {1000, 1000}: groups 1 and 2 share the
    // centroid 5, so their objects all go to group 1 and group 2 is empty;
    // its next centroid, the overall mean 336.7, attracts nothing.
    const KMeansData data = Line({0, 10, 4, 6, 1000, 1000});
    Search s(data);
    const auto results = s.Run(3, 2);
    const KMeansResult& three = results[3];
    EXPECT_EQ(three.labels, (std::vector<int>{1, 1, 1, 1, 3, 3}));
    EXPECT_EQ(three.sizes, (std::vector<int>{4, 0, 2}));
    EXPECT_EQ(three.sse, 52.0);
    EXPECT_EQ(three.iterations, 2);
    EXPECT_EQ(three.randomStart, 1);
    EXPECT_EQ(three.ch, CalinskiHarabasz(data.sst, 52.0, 6, 3));
    // The closest centroids are group 1 (5) and the empty group 2 (336.7):
    // merging them relabels group 3 as 2.
    EXPECT_EQ(results[2].labels, (std::vector<int>{1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(results[2].sizes, (std::vector<int>{4, 2}));
    EXPECT_TRUE(s.messages.all.empty());
    EXPECT_EQ(s.progress, 2);
    for (int K : {1, 4, 100})
        ExpectEmpty(results[size_t(K)], 6, K);
}

TEST(KMeansCascade, MergeFallsBackToGroupsOneAndTwoBeyondTheBound)
{
    // K = 3 from equal ranges has SSE 0 (so C-H 0, never stored) and
    // centroids 0, a, b. The pair merged decides how far K = 2 starts from
    // its fixed point {0 0} {a a b b}: merging the closest pair (2, 3) starts
    // right there (2 iterations), merging (1, 2) one step away (3).
    struct Case {
        double a, b;
        int iterations;  // of K = 2
    } cases[] = {
        {300, 410, 2},    // squared distances 9e4, 1.21e4, 1.68e5: (2, 3)
        {3000, 4100, 3},  // all at least 1e6 apart: (1, 2)
    };
    for (const Case& c : cases) {
        const KMeansData data = Line({0, 0, c.a, c.a, c.b, c.b});
        Search s(data);
        const auto results = s.Run(3, 2);
        ExpectEmpty(results[3], 6, 3);
        EXPECT_EQ(results[2].labels, (std::vector<int>{1, 1, 2, 2, 2, 2})) << c.a;
        EXPECT_EQ(results[2].iterations, c.iterations) << c.a;
    }
}

TEST(KMeansCascade, APlantedStructureIsFoundWithTheLargestCH)
{
    // Two well separated families of plates, interleaved: 0, 1, 2 ... and
    // 50, 51, 52 ... in three variables.
    DataMatrix::Storage cells;
    std::vector<int> planted;
    for (int i = 0; i < 12; ++i) {
        const double base = i % 2 == 0 ? 0.0 : 50.0;
        cells.insert(cells.end(), {base + i % 3, base + (i * 7) % 4, base - (i % 5)});
        planted.push_back(i % 2 == 0 ? 1 : 2);
    }
    const DataMatrix x(12, 3, std::move(cells));
    const KMeansData data = PrepareSearch(x, std::vector<double>(3, 1.0), {1, 2, 3});
    for (int iassign : {kEqualRanges, kRandomStarts}) {
        Search s(data);
        const auto results = s.Run(6, 2, iassign, iassign == kRandomStarts ? 4 : 1);
        // The best K is 2 with the planted families (group 1 is whichever
        // family object 1 is in).
        const KMeansResult& two = results[2];
        std::vector<int> expected = planted;
        if (two.labels[0] == 2)
            for (int& g : expected)
                g = 3 - g;
        EXPECT_EQ(two.labels, expected) << iassign;
        EXPECT_EQ(two.sizes, (std::vector<int>{6, 6})) << iassign;
        for (int K = 3; K <= 6; ++K)
            EXPECT_LT(results[size_t(K)].ch, two.ch) << iassign << " K " << K;
        // Its C-H from the plain formula on the planted partition.
        std::vector<double> centroids;
        Partition partition{expected, {6, 6}};
        ComputeCentroids(data, 2, partition, centroids);
        const double sse = AssignToNearest(data, centroids, 2, partition);
        EXPECT_EQ(two.ch, CalinskiHarabasz(data.sst, sse, 12, 2)) << iassign;
        EXPECT_EQ(s.progress, iassign == kRandomStarts ? 8 : 2);
    }
}

TEST(KMeansCascade, EqualBestCHKeepsTheEarlierStart)
{
    // Every relabelled start of {0 1 2} {100 101 102} ends in the same two
    // groups with the same SSE, so all starts tie: the first one is kept.
    const KMeansData data = Line({0, 100, 1, 101, 2, 102});
    Search s(data);
    const auto results = s.Run(2, 2, kRandomStarts, 3);
    EXPECT_EQ(results[2].sse, 4.0);
    EXPECT_EQ(results[2].randomStart, 1);
    EXPECT_GT(results[2].ch, 0.0);
    EXPECT_EQ(s.progress, 6);
}

TEST(KMeansCascade, SingleKAndZeroSSEAndOneGroup)
{
    // k1 = k2: one K per start, the others stay empty.
    const KMeansData data = Line({0, 100, 1, 101, 2, 102});
    Search single(data);
    const auto results = single.Run(2, 2);
    EXPECT_GT(results[2].ch, 0.0);
    ExpectEmpty(results[3], 6, 3);
    ExpectEmpty(results[1], 6, 1);

    // Two points, each twice: SSE 0 at K = 2, so C-H 0 and nothing stored.
    const KMeansData pairs = Line({0, 0, 5, 5});
    Search zero(pairs);
    ExpectEmpty(zero.Run(2, 2)[2], 4, 2);

    // An assay of 2 or 3 plates runs with one group: C-H 0.
    const KMeansData three = Line({1, 2, 3});
    Search one(three);
    ExpectEmpty(one.Run(1, 1)[1], 3, 1);
    EXPECT_TRUE(one.messages.all.empty());
}

TEST(KMeansCascade, NoConvergenceIsReportedForEveryStartAndK)
{
    // A NaN makes every SSE NaN, which never settles.
    const KMeansData data = Line({0, 1, std::numeric_limits<double>::quiet_NaN(), 5, 6, 7});
    Search s(data);
    const auto results = s.Run(3, 2, kRandomStarts, 2);
    EXPECT_EQ(s.messages.warnings, std::vector<std::string>(4, kNoConvergence));
    ExpectEmpty(results[2], 6, 2);
    ExpectEmpty(results[3], 6, 3);

    // No start at all: every K keeps an empty result.
    Search none(data);
    ExpectEmpty(none.Run(3, 2, kRandomStarts, 0)[3], 6, 3);
    EXPECT_EQ(none.progress, 0);
}

TEST(KMeansCascade, AWrongStartModeRunsFromTheEmptyPartition)
{
    // The start partition stays as the run began it (all labels 0, sizes 0):
    // every centroid is the overall mean, so everything joins group 1.
    const KMeansData data = Line({0, 100, 1, 101, 2, 102});
    Search s(data);
    const auto results = s.Run(3, 2, 0, 1);
    EXPECT_EQ(s.messages.warnings, (std::vector<std::string>{kWrongAssignMode}));
    // SSE then equals SST exactly (integers), so C-H is 0 and nothing is stored.
    ExpectEmpty(results[3], 6, 3);
}

}  // namespace
}  // namespace orvelle
