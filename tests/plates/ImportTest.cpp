// Importing plate-reader exports: round trips through every form and plate
// size, and every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/Layout.h"
#include "io/TableText.h"
#include "io/WellNames.h"
#include "plates/Export.h"
#include "plates/Import.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::RecordingProgressHost;
using testing::TempDir;

// Sends plate-reader texts through the import and compares the assays, plate lists, exports and
// messages that come out. For the round trip, SampleAssay builds an assay in memory, LongTable,
// Grids or PlateFiles writes it as input, RunImport converts it, and ReadBack with
// ExpectSameValues compares the result, while ExpectedExport gives the matching CSV. The other
// tests use short handwritten tables for replicates, plate order, flags, layouts and refusals.
// Wells are numbered from 1 down each column, and a missing well is NaN throughout.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

// P plates of a format, values with digits that need the shortest form to
// read back (0.1 is no binary fraction), and a missing well on plate 2.
Assay SampleAssay(const PlateFormat& format, int P)
{
    Assay assay;
    assay.P = P;
    assay.R = format.rows;
    assay.C = format.columns;
    assay.values.resize(size_t(P) * size_t(format.Wells()));
    // Plates lie 1000 apart while even 3456 wells add at most 345.6, so no two wells share a value
    // and a swapped position shows. Every seventh well loses 2e-7: well 7 of plate 1 is
    // 1000.6999998, which a short fixed number of digits would spoil.
    for (int p = 1; p <= P; ++p)
        for (int w = 1; w <= assay.Wells(); ++w)
            assay.at(p, w) = p * 1000.0 + w * 0.1 - (w % 7 == 0 ? 2e-7 : 0.0);
    assay.at(2, assay.Wells()) = kMissing;
    return assay;
}

// The text must read back as the same double, so it uses the shortest form that does so instead of
// a fixed number of digits. The writers of input files spell a missing well themselves;
// ExpectedExport passes NaN through.
std::string Number(double value, bool decimalComma = false)
{
    std::string text;
    AppendShortest(text, value);
    if (decimalComma)
        for (char& c : text)
            if (c == '.')
                c = ',';
    return text;
}

// The assay as a long table with `separator` between the cells; missing
// wells as NA, or left out altogether when `leaveOut`.
std::string LongTable(const Assay& assay, char separator, bool leaveOut)
{
    const std::string s(1, separator);
    std::string text = "Plate" + s + "Barcode" + s + "Well" + s + "Value\n";
    for (int p = 1; p <= assay.P; ++p)
        for (int r = 1; r <= assay.R; ++r)
            for (int c = 1; c <= assay.C; ++c) {
                const double v = assay.at(p, WellNumber(r, c, assay.R));
                if (std::isnan(v) && leaveOut)
                    continue;
                // The decimal comma goes with the semicolon alone; between comma separators 1000,1
                // would fall into two cells.
                text += std::to_string(p) + s + "BC" + std::to_string(p) + s + WellName(r, c) + s
                        + (std::isnan(v) ? std::string("NA") : Number(v, separator == ';')) + "\n";
            }
    return text;
}

// Writes one grid per plate: a heading with the barcode but no separate plate number, the column
// numbers after an empty corner cell, and a line per row. A missing well is an empty cell, so the
// last row of plate 2 ends in a comma.
std::string Grids(const Assay& assay)
{
    std::string text;
    for (int p = 1; p <= assay.P; ++p) {
        text += "Plate: BC" + std::to_string(p) + "\n";
        for (int c = 1; c <= assay.C; ++c)
            text += "," + std::to_string(c);
        text += "\n";
        for (int r = 1; r <= assay.R; ++r) {
            text += RowName(r);
            for (int c = 1; c <= assay.C; ++c) {
                const double v = assay.at(p, WellNumber(r, c, assay.R));
                text += "," + (std::isnan(v) ? std::string() : Number(v));
            }
            text += "\n";
        }
        text += "\n";
    }
    return text;
}

// Per-plate files and their plate list; returns the list's path.
std::string PlateFiles(const TempDir& dir, const Assay& assay)
{
    std::string list = "Filename\tPlate\tReplicate\n";
    for (int p = 1; p <= assay.P; ++p) {
        std::string text;
        for (int r = 1; r <= assay.R; ++r)
            for (int c = 1; c <= assay.C; ++c) {
                const double v = assay.at(p, WellNumber(r, c, assay.R));
                // These files have no header line: the columns are barcode, well and value, with
                // Windows line ends. NaN is the third spelling of a missing well, beside NA in the
                // long tables and the empty cell in the grids.
                text += "BC" + std::to_string(p) + "\t" + WellName(r, c) + "\t"
                        + (std::isnan(v) ? std::string("NaN") : Number(v)) + "\r\n";
            }
        const std::string name = "plate" + std::to_string(p) + ".txt";
        dir.Write(name, text);
        // The list names the bare file, so the importer has to look for it in the list's own
        // directory.
        list += name + "\t" + std::to_string(p) + "\t1\n";
    }
    return dir.Write("plates.txt", list);
}

