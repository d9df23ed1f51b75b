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
    // The order runs down each column, so index 3 is B02, the well that ScreenTable raises by 50.
    // Tests that name B02 or expect matrix rows in this sequence depend on it.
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
        // A fatal failure here makes GoogleTest skip the test body, so a broken import is reported
        // once as such and not as a string of missing files.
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
    // The text is taken before the second run because that run names the same .hit file. Reading
    // it afterwards would compare the file with itself.
    const std::string expected = ReadFile(dir.File("s_R2_Ch1_1.hit"));
    // The two options are spelled differently on purpose of coverage: one value follows a space,
    // the other an equals sign, and both must be understood.
    const ToolRun picked = RunTool(dir, "hits --no-log --hit-sigma 1 --replicate 2 --channel=1 --workdir "
                                            + workdir + " " + Quoted(dir.File("s.screen")));
    ASSERT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.out, dir.File("s_R2_Ch1_1.hit") + "\n");
    EXPECT_EQ(ReadFile(dir.File("s_R2_Ch1_1.hit")), expected);

    // A screen of one assay stands for it without a pick.
    const std::string one = dir.Write("one.screen", "screen\tone\nassay\t1\t1\ts_R1_Ch2.mtr\n");
    // The entry calls itself replicate 1, channel 1 but names s_R1_Ch2.mtr, so the export has to
    // follow the file named in the entry and not rebuild a name from the numbers.
    const ToolRun alone = RunTool(dir, "export -o - " + Quoted(one));
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, RunTool(dir, "export -o - " + Quoted(dir.File("s_R1_Ch2.mtr"))).out);
}

// Every replicate and channel of the import comes back through the screen:
// the pick exports what the assay exports, holding that replicate's and
// channel's values (plate 2, B02: 200 + 10 r + c + 50).
TEST_F(ScreenCli, EveryReplicateAndChannelRoundTripsThroughTheScreen)
{
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            // Adds the pair to any failure message, since the same checks run four times.
            SCOPED_TRACE("replicate " + std::to_string(r) + ", channel " + std::to_string(c));
            const ToolRun picked = RunTool(dir, "export -o - --replicate " + std::to_string(r) + " --channel "
                                                    + std::to_string(c) + " " + Quoted(dir.File("s.screen")));
            ASSERT_EQ(picked.status, 0) << picked.err;
            const std::string assay = "s_R" + std::to_string(r) + "_Ch" + std::to_string(c) + ".mtr";
            EXPECT_EQ(picked.out, RunTool(dir, "export -o - " + Quoted(dir.File(assay))).out);
            // For replicate 2 and channel 1 the row sought ends in 271. The newlines at both ends
            // make it match a whole row, so a longer number that merely starts with 271 does not
            // pass.
            EXPECT_NE(picked.out.find("\n2,,B02,2,2,," + std::to_string(250 + 10 * r + c) + "\n"),
                      std::string::npos)
                << picked.out;
        }
}

