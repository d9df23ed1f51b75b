// Hit selection: the strict thresholds on the side of the assay type, the
// counts per well, the exact .hit bytes and the numbering of the results.
#include <gtest/gtest.h>

#include <cmath>

#include "compute/SelectHits.h"
#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

using Selection = testing::AssayRun<CSelectHits>;

TEST(SelectHits, ThresholdsAreStrictAndOnTheSideOfTheAssay)
{
    TempDir dir;
    // One plate of 1 x 3 wells reading -1, 0, 1: mean 0 and sd 1, so the
    // z-scores are exactly -1.0, 0.0 and 1.0.
    const std::string assay = dir.Write("edge.mtr", "1 1 3\n-1\n0\n1\n");
    const float justBelowOne = std::nextafter(1.0f, 0.0f);
    struct Case {
        int inhibition;
        float sigma;
        const char* counts;
    } cases[] = {
        {1, 1.0f, "0\t0\t0\t"},          // -1.0 is not below -1.0
        {1, justBelowOne, "1\t0\t0\t"},  // but it is below a threshold a hair closer to 0
        {0, 1.0f, "0\t0\t0\t"},          // +1.0 is not above 1.0
        {0, justBelowOne, "0\t0\t1\t"},  // the high side: -1.0 never counts
        {1, 0.0f, "1\t0\t0\t"},          // sigma 0: below the plate mean
        {0, -2.0f, "1\t1\t1\t"},         // a negative sigma moves the threshold across the mean
    };
    for (const Case& c : cases) {
        Selection s(dir);
        s.settings.UseLogTransform = 0;
        s.settings.InhibitionAssay = c.inhibition;
        s.settings.HitSigma = c.sigma;
        ASSERT_EQ(s.Run(assay), 1) << (s.messages.all.empty() ? "" : s.messages.all[0]);
        EXPECT_EQ(ReadFile(s.settings.OutputPath), std::string(" 1  3\n") + c.counts)
            << "inhibition " << c.inhibition << ", sigma " << c.sigma;
    }
}

TEST(SelectHits, APlateOfEqualValuesAddsNoHit)
{
    TempDir dir;
    // Plate 1 reads 5 in every well (z-scores 0 / 0), plate 2 reads -1, 0, 1.
    // With sigma -1 every finite z-score below 1 is a hit.
    const std::string assay = dir.Write("flat.mtr", "2 1 3\n5 -1\n5 0\n5 1\n");
    Selection s(dir);
    s.settings.UseLogTransform = 0;
    s.settings.HitSigma = -1.0f;
    ASSERT_EQ(s.Run(assay), 1);
    EXPECT_EQ(ReadFile(s.settings.OutputPath), " 1  3\n1\t1\t0\t");
}

// The counts that a plain reading of the rule gives: per plate the z-scores
// row after row, then the comparison.
std::vector<int> ExpectedCounts(const Assay& assay, bool inhibition, double sigma)
{
    std::vector<int> counts(size_t(assay.Wells()), 0);  // row after row
    for (int p = 1; p <= assay.P; ++p) {
        std::vector<double> z;
        for (int r = 1; r <= assay.R; ++r)
            for (int c = 1; c <= assay.C; ++c)
                z.push_back(assay.at(p, (c - 1) * assay.R + r));
        StandardizeValues(z);
        for (size_t i = 0; i < z.size(); ++i)
            counts[i] += inhibition ? z[i] < -sigma : z[i] > sigma;
    }
    return counts;
}

