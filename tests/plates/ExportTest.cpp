// Exports: every kind of file as a tidy table, and the hit list.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/TableText.h"
#include "plates/Export.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::TempDir;

TEST(Export, EveryKindOfFileBecomesOneLinePerWell)
{
    TempDir dir;
    // An assay of 2 plates of 2 x 1 wells with a plate list (a barcode that
    // needs quoting) and a layout; results of one value per well position.
    dir.Write("a.plates.csv", "plate,barcode,source\n7,\"B,1\",x.txt\n9,B2,x.txt\n");
    dir.Write("a.layout.csv", "plate,well,role\n*,B01,neg\n");
    struct Case {
        const char* name;
        const char* text;
        const char* csv;
    } cases[] = {
        {"a.mtr", "2 2 1\n0.1 nan\n-3 1e-300\n",
         "plate,barcode,well,row,column,role,value\n7,\"B,1\",A01,1,1,sample,0.1\n7,\"B,1\",B01,2,1,neg,-3\n"
         "9,B2,A01,1,1,sample,nan\n9,B2,B01,2,1,neg,1e-300\n"},
        {"plain.mtr", "1 1 2\n5\n6\n",
         "plate,barcode,well,row,column,role,value\n1,,A01,1,1,,5\n1,,A02,1,2,,6\n"},
        {"r_1-LOG.bgr", " 2  2\n0.250000  -nan  \n1.000000  2.000000  ",
         "plate,barcode,well,row,column,role,value\n,,A01,1,1,,0.25\n,,B01,2,1,,1\n,,A02,1,2,,nan\n"
         ",,B02,2,2,,2\n"},
        {"r_1.hit", " 1  2\n3\t0\t",
         "plate,barcode,well,row,column,role,value\n,,A01,1,1,,3\n,,A02,1,2,,0\n"},
        {"r_1.cls", "2-Gr\t3-Gr\t\n 1\t 1\t\n 2\t 3\t\n",
         "plate,barcode,groups,group\n1,,2,1\n1,,3,1\n2,,2,2\n2,,3,3\n"},
        // Barcodes a spreadsheet would run as formulas are written as text;
        // the numbers are not touched.
        {"f.mtr", "4 1 1\n-1 2 3 -4\n",
         "plate,barcode,well,row,column,role,value\n1,\"'=HYPERLINK(\"\"x\"\")\",A01,1,1,,-1\n"
         "2,\"'+1\",A01,1,1,,2\n3,\"'-BC\",A01,1,1,,3\n4,\"'@SUM(A1)\",A01,1,1,,-4\n"},
    };
    dir.Write("f.plates.csv",
              "plate,barcode,source\n1,\"=HYPERLINK(\"\"x\"\")\",x\n2,+1,x\n3,-BC,x\n4,@SUM(A1),x\n");
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.text);
        std::string csv, error;
        ASSERT_TRUE(ExportTable(path, csv, error)) << c.name << ": " << error;
        EXPECT_EQ(csv, c.csv) << c.name;
    }
}

TEST(Export, AGuardedTextCellReadsBackAsItsText)
{
    for (const char* text : {"=1+1", "-BC", "BC-1", "'=quoted", "", "a,b"}) {
        std::string cell;
        AppendTextCell(cell, text);
        // The report reads the hit list's barcodes back this way.
        const std::vector<std::string> cells = SplitCells(cell, ',');
        ASSERT_EQ(cells.size(), 1u) << cell;
        EXPECT_EQ(TextCellValue(cells[0]), text) << cell;
    }
}

TEST(Export, RefusesWhatItCannotReadAndNeverWritesOverItsInput)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"short.mtr", "2 2 2\n1 2 3\n", "The assay file short.mtr is incomplete: 8 values expected, 3 found"},
        {"bad.cls", "2-Gr\n x\n", "bad.cls, line 2: \"x\" is no group number."},
        {"bad2.cls", "two\n 1\n", "bad2.cls, line 1: \"two\" is no number of groups (such as 3-Gr)."},
    };
    for (const Case& c : cases) {
        std::string csv, error;
        EXPECT_FALSE(ExportTable(dir.Write(c.name, c.text), csv, error)) << c.name;
        EXPECT_EQ(error, c.message);
    }
    const std::string assay = dir.Write("a.mtr", "1 1 1\n5\n");
    std::string error;
    // Input and output are the same path here, so the refusal must come before the output is
    // opened for writing.
    EXPECT_FALSE(ExportFile(assay, assay, error));
    EXPECT_EQ(ReadFile(assay), "1 1 1\n5\n");
    ASSERT_TRUE(ExportFile(assay, dir.File("a.csv"), error)) << error;
    EXPECT_EQ(ReadFile(dir.File("a.csv")), "plate,barcode,well,row,column,role,value\n1,,A01,1,1,,5\n");
}

