// orvelle-batch on plate-reader data: import, export, the hit list, and
// missing wells and layout controls in each computation, on assays small
// enough to work by hand.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

// Two plates of one row of three wells; well 3 is missing on plate 1. Plate 1
// standardises over its two values (mean 1.5, sd 0.7071) to -0.7071, 0.7071;
// plate 2 (mean 2, sd 1) to -1, 0, 1.
constexpr const char* kMissingWell = "2 1 3\n1 1\n2 2\nnan 3\n";

TEST(PlateDataCli, MissingWellIsLeftOutOfEveryComputation)
{
    TempDir dir;
    const std::string assay = dir.Write("m.mtr", kMissingWell);
    const std::string zero = dir.Write("zero.bgr", " 1  3\n0  0  0  ");
    struct Case {
        std::string arguments;
        std::string result;
        std::string expected;
    } cases[] = {
        // The mean of position 3 is over the one plate that has it.
        {"background --no-log --workdir " + Quoted(dir.File("")) + " " + Quoted(assay), "m_1.bgr",
         " 1  3\n-0.853553  0.353553  1.000000  "},
        // The missing well is never a hit.
        {"hits --no-log --no-inhibition --hit-sigma 0.5 --workdir " + Quoted(dir.File("")) + " "
             + Quoted(assay),
         "m_1.hit", " 1  3\n0\t1\t1\t"},
        {"hits --no-log --hit-sigma 0.5 --list " + Quoted(dir.File("low.csv")) + " --workdir "
             + Quoted(dir.File("")) + " " + Quoted(assay),
         "low.csv", "plate,barcode,well,value,z,side\n1,,A01,1,-0.7071067811865475,low\n2,,A01,1,-1,low\n"},
        // The corrected assay keeps the missing well; the means leave it out.
        {"remove-background --no-log --quiet --background " + Quoted(zero) + " --output "
             + Quoted(dir.File("rem.mtr")) + " " + Quoted(assay),
         "rem.mtr",
         " 2  1  3\n-0.707107  -1.000000  \n0.707107  0.000000  \nnan  1.000000  "
         "\n\n Mean Background matrix without hits\n\n\n-0.853553  0.353553  1.000000  "
         "\n\n Mean Background matrix with hits\n\n\n-0.853553  0.353553  1.000000  "
         "\n\n Hit sigma matrix \n\n\n0  0  0  "},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
        EXPECT_EQ(ReadFile(dir.File(c.result)), c.expected) << c.arguments;
    }
}

TEST(PlateDataCli, ApproximationFitsTheSurfaceOverThePositionsThatHaveAValue)
{
    TempDir dir;
    // A plane row + 2 * column, which the surface reproduces, with row 3,
    // column 4 missing: the fit over the other 35 positions still gives it 11.
    std::string background = " 6  6";
    std::string expected = " 6  6";
    for (int r = 1; r <= 6; ++r) {
        background += "\n";
        expected += "\n";
        for (int c = 1; c <= 6; ++c) {
            background += r == 3 && c == 4 ? std::string("nan") : std::to_string(r + 2 * c);
            background += "  ";
            expected += std::to_string(r + 2 * c) + ".000000  ";
        }
    }
    const std::string path = dir.Write("b.bgr", background);
    const ToolRun run = RunTool(dir, "approximate --workdir " + Quoted(dir.File("")) + " " + Quoted(path));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("b_1.apr")), expected);
}

