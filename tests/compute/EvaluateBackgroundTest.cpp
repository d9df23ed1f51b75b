// Background evaluation: the exact .bgr bytes, the outlier rule, and the
// common failures of the computation frame.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>

#include "compute/EvaluateBackground.h"
#include "core/TextFormat.h"
#include "io/ResultName.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

using Evaluation = testing::AssayRun<CEvaluateBackground>;

TEST(EvaluateBackground, WritesTheExactBytesOfA2x3Background)
{
    TempDir dir;
    // Two plates whose standardised values are known: plate 2 is plate 1
    // times 10, so both give the same z-scores.
    const std::string assay = dir.Write("ab.mtr", "2 2 3\n1 10\n4 40\n2 20\n5 50\n3 30\n6 60\n");
    Evaluation e(dir);
    e.settings.UseLogTransform = 0;
    e.settings.RemoveOutliers = 0;
    ASSERT_EQ(e.Run(assay), 1) << (e.messages.all.empty() ? "" : e.messages.all[0]);
    EXPECT_EQ(e.settings.OutputName, "ab_1.bgr");
    EXPECT_EQ(e.progress.ranges, std::vector<int>{5});
    EXPECT_EQ(e.progress.steps, 5);
    // Plate by rows: 1 2 3 / 4 5 6, mean 3.5, sd sqrt(3.5).
    const double sd = std::sqrt(3.5);
    std::string expected = " 2  3";
    for (int r = 0; r < 2; ++r) {
        expected += "\n";
        for (int c = 0; c < 3; ++c) {
            char value[64];
            std::snprintf(value, sizeof value, "%lf  ", (1 + r * 3 + c - 3.5) / sd);
            expected += value;
        }
    }
    EXPECT_EQ(ReadFile(e.settings.OutputPath), expected);
}

// A computation works on its own copy of the settings, taken when it is
// made: what the caller changes afterwards does not reach the run, and
// what the run changes (its result's name, the counter) reaches the
// caller's record when it ends, beside the caller's own change.
TEST(EvaluateBackground, RunsOnItsOwnCopyOfTheSettingsAndHandsBackItsResult)
{
    TempDir dir;
    const std::string assay = dir.Write("ab.mtr", "2 2 3\n1 10\n4 40\n2 20\n5 50\n3 30\n6 60\n");
    Evaluation e(dir);
    e.settings.InputPath = assay;
    e.settings.InputName = "ab.mtr";
    const int counter = e.settings.BgrCounter;
    ComputationContext context{e.settings, e.messages, e.progress};
    CEvaluateBackground computation(context);
    e.settings.InputPath = dir.path().string() + "/missing.mtr";  // too late for this run
    e.settings.LegendMaximum = 9.0f;
    ASSERT_EQ(computation.Run(), 1) << (e.messages.all.empty() ? "" : e.messages.all[0]);
    EXPECT_EQ(e.settings.OutputName, "ab_1-LOG.bgr");
    EXPECT_TRUE(FileExists(e.settings.OutputPath));
    EXPECT_EQ(e.settings.BgrCounter, counter + 1);
    EXPECT_EQ(e.settings.InputPath, dir.path().string() + "/missing.mtr");
    EXPECT_EQ(e.settings.LegendMaximum, 9.0f);
}

// The z-scores of values, and those after the value at `outlier` was set to
// 0.0 and the plate standardised once more.
std::vector<double> ZScores(std::vector<double> values, int outlier = -1)
{
    StandardizeValues(values);
    if (outlier >= 0) {
        values[size_t(outlier)] = 0.0;
        StandardizeValues(values);
    }
    return values;
}

TEST(EvaluateBackground, OutlierThresholdIsStrict)
{
    TempDir dir;
    // One plate of 3 x 3: eight zeros and a one (well 9, row 3 column 3).
    const std::string assay = dir.Write("o.mtr", "1 3 3\n0\n0\n0\n0\n0\n0\n0\n0\n1\n");
    const std::vector<double> plain = ZScores({0, 0, 0, 0, 0, 0, 0, 0, 1});
    const float z = static_cast<float>(plain[8]);

    struct Case {
        float sigma;
        int outlier;
    } cases[] = {
        {std::nextafter(z, 10.0f), -1},  // just above the z-score: kept
        {std::nextafter(z, 0.0f), 8},    // just below: an outlier
    };
    for (const Case& c : cases) {
        Evaluation e(dir);
        e.settings.UseLogTransform = 0;
        e.settings.OutlierSigma = c.sigma;
        ASSERT_EQ(e.Run(assay), 1);
        // With P = 1 the background is the plate's z-scores, not divided.
        const std::vector<double> z = ZScores({0, 0, 0, 0, 0, 0, 0, 0, 1}, c.outlier);
        std::string expected = " 3  3";
        for (int r = 0; r < 3; ++r) {
            expected += "\n";
            for (int col = 0; col < 3; ++col)
                expected += Format("%lf  ", z[size_t(col * 3 + r)]);
        }
        EXPECT_EQ(ReadFile(e.settings.OutputPath), expected) << c.sigma;
    }
}

