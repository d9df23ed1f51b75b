// orvelle-batch kmeans: the tool writes the files of the desktop run with the
// same settings and seed, answers the groups dialog from --groups, and
// refuses what the dialogs refuse.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "kmeans/KMeansAnalysis.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::ExpectToolAnswers;
using testing::Quoted;
using testing::RunTool;
using testing::ToolAnswer;
using testing::ToolRun;

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

// Runs the kmeans command of the batch tool in a scratch directory and checks its exit status, its
// two output streams and the files it leaves. The first test repeats one run through
// CKMeansAnalysis with equal settings and compares the files of both; FixedGroups gives that run
// the number of groups which the tool takes from --groups. The other tests go through accepted and
// refused group numbers, then the refusals of the command line. Each test makes its own input
// before the runs that read it.
class FixedGroups final : public GroupsChooser {
public:
    explicit FixedGroups(int groups) : groups_(groups) {}
    // The argument is ignored, so the answer stays the same whatever the analysis passes in.
    int AskNumberOfGroups(int) override { return groups_; }

private:
    int groups_;
};

TEST(BatchKMeans, WritesWhatTheDesktopRunWrites)
{
    TempDir dir;
    ToolRun gen = RunTool(dir,
                          "generate --plates 24 --rows 4 --columns 6 --edge-effect 8 --drift-wells 1,2,3 "
                          "--drift 2 --seed 4 '"
                              + dir.File("a.mtr") + "'");
    ASSERT_EQ(gen.status, 0) << gen.err;
    // Both runs give their files the same names, so each needs a directory of its own.
    std::filesystem::create_directory(dir.File("tool"));
    std::filesystem::create_directory(dir.File("lib"));

    // Each option has its counterpart in the settings, the chooser or the seed of the library run
    // below. Change both sides together, or the file comparison fails.
    ToolRun run = RunTool(dir,
                          "kmeans --no-remove-outliers --outlier-sigma 2.5 --distance chord --start random "
                          "--random-starts 3 --seed 99 --min-groups 2 --max-groups 6 --groups 3 "
                          "--workdir '"
                              + dir.File("tool") + "' '" + dir.File("a.mtr") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind from position 0 can match only at the very start, so the summary must come first.
    EXPECT_EQ(run.out.rfind("k-means assay separation analysis finished\n", 0), 0u) << run.out;
    // The 3 counts the group files alone: five files are written, and a_1.out and a_1.cls are not
    // among the three.
    EXPECT_NE(run.out.find("The source file <a.mtr> is successfully separated\n3 new files"),
              std::string::npos);

    // The same run through the library, as the desktop application does it.
    testing::ComputationRun library(dir.File("lib"));
    ApplicationSettings& settings = library.settings;
    settings.KMeansRemoveOutliers = 0;
    settings.KMeansOutlierSigma = 2.5f;
    settings.KMeansDistance = kChord;
    settings.KMeansStart = 1;
    settings.KMeansRandomStarts = 3;
    settings.KMeansMinGroups = 2;
    settings.KMeansMaxGroups = 6;
    FixedGroups three(3);
    // With a random start the seed decides the result, so 99 must equal the --seed above.
    ASSERT_EQ(library.RunOnAssay<CKMeansAnalysis>(dir.File("a.mtr"), three, SeedSource{99u}), 1);
    const std::vector<std::string>& information = library.messages.information;
    // Stops the test before information[1] is read from a shorter list.
    ASSERT_EQ(information.size(), 2u);
    // The summary, then the path of every file written.
    std::string paths;
    // The order counts, since the paths are compared as one string: .out, .cls, then the groups
    // upwards.
    for (const char* name : {"a_1.out", "a_1.cls", "a_1_gr1.mtr", "a_1_gr2.mtr", "a_1_gr3.mtr"})
        paths += dir.File("tool") + "/" + name + "\n";
    EXPECT_EQ(run.out, information[0] + "\n" + information[1] + "\n" + paths);

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("lib")))
        names.insert(entry.path().filename().string());
    // A directory is listed in no fixed order; the set sorts the names, and equality also catches
    // a surplus file.
    EXPECT_EQ(names,
              (std::set<std::string>{"a_1.out", "a_1.cls", "a_1_gr1.mtr", "a_1_gr2.mtr", "a_1_gr3.mtr"}));
    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(dir.File("tool/" + name)), ReadFile(dir.File("lib/" + name))) << name;
}

