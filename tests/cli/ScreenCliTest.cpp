// A screen (.screen) where a command takes an assay: one assay of it picked
// by replicate and channel gives what that assay gives, and every choice
// left open or impossible is refused naming what there is.
#include <gtest/gtest.h>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolAnswer;
using testing::ToolRun;

// Two replicates of two channels, two plates of 2 x 3 wells.
std::string ScreenTable()
{
    std::string table = "plate,well,replicate,channel,value\n";
    const char* wells[] = {"A01", "B01", "A02", "B02", "A03", "B03"};
    for (int plate = 1; plate <= 2; ++plate)
        for (int replicate = 1; replicate <= 2; ++replicate)
            for (int channel = 1; channel <= 2; ++channel)
                for (int w = 0; w < 6; ++w)
                    table += std::to_string(plate) + "," + wells[w] + "," + std::to_string(replicate) + ","
                             + std::to_string(channel) + ","
                             + std::to_string(plate * 100 + replicate * 10 + channel + (w == 3 ? 50 : w))
                             + "\n";
    return table;
}

class ScreenCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string table = dir.Write("t.csv", ScreenTable());
        const ToolRun run =
            RunTool(dir, "import --wells 6 -o " + Quoted(dir.File("s")) + " " + Quoted(table));
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_NE(run.out.find(dir.File("s.screen")), std::string::npos) << run.out;
    }
    TempDir dir;
};

TEST_F(ScreenCli, APickedAssayGivesWhatTheAssayGives)
{
    const std::string workdir = Quoted(dir.File(""));
    const ToolRun direct = RunTool(
        dir, "hits --no-log --hit-sigma 1 --workdir " + workdir + " " + Quoted(dir.File("s_R2_Ch1.mtr")));
    ASSERT_EQ(direct.status, 0) << direct.err;
    const std::string expected = ReadFile(dir.File("s_R2_Ch1_1.hit"));
    const ToolRun picked = RunTool(dir, "hits --no-log --hit-sigma 1 --replicate 2 --channel=1 --workdir "
                                            + workdir + " " + Quoted(dir.File("s.screen")));
    ASSERT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.out, dir.File("s_R2_Ch1_1.hit") + "\n");
    EXPECT_EQ(ReadFile(dir.File("s_R2_Ch1_1.hit")), expected);

    // A screen of one assay stands for it without a pick.
    const std::string one = dir.Write("one.screen", "screen\tone\nassay\t1\t1\ts_R1_Ch2.mtr\n");
    const ToolRun alone = RunTool(dir, "export -o - " + Quoted(one));
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, RunTool(dir, "export -o - " + Quoted(dir.File("s_R1_Ch2.mtr"))).out);
}

TEST_F(ScreenCli, AnOpenOrImpossibleChoiceIsRefusedNamingTheAssays)
{
    const std::string screen = Quoted(dir.File("s.screen"));
    const std::string bad = Quoted(dir.Write("bad.screen", "assay\t1\t1\ta.mtr\n"));
    const ToolAnswer cases[] = {
        {"hits " + screen, 2,
         "s.screen holds 4 assays: pick one with --replicate 1 --channel 1 (s_R1_Ch1.mtr), --replicate 1 "
         "--channel 2 (s_R1_Ch2.mtr), --replicate 2 --channel 1 (s_R2_Ch1.mtr), --replicate 2 --channel 2 "
         "(s_R2_Ch2.mtr)\n"},
        {"background --channel 2 " + screen, 2,
         "holds 2 assays: pick one with --replicate 1 --channel 2 (s_R1_Ch2.mtr), --replicate 2 --channel 2"},
        {"qc --replicate 3 --channel 1 " + screen, 2,
         "s.screen holds no assay of replicate 3 and channel 1; it holds replicate 1 channel 1, replicate 1 "
         "channel 2, replicate 2 channel 1, replicate 2 channel 2\n"},
        {"sigma --replicate 1 " + Quoted(dir.File("s_R1_Ch1.mtr")), 2,
         "--replicate picks an assay of a screen, and no screen (.screen) is named"},
        {"hits --replicate 0 " + screen, 2, "--replicate needs a whole number from 1, not 0"},
        {"export " + bad, 1, "bad.screen is no screen file: its first line is not"},
        {"export " + Quoted(dir.File("none.screen")), 1, "none.screen"},
    };
    testing::ExpectToolAnswers(dir, cases);
}

}  // namespace
}  // namespace orvelle
