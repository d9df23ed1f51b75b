// Medians and p-values against values computed independently (R's median,
// pchisq and pt).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quality/Statistics.h"

namespace orvelle {
namespace {

// A quiet NaN marks a missing value in these inputs. NaN compares unequal even to itself, so
// results expected to be NaN are tested with std::isnan, as EXPECT_EQ would fail on them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(QualityStatistics, MedianLeavesMissingValuesOut)
{
    struct Case {
        std::vector<double> values;
        double median;
    } cases[] = {
        {{5.0}, 5.0},
        {{3.0, 1.0, 2.0}, 2.0},
        {{4.0, 1.0, 3.0, 2.0}, 2.5},
        {{kNaN, 7.0, 1.0, kNaN, 3.0}, 3.0},
        {{kNaN, 2.0, 1.0}, 1.5},
    };
    // An even count takes the mean of the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and
    // gives (2 + 3) / 2 = 2.5. The NaN entries drop out before the middle is sought, so {NaN, 2,
    // 1} gives 1.5.
    for (Case& c : cases) {
        std::vector<double> values = c.values;
        EXPECT_EQ(MedianOf(values), c.median);
    }
    std::vector<double> none = {kNaN, kNaN};
    EXPECT_TRUE(std::isnan(MedianOf(none)));
    // |x - 3| of 1, 2, 3, 10 are 2, 1, 0, 7: median 1.5.
    EXPECT_EQ(MedianAbsoluteDeviation({1.0, 2.0, kNaN, 3.0, 10.0}, 3.0), 1.5);
}

TEST(QualityStatistics, SummaryOfMeasuredValues)
{
    // The three measured values have squared deviations 4, 0 and 4; divided by n - 1 = 2 they give
    // a variance of 4 and so sd 2.
    const Summary s = Summarize({2.0, kNaN, 4.0, 6.0});
    EXPECT_EQ(s.n, 3u);
    EXPECT_EQ(s.mean, 4.0);
    EXPECT_EQ(s.sd, 2.0);
    // A single value leaves n - 1 = 0, so the spread is undefined although the mean exists.
    EXPECT_TRUE(std::isnan(Summarize({1.0}).sd));
    EXPECT_TRUE(std::isnan(Summarize({kNaN}).mean));
}

TEST(QualityStatistics, PValuesMatchReferenceValues)
{
    struct Case {
        double statistic, df, p;
    };
    const Case chiSquare[] = {
        {3.841458820694124, 1, 0.049999999999999975},
        {20.0, 7, 0.0055696830729455712},
        {2.0, 2, std::exp(-1.0)},  // the upper tail with 2 degrees of freedom is exp(-x/2)
        {0.0, 4, 1.0},
    };
    for (const Case& c : chiSquare)
        EXPECT_NEAR(ChiSquareUpperTail(c.statistic, c.df), c.p, 1e-14 * std::max(1.0, c.p)) << c.statistic;
    const Case student[] = {
        {2.5, 4.3, 0.062448074636211361},
        {-0.7, 120, 0.48528215548564058},
        {1.0, 1, 0.5},  // one degree of freedom: the Cauchy distribution
        {0.0, 9, 1.0},
    };
    for (const Case& c : student)
        EXPECT_NEAR(StudentTwoSided(c.statistic, c.df), c.p, 1e-13) << c.statistic;
    EXPECT_TRUE(std::isnan(ChiSquareUpperTail(1.0, 0.0)));
    EXPECT_EQ(StudentTwoSided(INFINITY, 3), 0.0);
    EXPECT_NEAR(NormalLowerTail(-3.0), 0.0013498980316300946, 1e-17);
    EXPECT_EQ(NormalLowerTail(0.0), 0.5);
}

TEST(QualityStatistics, ExactBinomialTestDoublesTheSmallerTail)
{
    struct Case {
        int k, n;
        double share, p;
    };
    const Case cases[] = {
        {0, 10, 0.5, 2.0 / 1024.0},         // P(X = 0) doubled
        {8, 10, 0.5, 2.0 * 56.0 / 1024.0},  // P(X >= 8) = (45 + 10 + 1) / 1024, doubled
        {10, 10, 0.5, 2.0 / 1024.0},        // the upper end
        {5, 10, 0.5, 1.0},                  // the middle: at most 1
        {1, 4, 0.25, 1.0},                  // the expected count
        {3, 3, 0.1, 2.0 * 0.001},           // P(X = 3) = 0.1^3
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BinomialTwoSided(c.k, c.n, c.share), c.p, 1e-14) << c.k << " of " << c.n;
    EXPECT_TRUE(std::isnan(BinomialTwoSided(0, 0, 0.5)));  // no trial
    EXPECT_TRUE(std::isnan(BinomialTwoSided(1, 4, 1.0)));  // every well on one side
}

TEST(QualityStatistics, KruskalWallisWorkedByHand)
{
    // Ranks 1-3 against 4-6: H = 12 / (6 * 7) * (3 * 1.5^2 + 3 * 1.5^2) = 27 / 7.
    RankTest t = KruskalWallis({1, 2, 3, 4, 5, 6}, {0, 0, 0, 1, 1, 1}, 2);
    EXPECT_NEAR(t.h, 27.0 / 7.0, 1e-14);
    EXPECT_EQ(t.df, 1.0);
    EXPECT_NEAR(t.p, ChiSquareUpperTail(27.0 / 7.0, 1), 1e-15);
    // Three pairs of ties: uncorrected 64 / 21, divided by 1 - 18 / 210.
    t = KruskalWallis({1, 1, 2, 2, 3, 3}, {0, 0, 0, 1, 1, 1}, 2);
    EXPECT_NEAR(t.h, 10.0 / 3.0, 1e-14);
    // A missing value and an empty group are left out.
    t = KruskalWallis({1, kNaN, 2, 3, 4, 5, 6}, {0, 1, 0, 0, 2, 2, 2}, 3);
    EXPECT_NEAR(t.h, 27.0 / 7.0, 1e-14);
    EXPECT_EQ(t.df, 1.0);
    // One value everywhere tells no group apart; one group has nothing to compare.
    t = KruskalWallis({2, 2, 2, 2}, {0, 0, 1, 1}, 2);
    EXPECT_EQ(t.h, 0.0);
    EXPECT_EQ(t.p, 1.0);
    EXPECT_TRUE(std::isnan(KruskalWallis({1, 2, 3}, {0, 0, 0}, 2).p));
}

}  // namespace
}  // namespace orvelle
