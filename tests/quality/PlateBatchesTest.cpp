// Batches of plates whose positional error differs, and the advisor's
// background removal fitted per batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "AdviseOn.h"
#include "compute/SyntheticAssay.h"
#include "quality/PlateBatches.h"
#include "quality/QualityComputations.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

// 384-well plates 1-20 with their ring 12 units low, plates 21-40 with it
// 12 units high (noise sd 5, 1 % inhibiting actives): the edge error flips between
// two runs, and across all 40 plates it averages out.
Assay FlippedEdge()
{
    SyntheticAssayParameters first;
    first.plates = 20;
    first.rows = 16;
    first.columns = 24;
    first.seed = 31;
    first.edgeEffect = -12.0;
    first.hitRate = 0.01;
    SyntheticAssayParameters second = first;
    second.seed = 32;
    second.edgeEffect = 12.0;
    Assay assay = MakeSyntheticAssay(first);
    const Assay more = MakeSyntheticAssay(second);
    assay.values.insert(assay.values.end(), more.values.begin(), more.values.end());
    assay.P += more.P;
    return assay;
}

Assay Clean()
{
    SyntheticAssayParameters parameters;
    parameters.plates = 40;
    parameters.seed = 33;
    parameters.hitRate = 0.01;
    return MakeSyntheticAssay(parameters);
}

// The advice on `assay`, which gives no warning.
Advice AdviseWithoutWarnings(testing::TempDir& dir, const Assay& assay, const char* name)
{
    std::vector<std::string> warnings;
    Advice advice = testing::AdviseOn(dir, assay, name, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return advice;
}

const AdvisedMethod* Named(const Advice& advice, const std::string& name)
{
    for (const AdvisedMethod& m : advice.methods)
        if (m.name == name)
            return &m;
    return nullptr;
}

}  // namespace

TEST(PlateBatches, FindsTheRunWhereTheEdgeErrorFlipsAndNoneInACleanScreen)
{
    EXPECT_EQ(FindPlateBatches(FlippedEdge(), {}, kBiasLevel), (std::vector<int>{1, 21}));
    EXPECT_EQ(FindPlateBatches(Clean(), {}, kBiasLevel), (std::vector<int>{1}));
    // Too few plates for two batches of kMinBatchPlates.
    Assay few = Clean();
    few.P = 2 * kMinBatchPlates - 1;
    few.values.resize(size_t(few.P) * size_t(few.Wells()));
    EXPECT_EQ(FindPlateBatches(few, {}, kBiasLevel), (std::vector<int>{1}));
}

TEST(PlateBatches, TheAdvisorRemovesTheBackgroundOfEachBatch)
{
    testing::TempDir dir;
    const Advice advice = AdviseWithoutWarnings(dir, FlippedEdge(), "flipped.mtr");
    const AdvisedMethod* batches = Named(advice, kBatchBackgroundRemoval);
    ASSERT_NE(batches, nullptr);
    EXPECT_EQ(batches->batches, 2);
    ASSERT_TRUE(batches->available);
    EXPECT_TRUE(testing::FileExists(batches->resultPath)) << batches->resultPath;
    // Over all plates the two edges cancel: one background for the screen
    // removes neither, and the hits they hide and make stay; the batches'
    // backgrounds give the hits back.
    const AdvisedMethod* shared = Named(advice, kBackgroundRemoval);
    ASSERT_NE(shared, nullptr);
    EXPECT_GT(HitScore(*batches), HitScore(*shared) + 20.0) << AdviceTable(advice, false);
    const std::string table = AdviceTable(advice, false);
    ASSERT_GE(advice.chosen, 0);
    EXPECT_EQ(advice.methods[size_t(advice.chosen)].name, kBatchBackgroundRemoval) << table;
    EXPECT_EQ(table.find("batch-background-removal was not offered"), std::string::npos) << table;
    EXPECT_NE(table.find("\n  batch-background-removal: the background changes between consecutive batches"),
              std::string::npos)
        << table;
}

TEST(PlateBatches, TheAdvisorDoesNotOfferBatchesWithoutAChange)
{
    testing::TempDir dir;
    const Advice advice = AdviseWithoutWarnings(dir, Clean(), "clean.mtr");
    EXPECT_EQ(Named(advice, kBatchBackgroundRemoval), nullptr);
    const std::string table = AdviceTable(advice, false);
    EXPECT_NE(
        table.find("\nbatch-background-removal was not offered: the plates' row and column profiles show "
                   "no change in plate order at the 0.01 level.\n"),
        std::string::npos)
        << table;
}

}  // namespace orvelle