Assay ReadBack(const std::string& path)
{
    Assay assay;
    std::optional<InputText> input = InputText::Open(path);
    EXPECT_TRUE(input) << path;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a file that does not open
    // is reported by EXPECT_TRUE and an empty assay goes back.
    if (!input)
        return assay;
    NumberScanner scanner = input->Scanner();
    std::string error;
    EXPECT_TRUE(ReadAssayHeader(scanner, "x", assay, error) && ReadAssayValues(scanner, "x", assay, error))
        << error;
    return assay;
}

void ExpectSameValues(const Assay& expected, const Assay& actual, const std::string& what)
{
    ASSERT_EQ(actual.P, expected.P) << what;
    ASSERT_EQ(actual.R, expected.R) << what;
    ASSERT_EQ(actual.C, expected.C) << what;
    for (size_t i = 0; i < expected.values.size(); ++i) {
        // NaN is unequal to itself, so missing wells are matched by isnan. The rest are compared
        // without tolerance, since the shortest form reads back as the same double.
        if (std::isnan(expected.values[i]))
            ASSERT_TRUE(std::isnan(actual.values[i])) << what << " value " << i;
        else
            ASSERT_EQ(actual.values[i], expected.values[i]) << what << " value " << i;
    }
}

// The export of an imported assay, line by line as it must read.
std::string ExpectedExport(const Assay& assay)
{
    std::string csv = "plate,barcode,well,row,column,role,value\n";
    // The rows run down each column, and the role stays empty because the import was given no
    // layout.
    for (int p = 1; p <= assay.P; ++p)
        for (int c = 1; c <= assay.C; ++c)
            for (int r = 1; r <= assay.R; ++r)
                csv += std::to_string(p) + ",BC" + std::to_string(p) + "," + WellName(r, c) + ","
                       + std::to_string(r) + "," + std::to_string(c) + ",,"
                       + Number(assay.at(p, WellNumber(r, c, assay.R))) + "\n";
    return csv;
}

// Imports `inputs` into `base` (a path without extension) as the tool would.
bool RunImport(const std::vector<std::string>& inputs, ImportOptions options, const std::string& base,
               std::vector<std::string>& written, std::string& error)
{
    options.outputBase = base;
    RecordingProgressHost progress;
    return ImportPlateData(inputs, options, progress, written, error);
}

TEST(Import, EveryFormAndPlateSizeRoundTripsThroughTheAssayAndTheExport)
{
    int count = 0;
    const PlateFormat* formats = StandardPlateFormats(count);
    for (int f = 0; f < count; ++f) {
        const Assay assay = SampleAssay(formats[f], 2);
        struct Form {
            const char* name;
            std::function<std::string(const TempDir&)> write;
        } forms[] = {
            {"comma table", [&](const TempDir& d) { return d.Write("t.csv", LongTable(assay, ',', false)); }},
            {"semicolon table",
             [&](const TempDir& d) { return d.Write("t.csv", LongTable(assay, ';', false)); }},
            {"tab table, missing left out",
             [&](const TempDir& d) { return d.Write("t.tsv", LongTable(assay, '\t', true)); }},
            {"plate list", [&](const TempDir& d) { return PlateFiles(d, assay); }},
            {"grids", [&](const TempDir& d) { return d.Write("g.csv", Grids(assay)); }},
        };
        for (const Form& form : forms) {
            const std::string what =
                std::string(form.name) + ", " + std::to_string(formats[f].Wells()) + " wells";
            TempDir dir;
            const std::string input = form.write(dir);
            ImportOptions options;
            // A plate that lacks its last well cannot tell its format.
            if (std::string(form.name).find("left out") != std::string::npos)
                options.wells = formats[f].Wells();
            std::vector<std::string> written;
            std::string error;
            ASSERT_TRUE(RunImport({input}, options, dir.File("screen"), written, error))
                << what << ": " << error;
            ASSERT_EQ(written.size(), 2u) << what;
            EXPECT_EQ(written[0], dir.File("screen.mtr"));
            ExpectSameValues(assay, ReadBack(dir.File("screen.mtr")), what);
            std::string csv;
            ASSERT_TRUE(ExportTable(dir.File("screen.mtr"), csv, error)) << error;
            EXPECT_EQ(csv, ExpectedExport(assay)) << what;
        }
    }
}