TEST_F(ScreenCli, AnOpenOrImpossibleChoiceIsRefusedNamingTheAssays)
{
    const std::string screen = Quoted(dir.File("s.screen"));
    const std::string bad = Quoted(dir.Write("bad.screen", "assay\t1\t1\ta.mtr\n"));
    // Each case gives the arguments, the expected exit status and a text to expect in the answer.
    // Here 2 goes with a choice or option that cannot be used and 1 with a screen file that cannot
    // be read as one. Giving only --channel 2 still leaves two of the four assays, so it is
    // refused with just those two listed.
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

// The replicates differ by 10 in every well, so they agree perfectly; well
// B02 lies 50 above its plate and is the one hit of every plate.
TEST_F(ScreenCli, ReplicatesAreComparedSummarisedAndTheirHitsListed)
{
    // Shared by the replicates run and the later hits run, so that both call hits by the same rule
    // and their lists can be compared.
    const std::string calls = "--no-log --no-inhibition --hit-sigma 1.5 ";
    const ToolRun run =
        RunTool(dir, "replicates " + calls + "--summary mean --hits " + Quoted(dir.File("h.csv"))
                         + " --workdir " + Quoted(dir.File("")) + " " + Quoted(dir.File("s.screen")));
    ASSERT_EQ(run.status, 0) << run.err;
    // The order matters: the comparison table first, then for each channel its summary, plate list
    // and hits. The channel goes into the given name before its extension, so h.csv becomes
    // h_Ch1.csv and h_Ch2.csv.
    EXPECT_EQ(run.out, dir.File("s_replicates.csv") + "\n" + dir.File("s_Ch1_mean.mtr") + "\n"
                           + dir.File("s_Ch1_mean.plates.csv") + "\n" + dir.File("h_Ch1.csv") + "\n"
                           + dir.File("s_Ch2_mean.mtr") + "\n" + dir.File("s_Ch2_mean.plates.csv") + "\n"
                           + dir.File("h_Ch2.csv") + "\n");
    // The "all" row pools both plates: 2 x 6 wells make 12 pairs, and one B02 on each plate makes
    // 2 hits. Both hits occur in both replicates, so the reproduced shares are 2 / 2 = 1.
    EXPECT_EQ(ReadFile(dir.File("s_replicates.csv")),
              "channel,replicate_a,replicate_b,plate,pairs,pearson,spearman,hits_a,hits_b,hits_both,"
              "reproduced_a,reproduced_b\n"
              "1,1,2,all,12,1,1,2,2,2,1,1\n1,1,2,1,6,1,1,1,1,1,1,1\n1,1,2,2,6,1,1,1,1,1,1,1\n"
              "2,1,2,all,12,1,1,2,2,2,1,1\n2,1,2,1,6,1,1,1,1,1,1,1\n2,1,2,2,6,1,1,1,1,1,1,1\n");
    // The mean of 111 + w and 121 + w (B02: 161 and 171), plate 2 a hundred above: an assay
    // like any, with the replicates' plate list beside it.
    EXPECT_EQ(ReadFile(dir.File("s_Ch1_mean.mtr")),
              "2 2 3\n116\t216\n117\t217\n118\t218\n166\t266\n120\t220\n121\t221\n");
    EXPECT_EQ(ReadFile(dir.File("s_Ch1_mean.plates.csv")), ReadFile(dir.File("s_R1_Ch1.plates.csv")));

    // The hits of the summary are those hits lists, each replicate's value after them.
    const ToolRun hits = RunTool(dir, "hits " + calls + "--list - " + Quoted(dir.File("s_Ch2_mean.mtr")));
    ASSERT_EQ(hits.status, 0) << hits.err;
    const std::string listed = ReadFile(dir.File("h_Ch2.csv"));
    std::string expected;
    size_t line = 0;
    // Rebuilds the expected list from the hits output by adding the replicate columns to each
    // line. The loop header counts lines, while the body moves start past the newline just found.
    for (size_t start = 0; start < hits.out.size(); ++line) {
        const size_t end = hits.out.find('\n', start);
        expected += hits.out.substr(start, end - start);
        expected += line == 0 ? ",replicate_1,replicate_2\n" : line == 1 ? ",162,172\n" : ",262,272\n";
        start = end + 1;
    }
    // A header and one hit for each of the two plates. Without this count, an output with too few
    // lines could still agree with a list that is short in the same way.
    EXPECT_EQ(line, 3u) << hits.out;
    EXPECT_EQ(listed, expected);
}

TEST_F(ScreenCli, ChannelsCombineIntoAScreenOfTheirOwn)
{
    const ToolRun run = RunTool(dir, "combine --method difference --workdir " + Quoted(dir.File("")) + " "
                                         + Quoted(dir.File("s.screen")));
    ASSERT_EQ(run.status, 0) << run.err;
    // One matrix and plate list per replicate, with the screen that refers to them last.
    EXPECT_EQ(run.out, dir.File("s_difference_R1.mtr") + "\n" + dir.File("s_difference_R1.plates.csv") + "\n"
                           + dir.File("s_difference_R2.mtr") + "\n" + dir.File("s_difference_R2.plates.csv")
                           + "\n" + dir.File("s_difference.screen") + "\n");
    // Channel 2 less channel 1 is 1 in every well.
    EXPECT_EQ(ReadFile(dir.File("s_difference_R2.mtr")), "2 2 3\n1\t1\n1\t1\n1\t1\n1\t1\n1\t1\n1\t1\n");
    // The combined values are entered as channel 1 of each replicate, and layout, annotation and
    // description keep their lines even when empty.
    EXPECT_EQ(ReadFile(dir.File("s_difference.screen")),
              "screen\ts_difference\nlayout\t\nannotation\t\ndescription\t\n"
              "assay\t1\t1\ts_difference_R1.mtr\ts_difference_R1.plates.csv\n"
              "assay\t2\t1\ts_difference_R2.mtr\ts_difference_R2.plates.csv\n");

    // The ratio of channel 1 by channel 2 in one replicate: one assay, no screen.
    const ToolRun one = RunTool(dir, "combine --method ratio --channels 1,2 --replicate 2 -o "
                                         + Quoted(dir.File("r")) + " " + Quoted(dir.File("s.screen")));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, dir.File("r.mtr") + "\n" + dir.File("r.plates.csv") + "\n");
    // The first value is A01 of plate 1 in replicate 2: 121 / 122 = 0.9918032786885246, so the
    // first channel listed is the numerator. The 25 characters are the 6 of the header line, the
    // 18 of the number and the tab.
    EXPECT_EQ(ReadFile(dir.File("r.mtr")).substr(0, 25), "2 2 3\n0.9918032786885246\t");
}