TEST(BatchKMeans, GroupsOutsideTheRangeAreRefused)
{
    TempDir dir;
    ASSERT_EQ(RunTool(dir, "generate --plates 12 --rows 2 --columns 3 '" + dir.File("a.mtr") + "'").status,
              0);
    struct Case {
        const char* groups;
        int status;
        const char* message;  // on standard error, or nullptr for none
        int files;            // group files written
    } cases[] = {
        {"", 0, nullptr, 0},
        {"--groups 1", 0, nullptr, 0},
        {"--groups 4", 0, nullptr, 4},
        {"--groups 11", 1, "a.mtr: The entered number of groups is too high.", 0},
        {"--groups 8", 1, "a.mtr: The entered number of groups is too high.", 0},  // above 12 / 2
        {"--groups 2", 1, "a.mtr: The entered number of groups is too low.", 0},
    };
    // Twelve plates bring the upper limit down to 12 / 2 = 6: 4 passes, 8 and 11 are too high, 2
    // is too low. 1 ends like no option at all, with status 0 and no group files.
    for (const Case& c : cases) {
        // c refers into the array, so the difference is the row's index, giving w0 to w5. A copy
        // of the row would break this.
        const std::string work = dir.File(std::string("w") + std::to_string(&c - cases));
        std::filesystem::create_directory(work);
        ToolRun run = RunTool(
            dir, std::string("kmeans ") + c.groups + " --workdir '" + work + "' '" + dir.File("a.mtr") + "'");
        EXPECT_EQ(run.status, c.status) << c.groups << ": " << run.err;
        // Rows that succeed hold a null message, which find must not be given.
        if (c.message) {
            EXPECT_NE(run.err.find(c.message), std::string::npos) << c.groups << ": " << run.err;
        }
        EXPECT_NE(run.err.find("a.mtr: k1 is reduced to n/2"), std::string::npos) << c.groups;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            files += entry.path().filename().string().find("_gr") != std::string::npos;
        EXPECT_EQ(files, c.files) << c.groups;
        // The .out file is expected of refused rows too: a bad number of groups costs only the
        // group files.
        EXPECT_TRUE(FileExists(work + "/a_1.out")) << c.groups;
    }
}

TEST(BatchKMeans, UsageErrorsAndHelp)
{
    TempDir dir;
    // Status 2 is a faulty command line, 1 a file that cannot be opened. No a.mtr is made here, so
    // the rows naming it must be refused before any file is read.
    const ToolAnswer cases[] = {
        {"kmeans --help", 0, "--distance D"},
        {"--help", 0, "kmeans"},
        {"kmeans", 2, "no assay file named"},
        {"kmeans a.mtr b.mtr", 2, "name one assay file"},
        {"kmeans --distance manhattan a.mtr", 2,
         "--distance needs euclidean, chord, chi-square-metric or chi-square-distance, not 'manhattan'"},
        {"kmeans --start middle a.mtr", 2, "--start needs equal-ranges or random"},
        {"kmeans --max-groups 101 a.mtr", 2, "--max-groups needs an integer between 2 and 100"},
        {"kmeans --min-groups 1 a.mtr", 2, "--min-groups needs an integer between 2 and 100"},
        {"kmeans --outlier-sigma 150 a.mtr", 2, "--outlier-sigma needs a number between 0 and 100"},
        {"kmeans --seed -1 a.mtr", 2, "--seed needs an integer between 0 and 4294967295"},
        {"kmeans --random-starts x a.mtr", 2, "needs an integer"},
        {"kmeans '" + dir.File("missing.mtr") + "'", 1, "missing.mtr: No Input File Open"},
    };
    ExpectToolAnswers(dir, cases);
}

}  // namespace
}  // namespace orvelle
