// The k-means run on assay files: the exact bytes of its reports and group
// files, its refusals, the range of groups, the groups dialog loop and the
// separation into one assay file per group.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/TextFiles.h"
#include "kmeans/KMeansAnalysis.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

// Answers the groups dialog from a script; 1 (skip) once it runs out.
class ScriptedChooser final : public GroupsChooser {
public:
    int AskNumberOfGroups(int proposal) override
    {
        proposals.push_back(proposal);
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<int> answers;
    std::vector<int> proposals;
};

// The k-means run as the launcher runs it, with the group dialog answered by
// `answers` in turn and a fixed seed.
struct Analysis : testing::ComputationRun {
    using ComputationRun::ComputationRun;
    int Run(const std::string& path, std::vector<int> answers = {})
    {
        chooser.answers = std::move(answers);
        return RunOnAssay<CKMeansAnalysis>(path, chooser, SeedSource{7u});
    }

    ScriptedChooser chooser;
};

std::string AssayText(int plates, int rows, int columns, std::uint64_t seed)
{
    SyntheticAssayParameters parameters;
    parameters.plates = plates;
    parameters.rows = rows;
    parameters.columns = columns;
    parameters.seed = seed;
    parameters.edgeEffect = 20.0;
    parameters.driftWells = {1, 2};
    parameters.drift = 3.0;
    return SyntheticAssayText(MakeSyntheticAssay(parameters));
}

TEST(KMeansAnalysis, WritesTheExactBytesOfReportsAndGroupFiles)
{
    TempDir dir;
    // Six plates of 1 x 2 wells in three obvious pairs; with no preparation
    // the equal-ranges start is already the best partition into 3.
    const std::string path = dir.Write("small.mtr", "6 1 2\n0 2 10 12 0 2\n0 0 10 10 20 20\n");
    Analysis a(dir);
    a.settings.KMeansLogTransform = 0;
    a.settings.KMeansNormalize = 0;
    a.settings.KMeansRemoveOutliers = 0;
    a.settings.KMeansMinGroups = 2;
    a.settings.KMeansMaxGroups = 3;
    ASSERT_EQ(a.Run(path, {3}), 1) << ::testing::PrintToString(a.messages.all);

    // SST = 139.333 + 400; K = 3: SSE 6; K = 2 (groups 1 and 2 merged): SSE 206.
    EXPECT_EQ(ReadFile(dir.File("small_1.out")),
              "\nBest result for each number of groups (K)\n out of 1 random starts for file small.mtr\n\n"
              " No. groups (K)    C-H pseudo-F-statistic\n"
              "\t2\t\t6.472492\n"
              "\t3\t\t133.333333\n"
              "\nC-H = [R-square/(K-1)]/[(1-R-square)/(n-K)] is the Calinski-Harabasz (1974)\n"
              " pseudo-F-statistic. Use the partition for which C-H is maximum.\n\n"
              "Detailed results of group membership:"
              "\n\nK = 2, groups: SSE = 206.000000, C-H = 6.472492, (2 iterations) (Random start 1), "
              "\nGroup membership: 4 2"
              "\n\nK = 3, groups: SSE = 6.000000, C-H = 133.333333, (2 iterations) (Random start 1), "
              "\nGroup membership: 2 2 2");
    EXPECT_EQ(ReadFile(dir.File("small_1.cls")),
              "2-Gr\t3-Gr\t\n"
              " 1\t 1\t\n 1\t 1\t\n 1\t 2\t\n 1\t 2\t\n 2\t 3\t\n 2\t 3\t\n");
    const std::string trailer = "\n\nPlate numbers in the source file <small.mtr>:\n";
    EXPECT_EQ(ReadFile(dir.File("small_1_gr1.mtr")),
              "2  1  2\n0.000000\t2.000000\t\n0.000000\t0.000000\t\n" + trailer + "1\t\t2\t\t\n");
    EXPECT_EQ(ReadFile(dir.File("small_1_gr2.mtr")),
              "2  1  2\n10.000000\t12.000000\t\n10.000000\t10.000000\t\n" + trailer + "3\t\t4\t\t\n");
    EXPECT_EQ(ReadFile(dir.File("small_1_gr3.mtr")),
              "2  1  2\n0.000000\t2.000000\t\n20.000000\t20.000000\t\n" + trailer + "5\t\t6\t\t\n");

    EXPECT_TRUE(a.messages.warnings.empty());
    EXPECT_EQ(a.messages.information,
              (std::vector<std::string>{
                  "k-means assay separation analysis finished\n"
                  "No. groups (K)    C-H pseudo-F-statistic   Group membership\n\n"
                  "      2\t\t6.472492\t\t 4 2\n"
                  "      3\t\t133.333333\t\t 2 2 2\n"
                  "\nDetailed results of k-means analysis are saved in files:\nsmall_1.out\nsmall_1.cls",
                  "The source file <small.mtr> is successfully separated\n"
                  "3 new files are generated and saved in current directory\n"
                  "small_1_gr1.mtr\nsmall_1_gr2.mtr\nsmall_1_gr3.mtr\n"}));
    EXPECT_EQ(a.chooser.proposals, (std::vector<int>{3}));  // the largest C-H
    EXPECT_EQ(a.progress.ranges, (std::vector<int>{50}));
    EXPECT_EQ(a.progress.steps, 13);  // 11 + 2 per start
    EXPECT_EQ(a.settings.KMeansCounter, 1);
    // Written through temporary files that are all gone.
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"small.mtr", "small_1.out", "small_1.cls",
                                                   "small_1_gr1.mtr", "small_1_gr2.mtr", "small_1_gr3.mtr"}));
}

