// The correction advisor: its choice among judged corrections, and a whole
// run on a generated screen with a planted edge effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "AdviseOn.h"
#include "compute/SyntheticAssay.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "quality/QualityComputations.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

// Checks the choice among judged corrections and the run that judges them. The first test hands
// invented AdvisedMethod records straight to ChooseCorrection, so the rule is tried without files
// or statistics. The other tests write an assay into a temporary directory, point the settings at
// it, run CAdviseCorrection and read its Advice, which holds the methods and the index of the
// chosen one. The context ties settings, messages and progress to the run, and the chosen path
// comes back through the same settings object.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

AdvisedMethod Judged(const char* name, int hits, double falseHits, double biasHits = 0.0,
                     double zPrime = kNaN, bool available = true)
{
    AdvisedMethod m;
    m.name = name;
    m.available = available;
    m.tests.hits = hits;
    m.tests.rows.p = 0.9;
    m.tests.columns.p = biasHits > 0.0 ? 1e-6 : 0.5;
    m.tests.ring.p = kNaN;  // an undefined test does not count as bias
    m.values.rows.p = m.values.columns.p = m.values.ring.p = kNaN;
    m.zPrimeMedian = zPrime;
    m.falseHits.estimate = falseHits;
    m.biasHits = biasHits;
    return m;
}

// A result on which no test is defined: every well missing, or nothing to compare.
AdvisedMethod Unassessable(const char* name)
{
    AdvisedMethod m = Judged(name, 0, 0.0);
    m.tests.rows.p = m.tests.columns.p = kNaN;
    return m;
}

TEST(CorrectionAdvisor, TakesAStrongerCorrectionOnlyForASignificantGainInHits)
{
    // Without the hits themselves, two counts differ by chance by up to
    // 2.326 sqrt(hits of both): about 34 for two of 100 and 110 hits.
    struct Case {
        const char* what;
        std::vector<AdvisedMethod> methods;
        int plates, rows, columns;
        bool controls;
        const char* chosen;
    } cases[] = {
        {"a gain within chance keeps the weaker",
         {Judged("none", 100, 10), Judged("background-removal", 110, 10)},
         200,
         8,
         12,
         false,
         "none"},
        {"the false hits a bias makes count against it",
         {Judged("none", 100, 10, 30), Judged("background-removal", 110, 10)},
         200,
         8,
         12,
         false,
         "background-removal"},
        {"the same true hits with more false ones lose",
         {Judged("none", 90, 5, 40), Judged("bscore", 160, 40), Judged("background-removal", 130, 10)},
         200,
         8,
         12,
         false,
         "background-removal"},
        {"a per-plate fit spends more than well correction on 200 plates of 96",
         {Judged("none", 90, 5, 40), Judged("bscore", 150, 10), Judged("well-correction", 150, 10)},
         200,
         8,
         12,
         false,
         "well-correction"},
        {"and less on 20 plates of 1536",
         {Judged("none", 90, 5, 40), Judged("bscore", 150, 10), Judged("well-correction", 150, 10)},
         20,
         32,
         48,
         false,
         "bscore"},
        {"a failed correction is passed over",
         {Judged("none", 90, 5, 40), Judged("bscore", 150, 10),
          Judged("background-removal", 200, 5, 0.0, kNaN, false)},
         200,
         8,
         12,
         false,
         "bscore"},
        {"losing the control separation rules a correction out",
         {Judged("none", 90, 5, 40, 0.7), Judged("robust-z", 90, 5, 40, 0.7),
          Judged("background-removal", 150, 10, 0.0, 0.3), Judged("bscore", 140, 10, 0.0, 0.48)},
         200,
         8,
         12,
         true,
         "bscore"},
        {"a correction that leaves the controls out is not held to their separation",
         {Judged("none", 90, 5, 40, 0.7), Judged("background-removal", 150, 10, 0.0, 0.3),
          Judged("well-correction", 150, 10)},
         200,
         8,
         12,
         true,
         "well-correction"},
        {"controls without a Z' rule nothing out",
         {Judged("none", 90, 5, 40), Judged("background-removal", 150, 10)},
         200,
         8,
         12,
         true,
         "background-removal"},
        {"a result without a defined test is no candidate",
         {Judged("none", 3, 0, 3), Unassessable("background-removal"), Judged("bscore", 1, 0)},
         200,
         8,
         12,
         false,
         "none"},
        {"a poor screen may lose a tenth of the way to 1",
         {Judged("none", 90, 5, 40, 0.2), Judged("background-removal", 150, 10, 0.0, 0.12)},
         200,
         8,
         12,
         true,
         "background-removal"},
        {"without the screen's shape the table's order holds",
         {Judged("none", 90, 5, 40), Judged("bscore", 150, 10), Judged("well-correction", 150, 10)},
         0,
         0,
         0,
         false,
         "bscore"},
    };
    for (Case& c : cases) {
        Advice advice;
        advice.methods = c.methods;
        advice.plates = c.plates;
        advice.rows = c.rows;
        advice.columns = c.columns;
        ChooseCorrection(advice, c.controls);
        ASSERT_GE(advice.chosen, 0) << c.what;
        EXPECT_EQ(advice.methods[size_t(advice.chosen)].name, c.chosen) << c.what << ": " << advice.reason;
        EXPECT_FALSE(advice.reason.empty());
    }
    Advice nothing;
    nothing.methods = {Judged("none", 1, 0, 0, kNaN, false)};
    ChooseCorrection(nothing, false);
    EXPECT_EQ(nothing.chosen, -1);
    EXPECT_NE(AdviceTable(nothing, false).find("Recommendation: none can be given"), std::string::npos);

    // Every well missing: no test finds systematic error because none can
    // look for it, and the screen is not called free of it.
    Advice undefined;
    undefined.methods = {Unassessable("none"), Unassessable("background-removal"),
                         Judged("zscore", 0, 0, 0, kNaN, false)};
    ChooseCorrection(undefined, false);
    EXPECT_EQ(undefined.chosen, -1);
    const std::string table = AdviceTable(undefined, false);
    EXPECT_NE(table.find("Recommendation: none can be given: the screen cannot be assessed"),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find("no test finds systematic error left"), std::string::npos) << table;
}

