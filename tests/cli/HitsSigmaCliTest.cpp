// orvelle-batch hits, well-correction and sigma: the tool writes what the
// desktop commands write with the same settings and counters, and fails
// loudly with a non-zero status.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "compute/SelectHits.h"
#include "compute/SigmaDistribution.h"
#include "compute/WellCorrection.h"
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

// Two generated assays, a.mtr and b.mtr, in the directory.
void WriteAssays(const TempDir& dir)
{
    // The two assays differ in plate count and seed, and only the first has an edge effect, so a
    // result computed from the wrong file should not match the expected one.
    ToolRun a = RunTool(dir, "generate --plates 30 --rows 4 --columns 6 --edge-effect 5 --seed 3 "
                                 + Quoted(dir.File("a.mtr")));
    ToolRun b =
        RunTool(dir, "generate --plates 25 --rows 4 --columns 6 --seed 4 " + Quoted(dir.File("b.mtr")));
    // ASSERT_EQ returns from the enclosing function on failure, which is why this helper returns
    // void.
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
}

// Runs a computation through the library on `assay`, as the desktop
// launcher does, with the settings that `adjust` sets; returns the result path.
template <class T, class... Extra>
std::string RunLibrary(const std::string& assay, const std::string& workdir,
                       const std::function<void(ApplicationSettings&)>& adjust, Extra&&... extra)
{
    // An existing directory is not an error here, so a test may call this twice with the same
    // workdir.
    std::filesystem::create_directories(workdir);
    testing::ComputationRun library(workdir);
    adjust(library.settings);
    // This is EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value. The
    // message list may be empty, so it is checked before its first entry is printed.
    EXPECT_EQ(library.RunOnAssay<T>(assay, std::forward<Extra>(extra)...), 1)
        << (library.messages.all.empty() ? "" : library.messages.all[0]);
    // The path is read only after the run: the hits and sigma tests never set it, yet expect a
    // name built from the assay and its counter.
    return library.settings.OutputPath;
}