TEST(KMeansAnalysis, TheRangeOfGroupsFollowsTheSettingsAndThePlates)
{
    struct Case {
        const char* what;
        int plates, minimum, maximum, start, starts;
        int k2, k1;
        std::vector<std::string> warnings;
        int steps;
    } cases[] = {
        {"defaults", 30, 3, 10, 0, 5, 3, 10, {}, 13},
        {"12 plates", 12, 3, 10, 0, 5, 3, 6, {kMaximumReduced}, 13},
        {"4 plates", 4, 3, 10, 0, 5, 2, 2, {kMaximumReduced}, 13},
        {"minimum above maximum", 30, 8, 4, 0, 5, 4, 8, {}, 13},
        {"random starts", 30, 3, 5, 1, 3, 3, 5, {}, 17},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("assay.mtr", AssayText(c.plates, 4, 6, 9));
        Analysis a(dir);
        a.settings.KMeansMinGroups = c.minimum;
        a.settings.KMeansMaxGroups = c.maximum;
        a.settings.KMeansStart = c.start;
        a.settings.KMeansRandomStarts = c.starts;
        ASSERT_EQ(a.Run(path), 1) << c.what;
        EXPECT_EQ(a.messages.warnings, c.warnings) << c.what;
        EXPECT_EQ(a.progress.steps, c.steps) << c.what;

        const std::string out = ReadFile(dir.File("assay_1.out"));
        const int R = c.start == 1 ? c.starts : 1;
        EXPECT_NE(out.find(Format(" out of %d random starts for file assay.mtr\n", R)), std::string::npos)
            << c.what;
        std::string header, lines;
        for (int K = c.k2; K <= c.k1; ++K) {
            header += Format("%d-Gr\t", K);
            lines += Format("\t%d\t\t", K);
            EXPECT_NE(out.find(Format("\n\nK = %d, groups: ", K)), std::string::npos) << c.what << K;
        }
        EXPECT_EQ(out.find(Format("\n\nK = %d, groups: ", c.k1 + 1)), std::string::npos) << c.what;
        EXPECT_EQ(out.find(Format("\n\nK = %d, groups: ", c.k2 - 1)), std::string::npos) << c.what;
        const std::string cls = ReadFile(dir.File("assay_1.cls"));
        EXPECT_EQ(cls.substr(0, header.size() + 1), header + "\n") << c.what;
        EXPECT_EQ(std::count(cls.begin(), cls.end(), '\n'), c.plates + 1) << c.what;
        if (c.start == 0) {
            // Equal ranges: one start, and it produced every stored result.
            size_t count = 0;
            for (size_t at = out.find("(Random start 1)"); at != std::string::npos;
                 at = out.find("(Random start 1)", at + 1))
                ++count;
            EXPECT_EQ(count, size_t(c.k1 - c.k2 + 1)) << c.what;
        }
        // The summary lists the same K in increasing order.
        ASSERT_EQ(a.messages.information.size(), 1u);
        size_t previous = 0;
        for (int K = c.k2; K <= c.k1; ++K) {
            const size_t at = a.messages.information[0].find(Format("\n      %d\t\t", K));
            EXPECT_NE(at, std::string::npos) << c.what << K;
            EXPECT_GT(at, previous) << c.what << K;
            previous = at;
        }
    }
}