TEST(CorrectionAdvisor, TheNoiseOfAGainIsTheWellsOnWhichTwoCorrectionsDisagree)
{
    // Two corrections of 1,000 wells that agree on all but four: a gain of
    // 10 in the score is far beyond chance (2.326 x 2), though within the
    // noise of two independent counts of 100 and 104 hits (2.326 x 14.3).
    AdvisedMethod weaker = Judged("none", 100, 0), stronger = Judged("background-removal", 104, 0);
    stronger.falseHits.estimate = -3.0;  // a score 10 higher: 104 + 3 less -3 against 100
    for (AdvisedMethod* m : {&weaker, &stronger}) {
        m->hits.hit.assign(1000, 0);
        std::fill(m->hits.hit.begin(), m->hits.hit.begin() + 100, 1);
    }
    std::fill(stronger.hits.hit.begin() + 100, stronger.hits.hit.begin() + 104, 1);
    EXPECT_DOUBLE_EQ(HitScore(stronger) - HitScore(weaker), 10.0);
    EXPECT_TRUE(ScoreGainIsSignificant(stronger, weaker));
    stronger.hits = {};
    EXPECT_FALSE(ScoreGainIsSignificant(stronger, weaker));

    // A choice that keeps bias says so.
    Advice advice;
    advice.methods = {Judged("none", 100, 10, 5)};
    ChooseCorrection(advice, false);
    EXPECT_NE(advice.reason.find("its tests still find systematic error"), std::string::npos)
        << advice.reason;
}

