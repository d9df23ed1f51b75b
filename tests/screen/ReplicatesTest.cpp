// The replicates of a screen: their agreement against scipy's on a small
// fixture, the hits against the hit selection's own counts, and the
// summarised assay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "compute/SelectHits.h"
#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "io/Layout.h"
#include "io/TableText.h"
#include "screen/Replicates.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ComputationRun;
using testing::TempDir;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

Assay MakeAssay(int P, int R, int C, const std::vector<double>& values)
{
    Assay assay;
    assay.P = P;
    assay.R = R;
    assay.C = C;
    assay.values.assign(values.begin(), values.end());
    return assay;
}

// Two plates of 2 x 3 wells; well 4 holds a negative control on both, and
// replicate B misses well 6 of plate 1. What is compared are the sample
// wells both hold: plate 1 wells 1, 2, 3, 5 (with a tie in A), plate 2
// wells 1, 2, 3, 5, 6.
TEST(Replicates, AgreementIsScipysOverTheSampleWellsBothHold)
{
    const Assay a = MakeAssay(2, 2, 3, {1, 2.5, 2.5, 100, 7, 3, 10, 12, 9, -50, 11, 30});
    const Assay b = MakeAssay(2, 2, 3, {1.2, 2.0, 3.1, 90, 6.5, kNan, 11, 13, 9.5, -40, 12.5, 2});
    WellRoles roles{2, 2, 3, std::vector<WellRole>(12, WellRole::Sample)};
    roles.roles[3] = roles.roles[9] = WellRole::Negative;

    ReplicateComparison comparison;
    std::string error;
    ASSERT_TRUE(CompareReplicates(a, b, roles, {}, comparison, error)) << error;
    // scipy.stats.pearsonr and spearmanr of the same pairs (scipy 1.10).
    const struct {
        const Agreement& agreement;
        size_t pairs;
        double pearson, spearman;
    } expected[] = {
        {comparison.plates[0], 4, 0.9812952137239987, 0.9486832980505139},
        {comparison.plates[1], 5, -0.9058383288089695, 0.0},
        {comparison.screen, 9, 0.10168312985897482, 0.5840336134453782},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.agreement.pairs, e.pairs);
        EXPECT_NEAR(e.agreement.pearson, e.pearson, 1e-14);
        EXPECT_NEAR(e.agreement.spearman, e.spearman, 1e-14);
    }

    // Replicates of different shapes are not compared.
    EXPECT_FALSE(CompareReplicates(a, MakeAssay(1, 2, 3, {1, 2, 3, 4, 5, 6}), roles, {}, comparison, error));
    EXPECT_NE(error.find("differ in shape"), std::string::npos) << error;
}

TEST(Replicates, TiesShareTheirMeanRankAndDegenerateAgreementIsNan)
{
    // scipy.stats.rankdata
    EXPECT_EQ(Ranks(std::vector<double>{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5}),
              (std::vector<double>{4.5, 1.5, 6, 1.5, 8, 11, 3, 10, 8, 4.5, 8}));
    const struct {
        std::vector<double> a, b;
        size_t pairs;
    } cases[] = {
        {{1, 2}, {3, kNan}, 1},           // one pair
        {{}, {}, 0},                      // none
        {{4, 4, 4}, {1, 2, 3}, 3},        // one side constant
        {{kNan, 1, 2}, {kNan, 5, 5}, 2},  // the other
    };
    for (const auto& c : cases) {
        const Agreement agreement = AgreementOf(c.a, c.b);
        EXPECT_EQ(agreement.pairs, c.pairs);
        EXPECT_TRUE(std::isnan(agreement.pearson));
        EXPECT_TRUE(std::isnan(agreement.spearman));
    }
}

// The hits of a replicate are those the hit selection counts: the marks of
// every well position add up to its .hit file, with and without the log
// transformation, on either side, with controls that take no part.
TEST(Replicates, HitsAreTheHitSelectionsOwn)
{
    TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 12;
    parameters.seed = 5;
    parameters.edgeEffect = 6;
    parameters.hitRate = 0.05;
    Assay assay = MakeSyntheticAssay(parameters);
    assay.at(3, 17) = kNan;
    const std::string path = dir.Write("a.mtr", SyntheticAssayText(assay));
    WellRoles roles{assay.P, assay.R, assay.C, std::vector<WellRole>(assay.values.size(), WellRole::Sample)};
    for (int p = 1; p <= assay.P; ++p)
        roles.roles[size_t(p - 1) * 96 + 40] = WellRole::Positive;
    std::string error;
    ASSERT_TRUE(WriteLayoutFile(LayoutPathOf(path), roles, error)) << error;

    for (const HitCall call :
         {HitCall{true, true, 2.0}, HitCall{false, false, 1.5}, HitCall{false, true, 1.0}}) {
        SCOPED_TRACE(
            Format("log %d inhibition %d sigma %f", int(call.log), int(call.inhibition), call.sigma));
        ComputationRun run(dir);
        run.settings.UseLogTransform = call.log ? 1 : 0;
        run.settings.InhibitionAssay = call.inhibition ? 1 : 0;
        run.settings.HitSigma = static_cast<float>(call.sigma);
        ASSERT_EQ(run.RunOnAssay<CSelectHits>(path), 1);
        SingleMatrix<double> counts;
        ASSERT_TRUE(ReadSingleMatrixFile(run.settings.OutputPath, counts, error)) << error;

        const std::vector<unsigned char> marks = HitMarks(assay, roles, call);
        int total = 0;
        for (int c = 1; c <= assay.C; ++c)
            for (int r = 1; r <= assay.R; ++r) {
                int sum = 0;
                for (int p = 1; p <= assay.P; ++p)
                    sum += marks[size_t(p - 1) * 96 + size_t((c - 1) * assay.R + r - 1)];
                EXPECT_EQ(sum, static_cast<int>(counts.at(r, c))) << "row " << r << " column " << c;
                total += sum;
            }
        EXPECT_GT(total, 0);
    }
}

