// orvelle-batch render on every kind of file the computations write, and its
// refusals.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::testing {
namespace {

// Width and height from a PNG's header, or 0 x 0 when the bytes are no PNG.
std::pair<uint32_t, uint32_t> PngSize(const std::string& bytes)
{
    // The length test comes first because the later reads go up to byte 23: 8 bytes of signature,
    // 4 of chunk length, 4 of chunk type, then width at 16 and height at 20.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0
        || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // PNG stores integers with the high byte first, so each step shifts the earlier bytes up: 00
    // 00 01 7C gives 0x17C = 380. Without the cast to unsigned char, a byte from 0x80 up could be
    // sign-extended and overwrite the higher bits.
    auto big = [&bytes](size_t at) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
        return v;
    };
    return {big(16), big(20)};
}

// GoogleTest builds a new fixture for each test, so both tests start from their own directory with
// the whole set of results computed afresh.
class RenderCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The work directory is the one that holds a.mtr, which is why the tests can reach the
        // results by plain names through dir.File.
        const std::string work = Quoted(dir.path().string());
        // The order matters: a.mtr must exist before the rest can run, and approximate and
        // remove-background read the a_1.bgr that background leaves.
        for (const std::string& arguments :
             {"generate --plates 12 --rows 8 --columns 12 --edge-effect 6 --seed 5 "
                  + Quoted(dir.File("a.mtr")),
              "background --no-log --workdir " + work + " " + Quoted(dir.File("a.mtr")),
              "approximate --workdir " + work + " " + Quoted(dir.File("a_1.bgr")),
              "hits --no-log --workdir " + work + " " + Quoted(dir.File("a.mtr")),
              "sigma --no-log --workdir " + work + " " + Quoted(dir.File("a.mtr")),
              "remove-background --background " + Quoted(dir.File("a_1.bgr")) + " --output "
                  + Quoted(dir.File("removed.mtr")) + " " + Quoted(dir.File("a.mtr")),
              "well-correction --reports-dir " + work + " --output " + Quoted(dir.File("corrected.mtr")) + " "
                  + Quoted(dir.File("a.mtr")),
              "kmeans --min-groups 2 --max-groups 3 --groups 2 --workdir " + work + " "
                  + Quoted(dir.File("a.mtr"))}) {
            const ToolRun run = RunTool(dir, arguments);
            // A fatal failure here ends SetUp and keeps the test body from running, so a broken
            // computation is reported with its arguments and not as a failed render.
            ASSERT_EQ(run.status, 0) << arguments << "\n" << run.err;
        }
    }
    TempDir dir;
};

TEST_F(RenderCliTest, EveryAssayAndResultBecomesAPicture)
{
    // 8 x 12 wells of 20 pixels under a header row and column, the legend
    // beside them (and taller than they are).
    constexpr uint32_t kPlateWidth = 13 * 20 + 10 + 110, kPlateHeight = 200;
    // The sizes are exact pixels. A single plate is 380 x 200, since its 9 rows of 20 reach only
    // 180 and the legend sets the height; --scale 2 doubles both to 760 x 400.
    struct Case {
        const char* file;
        const char* options;
        uint32_t width, height;
    };
    // The overview: 12 thumbnails of 8 x 12 wells of 4 pixels in one row, each
    // in a cell 60 pixels wide (for its label) with gaps of 8, the legend beside.
    constexpr uint32_t kOverviewWidth = 8 + 12 * (60 + 8) + 10 + 110;
    // By the formulas above, the overview is 8 + 12 * 68 + 120 = 944 wide and a trend is 858 x
    // 386.
    const Case cases[] = {
        {"a.mtr", "", kPlateWidth, kPlateHeight},
        {"a.mtr", "--plate 12", kPlateWidth, kPlateHeight},
        {"a.mtr", "--scale 2", 2 * kPlateWidth, 2 * kPlateHeight},
        {"a.mtr", "--overview", kOverviewWidth, kPlateHeight},
        {"a_1.bgr", "", kPlateWidth, kPlateHeight},
        {"a_1_1.apr", "", kPlateWidth, kPlateHeight},
        {"a_1.hit", "", kPlateWidth, kPlateHeight},
        {"a_1.sgm", "", kPlateWidth, kPlateHeight},
        {"removed.mtr", "", kPlateWidth, kPlateHeight},
        {"corrected.mtr", "", kPlateWidth, kPlateHeight},
        {"a_1_gr1.mtr", "", kPlateWidth, kPlateHeight},
        // A well's trend: 12 plates of 64 pixels between the value labels and
        // a margin, a plot of 300 pixels under the title and key and above
        // the plate numbers.
        {"a.mtr", "--well B03", 70 + 12 * 64 + 20, 50 + 300 + 36},
        {"corrected.mtr", "--well 17 --no-log --outlier-sigma 2", 70 + 12 * 64 + 20, 50 + 300 + 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.options);
        // All cases write to the same path, so a picture may remain from the case before; the
        // status and the printed path are therefore checked as well as the size.
        const std::string png = dir.File("picture.png");
        const ToolRun run = RunTool(
            dir, std::string("render ") + c.options + " -o " + Quoted(png) + " " + Quoted(dir.File(c.file)));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, png + "\n");
        EXPECT_EQ(run.err, "");
        // Bytes that are no PNG come back as 0 x 0, which matches no case, so this also checks the
        // format.
        const auto [width, height] = PngSize(ReadFile(png));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    const std::string svg = dir.File("picture.svg");
    // The same option gives an SVG when the name ends in .svg. Finding the closing tag as well
    // shows that the text was not cut short.
    ASSERT_EQ(RunTool(dir, "render --output " + Quoted(svg) + " " + Quoted(dir.File("a_1.bgr"))).status, 0);
    const std::string text = ReadFile(svg);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
}