TEST(KMeansAnalysis, AssaysOfTwoOrThreePlatesRunWithOneGroup)
{
    TempDir dir;
    const std::string path = dir.Write("tiny.mtr", "3 1 2\n1 2 3\n4 5 9\n");
    Analysis a(dir);
    ASSERT_EQ(a.Run(path), 1);
    EXPECT_EQ(a.messages.warnings, (std::vector<std::string>{kMaximumReduced}));
    const std::string out = ReadFile(dir.File("tiny_1.out"));
    EXPECT_NE(out.find("\t1\t\t0.000000\n"), std::string::npos) << out;
    EXPECT_NE(out.find("K = 1, groups: SSE = 0.000000, C-H = 0.000000, (0 iterations) (Random start 0), "
                       "\nGroup membership: 0"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadFile(dir.File("tiny_1.cls")), "1-Gr\t\n 0\t\n 0\t\n 0\t\n");
}

TEST(KMeansAnalysis, PartitionsTodaysPlateFormats)
{
    // 1536- and 3456-well plates, and more plates than an older fixed table
    // held, are partitioned like any other assay.
    struct Case {
        const char* what;
        int plates, rows, columns;
    } cases[] = {
        {"1536 wells", 8, 32, 48},
        {"3456 wells", 6, 48, 72},
        {"10001 plates", 10001, 1, 2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("big.mtr", AssayText(c.plates, c.rows, c.columns, 5));
        Analysis a(dir);
        a.settings.KMeansMinGroups = 2;
        a.settings.KMeansMaxGroups = 3;
        EXPECT_EQ(a.Run(path, {2}), 1) << c.what << ::testing::PrintToString(a.messages.all);
        EXPECT_TRUE(a.messages.warnings.empty()) << c.what << ::testing::PrintToString(a.messages.warnings);
        const std::string group = ReadFile(dir.File("big_1_gr1.mtr"));
        EXPECT_NE(group.find(Format("  %d  %d\n", c.rows, c.columns)), std::string::npos) << c.what;
    }
}

TEST(KMeansAnalysis, LeavesOutWellPositionsMissingOnSomePlate)
{
    // Six plates of 1 x 4 wells; well 2 is missing on plate 3 and well 4 on
    // plates 1 and 5. The partition is the one of the same plates without
    // wells 2 and 4, and the group files keep the source values, nan included.
    const std::string withMissing =
        "6 1 4\n0 2 10 12 0 2\n5 5 nan 5 5 5\n0 0 10 10 20 20\n"
        "nan 1 2 3 nan 4\n";
    const std::string complete = "6 1 2\n0 2 10 12 0 2\n0 0 10 10 20 20\n";
    std::string files[2][2];
    for (int k = 0; k < 2; ++k) {
        TempDir dir;
        const std::string path = dir.Write("plates.mtr", k == 0 ? withMissing : complete);
        Analysis a(dir);
        a.settings.KMeansMinGroups = 2;
        a.settings.KMeansMaxGroups = 3;
        ASSERT_EQ(a.Run(path, {3}), 1) << ::testing::PrintToString(a.messages.all);
        EXPECT_TRUE(a.messages.warnings.empty()) << ::testing::PrintToString(a.messages.warnings);
        ASSERT_EQ(a.messages.information.size(), k == 0 ? 3u : 2u);
        files[k][0] = ReadFile(dir.File("plates_1.out"));
        files[k][1] = ReadFile(dir.File("plates_1.cls"));
        if (k == 0) {
            EXPECT_EQ(a.messages.information[0],
                      "2 well positions are missing on some plates and are left out of the partitioning.");
            // Plates 1 and 3 form group 2; plate 3 lacks well 2.
            const std::string group = ReadFile(dir.File("plates_1_gr2.mtr"));
            EXPECT_EQ(group.substr(0, group.find("\n\n")),
                      "2  1  4\n0.000000\t10.000000\t\n5.000000\tnan\t\n0.000000\t10.000000\t\n"
                      "nan\t2.000000\t");
        }
    }
    EXPECT_EQ(files[0][0], files[1][0]);
    EXPECT_EQ(files[0][1], files[1][1]);

    // One missing position is told in the singular; nothing left is refused.
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string message;
    } cases[] = {
        {"one missing", "4 1 2\n1 2 3 nan\n1 2 5 6\n", 1,
         "1 well position is missing on some plates and is left out of the partitioning."},
        {"all missing", "4 1 2\n1 2 3 nan\nnan 2 5 6\n", 0,
         "Every well position of the assay file a.mtr is missing on some plate: no well is left to "
         "partition the plates by."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Analysis a(dir);
        a.settings.KMeansMinGroups = 2;
        a.settings.KMeansMaxGroups = 2;
        EXPECT_EQ(a.Run(dir.Write("a.mtr", c.text), {1}), c.result) << c.what;
        ASSERT_FALSE(a.messages.all.empty()) << c.what;
        EXPECT_EQ(a.messages.all[0], c.message) << c.what;
    }
}

TEST(KMeansAnalysis, CapacityFollowsTheMemory)
{
    // 24 GiB hold 100,000 plates of 3456 wells beside their values; a
    // machine of 1 GiB does not, and the larger dimension names the refusal.
    const double gib = 1024.0 * 1024.0 * 1024.0;
    struct Case {
        long long n, p;
        double memory;
        KMeansCapacity expected;
    } cases[] = {
        {100000, 3456, 24 * gib, KMeansCapacity::Fits},
        {10000, 1536, 1 * gib, KMeansCapacity::Fits},
        {100000, 3456, 1 * gib, KMeansCapacity::TooManyObjects},
        {20, 100000000, 1 * gib, KMeansCapacity::TooManyVariables},
        {5, 5, 0.0, KMeansCapacity::Fits},  // memory unknown: nothing refused here
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckCapacity(c.n, c.p, c.memory), c.expected) << c.n << " x " << c.p;
}

TEST(KMeansAnalysis, RefusesAssaysOutsideTheCapacity)
{
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"one plate", "1 2 2\n1 2 3 4\n", kTooFewPlates},
        {"missing", "", kNoInputFile},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = c.text.empty() ? dir.File("missing.mtr") : dir.Write("a.mtr", c.text);
        Analysis a(dir);
        EXPECT_EQ(a.Run(path, {2}), 0) << c.what;
        EXPECT_EQ(a.messages.all, (std::vector<std::string>{c.message})) << c.what;
        EXPECT_EQ(a.settings.KMeansCounter, 0) << c.what;
        EXPECT_TRUE(a.chooser.proposals.empty()) << c.what;
        EXPECT_EQ(FilesIn(dir).size(), c.text.empty() ? 0u : 1u) << c.what;
    }
}