TEST(CorrectionAdvisor, RemovesAPlantedEdgeEffect)
{
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 60;
    parameters.rows = 8;
    parameters.columns = 12;
    parameters.seed = 15;
    parameters.edgeEffect = -12.0;  // low values on the ring: false inhibition hits
    parameters.hitRate = 0.01;
    const std::string assay = dir.Write("edge.mtr", SyntheticAssayText(MakeSyntheticAssay(parameters)));

    ApplicationSettings settings = testing::StartupSettings(dir.path().string());
    settings.UseLogTransform = 0;
    settings.InputPath = assay;
    settings.InputName = "edge.mtr";
    testing::RecordingMessages messages;
    testing::RecordingProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, {}, {3.0, HitSide::Low});
    ASSERT_EQ(advisor.Run(), 1) << (messages.all.empty() ? "" : messages.all.front());
    EXPECT_TRUE(messages.warnings.empty()) << messages.warnings.front();

    const Advice& advice = advisor.Result();
    const char* expected[] = {"none",           "zscore", "robust-z", "bscore", "background-removal",
                              "well-correction"};
    ASSERT_EQ(advice.methods.size(), std::size(expected));
    for (size_t i = 0; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        EXPECT_EQ(m.name, expected[i]);
        EXPECT_TRUE(m.available) << m.name;
        EXPECT_TRUE(testing::FileExists(m.resultPath)) << m.resultPath;
    }
    // Uncorrected, the ring collects the hits.
    const AdvisedMethod& none = advice.methods.front();
    EXPECT_LT(none.tests.ring.p, 1e-3);
    EXPECT_GT(none.tests.edgeEnrichment, 1.5);
    ASSERT_GE(advice.chosen, 1);
    const AdvisedMethod& chosen = advice.methods[size_t(advice.chosen)];
    EXPECT_GE(chosen.tests.ring.p, kBiasLevel);
    EXPECT_EQ(settings.OutputPath, chosen.resultPath);
    // The uncorrected assay is never overwritten, and the corrections are numbered apart.
    EXPECT_EQ(testing::ReadFile(assay), SyntheticAssayText(MakeSyntheticAssay(parameters)));
    EXPECT_EQ(advice.methods[1].resultPath, dir.File("edge_1_zscore.mtr"));
    EXPECT_EQ(advice.methods[5].resultPath, dir.File("edge_5_well-correction.mtr"));

    // The table as CSV for pipelines, the chosen correction marked.
    ASSERT_EQ(advice.tablePath, dir.File("edge_1_advice.csv"));
    const std::string csv = testing::ReadFile(advice.tablePath);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "name,hits,row_chi2,row_df,row_p,column_chi2,column_df,column_p,ring_mean_rate,inner_mean_rate,"
              "ring_t,ring_df,ring_p,edge_enrichment,opposite_hits,z_prime_median,recommended,result,"
              "false_hits,mirrored_false_hits,normal_false_hits,true_hits,score,ring_binomial_p,row_value_h,"
              "row_value_p,column_value_h,column_value_p,ring_value_h,ring_value_p,family_p,"
              "raw_hits_beyond_bias,kept_beyond_bias,bias_false_hits");
    EXPECT_NE(csv.find(",1," + chosen.resultPath + ","), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);

    const std::string table = AdviceTable(advice, false);
    EXPECT_NE(table.find("Recommendation: " + chosen.name + ", because"), std::string::npos) << table;
    // Without a layout there are no controls to fit a surface to, and the table says so.
    EXPECT_NE(
        table.find(" control-surface was not offered: it needs negative controls on 3 rows and 3 columns "
                   "of every plate.\n"),
        std::string::npos)
        << table;
}

TEST(CorrectionAdvisor, OffersTheControlSurfaceWhereTheLayoutScattersNegativeControls)
{
    // A third of the samples active and a smooth gradient across the plate,
    // as a loess surface can follow it; one well in seven a negative
    // control, on every row and column.
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 20;
    parameters.rows = 16;
    parameters.columns = 24;
    parameters.seed = 23;
    parameters.rowEffect = -1.0;
    parameters.columnEffect = 0.5;
    parameters.hitRate = 0.3;
    Assay assay = MakeSyntheticAssay(parameters);
    WellRoles roles{assay.P, assay.R, assay.C, std::vector<WellRole>(assay.values.size(), WellRole::Sample)};
    for (int p = 1; p <= assay.P; ++p)
        for (int w = 1; w <= assay.Wells(); ++w) {
            const int r = (w - 1) % 16 + 1, c = (w - 1) / 16 + 1;
            if ((r + 2 * c) % 7 != 0)
                continue;
            roles.roles[size_t(p - 1) * 384 + size_t(w - 1)] = WellRole::Negative;
            // A control is never active: only the noise and the gradient.
            assay.at(p, w) = 100.0 - (r - 1) + 0.5 * (c - 1) + double((p * w) % 7) - 3.0;
        }
    const std::string path = dir.Write("many-actives.mtr", SyntheticAssayText(assay));
    ApplicationSettings settings = testing::StartupSettings(dir.path().string());
    settings.UseLogTransform = 0;
    settings.InputPath = path;
    settings.InputName = "many-actives.mtr";
    testing::RecordingMessages messages;
    testing::RecordingProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, roles, {3.0, HitSide::Low});
    ASSERT_EQ(advisor.Run(), 1) << (messages.all.empty() ? "" : messages.all.front());
    const Advice& advice = advisor.Result();
    ASSERT_EQ(advice.methods.size(), 7u);
    const AdvisedMethod& surface = advice.methods.back();
    EXPECT_EQ(surface.name, "control-surface");
    ASSERT_TRUE(surface.available);
    EXPECT_TRUE(testing::FileExists(surface.resultPath)) << surface.resultPath;
    // The rows and columns, apart on the uncorrected screen, are level once
    // the controls' surface is taken off.
    EXPECT_LT(advice.methods.front().values.rows.p, 1e-6);
    EXPECT_LT(advice.methods.front().values.columns.p, 1e-6);
    EXPECT_GT(surface.values.rows.p, kBiasLevel);
    EXPECT_GT(surface.values.columns.p, kBiasLevel);
    const std::string table = AdviceTable(advice, true);
    EXPECT_EQ(table.find("control-surface was not offered"), std::string::npos) << table;
    EXPECT_NE(table.find("\n  control-surface: the negative controls, scattered over each plate"),
              std::string::npos)
        << table;
}

