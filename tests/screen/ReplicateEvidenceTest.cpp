// The replicates' evidence on a correction: two replicates that share only
// an edge effect agree because of it, and stop agreeing once a correction
// removes it; nothing is left beside the replicates.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "quality/QualityComputations.h"
#include "screen/ReplicateEvidence.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ComputationRun;
using testing::TempDir;

TEST(ReplicateEvidence, ASharedBiasMakesReplicatesAgreeUntilItIsCorrected)
{
    TempDir dir;
    std::string paths[2];
    for (int k = 0; k < 2; ++k) {
        SyntheticAssayParameters parameters;
        parameters.plates = 20;
        parameters.rows = 8;
        parameters.columns = 12;
        parameters.seed = 21 + k;  // noise of their own
        parameters.edgeEffect = -15;
        paths[k] = dir.Write(Format("r%d.mtr", k + 1), SyntheticAssayText(MakeSyntheticAssay(parameters)));
    }
    ComputationRun run(dir);
    ComputationContext context{run.settings, *run.shownTo, *run.progressHost, nullptr, nullptr};
    const HitThreshold threshold{1.0, HitSide::Low};
    // The edge wells lie low in both replicates: left as they are, or only
    // standardised plate by plate, the replicates agree and their hits (the
    // edge wells) are the same. The corrections of position take the edge
    // out and leave each replicate's own noise; the B-score's row and
    // column medians take out most of it.
    const struct {
        std::string correction;
        double lowest, highest;  // of Pearson's r
        bool reproduced;         // most of the hits of A are hits in B
    } cases[] = {
        {kNoCorrection, 0.6, 1.0, true},        {"zscore", 0.6, 1.0, true},
        {"robust-z", 0.6, 1.0, true},           {"bscore", -0.3, 0.3, false},
        {kBackgroundRemoval, -0.2, 0.2, false}, {kWellCorrectionMethod, -0.2, 0.2, false},
    };
    ASSERT_EQ(std::size(cases), AdvisedMethodNames().size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.correction);
        ReplicateEvidence evidence;
        std::string error;
        ASSERT_TRUE(ReplicateEvidenceFor(context, paths[0], paths[1], c.correction, {}, threshold, {},
                                         evidence, error))
            << error;
        EXPECT_EQ(evidence.correction, c.correction);
        EXPECT_EQ(evidence.agreement.pairs, 20u * 96u);
        EXPECT_GE(evidence.agreement.pearson, c.lowest);
        EXPECT_LE(evidence.agreement.pearson, c.highest);
        EXPECT_GT(evidence.hits.hitsA, 0u);
        EXPECT_EQ(evidence.hits.ReproducedA() > 0.5, c.reproduced) << evidence.hits.ReproducedA();
    }
    // Only the replicates stand in their folder: the corrections were made
    // elsewhere.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2u);

    ReplicateEvidence evidence;
    std::string error;
    EXPECT_FALSE(
        ReplicateEvidenceFor(context, paths[0], paths[1], "smoothing", {}, threshold, {}, evidence, error));
    EXPECT_EQ(error, "There is no correction smoothing.");
    EXPECT_FALSE(ReplicateEvidenceFor(context, paths[0], dir.File("none.mtr"), kNoCorrection, {}, threshold,
                                      {}, evidence, error));
}

}  // namespace
}  // namespace orvelle