TEST(Import, OneAssayPerReplicateAndChannelInPlateOrder)
{
    TempDir dir;
    // Plates out of order, two replicates of two channels, a decimal comma.
    const std::string table = dir.Write("t.csv",
                                        "well;plate;replicate;channel;value\n"
                                        "A01;2;1;1;2,5\nA01;1;1;1;1,5\nA01;1;2;1;11\nA01;2;2;1;12\n"
                                        "A01;1;1;2;-1\nA01;2;1;2;-2\nA01;1;2;2;NA\nA01;2;2;2;\n");
    ImportOptions options;
    options.wells = 6;
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, options, dir.File("s"), written, error)) << error;
    const std::vector<std::string> expected = {
        dir.File("s_R1_Ch1.mtr"),        dir.File("s_R1_Ch1.plates.csv"), dir.File("s_R1_Ch2.mtr"),
        dir.File("s_R1_Ch2.plates.csv"), dir.File("s_R2_Ch1.mtr"),        dir.File("s_R2_Ch1.plates.csv"),
        dir.File("s_R2_Ch2.mtr"),        dir.File("s_R2_Ch2.plates.csv"), dir.File("s.screen")};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(
        ReadFile(dir.File("s.screen")),
        "screen\ts\nlayout\t\nannotation\t\ndescription\t\n"
        "assay\t1\t1\ts_R1_Ch1.mtr\ts_R1_Ch1.plates.csv\nassay\t1\t2\ts_R1_Ch2.mtr\ts_R1_Ch2.plates.csv\n"
        "assay\t2\t1\ts_R2_Ch1.mtr\ts_R2_Ch1.plates.csv\nassay\t2\t2\ts_R2_Ch2.mtr\ts_R2_Ch2.plates.csv\n");
    EXPECT_EQ(ReadFile(dir.File("s_R1_Ch1.mtr")).substr(0, 17), "2 2 3\n1.5\t2.5\nnan");
    EXPECT_EQ(ReadFile(dir.File("s_R2_Ch2.mtr")).substr(0, 14), "2 2 3\nnan\tnan\n");
    EXPECT_EQ(ReadFile(dir.File("s_R1_Ch1.plates.csv")), "plate,barcode,source\n1,,t.csv\n2,,t.csv\n");
}

// The screen file names the annotation and the description kept beside its
// assays; one assay given either is a screen of its own.
TEST(Import, TheScreenFileNamesTheAnnotationAndTheDescription)
{
    TempDir dir;
    const std::string table = dir.Write("t.csv", "plate,well,value\n1,A01,1\n1,A02,2\n");
    ImportOptions options;
    options.wells = 6;
    options.annotationPath = dir.Write("genes.tsv", "plate\twell\tgene\n1\tA01\tTP53\n");
    options.descriptionPath = dir.Write("about.txt", "Title: A small screen\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, options, dir.File("s"), written, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("s.screen")),
              "screen\ts\nlayout\t\nannotation\ts.annotation.tsv\ndescription\ts.description.txt\n"
              "assay\t1\t1\ts.mtr\ts.plates.csv\n");
}

// The screen file names its assays on tab-separated lines: a name with a
// tab is refused before anything is written, while an import of a single
// assay, which writes no screen file, takes it as before.
TEST(Import, ANameTheScreenFileCannotHoldIsRefusedOnlyWhereOneIsWritten)
{
    TempDir dir;
    const std::string two = dir.Write("t.csv", "well,plate,channel,value\nA01,1,1,1\nA01,1,2,2\n");
    const std::string one = dir.Write("u.csv", "well,plate,value\nA01,1,1\n");
    ImportOptions options;
    options.wells = 6;
    std::vector<std::string> written;
    std::string error;
    EXPECT_FALSE(RunImport({two}, options, dir.File("a\tb"), written, error));
    EXPECT_NE(error.find("tab or a line break"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("a\tb_Ch1.mtr")));
    EXPECT_TRUE(RunImport({one}, options, dir.File("a\tb"), written, error)) << error;
    EXPECT_EQ(written, (std::vector<std::string>{dir.File("a\tb.mtr"), dir.File("a\tb.plates.csv")}));
}

TEST(Import, PlatesNamedByBarcodeKeepTheOrderTheyFirstAppearIn)
{
    TempDir dir;
    // A quoted barcode may hold the separator; the plate list quotes it again.
    const std::string table = dir.Write("t.csv", "barcode,well,value\nZZ9,A1,1\n\"A,1\",A1,2\nZZ9,B3,3\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, {}, dir.File("s"), written, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("s.plates.csv")), "plate,barcode,source\n1,ZZ9,t.csv\n2,\"A,1\",t.csv\n");
    const std::vector<PlateInfo> plates = ReadPlateInfo(dir.File("s.mtr"));
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_EQ(plates[1].barcode, "A,1");
    // The lines run A01, B01, A02, B02, A03, B03, so the value at B3 of plate ZZ9 stands on the
    // last line, and the wells the table never names are nan.
    EXPECT_EQ(ReadFile(dir.File("s.mtr")), "2 2 3\n1\t2\nnan\tnan\nnan\tnan\nnan\tnan\nnan\tnan\n3\tnan\n");
}

// Long-table columns with one of them named.
LongTableColumns Columns(std::string LongTableColumns::*column, const char* name)
{
    LongTableColumns columns;
    columns.*column = name;
    return columns;
}