TEST(SelectHits, CountsAWellThatIsAlwaysLowestOnEveryPlateAndWritesTheFile)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 10;
    q.rows = 8;
    q.columns = 12;
    q.seed = 7;
    Assay assay = MakeSyntheticAssay(q);
    const int lowWell = 20;  // row 4, column 3
    for (int p = 1; p <= assay.P; ++p)
        assay.at(p, lowWell) = 1.0;  // far below the base of 100
    const std::string path = dir.Write("screen.mtr", SyntheticAssayText(assay));
    const Assay written = [&] {
        // The file holds four decimals: the expectation starts from what it holds.
        Assay a = assay;
        for (double& v : a.values)
            EXPECT_TRUE(ParseNumber(Format("%.4f", v), v));
        return a;
    }();

    for (int inhibition : {1, 0}) {
        Selection s(dir);
        s.settings.UseLogTransform = 0;
        s.settings.InhibitionAssay = inhibition;
        ASSERT_EQ(s.Run(path), 1);
        EXPECT_EQ(s.progress.steps, 3 + assay.P);

        const std::vector<int> counts = ExpectedCounts(written, inhibition == 1, 1.0);
        std::string expected = " 8 12";
        for (int r = 0; r < 8; ++r) {
            expected += '\n';
            for (int c = 0; c < 12; ++c)
                expected += Format("%d\t", counts[size_t(r * 12 + c)]);
        }
        const std::string text = ReadFile(s.settings.OutputPath);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.back(), '\t');

        // The very low well is a hit on all ten plates of the inhibition
        // assay and on none otherwise; every count lies between 0 and P.
        EXPECT_EQ(counts[size_t(3 * 12 + 2)], inhibition == 1 ? 10 : 0);
        for (int count : counts) {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, 10);
        }
    }
}

TEST(SelectHits, NamesResultsAndCountsOnAcrossAssays)
{
    TempDir dir;
    const std::string screen = dir.Write("screen.mtr", "2 1 3\n1 4\n2 5\n3 7\n");
    Selection s(dir);
    ASSERT_EQ(s.Run(screen), 1);
    EXPECT_EQ(s.settings.OutputName, "screen_1-LOG.hit");
    EXPECT_EQ(s.settings.OutputPath, dir.File("screen_1-LOG.hit"));
    ASSERT_EQ(s.Run(screen), 1);
    EXPECT_EQ(s.settings.OutputName, "screen_2-LOG.hit");

    // A missing input leaves the counter; an unwritable directory keeps its increase.
    EXPECT_EQ(s.Run(dir.File("missing.mtr")), 0);
    EXPECT_EQ(s.messages.warnings.back(), "No Input File Open");
    EXPECT_EQ(s.settings.HitCounter, 2);
    s.settings.WorkingDirectory = dir.File("no/such/dir");
    EXPECT_EQ(s.Run(screen), 0);
    EXPECT_EQ(s.messages.warnings.back(), "Can't write in that directory");
    EXPECT_EQ(s.settings.HitCounter, 3);

    s.settings.WorkingDirectory = dir.path().string();
    s.settings.UseLogTransform = 0;
    ASSERT_EQ(s.Run(screen), 1);
    EXPECT_EQ(s.settings.OutputName, "screen_4.hit");
    EXPECT_TRUE(FileExists(dir.File("screen_4.hit")));
}

TEST(SelectHits, TakesTheLogarithmOfTheValuesFirst)
{
    TempDir dir;
    // 1 x 4 wells reading 1, 10, 100, 1000: in their logarithms (equally
    // spaced) the last z-score is 1.16, in the values themselves 1.49.
    const std::string assay = dir.Write("log.mtr", "1 1 4\n1\n10\n100\n1000\n");
    const struct {
        int log;
        const char* counts;
    } cases[] = {{1, "0\t0\t0\t0\t"}, {0, "0\t0\t0\t1\t"}};
    for (const auto& c : cases) {
        Selection s(dir);
        s.settings.UseLogTransform = c.log;
        s.settings.InhibitionAssay = 0;
        s.settings.HitSigma = 1.3f;  // between the two
        ASSERT_EQ(s.Run(assay), 1);
        EXPECT_EQ(ReadFile(s.settings.OutputPath), std::string(" 1  4\n") + c.counts) << c.log;
    }
}

TEST(SelectHits, RefusesAGarbledAssay)
{
    TempDir dir;
    const std::string assay = dir.Write("bad.mtr", "2 1 2\n1 2\n3 x\n");
    Selection s(dir);
    EXPECT_EQ(s.Run(assay), 0);
    ASSERT_EQ(s.messages.warnings.size(), 1u);
    EXPECT_NE(s.messages.warnings[0].find("bad.mtr holds \"x\""), std::string::npos)
        << s.messages.warnings[0];
}

}  // namespace
}  // namespace orvelle