TEST(KMeansAnalysis, SettingChecksStopOrGoOn)
{
    struct Case {
        const char* what;
        int minimum, maximum, start;
        int result;
        std::vector<std::string> warnings;
    } cases[] = {
        {"maximum above 100", 3, 101, 0, 0, {kGroupRange}},
        {"minimum below 2", 1, 10, 0, 0, {kGroupRange}},
        // A start mode out of range: reported twice, and the run goes on.
        {"start mode", 3, 5, 2, 1, {kWrongStartPoint, kWrongAssignMode}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("assay.mtr", AssayText(20, 2, 3, 4));
        Analysis a(dir);
        a.settings.KMeansMinGroups = c.minimum;
        a.settings.KMeansMaxGroups = c.maximum;
        a.settings.KMeansStart = c.start;
        EXPECT_EQ(a.Run(path), c.result) << c.what;
        EXPECT_EQ(a.messages.warnings, c.warnings) << c.what;
        EXPECT_EQ(a.settings.KMeansCounter, 1) << c.what;
        if (c.result == 0) {
            // Stopped after the reports were created: they stay, empty.
            EXPECT_EQ(ReadFile(dir.File("assay_1.out")), "") << c.what;
            EXPECT_EQ(ReadFile(dir.File("assay_1.cls")), "") << c.what;
        }
    }
}

// The empty reports of a refused range are notes of the failure: where the
// pipeline's fixed names hold older reports, those stay.
TEST(KMeansAnalysis, RefusedGroupsLeaveOlderReportsAsTheyWere)
{
    TempDir dir;
    const std::string path = dir.Write("assay.mtr", AssayText(20, 2, 3, 4));
    dir.Write("assay_1.out", "older report");
    Analysis a(dir);
    a.settings.KeepEarlierResults = false;
    a.settings.KMeansMinGroups = 1;
    a.settings.KMeansMaxGroups = 10;
    EXPECT_EQ(a.Run(path), 0);
    EXPECT_EQ(a.messages.warnings, std::vector<std::string>{kGroupRange});
    EXPECT_EQ(ReadFile(dir.File("assay_1.out")), "older report");
    EXPECT_EQ(ReadFile(dir.File("assay_1.cls")), "");
}

TEST(KMeansAnalysis, TheGroupsDialogIsAskedAgainUntilTheNumberFits)
{
    TempDir dir;
    const std::string path = dir.Write("assay.mtr", AssayText(12, 3, 4, 5));
    Analysis a(dir);  // groups 3..10, reduced to 3..6 for 12 plates
    ASSERT_EQ(a.Run(path, {11, 8, 2, 4}), 1);
    ASSERT_EQ(a.chooser.proposals.size(), 4u);
    EXPECT_EQ(std::vector<int>(a.chooser.proposals.begin() + 1, a.chooser.proposals.end()),
              (std::vector<int>{10, 6, 3}));
    // 8 is within the settings but above the 6 groups computed.
    EXPECT_EQ(a.messages.warnings,
              (std::vector<std::string>{kMaximumReduced, kTooManyGroups, kTooManyGroups, kTooFewGroups}));
    for (int g = 1; g <= 4; ++g)
        EXPECT_TRUE(FileExists(dir.File(Format("assay_1_gr%d.mtr", g)))) << g;
    EXPECT_FALSE(FileExists(dir.File("assay_1_gr5.mtr")));
    EXPECT_EQ(a.messages.information.size(), 2u);
}

TEST(KMeansAnalysis, GroupFilesShareTheCounterAndSkipWritesNone)
{
    TempDir dir;
    const std::string path = dir.Write("assay.mtr", AssayText(16, 2, 3, 6));
    Analysis a(dir);
    a.settings.KMeansCounter = 2;
    a.settings.KMeansMinGroups = 2;
    ASSERT_EQ(a.Run(path, {2}), 1);
    ASSERT_EQ(a.Run(path, {1}), 1);  // "Skip"
    EXPECT_EQ(FilesIn(dir),
              (std::set<std::string>{"assay.mtr", "assay_3.out", "assay_3.cls", "assay_3_gr1.mtr",
                                     "assay_3_gr2.mtr", "assay_4.out", "assay_4.cls"}));
    // One summary per run and one separation message for the first run only.
    EXPECT_EQ(a.messages.information.size(), 3u);
    EXPECT_EQ(
        a.messages.information[1].rfind("The source file <assay.mtr> is successfully separated\n2 new", 0),
        0u);
}

TEST(KMeansAnalysis, GroupFilesHoldTheSourceValuesUntransformed)
{
    TempDir dir;
    // Values with at most six decimals, so "%lf" gives them back exactly.
    std::string text = "10 2 2\n";
    for (int w = 1; w <= 4; ++w) {
        for (int p = 1; p <= 10; ++p)
            text += Format("%0.3f ", (p % 2 == 0 ? 1000.0 : 50.0) * w + p * 1.125);
        text += "\n";
    }
    const std::string path = dir.Write("raw.mtr", text);
    Analysis a(dir);  // log transform, standardisation and outlier replacement on
    a.settings.KMeansMinGroups = 2;
    ASSERT_EQ(a.Run(path, {2}), 1);

    std::optional<InputText> source = InputText::Open(path);
    NumberScanner scanner = source->Scanner();
    Assay original;
    std::string error;
    ASSERT_TRUE(ReadAssayHeader(scanner, "raw.mtr", original, error)
                && ReadAssayValues(scanner, "raw.mtr", original, error));
    int plates = 0;
    for (int g = 1; g <= 2; ++g) {
        const std::string group = ReadFile(dir.File(Format("raw_1_gr%d.mtr", g)));
        NumberScanner groupScanner(group);
        Assay part;
        ASSERT_TRUE(ReadAssayHeader(groupScanner, "group", part, error)
                    && ReadAssayValues(groupScanner, "group", part, error))
            << error;
        // The plate list after the values names the source plate of each.
        const size_t list = group.find(":\n");
        ASSERT_NE(list, std::string::npos);
        NumberScanner numbers(std::string_view(group).substr(list + 2));
        for (int k = 1; k <= part.P; ++k) {
            long long plate = 0;
            ASSERT_EQ(numbers.NextInt(plate), NumberScanner::Status::Ok);
            for (int w = 1; w <= 4; ++w)
                EXPECT_EQ(part.at(k, w), original.at(int(plate), w)) << g << " " << plate;
        }
        plates += part.P;
    }
    EXPECT_EQ(plates, 10);
}

// When no start reached a positive C-H for the chosen number of groups,
// nothing is stored for it: the run says so and writes no group file (an
// older one of the name keeps its bytes), where it used to report a
// successful separation into files without a plate. The reports, which show
// the C-H of 0, stay.
TEST(KMeansAnalysis, NoPartitionFoundForTheChosenGroupsWritesNoGroupFile)
{
    const struct {
        const char* what;
        const char* assay;
        int start, randomStarts;
    } cases[] = {
        {"zero random starts", nullptr, 1, 0},
        {"constant plates", "6 1 2\n5 5 5 5 5 5\n5 5 5 5 5 5\n", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path =
            dir.Write("a.mtr", c.assay != nullptr ? std::string(c.assay) : AssayText(12, 2, 3, 5));
        dir.Write("a_1_gr1.mtr", "an older group file\n");
        Analysis a(dir);
        a.settings.KMeansStart = c.start;
        a.settings.KMeansRandomStarts = c.randomStarts;
        a.settings.KMeansMinGroups = 2;
        a.settings.KMeansMaxGroups = 2;
        EXPECT_EQ(a.Run(path, {2}), 0) << ::testing::PrintToString(a.messages.all);
        EXPECT_EQ(a.messages.warnings.back(),
                  "No partition into 2 groups was found; no group files are written.");
        EXPECT_EQ(ReadFile(dir.File("a_1_gr1.mtr")), "an older group file\n");
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"a.mtr", "a_1.out", "a_1.cls", "a_1_gr1.mtr"}));
        ASSERT_EQ(a.messages.information.size(), 1u);  // the summary only
    }
}