TEST(CorrectionAdvisor, JudgesTheControlSeparationOfEachCorrection)
{
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 60;
    parameters.rows = 8;
    parameters.columns = 12;
    parameters.seed = 16;
    parameters.edgeEffect = -12.0;
    parameters.hitRate = 0.01;
    Assay assay = MakeSyntheticAssay(parameters);
    // Column 2 holds the controls: rows 1-4 negative around 100, rows 5-8
    // positive around 20, with the noise the generator gave them (and the
    // edge effect on rows 1 and 8). The screen's Z' is then about
    // 1 - 3 (5 + 5) / 80, less for the few controls per plate.
    WellRoles roles{assay.P, assay.R, assay.C, std::vector<WellRole>(assay.values.size(), WellRole::Sample)};
    for (int p = 1; p <= assay.P; ++p)
        for (int r = 1; r <= 8; ++r) {
            const int w = 8 + r;
            const bool negative = r <= 4;
            roles.roles[size_t(p - 1) * 96 + size_t(w - 1)] =
                negative ? WellRole::Negative : WellRole::Positive;
            if (!negative)
                assay.at(p, w) -= 80.0;
        }
    const std::string path = dir.Write("controls.mtr", SyntheticAssayText(assay));
    // Kept beside the assay, as Orvelle's own corrections find it.
    std::string written;
    ASSERT_TRUE(WriteLayoutFile(dir.File("controls.layout.csv"), roles, written)) << written;

    ApplicationSettings settings = testing::StartupSettings(dir.path().string());
    settings.UseLogTransform = 0;
    settings.InputPath = path;
    settings.InputName = "controls.mtr";
    testing::RecordingMessages messages;
    testing::RecordingProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, roles, {3.0, HitSide::Low});
    ASSERT_EQ(advisor.Run(), 1) << (messages.all.empty() ? "" : messages.all.front());
    const Advice& advice = advisor.Result();
    const double raw = advice.methods.front().zPrimeMedian;
    EXPECT_GT(raw, 0.3);
    EXPECT_LT(raw, 0.8);
    // A per-plate scaling moves no control relative to another (up to the
    // six decimals of the corrected assay).
    EXPECT_NEAR(advice.methods[1].zPrimeMedian, raw, 1e-4);
    // Background removal leaves the controls out of its fit and keeps them
    // apart; well correction leaves them out and makes them missing, so its
    // result has no Z' and is judged on its bias alone.
    const AdvisedMethod& removal = advice.methods[4];
    ASSERT_TRUE(removal.available);
    EXPECT_GT(removal.zPrimeMedian, raw - 0.1 * (1.0 - raw));
    const AdvisedMethod& wells = advice.methods[5];
    ASSERT_TRUE(wells.available);
    EXPECT_TRUE(std::isnan(wells.zPrimeMedian));
    ASSERT_GE(advice.chosen, 1);
    const double chosen = advice.methods[size_t(advice.chosen)].zPrimeMedian;
    EXPECT_TRUE(std::isnan(chosen) || chosen >= raw - 0.1 * (1.0 - raw)) << chosen;
    EXPECT_NE(AdviceTable(advice, true).find("Z' median"), std::string::npos) << AdviceTable(advice, true);
    // The negative controls of rows 1-4 carry the edge effect on row 1,
    // where no biology can be: their rank test by row sees it. They share
    // one column and lie on the ring and off it.
    EXPECT_EQ(advice.controls.wells, 4 * 60);
    EXPECT_LT(advice.controls.tests.rows.p, 1e-6);
    EXPECT_TRUE(std::isnan(advice.controls.tests.columns.p));
    EXPECT_LT(advice.controls.tests.ring.p, 1e-6);
    EXPECT_NE(AdviceTable(advice, true).find("\nNegative controls of the uncorrected screen (240 wells"),
              std::string::npos);
}

using testing::AdviseOn;

