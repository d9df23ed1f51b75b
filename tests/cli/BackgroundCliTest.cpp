// orvelle-batch generate and background: the tool writes what the desktop
// command writes with the same settings, and fails loudly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "compute/EvaluateBackground.h"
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

// The tool handles two equal assays in one run, and the library repeats the second alone; their
// backgrounds must match byte for byte.
TEST(BatchBackground, WritesWhatTheDesktopCommandWrites)
{
    TempDir dir;
    ToolRun gen = RunTool(dir, "generate --plates 20 --rows 4 --columns 6 --edge-effect 5 --seed 3 '"
                                   + dir.File("a.mtr") + "'");
    ASSERT_EQ(gen.status, 0) << gen.err;
    const std::string b = dir.Write("b.mtr", ReadFile(dir.File("a.mtr")));

    // Nothing has created "out": dir.File gives a path without making anything there.
    ToolRun run = RunTool(dir, "background --no-outliers --workdir '" + dir.File("out") + "' '"
                                   + dir.File("a.mtr") + "' '" + b + "'");
    // The working directory does not exist: both fail, and say so.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Can't write in that directory"), std::string::npos) << run.err;

    run = RunTool(dir, "background --no-outliers --workdir '" + dir.path().string() + "' '"
                           + dir.File("a.mtr") + "' '" + b + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // Paths come in the order of the arguments. Numbering starts at 1 although the run before
    // failed, so that run left no count behind.
    EXPECT_EQ(run.out, dir.File("a_1-LOG.bgr") + "\n" + dir.File("b_2-LOG.bgr") + "\n");

    // The same computation through the library, as the desktop app runs it.
    testing::ComputationRun library(dir.File("lib"));
    // The directory has to exist before RunOnAssay, as a missing one is refused.
    std::filesystem::create_directory(dir.File("lib"));
    // Stands for --no-outliers; without it the two sides would compute with different settings.
    library.settings.RemoveOutliers = 0;
    // One background counts as already written, so this one becomes number 2, like b.mtr in the
    // tool's run.
    library.settings.BgrCounter = 1;
    ASSERT_EQ(library.RunOnAssay<CEvaluateBackground>(b), 1);
    EXPECT_EQ(ReadFile(library.settings.OutputPath), ReadFile(dir.File("b_2-LOG.bgr")));
}

TEST(BatchBackground, UsageErrorsAndHelp)
{
    TempDir dir;
    // Mistakes in the command line end with status 2, whereas a well-formed command whose assay is
    // missing ends with 1. The last row's file is deliberately never written.
    const ToolAnswer cases[] = {
        {"--help", 0, "Commands:"},
        {"--version", 0, "orvelle-batch (Orvelle)"},
        {"background --help", 0, "--outlier-sigma X"},
        {"background", 2, "no assay file named"},
        {"background --outlier-sigma x a.mtr", 2, "needs a number"},
        {"background --bogus a.mtr", 2, "unknown option '--bogus'"},
        {"frobnicate", 2, "unknown command"},
        {"generate --plates 0 x.mtr", 2, "--plates needs a whole number"},
        {"background '" + dir.File("missing.mtr") + "'", 1, "missing.mtr: No Input File Open"},
    };
    ExpectToolAnswers(dir, cases);
}

}  // namespace
}  // namespace orvelle