TEST(KMeansAnalysis, OnlyItsOwnLogSettingTransformsTheValues)
{
    // The computation settings' UseLogTransform plays no part in this run.
    TempDir dir;
    const std::string path = dir.Write("a.mtr", AssayText(14, 3, 3, 12));
    auto report = [&](int kmeansLog, int useLog) {
        Analysis a(dir);
        a.settings.KMeansLogTransform = kmeansLog;
        a.settings.UseLogTransform = useLog;
        a.settings.KMeansNormalize = 0;  // standardisation would hide a mere scaling
        EXPECT_EQ(a.Run(path), 1);
        return ReadFile(dir.File("a_1.out"));
    };
    const std::string plain = report(0, 0);
    EXPECT_EQ(report(0, 1), plain);
    EXPECT_NE(report(1, 0), plain);
    EXPECT_EQ(report(1, 1), report(1, 0));
}

TEST(KMeansAnalysis, NeverWritesOverTheSourceAssay)
{
    // The working directory holds a link to the source under the name of a
    // result of the run.
    for (const char* name : {"a_1_gr2.mtr", "a_1.out"}) {
        TempDir dir;
        std::filesystem::create_directory(dir.File("in"));
        std::filesystem::create_directory(dir.File("out"));
        const std::string source = AssayText(10, 2, 2, 8);
        const std::string path = dir.Write("in/a.mtr", source);
        std::filesystem::create_symlink(path, dir.File(std::string("out/") + name));
        Analysis a(dir);
        a.settings.WorkingDirectory = dir.File("out");
        a.settings.KMeansMinGroups = 2;
        EXPECT_EQ(a.Run(path, {2}), 0) << name;
        EXPECT_EQ(ReadFile(path), source) << name;
        ASSERT_FALSE(a.messages.warnings.empty()) << name;
        EXPECT_EQ(
            a.messages.warnings.back(),
            Format("The result file %s is the source file <a.mtr> itself: it is not overwritten.", name));
    }
}

TEST(KMeansAnalysis, AFailedGroupFileLeavesNoPartialFile)
{
    TempDir dir;
    const std::string path = dir.Write("a.mtr", AssayText(10, 2, 2, 8));
    std::filesystem::create_directory(dir.File("a_1_gr2.mtr"));  // cannot be replaced by a file
    Analysis a(dir);
    a.settings.KMeansMinGroups = 2;
    a.settings.KMeansMaxGroups = 5;
    EXPECT_EQ(a.Run(path, {2}), 0);
    EXPECT_EQ(a.messages.warnings, (std::vector<std::string>{kCannotWrite}));
    // The group files land as one set: the first is not left alone either.
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"a.mtr", "a_1.out", "a_1.cls", "a_1_gr2.mtr"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("a_1_gr2.mtr")));
    EXPECT_EQ(a.messages.information.size(), 1u);  // the summary, no separation message
}

}  // namespace
}  // namespace orvelle
