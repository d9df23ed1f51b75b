// orvelle-batch approximate and remove-background: the tool writes what the
// desktop commands write with the same settings, and fails loudly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "compute/ApproximateBackground.h"
#include "compute/RemoveBackground.h"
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

using testing::ReadFile;
using testing::TempDir;

// An assay with row and edge effects and its evaluated background, made by the tool.
struct Fixture {
    // The members below are initialised before this body runs, so the paths are ready for use
    // here. EXPECT is used because gtest's ASSERT macros return from the function and so cannot
    // stand in a constructor; a failed setup is therefore reported, but the test that made the
    // fixture still goes on.
    Fixture()
    {
        ToolRun run = RunTool(
            dir, "generate --plates 12 --rows 8 --columns 12 --edge-effect 6 --seed 5 " + Quoted(assay));
        EXPECT_EQ(run.status, 0) << run.err;
        run = RunTool(dir, "background --workdir " + Quoted(dir.path().string()) + " " + Quoted(assay));
        EXPECT_EQ(run.status, 0) << run.err;
        // Ties the guessed name in `background` to the path the tool really printed, since the
        // tests read that file by name.
        EXPECT_EQ(run.out, background + "\n");
    }
    // Must stay the first member: `assay` and `background` are initialised from it, in order of
    // declaration.
    TempDir dir;
    std::string assay = dir.File("plate_run.mtr");
    std::string background = dir.File("plate_run_1-LOG.bgr");
};

// The same computations through the library, as the desktop launchers run
// them.
using Library = testing::ComputationRun;

// Both inputs hold the same bytes under different names, so a difference between the results could
// come only from the name or the place in the run.
TEST(BatchApproximate, WritesWhatTheDesktopCommandWrites)
{
    Fixture f;
    // The extra dot matters: the result is expected as second_2.apr, with ".run" dropped as well
    // as ".bgr".
    const std::string copy = f.dir.Write("second.run.bgr", ReadFile(f.background));
    const std::string out = f.dir.File("out");
    std::filesystem::create_directory(out);
    ToolRun run = RunTool(
        f.dir, "approximate --workdir " + Quoted(out) + " " + Quoted(f.background) + " " + Quoted(copy));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out + "/plate_run_1-LOG_1.apr\n" + out + "/second_2.apr\n");

    // The second file through the library, as the desktop launcher runs it.
    const std::string lib = f.dir.File("lib");
    std::filesystem::create_directory(lib);
    Library l(lib, testing::Streams::None);
    // The counter holds the last number used, so 1 makes this run write number 2, as the tool does
    // for its second file.
    l.settings.AprCounter = 1;
    ASSERT_EQ(l.RunOnResult<CApproximateBackground>(copy), 1);
    EXPECT_EQ(l.settings.OutputPath, lib + "/second_2.apr");
    EXPECT_EQ(ReadFile(l.settings.OutputPath), ReadFile(out + "/second_2.apr"));
    // The same background gives the same surface, whether it comes first or second.
    EXPECT_EQ(ReadFile(out + "/second_2.apr"), ReadFile(out + "/plate_run_1-LOG_1.apr"));
}