TEST(EvaluateBackground, OutlierPlatesLeaveTheDivisor)
{
    TempDir dir;
    // 4 plates of 1 x 4 wells. Plates 1 to 3 read 1 2 3 4 (no z-score beyond
    // 1.4); plate 4 reads 1 2 3 30, and only its 30 is an outlier at 1.4.
    const std::string assay = dir.Write("d.mtr", "4 1 4\n1 1 1 1\n2 2 2 2\n3 3 3 3\n4 4 4 30\n");
    Evaluation e(dir);
    e.settings.UseLogTransform = 0;
    e.settings.OutlierSigma = 1.4f;
    ASSERT_EQ(e.Run(assay), 1);

    const std::vector<double> ordinary = ZScores({1, 2, 3, 4});
    const std::vector<double> last = ZScores({1, 2, 3, 30}, 3);
    std::string expected = " 1  4\n";
    for (size_t w = 0; w < 4; ++w) {
        const double sum = ordinary[w] + ordinary[w] + ordinary[w] + last[w];
        // Well 4 was an outlier on one plate: divided by 3, its re-standardised
        // value still in the sum.
        expected += Format("%lf  ", sum / (w == 3 ? 3.0 : 4.0));
    }
    EXPECT_EQ(ReadFile(e.settings.OutputPath), expected);
}

TEST(EvaluateBackground, AValueStandardisedTo0Over0IsNoMissingOne)
{
    // Only a well the assay has no value for is missing ("nan" where it is
    // missing on every plate). A plate standardised to 0 / 0, because every
    // value of it is an outlier or it holds one value throughout, puts its
    // nan into the mean as the arithmetic made it ("-nan").
    struct Case {
        const char* what;
        const char* assay;  // 3 plates of 2 x 3, one well per line
        float sigma;        // 0: every value is an outlier
        const char* expected;
    } cases[] = {
        {"every value an outlier", "3 2 3\n1.5 7 2\n2.5 4 3\n3.5 9 1\n4.5 1 6\n5.5 3 2\n6.5 8 8\n", 0.0f,
         " 2  3\n-nan  -nan  -nan  \n-nan  -nan  -nan  "},
        {"plate 2 of one value", "3 2 3\n1.5 4 2\n2.5 4 3\n3.5 4 1\n4.5 4 6\n5.5 4 2\n6.5 4 8\n", 3.0f,
         " 2  3\n-nan  -nan  -nan  \n-nan  -nan  -nan  "},
        {"every value an outlier, well 1 missing on every plate, well 2 on plate 1",
         "3 2 3\nnan nan nan\nnan 4 3\n3.5 9 1\n4.5 1 6\n5.5 3 2\n6.5 8 8\n", 0.0f,
         " 2  3\nnan  -nan  -nan  \n-nan  -nan  -nan  "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Evaluation e(dir);
        e.settings.UseLogTransform = 0;
        e.settings.RemoveOutliers = 1;
        e.settings.OutlierSigma = c.sigma;
        ASSERT_EQ(e.Run(dir.Write("u.mtr", c.assay)), 1) << c.what;
        EXPECT_EQ(ReadFile(e.settings.OutputPath), c.expected) << c.what;
    }
}

TEST(EvaluateBackground, NumbersAcrossAssaysAndAfterFailures)
{
    TempDir dir;
    const std::string a = dir.Write("a.mtr", "2 1 2 1 2 3 5");
    const std::string b = dir.Write("b.2.mtr", "2 1 2 1 2 3 5");
    Evaluation e(dir);
    ASSERT_EQ(e.Run(a), 1);
    EXPECT_EQ(e.settings.OutputName, "a_1-LOG.bgr");

    // A missing input: "No Input File Open" and no counter change.
    EXPECT_EQ(e.Run(dir.File("missing.mtr")), 0);
    EXPECT_EQ(e.messages.warnings.back(), "No Input File Open");
    EXPECT_EQ(e.settings.BgrCounter, 1);

    // An unwritable working directory: the counter keeps its increase.
    e.settings.WorkingDirectory = dir.File("no/such/dir");
    EXPECT_EQ(e.Run(b), 0);
    EXPECT_EQ(e.messages.warnings.back(), "Can't write in that directory");
    EXPECT_EQ(e.settings.BgrCounter, 2);

    e.settings.WorkingDirectory = dir.path().string() + "/";
    ASSERT_EQ(e.Run(b), 1);
    EXPECT_EQ(e.settings.OutputName, "b_3-LOG.bgr");
    EXPECT_EQ(e.settings.OutputPath, dir.File("b_3-LOG.bgr"));
}

TEST(EvaluateBackground, RefusesAShortAssayAndSaysWhy)
{
    TempDir dir;
    const std::string path = dir.Write("plate_run.mtr", "2 8 12\n1 2 3\n");
    Evaluation e(dir);
    EXPECT_EQ(e.Run(path), 0);
    ASSERT_EQ(e.messages.warnings.size(), 1u);
    EXPECT_EQ(e.messages.warnings[0],
              "The assay file plate_run.mtr is incomplete: 192 values expected, 3 found");
}

TEST(EvaluateBackground, NoWindowNoWork)
{
    TempDir dir;
    const std::string a = dir.Write("a.mtr", "2 1 2 1 2 3 5");
    Evaluation e(dir);
    e.progress.refuse = true;
    EXPECT_EQ(e.Run(a), 0);
    EXPECT_EQ(e.messages.warnings, std::vector<std::string>{"Can't create a window with these attributes"});
    EXPECT_EQ(e.settings.BgrCounter, 0);
    EXPECT_FALSE(FileExists(dir.File("a_1-LOG.bgr")));
}

TEST(EvaluateBackground, OtherHitSettingsPlayNoPart)
{
    TempDir dir;
    const std::string a = dir.Write("a.mtr", "3 2 2 1 4 2 8 3 6 5 1 2 9 9 3");
    Evaluation first(dir), second(dir);
    second.settings.InhibitionAssay = 0;
    second.settings.HitSigma = 0.1f;
    ASSERT_EQ(first.Run(a), 1);
    const std::string one = ReadFile(first.settings.OutputPath);
    ASSERT_EQ(second.Run(a), 1);  // same counter start: same name, overwritten
    EXPECT_EQ(ReadFile(second.settings.OutputPath), one);
}

}  // namespace
}  // namespace orvelle
