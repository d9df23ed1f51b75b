// Annotations and descriptions: what the import keeps beside the assay, how
// it reads back, the layout's named controls and every refusal.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/Layout.h"
#include "plates/Annotation.h"
#include "plates/Description.h"
#include "plates/Import.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::RecordingProgressHost;
using testing::TempDir;

// Two plates numbered 5 and 7 of a 24-well plate (4 x 6), one file per plate
// through a plate list.
std::string PlateList(const TempDir& dir)
{
    // Both plates hold all 24 wells, down to D06. The tests give no plate format, and it is the
    // last well that lets the import tell one, so dropping wells here could change the format it
    // settles on.
    std::string p5, p7;
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c <= 6; ++c) {
            // The fixed "0" gives two-digit columns only up to column 9. The values run along the
            // rows: B03 is r = 1, c = 3, so it gets 1 * 6 + 3 = 9 on plate 5 and 109 on plate 7.
            const std::string well = std::string(1, char('A' + r)) + "0" + std::to_string(c);
            p5 += "BC5\t" + well + "\t" + std::to_string(r * 6 + c) + "\n";
            p7 += "BC7\t" + well + "\t" + std::to_string(100 + r * 6 + c) + "\n";
        }
    dir.Write("p5.txt", p5);
    dir.Write("p7.txt", p7);
    // The list names its files relative to its own folder, so all three must be in the same
    // directory. Both plates are replicate 1, which makes a single assay called out.mtr; a second
    // replicate would give out_R1.mtr and out_R2.mtr, and the names the tests look for would be
    // gone.
    return dir.Write("list.txt", "Filename\tPlate\tReplicate\np5.txt\t5\t1\np7.txt\t7\t1\n");
}

// Writes the plate data afresh and imports it to the base name "out" in `dir`. The options are
// taken by value, so setting the output base does not reach the caller's copy; a caller sets only
// the paths it wants to test.
bool Import(const TempDir& dir, ImportOptions options, std::vector<std::string>& written, std::string& error)
{
    options.outputBase = dir.File("out");
    RecordingProgressHost progress;
    return ImportPlateData({PlateList(dir)}, options, progress, written, error);
}

TEST(Annotation, EverySeparatorRoundTripsThroughTheKeptTable)
{
    // The same annotation in the three separators labs use; the comma form
    // quotes a name holding a comma, and a text beginning with a quote must
    // come back with its quote.
    const char* const texts[] = {
        "Plate\tWell\tGeneID\tName\n7\tB3\tCG7\twg, wingless\n5\tA01\tCG5\t\"\"\"x\"\"\"\n5\tr2c1\tCG6\t\n",
        "plate,WELL,GeneID,Name\n7,b03,CG7,\"wg, wingless\"\n5,A1,CG5,\"\"\"x\"\"\"\n5,B01,CG6,\n",
        "PLATE;well;GeneID;Name\n7;B03;CG7;wg, wingless\n5;A01;CG5;\"\"\"x\"\"\"\n5;B1;CG6\n",
    };
    // The texts also differ in the case of the header, the spelling of the wells (A01, A1, r2c1,
    // B1) and the order of plates, yet must give one and the same kept table. The last line of the
    // semicolon form stops after GeneID, and its missing Name reads as empty. Each text gets its
    // own directory, so no file of an earlier round can satisfy a check.
    for (const char* text : texts) {
        TempDir dir;
        ImportOptions options;
        options.annotationPath = dir.Write("ann.txt", text);
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(Import(dir, options, written, error)) << text << error;
        EXPECT_NE(std::find(written.begin(), written.end(), dir.File("out.annotation.tsv")), written.end());
        // One row per annotated well, in the assay's order, under the
        // plate's own number.
        EXPECT_EQ(ReadFile(dir.File("out.annotation.tsv")),
                  "plate\twell\tGeneID\tName\n5\tA01\tCG5\t\"\"\"x\"\"\"\n5\tB01\tCG6\t\n7\tB03\tCG7\twg, "
                  "wingless\n")
            << text;
        // The numbers are the assay's plates, rows and columns. The call is given the path of the
        // assay, not of the table, which it finds beside it by name.
        std::optional<Annotation> back = AnnotationOfAssay(dir.File("out.mtr"), 2, 4, 6, error);
        ASSERT_TRUE(back) << error;
        // The plate and well columns serve as the key and are not among the annotation's own
        // columns.
        EXPECT_EQ(back->Columns(), (std::vector<std::string>{"GeneID", "Name"}));
        EXPECT_EQ(back->Wells(), 3u);
        // Plate 7 is the second plate; B03 is well 10 down the columns.
        ASSERT_NE(back->Find(2, 10), nullptr);
        // Find and Describe take the plate's position in the assay, not its own number, and count
        // wells down the columns: B03 is (3 - 1) * 4 + 2 = 10.
        EXPECT_EQ(*back->Find(2, 10), (std::vector<std::string>{"CG7", "wg, wingless"}));
        EXPECT_EQ(back->Describe(1, 1), "GeneID CG5, Name \"x\"");
        // Well 2 is B01, whose Name is empty: a column without text is left out of the
        // description. Well 3, C01, has no row at all, so Find gives null for it.
        EXPECT_EQ(back->Describe(1, 2), "GeneID CG6");
        EXPECT_EQ(back->Find(1, 3), nullptr);
    }
}

