// The correction advisor judges each correction in memory: on exactly the
// values its file holds, as a reader of that file would judge it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "compute/SyntheticAssay.h"
#include "io/Layout.h"
#include "quality/BiasEvidence.h"
#include "quality/QualityComputations.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

// A screen whose logarithms carry far more digits than the six its
// corrected assays are written with, and a layout of controls: a judgement
// made on the values before they were written would differ from one made on
// the files in the last bits of every estimate, and a hit or two at the
// threshold.
TEST(AdvisorJudgement, EachCorrectionIsJudgedOnTheValuesItsFileHolds)
{
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 40;
    parameters.rows = 8;
    parameters.columns = 12;
    parameters.seed = 31;
    parameters.edgeEffect = -6.0;
    parameters.hitRate = 0.02;
    const std::string assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(parameters)));
    dir.Write("screen.layout.csv",
              "plate,well,role\n*,A01,neg\n*,B01,neg\n*,C01,neg\n*,F12,pos\n*,G12,pos\n"
              "*,H12,pos\n");
    std::string error;
    const std::optional<WellRoles> roles = LayoutOfAssay(assay, parameters.plates, 8, 12, error);
    ASSERT_TRUE(roles) << error;

    for (int log : {1, 0}) {
        SCOPED_TRACE(log == 1 ? "log-transformed" : "as measured");
        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        settings.UseLogTransform = log;
        settings.InputPath = assay;
        settings.InputName = "screen.mtr";
        testing::RecordingMessages messages;
        testing::RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress, nullptr, nullptr};
        const HitThreshold threshold{2.5, HitSide::Low};
        CAdviseCorrection advisor(context, *roles, threshold);
        advisor.KeepHits(true);
        ASSERT_EQ(advisor.Run(), 1) << (messages.all.empty() ? "" : messages.all.front());

        for (const AdvisedMethod& m : advisor.Result().methods) {
            SCOPED_TRACE(m.name);
            ASSERT_TRUE(m.available);
            // The file, read back as any command reads it.
            Assay written;
            ASSERT_TRUE(ReadAssayFile(m.resultPath, written, error)) << error;
            if (m.name == kNoCorrection && log == 1)
                LogTransform(written, 1.0);
            const PlateHits hits = FindHits(written, *roles, threshold);
            EXPECT_EQ(m.hits.hit, hits.hit);
            EXPECT_EQ(m.tests.hits, hits.Count());
            const FalseHitEstimate falseHits = EstimateFalseHits(written, *roles, threshold);
            EXPECT_EQ(m.falseHits.normal, falseHits.normal);
            EXPECT_EQ(m.falseHits.mirrored, falseHits.mirrored);
            const ValueTests values = TestPositionValues(PositionMedians(written, *roles));
            EXPECT_EQ(m.values.rows.h, values.rows.h);
            EXPECT_EQ(m.values.columns.h, values.columns.h);
            EXPECT_EQ(m.values.ring.h, values.ring.h);
            const double zPrime = MedianZPrime(AssessPlateQuality(written, *roles, kDefaultZPrimeThreshold));
            if (std::isnan(zPrime))
                EXPECT_TRUE(std::isnan(m.zPrimeMedian));
            else
                EXPECT_EQ(m.zPrimeMedian, zPrime);
        }
    }
}