// Two bad inputs stand before a good one, so a run that stopped at its first failure would print
// no path.
TEST(BatchApproximate, ReportsEachFailureAndGoesOn)
{
    Fixture f;
    const std::string single = f.dir.Write("one.bgr", " 1  1\n0.5  ");
    // The good file is expected as number 2. A run's first result is number 1, so the two failures
    // together use up one number.
    ToolRun run =
        RunTool(f.dir, "approximate --workdir " + Quoted(f.dir.path().string()) + " " + Quoted(single) + " "
                           + Quoted(f.dir.File("missing.bgr")) + " " + Quoted(f.background));
    EXPECT_EQ(run.status, 1);
    // The third background is still approximated, and numbered after the other two.
    EXPECT_EQ(run.out, f.dir.File("plate_run_1-LOG_2.apr") + "\n");
    EXPECT_NE(run.err.find("one.bgr: The background one.bgr is 1 x 1 (rows x columns)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("missing.bgr: No Input File Open"), std::string::npos) << run.err;
}

// Runs each option through the tool and the matching setting through the library, then compares
// the corrected assays byte by byte.
TEST(BatchRemoveBackground, WritesWhatTheDesktopCommandWrites)
{
    Fixture f;
    struct Case {
        const char* options;
        // The setting the library needs to match `options`: the log transform is on unless
        // --no-log is given.
        int useLog;
    } cases[] = {{"", 1}, {"--no-log", 0}};
    for (const Case& c : cases) {
        // Both rounds use this name, so the second one also checks that an existing result is
        // replaced.
        const std::string output = f.dir.File("corrected.mtr");
        ToolRun run = RunTool(f.dir, std::string("remove-background ") + c.options + " --background "
                                         + Quoted(f.background) + " --output " + Quoted(output) + " "
                                         + Quoted(f.assay));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, output + "\n");
        // The plate trace goes to standard error, out of the way of the path.
        EXPECT_NE(run.err.find("Plate    1\n"), std::string::npos);
        // Plates 1 and 12 are the first and last of the fixture's twelve; numbers are padded to
        // four places, hence one blank fewer here.
        EXPECT_NE(run.err.find("Plate   12\n"), std::string::npos);

        Library l(f.dir.path().string(), testing::Streams::None);
        l.settings.UseLogTransform = c.useLog;
        l.settings.BackgroundPath = f.background;
        l.SetOutput(f.dir.File("library.mtr"));
        ASSERT_EQ(l.RunOnAssay<CRemoveBackground>(f.assay), 1);
        EXPECT_EQ(ReadFile(output), ReadFile(f.dir.File("library.mtr"))) << c.options;
    }
    // With --quiet even the plate trace is gone, so standard error must be completely empty.
    ToolRun quiet = RunTool(f.dir, "remove-background --quiet --background " + Quoted(f.background)
                                       + " --output " + Quoted(f.dir.File("q.mtr")) + " " + Quoted(f.assay));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(BatchRemoveBackground, UsageErrorsRefusalsAndHelp)
{
    Fixture f;
    // Taken before the runs, because one row names the assay as its own output and must leave it
    // unchanged.
    const std::string assayBytes = ReadFile(f.assay);
    // The header swaps the assay's 8 rows and 12 columns. Both make 96 wells, so a check of the
    // well count alone would not notice.
    const std::string wrong = f.dir.Write("wrong.bgr", "12 8\n" + std::string(96 * 2, ' '));
    // Starts with a blank so that it can follow the command's name directly; one row adds it twice
    // to repeat the option.
    const std::string bg = " --background " + Quoted(f.background);
    // Status 2 marks a command line that is wrong in itself, 1 a run that was refused or failed.
    // The test never creates the a.mtr of the usage rows, yet they expect 2, not the status of a
    // missing file.
    const ToolAnswer cases[] = {
        {"--help", 0, "remove-background"},
        {"--help", 0, "approximate"},
        {"approximate --help", 0, "--workdir DIR"},
        {"remove-background --help", 0, "--background FILE"},
        {"approximate", 2, "no background file named"},
        {"approximate --bogus x.bgr", 2, "unknown option '--bogus'"},
        {"remove-background" + bg + " --output x.mtr", 2, "no assay file named"},
        {"remove-background --output x.mtr a.mtr", 2, "option --background is required"},
        {"remove-background" + bg + bg + " --output x.mtr a.mtr", 2,
         "option --background given more than once"},
        {"remove-background" + bg + " a.mtr", 2, "option --output is required"},
        {"remove-background" + bg + " --output x.mtr a.mtr b.mtr", 2, "b.mtr is one too many"},
        {"remove-background" + bg + " --output " + Quoted(f.assay) + " " + Quoted(f.assay), 1,
         "it is the input file"},
        {"remove-background --background " + Quoted(wrong) + " --output " + Quoted(f.dir.File("w.mtr")) + " "
             + Quoted(f.assay),
         1, "Wrong Matrix parameters"},
        {"remove-background" + bg + " --output " + Quoted(f.dir.File("no/dir/x.mtr")) + " " + Quoted(f.assay),
         1, "Can't write in that directory"},
    };
    ExpectToolAnswers(f.dir, cases);
    EXPECT_EQ(ReadFile(f.assay), assayBytes);
    // The refused run still leaves a file at the output name, holding the two sizes instead of an
    // assay. That a result file exists is therefore no sign of success; the exit status is.
    EXPECT_EQ(ReadFile(f.dir.File("w.mtr")),
              "Wrong Matrix parameters:\n Assay:  8 * 12\nBackground: 12 *  8\n");
}

}  // namespace
}  // namespace orvelle
