// The screen file: what the writer puts down the reader gives back, with the
// names joined to the screen's folder, and every malformed file refused
// with its line.
#include <gtest/gtest.h>

#include "core/TextFormat.h"
#include "plates/ScreenFile.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::TempDir;

// The text goes through a real file in a fresh folder, because the reader joins the names it finds
// to the folder of the path it is given.
TEST(ScreenFile, RoundTripsReplicatesChannelsAndOptionalFields)
{
    TempDir dir;
    Screen screen;
    screen.name = "dual";
    screen.layout = "/elsewhere/dual_R1_Ch1.layout.csv";  // written by its name alone
    screen.description = "Description.txt";
    // Out of order: the reader gives them in replicate, then channel order.
    for (const auto& [r, c] : {std::pair{2, 1}, {1, 2}, {1, 1}, {2, 2}})
        screen.assays.push_back(
            {r, c, Format("dual_R%d_Ch%d.mtr", r, c), Format("dual_R%d_Ch%d.plates.csv", r, c)});
    std::string text, error;
    ASSERT_TRUE(ScreenText(screen, text, error)) << error;
    const std::string path = dir.Write("dual.screen", text);

    Screen back;
    ASSERT_TRUE(ReadScreenFile(path, back, error)) << error;
    EXPECT_EQ(back.name, "dual");
    // The folder /elsewhere is gone: the reader joins the bare name to the folder the screen file
    // lies in.
    EXPECT_EQ(back.layout, dir.File("dual_R1_Ch1.layout.csv"));
    // The annotation was never set, so it comes back empty and not as the bare folder.
    EXPECT_EQ(back.annotation, "");
    EXPECT_EQ(back.description, dir.File("Description.txt"));
    EXPECT_EQ(back.Replicates(), (std::vector<int>{1, 2}));
    EXPECT_EQ(back.Channels(), (std::vector<int>{1, 2}));
    ASSERT_EQ(back.assays.size(), 4u);
    EXPECT_EQ(back.assays[1].replicate, 1);
    EXPECT_EQ(back.assays[1].channel, 2);
    // This stops the test on null, since the next two lines use the pointer that Find gives.
    ASSERT_NE(back.Find(2, 1), nullptr);
    EXPECT_EQ(back.Find(2, 1)->assay, dir.File("dual_R2_Ch1.mtr"));
    EXPECT_EQ(back.Find(2, 1)->plateList, dir.File("dual_R2_Ch1.plates.csv"));
    // A pair that the screen does not have gives null, so callers must test the result before
    // using it.
    EXPECT_EQ(back.Find(3, 1), nullptr);
}

TEST(ScreenFile, ANameTheLinesCannotHoldIsRefused)
{
    Screen screen;
    screen.name = "a";
    // Tabs separate the fields of a line, so a name with a tab in it would be read back as two
    // fields.
    screen.assays.push_back({1, 1, "tab\there.mtr", "x.plates.csv"});
    std::string text, error;
    EXPECT_FALSE(ScreenText(screen, text, error));
    EXPECT_NE(error.find("tab or a line break"), std::string::npos) << error;
}

TEST(ScreenFile, KeysItDoesNotKnowAndCarriageReturnsArePassedOver)
{
    TempDir dir;
    // Each line ends in CR LF, and the assay line stops after its file name, with no plate list.
    const std::string path =
        dir.Write("s.screen", "screen\ts\r\ncurated-by\tsomeone\r\nassay\t1\t1\t/data/s.mtr\r\n");
    Screen screen;
    std::string error;
    ASSERT_TRUE(ReadScreenFile(path, screen, error)) << error;
    ASSERT_EQ(screen.assays.size(), 1u);
    // An absolute path is kept as it stands instead of being joined to the folder. A carriage
    // return left on the end would make this comparison fail.
    EXPECT_EQ(screen.assays[0].assay, "/data/s.mtr");
    EXPECT_EQ(screen.assays[0].plateList, "");
}

TEST(ScreenFile, MalformedFilesAreRefusedNamingTheLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "s.screen is no screen file: it is empty."},
        {"assay\t1\t1\ta.mtr\n", "s.screen is no screen file: its first line is not"},
        {"screen\ts\nassay 1 1 a.mtr\n", "s.screen, line 2: a screen file's lines are KEY<TAB>VALUE."},
        {"screen\ts\nassay\t0\t1\ta.mtr\n", "s.screen, line 2: an assay line is"},
        {"screen\ts\nassay\t1\tx\ta.mtr\n", "s.screen, line 2: an assay line is"},
        {"screen\ts\nassay\t1\t1\t\n", "s.screen, line 2: an assay line is"},
        {"screen\ts\nassay\t1\t1\ta.mtr\nassay\t1\t1\tb.mtr\n",
         "s.screen, line 3: replicate 1, channel 1 is named a second time."},
        {"screen\ts\nlayout\t\n", "s.screen names no assay."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Write("s.screen", c.text);
        Screen screen;
        std::string error;
        EXPECT_FALSE(ReadScreenFile(path, screen, error)) << c.text;
        // rfind from position 0 can match at the very start alone, so this is a prefix test: the
        // error must open with the bare file name but may go on after the message.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace orvelle