TEST(Replicates, HitOverlapIsTheShareOfEachReplicatesHitsFoundInTheOther)
{
    // Plate 1 of one row: A's hits are wells 1 and 2, B's wells 2 and 3 (z
    // below -1 on the plate); the layout's control in well 4 is no hit.
    const Assay a = MakeAssay(1, 1, 6, {-10, -10, 1, -30, 2, 3});
    const Assay b = MakeAssay(1, 1, 6, {1, -10, -10, 50, 2, 3});
    WellRoles roles{1, 1, 6, std::vector<WellRole>(6, WellRole::Sample)};
    roles.roles[3] = WellRole::Negative;
    ReplicateComparison comparison;
    std::string error;
    ASSERT_TRUE(CompareReplicates(a, b, roles, {false, true, 1.0}, comparison, error)) << error;
    EXPECT_EQ(comparison.screenHits.hitsA, 2u);
    EXPECT_EQ(comparison.screenHits.hitsB, 2u);
    EXPECT_EQ(comparison.screenHits.both, 1u);
    EXPECT_DOUBLE_EQ(comparison.screenHits.ReproducedA(), 0.5);
    EXPECT_TRUE(std::isnan(HitOverlap{}.ReproducedB()));
    // A line for the screen, then one per plate; scipy gives the pair's
    // Pearson 0.3077803203661327 and Spearman 0.7631578947368421.
    const std::string table = ReplicateTable({comparison});
    const std::vector<TextLine> lines = SplitLines(table);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text,
              "channel,replicate_a,replicate_b,plate,pairs,pearson,spearman,hits_a,hits_b,hits_both,"
              "reproduced_a,reproduced_b");
    for (size_t i : {1, 2}) {
        SCOPED_TRACE(lines[i].text);
        std::vector<std::string> cells;
        std::stringstream line{std::string(lines[i].text)};
        for (std::string cell; std::getline(line, cell, ',');)
            cells.push_back(cell);
        ASSERT_EQ(cells.size(), 12u);
        EXPECT_EQ(cells[3], i == 1 ? "all" : "1");
        EXPECT_EQ(cells[4], "5");
        EXPECT_NEAR(std::stod(cells[5]), 0.3077803203661327, 1e-15);
        EXPECT_NEAR(std::stod(cells[6]), 0.7631578947368421, 1e-15);
        EXPECT_EQ(std::vector<std::string>(cells.begin() + 7, cells.end()),
                  (std::vector<std::string>{"2", "2", "1", "0.5", "0.5"}));
    }
}

TEST(Replicates, EverySummaryOfAWellLeavesMissingValuesOut)
{
    const struct {
        ReplicateSummary how;
        std::vector<double> values;
        double expected;
    } cases[] = {
        {ReplicateSummary::Mean, {1, kNan, 4}, 2.5},
        {ReplicateSummary::Median, {5, 1, 4}, 4},
        {ReplicateSummary::Median, {5, 1, 4, 2}, 3},
        {ReplicateSummary::Min, {2, kNan, -1}, -1},
        {ReplicateSummary::Max, {2, kNan, -1}, 2},
        {ReplicateSummary::ClosestToZero, {-3, 0.5, -0.25}, -0.25},
        {ReplicateSummary::ClosestToZero, {-2, 2}, -2},  // of equals, the first
        {ReplicateSummary::FurthestFromZero, {-3, 0.5, 2}, -3},
        {ReplicateSummary::FurthestFromZero, {2, -2}, 2},
        {ReplicateSummary::Mean, {kNan, kNan}, kNan},
        {ReplicateSummary::FurthestFromZero, {}, kNan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ReplicateSummaryName(c.how)));
        const double got = SummarizeValues(c.values, c.how);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_EQ(got, c.expected);
        EXPECT_EQ(ReplicateSummaryNamed(ReplicateSummaryName(c.how)), c.how);
    }
    EXPECT_EQ(ReplicateSummaryNamed("average"), std::nullopt);

    // Well by well over the replicates, in the assay's order.
    const Assay a = MakeAssay(2, 1, 2, {1, 2, 3, kNan});
    const Assay b = MakeAssay(2, 1, 2, {3, -6, 5, kNan});
    Assay summary;
    std::string error;
    ASSERT_TRUE(SummarizeReplicates({&a, &b}, ReplicateSummary::FurthestFromZero, summary, error)) << error;
    EXPECT_EQ(summary.P, 2);
    EXPECT_EQ(summary.at(1, 1), 3);
    EXPECT_EQ(summary.at(1, 2), -6);
    EXPECT_EQ(summary.at(2, 1), 5);
    EXPECT_TRUE(std::isnan(summary.at(2, 2)));
    const Assay other = MakeAssay(1, 2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(SummarizeReplicates({&a, &other}, ReplicateSummary::Mean, summary, error));
    EXPECT_FALSE(SummarizeReplicates({}, ReplicateSummary::Mean, summary, error));
}

}  // namespace
}  // namespace orvelle