TEST(Annotation, RefusalsNameFileLineAndColumnAndWriteNothing)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"",
         "The annotation ann.txt is empty: it needs a header row naming the columns plate and well, and a "
         "line per well."},
        {"Plate\tGene\n5\tx\n", "ann.txt, line 1: the header must name the columns plate and well."},
        {"plate,well,Gene,gene\n", "ann.txt, line 1, column 3: the column Gene is named twice."},
        {"plate,well,,Name\n", "ann.txt, line 1, column 3: the column has no name."},
        {"plate,well,Gene\n5,A01,x\n5,A02,y,z\n", "ann.txt, line 3: the line holds 4 cells, the header 3."},
        {"plate,well,Gene\nfive,A01,x\n",
         "ann.txt, line 2, column 1: the plate \"five\" is not a plate number."},
        {"plate,well,Gene\n6,A01,x\n", "ann.txt, line 2, column 1: the import holds no plate 6."},
        {"well;Gene;plate\nE01;x;5\n",
         "ann.txt, line 2, column 1: The well E01 lies outside a plate of 4 rows (A to D) and 6 columns."},
        {"plate,well,Gene\n5,A01,x\n\n5,a1,y\n",
         "ann.txt, line 4: plate 5, well A01 is annotated on line 2 already."},
        {"plate,well,Gene\n5,A01,\"x\ty\"\n",
         "ann.txt, line 2, column 3: the text holds a control character."},
        {"plate,well,Gene\n5,A01,\"x\n",
         "ann.txt, line 2: a quoted cell holds a line break; each cell must end on its line."},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps the checks for absent files meaningful.
        TempDir dir;
        ImportOptions options;
        options.annotationPath = dir.Write("ann.txt", c.text);
        std::vector<std::string> written;
        std::string error;
        EXPECT_FALSE(Import(dir, options, written, error)) << c.text;
        EXPECT_EQ(error, c.message) << c.text;
        EXPECT_TRUE(written.empty());
        // The plate data themselves are valid here; a fault in the annotation alone must keep the
        // assay from being written too.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.mtr"))) << c.text;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out.annotation.tsv"))) << c.text;
    }
}

