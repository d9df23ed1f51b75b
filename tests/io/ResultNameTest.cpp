// Names and paths of result files.
#include <gtest/gtest.h>

#include "core/ApplicationSettings.h"
#include "io/ResultName.h"

namespace orvelle {
namespace {

TEST(ResultName, CutsAtTheFirstDotAndNumbersTheResult)
{
    ApplicationSettings s;
    s.WorkingDirectory = "/data/out";
    s.InputName = "assay";
    s.UseLogTransform = 0;
    int counter = 0;
    MakeResultName(s, ".bgr", counter, true);
    EXPECT_EQ(s.OutputName, "assay_1.bgr");
    EXPECT_EQ(s.OutputPath, "/data/out/assay_1.bgr");

    s.InputName = "run.2005.mtr";
    s.UseLogTransform = 1;
    counter = 3;
    MakeResultName(s, ".bgr", counter, true);
    EXPECT_EQ(s.OutputName, "run_4-LOG.bgr");
    EXPECT_EQ(counter, 4);

    // Without the "-LOG" variant, and named after the file in OutputName.
    s.OutputName = "assay_2-LOG.bgr";
    counter = 0;
    MakeResultName(s, ".apr", counter, false, true);
    EXPECT_EQ(s.OutputName, "assay_2-LOG_1.apr");
}

TEST(ResultName, JoinsDirectoriesWithOneSeparator)
{
    EXPECT_EQ(JoinPath("/data/out", "a_1.bgr"), "/data/out/a_1.bgr");
    EXPECT_EQ(JoinPath("/data/out/", "a_1.bgr"), "/data/out/a_1.bgr");
    EXPECT_EQ(JoinPath("", "a_1.bgr"), "a_1.bgr");  // the process's current directory
    EXPECT_EQ(JoinPath("relative", "a_1.bgr"), "relative/a_1.bgr");
}

}  // namespace
}  // namespace orvelle