// A caller that shows one correction (the report) gets its values from the
// advisor, the recommended one's by default, exactly as its file holds them.
TEST(AdvisorJudgement, KeepsTheValuesOfTheCorrectionAskedFor)
{
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 30;
    parameters.rows = 8;
    parameters.columns = 12;
    parameters.seed = 32;
    parameters.edgeEffect = -8.0;
    parameters.hitRate = 0.01;
    const std::string assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(parameters)));
    for (const char* asked : {"", "zscore", "bscore", "background-removal", "well-correction"}) {
        SCOPED_TRACE(*asked == '\0' ? "the recommended one" : asked);
        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        settings.InputPath = assay;
        settings.InputName = "screen.mtr";
        testing::RecordingMessages messages;
        testing::RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress, nullptr, nullptr};
        CAdviseCorrection advisor(context, {}, {3.0, HitSide::Low});
        advisor.KeepValuesOf(asked);
        ASSERT_EQ(advisor.Run(), 1);
        const Advice& advice = advisor.Result();
        ASSERT_GE(advice.chosen, 1) << "the screen's edge needs a correction";
        const AdvisedMethod& shown =
            *asked == '\0' ? advice.methods[size_t(advice.chosen)]
                           : *std::find_if(advice.methods.begin(), advice.methods.end(),
                                           [&](const AdvisedMethod& m) { return m.name == asked; });
        for (const AdvisedMethod& m : advice.methods)
            if (m.name != shown.name) {
                Assay none;
                EXPECT_FALSE(advisor.TakeKeptValues(m.name, none)) << m.name;
            }
        Assay kept, written;
        ASSERT_TRUE(advisor.TakeKeptValues(shown.name, kept));
        std::string error;
        ASSERT_TRUE(ReadAssayFile(shown.resultPath, written, error)) << error;
        ASSERT_EQ(kept.values.size(), written.values.size());
        for (size_t i = 0; i < kept.values.size(); ++i)
            ASSERT_TRUE(kept.values[i] == written.values[i]
                        || (std::isnan(kept.values[i]) && std::isnan(written.values[i])))
                << "value " << i << ": " << kept.values[i] << " for " << written.values[i];
    }
}

// Without files (for the report) the advisor judges the same values, so its
// table is the one advise writes, and it keeps the same values to show; no
// corrected assay is left behind.
TEST(AdvisorJudgement, WithoutFilesTheAdviceAndTheValuesStayTheSame)
{
    SyntheticAssayParameters parameters;
    parameters.plates = 30;
    parameters.rows = 8;
    parameters.columns = 12;
    parameters.seed = 33;
    parameters.edgeEffect = -8.0;
    parameters.hitRate = 0.02;
    const std::string text = SyntheticAssayText(MakeSyntheticAssay(parameters));
    std::string csv[2];
    Assay kept[2];
    for (int files : {1, 0}) {
        SCOPED_TRACE(files == 1 ? "with files" : "without files");
        testing::TempDir dir;
        const std::string assay = dir.Write("screen.mtr", text);
        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        settings.InputPath = assay;
        settings.InputName = "screen.mtr";
        testing::RecordingMessages messages;
        testing::RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress, nullptr, nullptr};
        CAdviseCorrection advisor(context, {}, {3.0, HitSide::Low});
        advisor.KeepValuesOf("well-correction");
        if (files == 0)
            advisor.WriteNoCorrectedAssays();
        ASSERT_EQ(advisor.Run(), 1);
        csv[files] = testing::ReadFile(advisor.Result().tablePath);
        ASSERT_TRUE(advisor.TakeKeptValues("well-correction", kept[files]));
        for (const AdvisedMethod& m : advisor.Result().methods)
            if (m.name != kNoCorrection) {
                EXPECT_EQ(testing::FileExists(m.resultPath), files == 1) << m.resultPath;
            }
        // The table names the results by the folder they would be in.
        for (size_t at = csv[files].find(dir.path().string()); at != std::string::npos;
             at = csv[files].find(dir.path().string(), at))
            csv[files].replace(at, dir.path().string().size(), "DIR");
    }
    EXPECT_EQ(csv[0], csv[1]);
    ASSERT_EQ(kept[0].values.size(), kept[1].values.size());
    for (size_t i = 0; i < kept[0].values.size(); ++i)
        ASSERT_TRUE(kept[0].values[i] == kept[1].values[i]
                    || (std::isnan(kept[0].values[i]) && std::isnan(kept[1].values[i])))
            << "value " << i;
}

}  // namespace
}  // namespace orvelle