// Status 2 answers a command line that is wrong in itself, status 1 one that is well formed but
// does not fit the file it names.
TEST_F(RenderCliTest, WhatCannotBeDrawnIsRefusedWithoutAPicture)
{
    // The blanks at both ends let this be spliced between the options and the input file.
    const std::string out = " -o " + Quoted(dir.File("out.png")) + " ";
    // Several rows sit just past a limit: plate 13 of 12, well 97 of 8 x 12 = 96, and I01 in a
    // ninth row where the last is H. Plate 0 is below any numbering, so it gets status 2, while 13
    // gets status 1.
    const ToolAnswer cases[] = {
        {"render" + out + Quoted(dir.File("a_1.cls")), 1, "holds no plate values"},
        {"render" + out + Quoted(dir.File("a_1.out")), 1, "holds no plate values"},
        {"render --plate 13" + out + Quoted(dir.File("a.mtr")), 1, "there is no plate 13"},
        {"render --overview" + out + Quoted(dir.File("a_1.bgr")), 1, "holds one matrix"},
        {"render" + out + Quoted(dir.File("missing.mtr")), 1, "cannot be opened"},
        {"render -o " + Quoted(dir.File("a.mtr")) + " " + Quoted(dir.File("a.mtr")), 2, ".png or .svg"},
        {"render -o " + Quoted(dir.File("out.jpg")) + " " + Quoted(dir.File("a.mtr")), 2, ".png or .svg"},
        {"render --scale 3" + out + Quoted(dir.File("a.mtr")), 2, "--scale is 1 or 2"},
        {"render --overview --plate 2" + out + Quoted(dir.File("a.mtr")), 2, "leave out --plate"},
        {"render " + Quoted(dir.File("a.mtr")), 2, "--output"},
        {"render --well I01" + out + Quoted(dir.File("a.mtr")), 1, "has no well I01"},
        {"render --well 97" + out + Quoted(dir.File("a.mtr")), 1, "A plate of 96 wells has no well 97"},
        {"render --well 3" + out + Quoted(dir.File("a_1.hit")), 1, "holds one matrix"},
        {"render --well 3 --overview" + out + Quoted(dir.File("a.mtr")), 2,
         "leave out --plate and --overview"},
        {"render --no-log" + out + Quoted(dir.File("a.mtr")), 2, "go with --well"},
        {"render" + out, 2, "no file to render"},
        {"render --plate 0" + out + Quoted(dir.File("a.mtr")), 2, "--plate is a plate number from 1"},
        {"render -o - " + Quoted(dir.File("a.mtr")), 2, "standard output (-) takes only a table or a page"},
    };
    // The run itself is not needed here: SetUp names neither file as an output, so one that exists
    // would come from a render that should have been refused.
    ExpectToolAnswers(dir, cases, [this](const ToolRun&) {
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.png")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.jpg")));
    });
}

}  // namespace
}  // namespace orvelle::testing