TEST(Export, HitListNamesPlateBarcodeAndWell)
{
    TempDir dir;
    const std::string assay = dir.Write("s.mtr", "");
    dir.Write("s.plates.csv", "plate,barcode,source\n4,BC4,x\n5,BC5,x\n");
    std::string error;
    ASSERT_TRUE(WriteHitList(dir.File("hits.csv"), assay, 2, 8, 12,
                             {{1, 9, 120.5, -2.5, true}, {2, 96, 0.1, 3.25, false}}, error))
        << error;
    EXPECT_EQ(ReadFile(dir.File("hits.csv")),
              "plate,barcode,well,value,z,side\n4,BC4,A02,120.5,-2.5,low\n5,BC5,H12,0.1,3.25,high\n");
}

TEST(Export, AnAnnotatedAssayGetsItsColumnsInTheHitListAndTheTable)
{
    TempDir dir;
    // Two plates numbered 4 and 5 of 2 x 1 wells; the annotation names
    // plate 5's B01 and, with a text a spreadsheet would run, plate 4's A01.
    const std::string assay = dir.Write("s.mtr", "2 2 1\n1\t2\n3\t4\n");
    dir.Write("s.plates.csv", "plate,barcode,source\n4,BC4,x\n5,BC5,x\n");
    dir.Write("s.annotation.tsv", "plate\twell\tGene\tName\n4\tA01\tCG1\t=cmd\n5\tB01\tCG2\twg, wingless\n");
    std::string error;
    ASSERT_TRUE(WriteHitList(dir.File("hits.csv"), assay, 2, 2, 1,
                             {{1, 1, 1.0, -2.5, true}, {1, 2, 3.0, -1.5, true}, {2, 2, 4.0, 3.0, false}},
                             error))
        << error;
    // The columns come after the side, so that a reader of the columns
    // before finds them where they were.
    EXPECT_EQ(ReadFile(dir.File("hits.csv")),
              "plate,barcode,well,value,z,side,Gene,Name\n4,BC4,A01,1,-2.5,low,CG1,\"'=cmd\"\n"
              "4,BC4,B01,3,-1.5,low,,\n5,BC5,B01,4,3,high,CG2,\"wg, wingless\"\n");
    std::string csv;
    ASSERT_TRUE(ExportTable(assay, csv, error)) << error;
    EXPECT_EQ(csv,
              "plate,barcode,well,row,column,role,value,Gene,Name\n4,BC4,A01,1,1,,1,CG1,\"'=cmd\"\n"
              "4,BC4,B01,2,1,,3,,\n5,BC5,A01,1,1,,2,,\n5,BC5,B01,2,1,,4,CG2,\"wg, wingless\"\n");
    // An annotation that does not fit the assay stops the list rather than
    // name the wrong genes.
    dir.Write("s.annotation.tsv", "plate\twell\tGene\n4\tC01\tCG1\n");
    EXPECT_FALSE(WriteHitList(dir.File("hits2.csv"), assay, 2, 2, 1, {{1, 1, 1.0, -2.5, true}}, error));
    EXPECT_EQ(error,
              "s.annotation.tsv, line 2, column 2: The well C01 lies outside a plate of 2 rows (A to B) "
              "and 1 columns.");
    EXPECT_FALSE(std::filesystem::exists(dir.File("hits2.csv")));
}

TEST(Export, TheRankedListPutsTheStrongestHitsFirst)
{
    // Low and high hits alike rank by the size of their z-score; hits of
    // one size keep the order they were found in (plate, then well).
    const std::vector<HitEntry> found = {{1, 1, 10.0, -2.0, true},
                                         {1, 2, 11.0, -3.5, true},
                                         {2, 1, 12.0, 2.0, false},
                                         {2, 2, 13.0, 5.0, false}};
    std::vector<int> order;
    for (const HitEntry& hit : RankedHits(found))
        order.push_back(hit.plate * 10 + hit.well);
    EXPECT_EQ(order, (std::vector<int>{22, 12, 11, 21}));

    TempDir dir;
    const std::string assay = dir.Write("s.mtr", "");
    dir.Write("s.plates.csv", "plate,barcode,source\n4,BC4,x\n5,BC5,x\n");
    std::string error;
    ASSERT_TRUE(WriteRankedHitList(dir.File("plain.csv"), assay, 2, 2, 1, found, {}, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("plain.csv")),
              "rank,plate,barcode,well,value,z,side\n1,5,BC5,B01,13,5,high\n2,4,BC4,B01,11,-3.5,low\n"
              "3,4,BC4,A01,10,-2,low\n4,5,BC5,A01,12,2,high\n");

    // With an annotation and the replicates of a summarised screen: the
    // annotation after the well, each replicate's value before the summary.
    dir.Write("s.annotation.tsv", "plate\twell\tGene\n5\tB01\tCG2\n");
    HitReplicates replicates;
    replicates.names = {"R1", "R2"};
    replicates.value = [](int p, int w, size_t r) { return p * 100.0 + w * 10.0 + double(r); };
    ASSERT_TRUE(
        WriteRankedHitList(dir.File("full.csv"), assay, 2, 2, 1, {found[3], found[0]}, replicates, error))
        << error;
    EXPECT_EQ(ReadFile(dir.File("full.csv")),
              "rank,plate,barcode,well,Gene,R1,R2,value,z,side\n1,5,BC5,B01,CG2,220,221,13,5,high\n"
              "2,4,BC4,A01,,110,111,10,-2,low\n");
}

}  // namespace
}  // namespace orvelle