TEST(BatchHits, WritesWhatTheDesktopCommandWrites)
{
    TempDir dir;
    WriteAssays(dir);
    // Two assays go into one command so that the counter has to advance between them.
    ToolRun run = RunTool(dir, "hits --no-inhibition --hit-sigma 1.5 --workdir " + Quoted(dir.path().string())
                                   + " " + Quoted(dir.File("a.mtr")) + " " + Quoted(dir.File("b.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    // Paths come out one per line in command order. The number in the name starts at 1, and -LOG
    // appears because the log transform was left on.
    EXPECT_EQ(run.out, dir.File("a_1-LOG.hit") + "\n" + dir.File("b_2-LOG.hit") + "\n");

    const std::string library =
        RunLibrary<CSelectHits>(dir.File("b.mtr"), dir.File("lib"), [](ApplicationSettings& s) {
            s.InhibitionAssay = 0;
            s.HitSigma = 1.5f;
            // The setting counts from zero and the file name from one, so 1 gives b_2.
            s.HitCounter = 1;  // the second assay of the command
        });
    EXPECT_EQ(FileNameOf(library), "b_2-LOG.hit");
    EXPECT_EQ(ReadFile(library), ReadFile(dir.File("b_2-LOG.hit")));

    // A new command starts counting again, hence a_1. Without the log transform the name loses
    // -LOG, so this run does not overwrite the earlier a_1-LOG.hit.
    run = RunTool(dir,
                  "hits --no-log --workdir " + Quoted(dir.path().string()) + " " + Quoted(dir.File("a.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string plain = RunLibrary<CSelectHits>(dir.File("a.mtr"), dir.File("lib"),
                                                      [](ApplicationSettings& s) { s.UseLogTransform = 0; });
    EXPECT_EQ(ReadFile(plain), ReadFile(dir.File("a_1.hit")));
}

TEST(BatchSigma, WritesWhatTheDesktopCommandWritesInBothModes)
{
    TempDir dir;
    WriteAssays(dir);
    // Each case pairs command options with the equivalent settings. Where one side names a mode
    // and the other does not, as with --mode hit-rate in the second case, the comparison also pins
    // the default.
    const struct {
        std::string options;
        std::function<void(ApplicationSettings&)> adjust;
    } cases[] = {
        {"--hit-rate 10", [](ApplicationSettings& s) { s.SigmaHitRate = 10.0; }},
        {"--no-inhibition --no-log --mode hit-rate",
         [](ApplicationSettings& s) {
             s.InhibitionAssay = 0;
             s.UseLogTransform = 0;
         }},
        {"--mode mean-sigma --mean-sigma 1.2",
         [](ApplicationSettings& s) {
             s.SigmaSelection = 1;
             s.SigmaMeanSigma = 1.2;
         }},
    };
    for (const auto& c : cases) {
        // Since c is a reference into the array, subtracting the array start gives its index:
        // tool-0, tool-1, tool-2. Separate directories keep one case's results from replacing
        // another's.
        const std::string out = dir.File("tool-" + std::to_string(&c - cases));
        std::filesystem::create_directories(out);
        ToolRun run = RunTool(dir, "sigma " + c.options + " --workdir " + Quoted(out) + " "
                                       + Quoted(dir.File("a.mtr")) + " " + Quoted(dir.File("b.mtr")));
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
        // The output is two lines, and the text after the first newline is the path for b.mtr. If
        // there were no newline, npos + 1 would wrap to 0 and the whole output would be kept.
        const std::string second = run.out.substr(run.out.find('\n') + 1);
        // An empty string must stop the test here, because size() - 1 below would wrap around.
        ASSERT_FALSE(second.empty()) << run.out;
        const std::string tool = second.substr(0, second.size() - 1);
        const std::string library =
            RunLibrary<CSigmaDistribution>(dir.File("b.mtr"), dir.File("lib"), [&](ApplicationSettings& s) {
                c.adjust(s);
                // Only the second assay is compared, so the library needs the counter the tool has
                // reached by then.
                s.SgmCounter = 1;
            });
        // The two results lie in different directories, so only the file names can agree.
        EXPECT_EQ(FileNameOf(tool), FileNameOf(library)) << c.options;
        EXPECT_EQ(ReadFile(tool), ReadFile(library)) << c.options;
    }
}

TEST(BatchSigma, AFailedAssayLeavesItsHeaderAndTheCountGoesOn)
{
    TempDir dir;
    WriteAssays(dir);
    // A mean sigma of 100 is too big for both assays, so the second one is reached only if the
    // tool carries on after a failure.
    ToolRun run =
        RunTool(dir, "sigma --mode mean-sigma --mean-sigma 100 --workdir " + Quoted(dir.path().string()) + " "
                         + Quoted(dir.File("a.mtr")) + " " + Quoted(dir.File("b.mtr")));
    EXPECT_EQ(run.status, 1);
    // A failed assay's path is not printed, even though its file exists.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("a.mtr: Mean Sigma is too big"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("b.mtr: Mean Sigma is too big"), std::string::npos) << run.err;
    // What remains is the 4 rows and 6 columns given to generate, with no newline after them. The
    // 2 in the second name shows that a failed assay still uses up a number.
    EXPECT_EQ(ReadFile(dir.File("a_1-LOG.sgm")), " 4  6");
    EXPECT_EQ(ReadFile(dir.File("b_2-LOG.sgm")), " 4  6");
}

TEST(BatchWellCorrection, WritesWhatTheDesktopCommandWrites)
{
    TempDir dir;
    WriteAssays(dir);
    std::filesystem::create_directories(dir.File("tool-reports"));
    ToolRun run =
        RunTool(dir, "well-correction --outlier-sigma 2.5 --reports-dir " + Quoted(dir.File("tool-reports"))
                         + " --output " + Quoted(dir.File("a_wc.mtr")) + " " + Quoted(dir.File("a.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    // The corrected assay first, then every report written.
    EXPECT_EQ(run.out, dir.File("a_wc.mtr") + "\n" + dir.File("tool-reports/WC.out") + "\n"
                           + dir.File("tool-reports/NormMatrix.out") + "\n"
                           + dir.File("tool-reports/NormMatrixRem.out") + "\n");

    std::filesystem::create_directories(dir.File("lib"));
    // The last argument is forwarded to RunOnAssay and plays the part of --reports-dir. Here the
    // caller sets the output path itself, matching --output.
    const std::string library = RunLibrary<CWellCorrection>(
        dir.File("a.mtr"), dir.File("lib"),
        [&](ApplicationSettings& s) {
            s.OutlierSigma = 2.5f;
            s.OutputPath = dir.File("lib/a_wc.mtr");
            s.OutputName = "a_wc.mtr";
        },
        dir.File("lib"));
    EXPECT_EQ(ReadFile(library), ReadFile(dir.File("a_wc.mtr")));
    for (const char* report : {kWellLinesReport, kTrimmedPlatesReport, kStandardizedPlatesReport}) {
        // Two empty reports would compare equal, so content is required first.
        EXPECT_FALSE(ReadFile(dir.File(std::string("lib/") + report)).empty()) << report;
        EXPECT_EQ(ReadFile(dir.File(std::string("lib/") + report)),
                  ReadFile(dir.File(std::string("tool-reports/") + report)))
            << report;
    }
}

TEST(BatchWellCorrection, RefusesToDestroyItsInputAndASinglePlate)
{
    TempDir dir;
    WriteAssays(dir);
    const std::string original = ReadFile(dir.File("a.mtr"));
    // Input and output are the same path, which must be refused before anything is written: the
    // assay keeps its bytes and no well lines report appears.
    ToolRun run = RunTool(dir, "well-correction --reports-dir " + Quoted(dir.path().string()) + " --output "
                                   + Quoted(dir.File("a.mtr")) + " " + Quoted(dir.File("a.mtr")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("it is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir.File("a.mtr")), original);
    EXPECT_FALSE(FileExists(dir.File(kWellLinesReport)));

    // Three header numbers, then 1 x 1 x 2 = 2 values, making a single plate.
    dir.Write("one.mtr", "1 1 2\n3\n4\n");
    run = RunTool(dir, "well-correction --reports-dir " + Quoted(dir.path().string()) + " --output "
                           + Quoted(dir.File("one_wc.mtr")) + " " + Quoted(dir.File("one.mtr")));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Assay must containe more than 1 plate"), std::string::npos) << run.err;
    // The header is already written when the plate count is refused, so the output file stays
    // behind with that line alone.
    EXPECT_EQ(ReadFile(dir.File("one_wc.mtr")), " 1   1   2");
}

TEST(BatchHitsSigma, UsageErrorsAndHelp)
{
    TempDir dir;
    // Each row gives the arguments, the exit status and a text the answer must contain. Status 2
    // marks a usage error and 1 a run that failed. No a.mtr is created in this test, so the rows
    // naming it also show that options are checked before the file is opened. 1e300 is finite as a
    // double but beyond the float maximum of about 3.4e38, and it is refused like nan. In the last
    // row the assay exists, leaving the missing workdir as the cause.
    const ToolAnswer cases[] = {
        {"--help", 0, "well-correction"},
        {"hits --help", 0, "--hit-sigma X"},
        {"well-correction --help", 0, "--reports-dir DIR"},
        {"sigma --help", 0, "--mode MODE"},
        {"hits", 2, "no assay file named"},
        {"hits --hit-sigma nan a.mtr", 2, "--hit-sigma needs a finite number"},
        {"hits --hit-sigma 1e300 a.mtr", 2, "--hit-sigma needs a finite number"},
        {"hits --bogus a.mtr", 2, "unknown option '--bogus'"},
        {"well-correction a.mtr", 2, "option --output is required"},
        {"well-correction --output o.mtr a.mtr b.mtr", 2, "b.mtr is one too many"},
        {"well-correction --output o.mtr", 2, "no assay file named"},
        {"well-correction --outlier-sigma x --output o.mtr a.mtr", 2, "needs a number"},
        {"sigma --mode both a.mtr", 2, "--mode takes hit-rate or mean-sigma, not 'both'"},
        {"sigma --hit-rate inf a.mtr", 2, "--hit-rate needs a finite number"},
        {"sigma --mean-sigma", 2, "--mean-sigma needs a value"},
        {"hits " + Quoted(dir.File("missing.mtr")), 1, "missing.mtr: No Input File Open"},
        {"sigma --workdir " + Quoted(dir.File("no/dir")) + " " + Quoted(dir.Write("x.mtr", "2 1 1 1 2")), 1,
         "Can't write in that directory"},
    };
    ExpectToolAnswers(dir, cases);
}

}  // namespace
}  // namespace orvelle