TEST_F(ScreenCli, ReplicatesAndCombineRefuseWhatTheyCannotDo)
{
    const std::string screen = Quoted(dir.File("s.screen"));
    // With a single replicate of channel 1 there is no pair to form, which the comparison must
    // report.
    const std::string one = Quoted(dir.Write("one.screen", "screen\tone\nassay\t1\t1\ts_R1_Ch1.mtr\n"));
    const ToolAnswer cases[] = {
        {"replicates " + Quoted(dir.File("s_R1_Ch1.mtr")), 2, "s_R1_Ch1.mtr is no screen"},
        {"replicates --summary average " + screen, 2, "--summary takes mean, median, min, max"},
        {"replicates --hits h.csv " + screen, 2, "--hits lists the hits of the summary"},
        {"replicates --channel 3 " + screen, 1, "s.screen holds no channel 3."},
        {"replicates " + one, 1, "one.screen holds one replicate of channel 1: there is nothing to compare"},
        {"replicates --table " + Quoted(dir.File("s_R2_Ch1.mtr")) + " " + screen, 1, "s_R2_Ch1.mtr"},
        {"combine " + screen, 2, "no method named"},
        {"combine --method sum " + screen, 2, "--method takes ratio, difference or normalized"},
        {"combine --method ratio --channels 1,1 " + screen, 2, "two different channels"},
        {"combine --method ratio --channels 1 " + screen, 2, "--channels takes two channel numbers"},
        {"combine --method ratio --channels 1,3 " + screen, 1, "s.screen holds no channel 3."},
        {"combine --method ratio --replicate 4 " + screen, 1, "s.screen holds no replicate 4."},
    };
    testing::ExpectToolAnswers(dir, cases);
    // One case above gives this assay as the --table output. Its matrix header must still be there
    // after the refusal, where a table would have begun with column names.
    EXPECT_EQ(ReadFile(dir.File("s_R2_Ch1.mtr")).substr(0, 6), "2 2 3\n");
}

#ifdef ORVELLE_PICTURES
// Built only when ORVELLE_PICTURES is defined.
TEST_F(ScreenCli, TheScatterPictureIsOnePerChannel)
{
    const ToolRun run = RunTool(dir, "replicates --picture " + Quoted(dir.File("p.svg")) + " --workdir "
                                         + Quoted(dir.File("")) + " " + Quoted(dir.File("s.screen")));
    ASSERT_EQ(run.status, 0) << run.err;
    // Searches for the two names as one run of text, which fixes their order and leaves room for
    // the other files the command prints.
    EXPECT_NE(run.out.find(dir.File("p_Ch1.svg") + "\n" + dir.File("p_Ch2.svg") + "\n"), std::string::npos)
        << run.out;
    // The caption's 12 wells are the 6 wells of both plates, and the constant difference of 10
    // between replicates gives both coefficients as 1.000.
    EXPECT_NE(ReadFile(dir.File("p_Ch2.svg"))
                  .find("s, channel 2: Pearson 1.000, Spearman 1.000 over 12 sample wells"),
              std::string::npos);
}
#endif

}  // namespace
}  // namespace orvelle