TEST(PlateDataCli, WellCorrectionFitsEachWellOverThePlatesThatHaveIt)
{
    TempDir dir;
    // Plates (1, 2, 3), (missing, 1, 3), (3, 2, 1): well 1 standardises to
    // -1, missing, 1, so its line through plates 1 and 3 is -2 + 1 * plate.
    const std::string assay = dir.Write("w.mtr", "3 1 3\n1 nan 3\n2 1 2\n3 3 1\n");
    const ToolRun run = RunTool(dir, "well-correction --no-log --reports-dir " + Quoted(dir.File(""))
                                         + " --output " + Quoted(dir.File("wc.mtr")) + " " + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string lines = ReadFile(dir.File("WC.out"));
    EXPECT_EQ(lines.substr(0, lines.find('\n')), "1\t-2.000000000000\t1.000000000000");
    // The corrected well keeps its missing plate; the residuals of the two
    // plates on the line are 0 and have no spread.
    const std::string corrected = ReadFile(dir.File("wc.mtr"));
    const size_t first = corrected.find('\n') + 1;
    const std::string well1 = corrected.substr(first, corrected.find('\n', first) - first);
    EXPECT_NE(well1.find("nan"), std::string::npos) << well1;
    EXPECT_EQ(well1.find("inf"), std::string::npos) << well1;
}

TEST(PlateDataCli, LayoutControlsAreLeftOutOfTheBackgroundAndTheHits)
{
    TempDir dir;
    // Without the layout, well 3 (9 and 3) would weigh on both plates.
    const std::string assay = dir.Write("c.mtr", "2 1 3\n1 1\n2 2\n9 3\n");
    dir.Write("c.layout.csv", "plate,well,role\n*,A03,neg\n");
    ToolRun run = RunTool(dir, "background --no-log --workdir " + Quoted(dir.File("")) + " " + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("c_1.bgr")), " 1  3\n-0.707107  0.707107  nan  ");
    // The background keeps the roles of its positions, for the matrix window and the export.
    EXPECT_EQ(ReadFile(dir.File("c_1.layout.csv")),
              "plate,well,role\n*,A01,sample\n*,A02,sample\n*,A03,neg\n");
    run = RunTool(dir, "export --workdir " + Quoted(dir.File("")) + " " + Quoted(dir.File("c_1.bgr")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("c_1.bgr.csv")),
              "plate,barcode,well,row,column,role,value\n,,A01,1,1,sample,-0.707107\n"
              ",,A02,1,2,sample,0.707107\n,,A03,1,3,neg,nan\n");
    // Its surface keeps them too (a 5 x 5 background: the smallest a surface fits).
    std::string five = " 5  5";
    for (int k = 0; k < 25; ++k)
        five += k % 5 == 0 ? "\n1  " : "1  ";
    const std::string bgr = dir.Write("five.bgr", five);
    dir.Write("five.layout.csv", "plate,well,role\n*,E05,pos\n");
    run = RunTool(dir, "approximate --workdir " + Quoted(dir.File("")) + " " + Quoted(bgr));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(dir.File("five_1.layout.csv")).find("*,E05,pos\n"), std::string::npos);
    run = RunTool(dir, "hits --no-log --no-inhibition --hit-sigma 0.5 --workdir " + Quoted(dir.File("")) + " "
                           + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.File("c_1.hit")), " 1  3\n0\t2\t0\t");

    // A layout that does not fit stops the computation with its message.
    dir.Write("c.layout.csv", "plate,well,role\n*,A04,neg\n");
    run = RunTool(dir, "background --no-log --workdir " + Quoted(dir.File("")) + " " + Quoted(assay));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("c.layout.csv, line 2: The well A04 lies outside a plate of 1 rows (A to A) and 3 "
                           "columns."),
              std::string::npos)
        << run.err;
}