TEST(Annotation, NamedControlsKeepTheirNamesBesideTheirRoles)
{
    TempDir dir;
    ImportOptions options;
    // As the shared screen's plate configuration names its controls; a
    // later rule of a role word takes the name away, and plate 7 alone
    // gets a name of its own in B02.
    options.layoutPath = dir.Write(
        "conf.txt", "Plate\tWell\tContent\n*\t*\tsample\n*\tA0[1-2]\tgeneA\n*\tA02\tneg\n7\tB02\tgeneB\n");
    options.annotationPath = dir.Write("ann.txt", "plate,well,Gene\n5,A01,CG5\n7,C01,CG9\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(Import(dir, options, written, error)) << error;
    // A well gets a row if it has either a library text or a control name, and the other cell
    // stays empty. A02 lost its name to the later rule and has no text, so it has no row. Plate 7
    // runs down the columns: A01 is well 1, C01 well 3 and B02 well 6.
    EXPECT_EQ(
        ReadFile(dir.File("out.annotation.tsv")),
        "plate\twell\tGene\tcontrol\n5\tA01\tCG5\tgeneA\n7\tA01\t\tgeneA\n7\tC01\tCG9\t\n7\tB02\t\tgeneB\n");
    // The roles the computations read are unchanged: the named wells are
    // `other`, A02 a negative control.
    const std::string layout = ReadFile(dir.File("out.layout.csv"));
    // The line end in each search text makes the role the whole last cell. B02 is a sample on
    // plate 5 because the geneB rule names plate 7 only.
    EXPECT_NE(layout.find("5,A01,other\n"), std::string::npos) << layout;
    EXPECT_NE(layout.find("5,A02,neg\n"), std::string::npos);
    EXPECT_NE(layout.find("7,B02,other\n"), std::string::npos);
    EXPECT_NE(layout.find("5,B02,sample\n"), std::string::npos);
}

// Column names are compared without regard to case, so the library's Control would clash with the
// usual "control" column. The layout's names then go under "layout control", and neither source
// overwrites the other.
TEST(Annotation, ALibraryColumnNamedControlKeepsItsName)
{
    TempDir dir;
    ImportOptions options;
    options.layoutPath = dir.Write("conf.txt", "Plate\tWell\tContent\n*\tA01\tgeneA\n");
    options.annotationPath = dir.Write("ann.txt", "plate,well,Control\n5,B01,scrambled\n");
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(Import(dir, options, written, error)) << error;
    std::optional<Annotation> back = AnnotationOfAssay(dir.File("out.mtr"), 2, 4, 6, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Columns(), (std::vector<std::string>{"Control", "layout control"}));
    EXPECT_EQ(back->Describe(1, 2), "Control scrambled");
    EXPECT_EQ(back->Describe(2, 1), "layout control geneA");
}

TEST(Annotation, AnAssayWithoutOneHasNoneAndWritesNoFile)
{
    TempDir dir;
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(Import(dir, {}, written, error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.annotation.tsv")));
    // A missing table is no failure: the result is present but empty. A result without a value is
    // kept for a table that is refused, so callers must tell the two apart.
    std::optional<Annotation> none = AnnotationOfAssay(dir.File("out.mtr"), 2, 4, 6, error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // A kept table that no longer fits its assay is refused, not half read.
    dir.Write("out.annotation.tsv", "plate\twell\tGene\n9\tA01\tx\n");
    EXPECT_FALSE(AnnotationOfAssay(dir.File("out.mtr"), 2, 4, 6, error));
    EXPECT_EQ(error, "out.annotation.tsv, line 2, column 1: the import holds no plate 9.");
}

TEST(Description, SectionsEntriesAndLongValues)
{
    Description description;
    std::string error;
    // The name d.txt is used for the messages only; the text itself is passed in and no file is
    // opened.
    ASSERT_TRUE(
        ReadDescription("[Lab description]\nExperimenter name:\n\n[Screen description]\nTitle: Example: "
                        "two colours \nAbstract: Cells were\n  treated with dsRNAs\n",
                        "d.txt", description, error))
        << error;
    ASSERT_EQ(description.sections.size(), 2u);
    EXPECT_EQ(description.sections[0].name, "Lab description");
    EXPECT_EQ(description.sections[0].entries[0].key, "Experimenter name");
    // A key with nothing after its colon still makes an entry, with an empty value.
    EXPECT_EQ(description.sections[0].entries[0].value, "");
    // A value may hold a colon; a line without one carries the value on.
    EXPECT_EQ(description.Value("title"), "Example: two colours");
    // The carried-on line loses its indent and is joined by one space. Value finds a key without
    // being told its section, and in any case of letters, as "title" above shows.
    EXPECT_EQ(description.Value("Abstract"), "Cells were treated with dsRNAs");

    // A line without a colon is refused only where no value comes before it to carry on. In
    // "\x01z" the z also ends the escape: a letter from a to f there would be read as another hex
    // digit.
    struct Case {
        const char* text;
        const char* message;
    } refused[] = {
        {"Just a line\n", "d.txt, line 1: \"Just a line\" is neither a [section] nor a key: value line."},
        {"[Screen\nTitle: x\n", "d.txt, line 1: the section name has no closing ]."},
        {"[S]\nTitle: a\x01z\n", "d.txt, line 2: the line holds a control character."},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(ReadDescription(c.text, "d.txt", description, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Description, TheImportKeepsTheFileAsWrittenOrRefusesIt)
{
    TempDir dir;
    ImportOptions options;
    const std::string text = "[Screen description]\r\nScreen: DualChanData\r\nTitle: Two colours\r\n";
    options.descriptionPath = dir.Write("Description.txt", text);
    std::vector<std::string> written;
    std::string error;
    ASSERT_TRUE(Import(dir, options, written, error)) << error;
    // The comparison is of the whole text, so the CR LF line ends must survive the copy, while the
    // value read back below comes without its CR.
    EXPECT_EQ(ReadFile(dir.File("out.description.txt")), text);
    std::optional<Description> back = DescriptionOfAssay(dir.File("out.mtr"), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Value("Title"), "Two colours");

    // The first directory already holds an out.mtr, so the refusal needs one of its own to show
    // that nothing was written.
    TempDir other;
    options.descriptionPath = other.Write("Description.txt", "no description\n");
    EXPECT_FALSE(Import(other, options, written, error));
    EXPECT_EQ(error,
              "Description.txt, line 1: \"no description\" is neither a [section] nor a key: value line.");
    EXPECT_FALSE(std::filesystem::exists(other.File("out.mtr")));
}

}  // namespace
}  // namespace orvelle