TEST(CorrectionAdvisor, NeverErasesClusteredActivesWithoutAWarning)
{
    // A library that puts its actives on columns 3 and 4 of every plate: a
    // third of those wells inhibit strongly. No systematic error is planted,
    // but per position the actives look like one.
    testing::TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 40;
    parameters.rows = 16;
    parameters.columns = 24;
    parameters.seed = 21;
    Assay assay = MakeSyntheticAssay(parameters);
    for (int p = 1; p <= assay.P; ++p)
        for (int w = 1; w <= assay.Wells(); ++w) {
            const int r = (w - 1) % 16 + 1, c = (w - 1) / 16 + 1;
            if ((c == 3 || c == 4) && (p + r + c) % 3 == 0)
                assay.at(p, w) -= 30.0;
        }
    const Advice advice = AdviseOn(dir, assay, "clustered.mtr");
    ASSERT_EQ(advice.methods.size(), 6u);
    // Well correction takes the actives for error and erases them.
    const AdvisedMethod& wells = advice.methods[5];
    ASSERT_TRUE(wells.available);
    EXPECT_GT(wells.beyondBias, 200);
    EXPECT_LT(2 * wells.beyondBiasKept, wells.beyondBias);
    // The advice keeps them, and says which correction it passed over.
    ASSERT_GE(advice.chosen, 0);
    const AdvisedMethod& chosen = advice.methods[size_t(advice.chosen)];
    const std::string table = AdviceTable(advice, false);
    EXPECT_NE(chosen.name, "well-correction") << table;
    EXPECT_GE(2 * chosen.beyondBiasKept, chosen.beyondBias) << table;
    EXPECT_NE(table.find("\nWarning: well-correction was passed over: it keeps only"), std::string::npos)
        << table;
    // Every correction's assumption is one line of the table.
    EXPECT_NE(table.find("\n  well-correction: each well position has its own trend in plate order"),
              std::string::npos)
        << table;
}

// The advisor's results are one set: when its table cannot be written, or
// putting the set in place fails part way, none of the corrected assays, the
// backgrounds or the well correction's reports is left, and the folder holds
// what it held before.
TEST(CorrectionAdvisor, ResultsLandWholeOrNotAtAll)
{
    for (const bool tableIsAFolder : {true, false}) {
        SCOPED_TRACE(tableIsAFolder ? "the table's name is a folder" : "the commit fails after 3 files");
        testing::TempDir dir;
        SyntheticAssayParameters parameters;
        parameters.plates = 20;
        parameters.seed = 3;
        const std::string assay = dir.Write("edge.mtr", SyntheticAssayText(MakeSyntheticAssay(parameters)));
        if (tableIsAFolder)
            std::filesystem::create_directory(dir.File("edge_1_advice.csv"));
        std::set<std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            before.insert(entry.path().filename().string());

        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        settings.InputPath = assay;
        settings.InputName = "edge.mtr";
        testing::RecordingMessages messages;
        testing::RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress, nullptr, nullptr};
        CAdviseCorrection advisor(context, {}, {3.0, HitSide::Low});
        if (!tableIsAFolder)
            SetSetCommitSeam([](size_t placed) { return placed < 3; });
        EXPECT_EQ(advisor.Run(), 0);
        SetSetCommitSeam(nullptr);
        ASSERT_FALSE(messages.warnings.empty());
        if (tableIsAFolder)
            EXPECT_EQ(messages.warnings.back(), kCannotWrite);
        else
            EXPECT_NE(messages.warnings.back().find("could not be put in place"), std::string::npos)
                << messages.warnings.back();

        std::set<std::string> after;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            after.insert(entry.path().filename().string());
        EXPECT_EQ(after, before);
    }
}

TEST(CorrectionAdvisor, StopsWhenTheAssayCannotBeRead)
{
    testing::TempDir dir;
    ApplicationSettings settings = testing::StartupSettings(dir.path().string());
    // The header promises 2 plates of 2 x 2, eight values, but only three follow.
    settings.InputPath = dir.Write("short.mtr", "2 2 2\n1 2 3\n");
    settings.InputName = "short.mtr";
    testing::RecordingMessages messages;
    testing::RecordingProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, {}, {});
    // Run returns 0 on failure and 1 on success. A failed read must also leave one warning naming
    // the file and no half-filled list of methods.
    EXPECT_EQ(advisor.Run(), 0);
    ASSERT_EQ(messages.warnings.size(), 1u);
    EXPECT_NE(messages.warnings.front().find("short.mtr"), std::string::npos) << messages.warnings.front();
    EXPECT_EQ(advisor.Result().methods.size(), 0u);
}

}  // namespace
}  // namespace orvelle