TEST(PlateDataCli, ImportsTheSharedScreenWithLayoutAndScreenLog)
{
    TempDir dir;
    const std::string data = std::string(ORVELLE_SOURCE_DIR) + "/tests/plates/data/dualchannel/";
    const ToolRun run =
        RunTool(dir, "import --workdir " + Quoted(dir.File("")) + " -o screen --layout "
                         + Quoted(data + "Plateconf.txt") + " --flags " + Quoted(data + "Screenlog.txt") + " "
                         + Quoted(data + "Platelist.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), dir.File("screen_R1_Ch1.mtr"));
    const std::string first = ReadFile(dir.File("screen_R1_Ch1.mtr"));
    EXPECT_EQ(first.substr(0, first.find('\n', first.find('\n') + 1)), "3 16 24\n2300\t3040\t1020");
    EXPECT_EQ(ReadFile(dir.File("screen_R1_Ch1.plates.csv")),
              "plate,barcode,source\n1,RA01D1,RA01D1.TXT\n2,RA02D1,RA02D1.TXT\n3,RA03D1,RA03D1.TXT\n");
    // The screen log drops plate 3, replicate 1, well A05 (well 65) in both channels.
    for (const char* name : {"screen_R1_Ch1.mtr", "screen_R1_Ch2.mtr"}) {
        const std::string text = ReadFile(dir.File(name));
        size_t at = 0;
        for (int line = 0; line < 65; ++line)
            at = text.find('\n', at) + 1;
        const std::string well65 = text.substr(at, text.find('\n', at) - at);
        EXPECT_EQ(well65.substr(well65.rfind('\t') + 1), "nan") << name;
    }
    EXPECT_EQ(ReadFile(dir.File("screen_R2_Ch1.mtr")).find("nan"), std::string::npos);
    EXPECT_TRUE(FileExists(dir.File("screen_R2_Ch2.layout.csv")));

    // The export names plate, barcode, well and role, and the layout's
    // named control genes as the wells' annotation.
    const ToolRun exported = RunTool(
        dir, "export --workdir " + Quoted(dir.File("")) + " " + Quoted(dir.File("screen_R1_Ch1.mtr")));
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string csv = ReadFile(dir.File("screen_R1_Ch1.mtr.csv"));
    EXPECT_EQ(csv.substr(0, csv.find('\n', csv.find('\n') + 1)),
              "plate,barcode,well,row,column,role,value,control\n1,RA01D1,A01,1,1,other,2300,geneA");
}

TEST(PlateDataCli, TheSharedScreensHitsCarryTheirGenesRankedByScore)
{
    TempDir dir;
    const std::string data = std::string(ORVELLE_SOURCE_DIR) + "/tests/plates/data/dualchannel/";
    // A small library annotation in the comma form; the layout adds its
    // four named control genes.
    const std::string annotation =
        dir.Write("library.csv", "Plate,Well,GeneID,Symbol\n1,A07,CG1,dpp\n1,P01,CG2,\"wg, wingless\"\n");
    ToolRun run = RunTool(dir, "import --workdir " + Quoted(dir.File("")) + " -o screen --layout "
                                   + Quoted(data + "Plateconf.txt") + " --annotation " + Quoted(annotation)
                                   + " --description " + Quoted(data + "Description.txt") + " "
                                   + Quoted(data + "Platelist.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(dir.File("screen_R2_Ch2.annotation.tsv") + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile(dir.File("screen_R1_Ch1.description.txt")), ReadFile(data + "Description.txt"));

    run = RunTool(dir, "hits --hit-sigma 2 --list " + Quoted(dir.File("hits.csv")) + " --ranked "
                           + Quoted(dir.File("ranked.csv")) + " --workdir " + Quoted(dir.File("")) + " "
                           + Quoted(dir.File("screen_R1_Ch1.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string hits = ReadFile(dir.File("hits.csv"));
    EXPECT_EQ(hits.substr(0, hits.find('\n', hits.find('\n') + 1)),
              "plate,barcode,well,value,z,side,GeneID,Symbol,control\n"
              "1,RA01D1,P01,240,-4.018696237121088,low,CG2,\"wg, wingless\",");
    const std::string ranked = ReadFile(dir.File("ranked.csv"));
    EXPECT_EQ(ranked.substr(0, ranked.find('\n', ranked.find('\n') + 1)),
              "rank,plate,barcode,well,GeneID,Symbol,control,value,z,side\n"
              "1,1,RA01D1,A07,CG1,dpp,,30,-8.47386122824486,low");
    // Every hit of the plain list, and no other, is ranked.
    EXPECT_EQ(std::count(ranked.begin(), ranked.end(), '\n'), std::count(hits.begin(), hits.end(), '\n'));

    run = RunTool(dir, "export -o - " + Quoted(dir.File("screen_R1_Ch1.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1)),
              "plate,barcode,well,row,column,role,value,GeneID,Symbol,control\n1,RA01D1,A01,1,1,other,2300,,,"
              "geneA");
}

TEST(PlateDataCli, UsageErrors)
{
    TempDir dir;
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"import", "orvelle-batch: no file to import named"},
        {"import --format xml a.csv", "orvelle-batch: --format takes long, platelist or grid"},
        {"export", "orvelle-batch: no file to export named"},
        {"export -o x.csv a.mtr b.mtr", "orvelle-batch: --output takes one file to export"},
        {"hits --list h.csv a.mtr b.mtr", "orvelle-batch: --list takes one assay file"},
        {"hits --ranked r.csv a.mtr b.mtr", "orvelle-batch: --ranked takes one assay file"},
        {"hits --list h.csv --ranked h.csv a.mtr", "orvelle-batch: --list and --ranked name the same file"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message) << c.arguments;
    }
}

}  // namespace
}  // namespace orvelle