TEST(Import, RefusalsNameFileLineAndProblemAndWriteNothing)
{
    struct Case {
        std::string name;
        std::string text;
        int wells;
        const char* message;
        std::optional<ImportFormat> format = std::nullopt;  // told from the text when not given
        LongTableColumns columns = {};
    } cases[] = {
        {"dup.csv", "plate,well,value\n1,A01,1\n1,B01,2\n1,a1,3\n", 0,
         "dup.csv, line 4: the well A01 of plate 1 is given a second time (first at dup.csv, line 2)."},
        {"outside.csv", "plate,well,value\n1,A01,1\n1,I01,2\n", 96,
         "outside.csv, line 3: the well I01 of plate 1 lies outside the 96-well plate format."},
        {"mixed.csv", "plate,well,value\n1,H12,1\n2,P24,2\n", 0,
         "The import mixes plate formats: plate 1 (mixed.csv, line 2) is a 96-well plate, plate 2 "
         "(mixed.csv, line 3) a 384-well plate. Give the format if they share one."},
        {"nan.csv", "plate,well,value\n1,A01,1\n1,A02,12abc\n", 0,
         "nan.csv, line 3: the value \"12abc\" is not a number."},
        {"inf.csv", "plate,well,value\n1,A01,inf\n", 0,
         "inf.csv, line 2: the value \"inf\" is not a number."},
        {"huge.csv", "plate,well,value\n1,A01,1e999\n", 0,
         "huge.csv, line 2: the value \"1e999\" is not a number."},
        {"well.csv", "plate,well,value\n1,A01,1\n1,A-1,1\n", 0,
         "well.csv, line 3: \"A-1\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"cols.csv", "plate,position,value,well_name\n1,A01,1,A01\n", 0,
         "cols.csv, line 1: the header names no column for the well; name it with an option.",
         ImportFormat::LongTable},
        // A column the user names is the one the message names, and naming
        // one makes the file a long table without --format.
        {"named.csv", "plate,position,value\n1,A01,1\n", 0,
         "named.csv, line 1: the header has no column \"pos\" for the well.", std::nullopt,
         Columns(&LongTableColumns::well, "pos")},
        {"named2.csv", "plate,position,reading\n1,A01,1\n", 0,
         "named2.csv, line 1: the header names no column for the value; name it with an option.",
         std::nullopt, Columns(&LongTableColumns::well, "position")},
        {"named3.csv", "barcode,well,value\nB1,A01,1\n", 0,
         "named3.csv, line 1: the header has no column \"plate_no\" for the plate.", std::nullopt,
         Columns(&LongTableColumns::plate, "plate_no")},
        {"named4.csv", "plate,well,value\n1,A01,1\n", 0,
         "named4.csv, line 1: the header has no column \"rep\" for the replicate.", std::nullopt,
         Columns(&LongTableColumns::replicate, "rep")},
        {"huge-plate.csv", "plate,well,value\n1,AW1,1\n", 0,
         "huge-plate.csv, line 2: the well AW01 of plate 1 lies outside every plate format (at most 48 rows "
         "and 72 columns)."},
        {"rep.csv", "plate,well,value,replicate\n1,A01,1,0\n", 0,
         "rep.csv, line 2: the replicate \"0\" is not a positive whole number."},
        {"nothing.csv", "plate,well,value\n", 0, "The import holds no measurement."},
        {"grid.csv", "Plate 1\n,1,2\nA,1,2\nC,1,2\n", 0, "grid.csv, line 4: row C comes where row B should."},
        {"grid2.csv", "Plate 1\n,1,2\nA,1,2,3\n", 0,
         "grid2.csv, line 3: row A holds 3 values, the grid has 2 columns."},
        {"odd.txt", "hello\nworld\n", 0,
         "The file DIR/odd.txt is neither a long table (with columns plate or barcode, well and value), a "
         "plate "
         "list (Filename, Plate, ...) nor plate-map grids; name its format."},
        {"list.txt", "Filename\tPlate\tReplicate\nnone.txt\t1\t1\n", 0,
         "list.txt, line 2: The file DIR/none.txt cannot be opened for reading: no such file."},
        {"list2.txt", "Filename\tPlate\nlist2.txt\tone\n", 0,
         "list2.txt, line 2: the plate \"one\" is not a positive whole number."},
        // Every cell is checked: a decimal comma in a comma file, a line cut
        // short, text after a closing quote, a line breaking into a grid.
        {"comma.csv", "plate,well,value\n1,A01,2,5\n", 0,
         "comma.csv, line 2: the line holds 4 cells, the header 3."},
        {"cut.csv", "plate,well,value\n1,A01,2\n1,A02", 0,
         "cut.csv, line 3: the line holds 2 cells, the header 3."},
        {"quote.csv", "plate,barcode,well,value\n1,\"BC\"7,A01,2\n", 0,
         "quote.csv, line 2: text follows the closing quote of cell 2."},
        {"grid3.csv", "Plate 1\n,1,2\nA,1,2\nsaturated\nB,3,4\n", 0,
         "grid3.csv, line 4: the line is neither a row nor a column header inside the grid of plate 1 (row B "
         "follows at line 5)."},
        {"grid4.csv", "Plate 1\n,1,2\nA,1,\"2\" 3\n", 0,
         "grid4.csv, line 3: text follows the closing quote of cell 3."},
        {"plist.txt", "Filename\tPlate\n\"a\"b\t1\n", 0,
         "plist.txt, line 2: text follows the closing quote of cell 1."},
        // A plate is a whole number or a barcode, never a second plate 1.
        {"float.csv", "plate,well,value\n1,A01,1\n1.0,A02,2\n", 0,
         "float.csv, line 3: the plate \"1.0\" is a number but no plate number (a positive whole number)."},
        // Control characters would reach the pictures and the report.
        {"ctl.csv", "barcode,well,value\nB\x01C,A01,1\n", 0,
         "ctl.csv, line 2: the barcode holds a control character."},
        {"ctl2.txt", "Filename\tPlate\np\x7f.txt\t1\n", 0,
         "ctl2.txt, line 2: the file name holds a control character."},
        {"ctl3.csv", "Plate B\x1b[1mC\n,1,2\nA,1,2\n", 0,
         "ctl3.csv, line 1: the plate's name holds a control character."},
        {"ctl\x02.csv", "plate,well,value\n1,A01,1\n", 0,
         "The name of the file DIR/ctl?.csv holds a control character."},
        // A line of commas longer than a block is refused, not split into
        // millions of cells.
        {"commas.csv", "plate,well,value\n1,A01,1\n" + std::string(size_t(3) << 20, ',') + "\n", 0,
         "commas.csv, line 3: the line is longer than 1 MiB; no plate-reader export writes such lines."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string input = dir.Write(c.name, c.text);
        ImportOptions options;
        options.wells = c.wells;
        options.format = c.format;
        options.columns = c.columns;
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(RunImport({input}, options, dir.File("out"), written, error)) << c.message;
        std::string message = c.message;
        const size_t at = message.find("DIR");
        if (at != std::string::npos)
            message.replace(at, 3, dir.path().string());
        EXPECT_EQ(error, message);
        EXPECT_TRUE(written.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.mtr"))) << c.name;
    }
}

TEST(Import, ANamedColumnAloneMakesTheFileALongTable)
{
    // No usual "well" column, so the form cannot be told from the header;
    // naming the well column says it.
    TempDir dir;
    const std::string table = dir.Write("t.csv", "plate,position,value\n1,A01,1\n1,B01,2\n");
    ImportOptions options;
    options.columns.well = "Position";
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, options, dir.File("s"), written, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("s.mtr")).substr(0, 2), "1 ");
}

TEST(Import, APlateListNamesItsFilesBesideItOrElsewhereWhenAllowed)
{
    // A plate list names files in its folder or below it; one that leaves
    // it (a full path, "..", a link leading out) only when allowed.
    TempDir dir, elsewhere;
    dir.Write("p1.txt", "BC1\tA01\t1\n");
    std::filesystem::create_directory(dir.File("sub"));
    dir.Write("sub/p3.txt", "BC3\tA01\t3\n");
    const std::string far = elsewhere.Write("p2.txt", "BC2\tA01\t2\n");
    std::filesystem::create_directory_symlink(elsewhere.path(), dir.File("out"));
    const struct {
        std::string entry;  // the plate list's name for plate 2
        bool outside;
    } cases[] = {
        {"sub/p3.txt", false},
        {"./sub/../sub/p3.txt", false},
        {far, true},
        {"../" + elsewhere.path().filename().string() + "/p2.txt", true},
        {"sub/../../" + elsewhere.path().filename().string() + "/p2.txt", true},
        {"out/p2.txt", true},
    };
    for (const auto& c : cases)
        for (bool allowed : {false, true}) {
            const std::string list =
                dir.Write("list.txt", "Filename\tPlate\np1.txt\t1\n" + c.entry + "\t2\n");
            ImportOptions options;
            options.wells = 6;
            options.allowOutsidePaths = allowed;
            std::vector<std::string> written;
            std::string error;
            std::filesystem::remove(dir.File("s.mtr"));
            const bool imported = RunImport({list}, options, dir.File("s"), written, error);
            if (allowed || !c.outside) {
                ASSERT_TRUE(imported) << c.entry << ": " << error;
                EXPECT_EQ(ReadFile(dir.File("s.mtr")).substr(0, 6), "2 2 3\n") << c.entry;
            } else {
                EXPECT_FALSE(imported) << c.entry;
                EXPECT_EQ(error,
                          "list.txt, line 3: the file " + c.entry + " lies outside the plate list's folder.");
                EXPECT_TRUE(written.empty());
                EXPECT_FALSE(std::filesystem::exists(dir.File("s.mtr"))) << c.entry;
            }
        }
}

// Each measurement keeps the file and line it came from, across files and
// past a file that gave none.
TEST(Import, ADuplicateNamesTheFilesAndLinesOfBothMeasurements)
{
    TempDir dir;
    dir.Write("p1.txt", "BC1\tA02\t1\nBC1\tA01\t2\n");
    dir.Write("p2.txt", "Barcode\tWell\tValue\n");
    dir.Write("p3.txt", "BC1\tB01\t3\n\nBC1\ta1\t4\n");
    const std::string list =
        dir.Write("list.txt", "Filename\tPlate\tReplicate\np1.txt\t1\t1\np2.txt\t2\t1\np3.txt\t1\t1\n");
    std::vector<std::string> written;
    std::string error;
    EXPECT_FALSE(RunImport({list}, {}, dir.File("s"), written, error));
    EXPECT_EQ(error,
              "p3.txt, line 3: the well A01 of plate 1 is given a second time (first at p1.txt, line 2).");
    EXPECT_TRUE(written.empty());
}

// A progress host that writes over an input at a moment of the import:
// when the progress window opens (a long table: after its survey) or at
// step `at` (a plate list: after the survey of its `at`th plate file).
class WritingProgressHost final : public ProgressHost {
public:
    WritingProgressHost(int at, std::function<void()> write) : at_(at), write_(std::move(write)) {}
    std::unique_ptr<Progress> CreateProgress(int) override
    {
        Reach(0);
        return std::make_unique<Stepper>(*this);
    }

private:
    class Stepper final : public Progress {
    public:
        explicit Stepper(WritingProgressHost& host) : host_(host) {}
        void Step() override { host_.Reach(++host_.steps_); }

    private:
        WritingProgressHost& host_;
    };
    void Reach(int step)
    {
        if (step == at_ && write_) {
            write_();
            write_ = nullptr;
        }
    }
    int at_;
    std::function<void()> write_;
    int steps_ = 0;
};

// The import reads its files twice, once to learn the assays' shape and
// once to put each value in place: a file written in between would mix
// two versions of it, so it is refused instead.
TEST(Import, AFileWrittenWhileItIsImportedIsRefused)
{
    const std::string table = "plate,well,value\n1,A01,1\n1,A02,2\n";
    struct Case {
        const char* what;
        bool list;  // a plate list of p1.txt and p2.txt, else the long table t.csv
        std::function<void(const TempDir&)> write;
        const char* changed;  // the file named
    } cases[] = {
        {"a value rewritten, the size kept", false,
         [&](const TempDir& dir) { dir.Write("t.csv", "plate,well,value\n1,A01,7\n1,A02,2\n"); }, "t.csv"},
        {"a line added", false, [&](const TempDir& dir) { dir.Write("t.csv", table + "1,A03,3\n"); },
         "t.csv"},
        {"a plate file rewritten after its survey", true,
         [](const TempDir& dir) { dir.Write("p1.txt", "BC1\tA01\t5\n"); }, "p1.txt"},
        {"a plate file replaced by another of the same text", true,
         [](const TempDir& dir) {
             dir.Write("new.txt", "BC1\tA01\t1\n");
             std::filesystem::rename(dir.File("new.txt"), dir.File("p1.txt"));
         },
         "p1.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string input = dir.Write("t.csv", table);
        if (c.list) {
            dir.Write("p1.txt", "BC1\tA01\t1\n");
            dir.Write("p2.txt", "BC2\tA01\t2\n");
            input = dir.Write("list.txt", "Filename\tPlate\np1.txt\t1\np2.txt\t2\n");
        }
        WritingProgressHost progress(c.list ? 1 : 0, [&] { c.write(dir); });
        ImportOptions options;
        options.outputBase = dir.File("out");
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(ImportPlateData({input}, options, progress, written, error)) << c.what;
        const std::string message =
            std::string("The file ") + c.changed
            + " changed while it was imported; import it again once it is written in full.";
        EXPECT_NE(error.find(message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(written.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.mtr"))) << c.what;
    }
}

// A progress whose user asks the import to stop once `at` steps are done.
class StoppingProgressHost final : public ProgressHost {
public:
    explicit StoppingProgressHost(int at) : at_(at) {}
    std::unique_ptr<Progress> CreateProgress(int) override { return std::make_unique<Stepper>(*this); }
    int steps = 0;

private:
    class Stepper final : public Progress {
    public:
        explicit Stepper(StoppingProgressHost& host) : host_(host) {}
        void Step() override { ++host_.steps; }
        bool StopRequested() const override { return host_.steps >= host_.at_; }

    private:
        StoppingProgressHost& host_;
    };
    int at_;
};

// A stop asked during the import ends it at its next step, before any of
// its files is put in place: the older results keep their bytes.
TEST(Import, AStoppedImportLeavesTheOlderFilesAndNoOther)
{
    // A plate list of three plate files in two replicates and a layout: a
    // step after each plate file's survey, then one before the writing.
    for (const int at : {1, 3, 4}) {
        SCOPED_TRACE(at);
        TempDir dir;
        dir.Write("p1.txt", "BC1\tA01\t1\n");
        dir.Write("p2.txt", "BC2\tA01\t2\n");
        dir.Write("p3.txt", "BC1\tA01\t3\n");
        const std::string list =
            dir.Write("list.txt", "Filename\tPlate\tReplicate\np1.txt\t1\t1\np2.txt\t2\t1\np3.txt\t1\t2\n");
        ImportOptions options;
        options.outputBase = dir.File("out");
        options.layoutPath = dir.Write("l.csv", "plate,well,role\n*,A01,sample\n");
        for (const char* older : {"out_R1.mtr", "out_R1.plates.csv", "out_R2.mtr"})
            dir.Write(older, "an older result\n");
        const std::set<std::string> before = FilesIn(dir);
        StoppingProgressHost progress(at);
        std::vector<std::string> written;
        std::string error;
        EXPECT_THROW(ImportPlateData({list}, options, progress, written, error), ComputationStopped);
        EXPECT_EQ(progress.steps, at);
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(FilesIn(dir), before);
        for (const char* older : {"out_R1.mtr", "out_R1.plates.csv", "out_R2.mtr"})
            EXPECT_EQ(ReadFile(dir.File(older)), "an older result\n") << older;
    }
}

TEST(Import, FlagsAndTheLayoutApplyOrRefuseWhatTheImportLacks)
{
    TempDir dir;
    const std::string table =
        dir.Write("t.csv", "plate,well,value,replicate\n1,A1,1,1\n1,A2,2,1\n1,A1,3,2\n1,A2,4,2\n");
    // Flag A02 of replicate 2 only, and A01 of every replicate.
    ImportOptions options;
    options.wells = 6;
    options.flagsPath = dir.Write("f.csv", "plate,well,replicate\n1,A02,2\n1,a1,\n");
    options.layoutPath = dir.Write("l.csv", "plate,well,role\n*,B*,empty\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, options, dir.File("s"), written, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("s_R1.mtr")), "1 2 3\nnan\nnan\n2\nnan\nnan\nnan\n");
    EXPECT_EQ(ReadFile(dir.File("s_R2.mtr")), "1 2 3\nnan\nnan\nnan\nnan\nnan\nnan\n");
    EXPECT_EQ(ReadFile(dir.File("s_R2.layout.csv")).substr(0, 40),
              "plate,well,role\n*,A01,sample\n*,B01,empty");

    struct Case {
        const char* flags;
        const char* layout;
        const char* message;
    } cases[] = {
        {"plate,well\n2,A01\n", nullptr, "f.csv, line 2: the flagged plate 2 is not in the import."},
        {"plate,well\n1,C01\n", nullptr,
         "f.csv, line 2: the flagged well C01 lies outside the 6-well plates."},
        {nullptr, "plate,well,role\n2,A01,neg\n",
         "l.csv, line 2: plate 2 is beyond the 1 plates of the assay."},
        {"plate,well,replicate\n1,A01,3\n", nullptr,
         "f.csv, line 2: the flagged replicate 3 is not in the import."},
        {"plate,well,channel\n1,A01,2\n", nullptr,
         "f.csv, line 2: the flagged channel 2 is not in the import."},
        {"plate,well\n1.0,A01\n", nullptr,
         "f.csv, line 2: the plate \"1.0\" is a number but no plate number (a positive whole number)."},
        {nullptr, "plate,well,role\n1,A01,neg,x\n", "l.csv, line 2: the line holds 4 cells, the header 3."},
        {nullptr, "plate,well,role\n1,A01,\"neg\"x\n",
         "l.csv, line 2: text follows the closing quote of cell 3."},
    };
    for (const Case& c : cases) {
        TempDir other;
        ImportOptions refused;
        refused.wells = 6;
        if (c.flags != nullptr)
            refused.flagsPath = other.Write("f.csv", c.flags);
        if (c.layout != nullptr)
            refused.layoutPath = other.Write("l.csv", c.layout);
        EXPECT_FALSE(RunImport({table}, refused, other.File("s"), written, error)) << c.message;
        EXPECT_EQ(error, c.message);
        EXPECT_FALSE(std::filesystem::exists(other.File("s_R1.mtr")));
    }
}

TEST(Import, APlateIsItsNumberInLayoutsFlagsAndPlateLists)
{
    // Plates 1, 3 and 5, and one named only by its barcode: it is plate 6,
    // never a second plate 2 or 4. The layout's and the flags' plate 3 is
    // the plate numbered 3, the second of the assay.
    TempDir dir;
    const std::string table = dir.Write(
        "t.csv",
        "plate,barcode,well,value\n1,,A1,1\n3,,A1,3\n5,,A1,5\n,X,A1,7\n1,,A2,1\n3,,A2,3\n5,,A2,5\n,X,A2,7\n");
    ImportOptions options;
    options.wells = 6;
    options.layoutPath = dir.Write("l.csv", "plate,well,role\n3,A01,neg\n6,A02,pos\n");
    options.flagsPath = dir.Write("f.csv", "plate,well\n3,A02\nX,A01\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(RunImport({table}, options, dir.File("s"), written, error)) << error;
    EXPECT_EQ(ReadFile(dir.File("s.plates.csv")),
              "plate,barcode,source\n1,,t.csv\n3,,t.csv\n5,,t.csv\n6,X,t.csv\n");
    EXPECT_EQ(ReadFile(dir.File("s.mtr")).substr(0, 42),
              "4 2 3\n1\t3\t5\tnan\nnan\tnan\tnan\tnan\n1\tnan\t5\t7\n");
    // The layout kept beside the assay names the plates by number too, and
    // reads back onto the same plates.
    const std::string layout = ReadFile(dir.File("s.layout.csv"));
    EXPECT_NE(layout.find("\n3,A01,neg\n"), std::string::npos) << layout;
    EXPECT_NE(layout.find("\n6,A02,pos\n"), std::string::npos) << layout;
    std::optional<WellRoles> roles = LayoutOfAssay(dir.File("s.mtr"), 4, 2, 3, error);
    ASSERT_TRUE(roles) << error;
    EXPECT_EQ(roles->at(2, 1), WellRole::Negative);
    EXPECT_EQ(roles->at(1, 1), WellRole::Sample);
    EXPECT_EQ(roles->at(4, WellNumber(1, 2, 2)), WellRole::Positive);

    // A plate the assay does not hold, though it has that many plates.
    options.layoutPath = dir.Write("l.csv", "plate,well,role\n2,A01,neg\n");
    std::filesystem::remove(dir.File("s.mtr"));
    EXPECT_FALSE(RunImport({table}, options, dir.File("s"), written, error));
    EXPECT_EQ(error, "l.csv, line 2: the assay holds no plate 2.");
    options.layoutPath.clear();
    options.flagsPath = dir.Write("f.csv", "plate,well\n4,A01\n");
    EXPECT_FALSE(RunImport({table}, options, dir.File("s"), written, error));
    EXPECT_EQ(error, "f.csv, line 2: the flagged plate 4 is not in the import.");
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.mtr")));
}

// A file read block by block gives the lines of its whole text, whatever
// falls on a block's end: a CR LF cut in two, a CR alone, a byte-order mark,
// blank lines, a last line without its line end.
TEST(Import, AFileReadInBlocksGivesTheLinesOfItsText)
{
    const size_t block = size_t(1) << 20;
    auto filled = [](size_t size, const std::string& end) {
        std::string text;
        for (int i = 0; text.size() + 40 < size; ++i)
            text +=
                "1,A" + std::to_string(i % 24 + 1) + "," + std::to_string(i) + (i % 3 == 0 ? "\r\n" : "\n");
        text.append(size - text.size(), 'x');  // `size` bytes before `end`
        return text + end;
    };
    const std::string cases[] = {
        "\xEF\xBB\xBFplate,well\r\n\r\n  \n1,A1\r2,A2",
        filled(block, "\r\nlast"),            // the CR LF begins the second block
        filled(block - 1, "\r\n\r\nlast\n"),  // the CR ends the first block, its LF begins the next
        filled(block, "\rafter a CR\r"),
        filled(2 * block + 7, "\n\n\t \n"),
    };
    for (const std::string& text : cases) {
        TempDir dir;
        const std::string path = dir.Write("t.csv", text);
        std::string error;
        std::optional<TextLines> lines = TextLines::OpenFile(path, "t.csv", error);
        ASSERT_TRUE(lines) << error;
        std::vector<std::pair<size_t, std::string>> read;
        for (TextLine line; lines->Next(line);)
            read.emplace_back(line.number, std::string(line.text));
        EXPECT_EQ(lines->Error(), "");
        std::vector<std::pair<size_t, std::string>> expected;
        for (const TextLine& line : SplitLines(text))
            expected.emplace_back(line.number, std::string(line.text));
        EXPECT_EQ(read, expected) << text.size();
    }
}

TEST(Import, RefusesTooManyValuesBeforeAllocatingThem)
{
    // 20,000 lines naming as many 3456-well plates in two replicates: 138
    // million values from a file of a few hundred kilobytes.
    ImportedData data;
    data.sources = {"many.csv"};
    for (int p = 1; p <= 20000; ++p)
        ASSERT_TRUE(data.Add({p, 0, 1 + p % 2, 1, p == 1 ? 48 : 1, 1, 1.0, 0, size_t(p + 1)}));
    std::vector<ImportedAssay> assays;
    std::string error;
    const ReadImportAgain unread = [](ImportedData&, std::string&) {
        ADD_FAILURE() << "read again";
        return false;
    };
    EXPECT_FALSE(AssembleImport(data, unread, 3456, {}, "", assays, error));
    EXPECT_EQ(error,
              "The import announces 2 assays of 20000 plates of 3456 wells, more values than an import "
              "can hold.");
}

TEST(Import, RefusesToWriteOverItsOwnInput)
{
    TempDir dir;
    // The long table is named s.mtr so that the base s gives the same path for the output.
    const std::string table = dir.Write("s.mtr", "plate,well,value\n1,A01,1\n");
    std::vector<std::string> written;
    std::string error;
    EXPECT_FALSE(RunImport({table}, {}, dir.File("s"), written, error));
    EXPECT_NE(error.find("it is the input file"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(table), "plate,well,value\n1,A01,1\n");
}

}  // namespace
}  // namespace orvelle
