// Layouts and flags: rules, wildcards, overrides, the stored layout, refusals.
#include <gtest/gtest.h>

#include "io/Layout.h"
#include "io/WellNames.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The roles of plate p of a resolved layout as a picture, row after row:
// s sample, n neg, p pos, e empty, o other.
std::string Picture(const WellRoles& roles, int p)
{
    // The index is the integer value of the role, so the letters must stand in the order of the
    // enumerators of WellRole; a role without a letter here would read past the end of the array.
    const char letters[] = {'s', 'n', 'p', 'e', 'o'};
    std::string picture;
    for (int r = 1; r <= roles.R; ++r) {
        // The picture runs along the rows while wells are numbered down the columns: with 4 rows,
        // row 1 of column 2 is well 5.
        for (int c = 1; c <= roles.C; ++c)
            picture += letters[int(roles.at(p, WellNumber(r, c, roles.R)))];
        picture += '\n';
    }
    return picture;
}

TEST(Layout, RulesWithWildcardsApplyInOrderLaterOnesOverriding)
{
    // Every layout is resolved for 2 plates, and the picture shows one of them. The two cases with
    // the same text differ only in the plate: the rule for D01 names plate 2, so it puts a sample
    // back into the emptied row D there and leaves plate 1 at eeeeee.
    struct Case {
        const char* text;
        int plate;
        const char* picture;  // a 24-well plate, 4 rows of 6
    } cases[] = {
        {"plate,well,role\n*,*,sample\n*,A0[1-2],neg\n", 1, "nnssss\nssssss\nssssss\nssssss\n"},
        {"plate,well,role\n*,*01,pos\n*,*06,neg\n", 2, "pssssn\npssssn\npssssn\npssssn\n"},
        {"plate,well,role\n*,D*,empty\n2,D01,sample\n", 2, "ssssss\nssssss\nssssss\nseeeee\n"},
        {"plate,well,role\n*,D*,empty\n2,D01,sample\n", 1, "ssssss\nssssss\nssssss\neeeeee\n"},
        {"Plate;Well;Role\n*;[A-B]0[3-4];other\n*;b4;sample\n", 1, "ssooss\nssosss\nssssss\nssssss\n"},
        {"plate\twell\tcontent\n*\tr1c6\tgeneA\n", 1, "ssssso\nssssss\nssssss\nssssss\n"},
        // The form of the shared screen: key lines before the header.
        {"Wells: 24\nPlates: 2\nPlate\tWell\tContent\n*\t*\tsample\n*\tA01\tNEG\n", 1,
         "nsssss\nssssss\nssssss\nssssss\n"},
        {"plate,well,role\n*,??,empty\n", 1, "ssssss\nssssss\nssssss\nssssss\n"},
    };
    for (const Case& c : cases) {
        std::vector<LayoutRule> rules;
        std::string error;
        WellRoles roles;
        // "??" names no well: every name has a letter and two digits.
        const bool expectRefusal = std::string(c.text).find("??") != std::string::npos;
        ASSERT_TRUE(ReadLayoutRules(c.text, "l.csv", rules, error)) << c.text << error;
        const bool resolved = ResolveLayout(rules, "l.csv", 2, 4, 6, roles, error);
        if (expectRefusal) {
            EXPECT_FALSE(resolved);
            EXPECT_EQ(error, "l.csv, line 2: the pattern ?? names no well of a plate of 4 x 6 wells.");
            continue;
        }
        ASSERT_TRUE(resolved) << c.text << error;
        EXPECT_EQ(Picture(roles, c.plate), c.picture) << c.text;
    }
}

TEST(Layout, RefusalsNameFileAndLine)
{
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,b,c\n", "The layout l.csv has no header row naming the columns plate, well and role."},
        {"well,role\n*,neg\n", "l.csv, line 1: the header must name the columns plate, well and role."},
        {"plate,well,role\nall,A01,neg\n",
         "l.csv, line 2: the plate \"all\" is neither a plate number nor *."},
        {"plate,well,role\n1,A1x,neg\n",
         "l.csv, line 2: \"A1x\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        // A role with the separator in it reads as a cell too many.
        {"plate,well,role\n1,A01,neg,ctrl\n", "l.csv, line 2: the line holds 4 cells, the header 3."},
        {"plate,well,role\n1,A01,\n",
         "l.csv, line 2: the role is missing (sample, neg, pos, empty or other)."},
        {"plate,well,role\n3,A01,neg\n", "l.csv, line 2: plate 3 is beyond the 2 plates of the assay."},
        {"plate,well,role\n1,E01,neg\n",
         "l.csv, line 2: The well E01 lies outside a plate of 4 rows (A to D) and 6 columns."},
    };
    for (const Case& c : cases) {
        std::vector<LayoutRule> rules;
        std::string error;
        WellRoles roles;
        // The second step runs only if the first succeeds, so the message is that of the step that
        // refused. Plate 3 of 2 and row E of 4 can only be found while resolving, which is why the
        // rules have to carry their line numbers along.
        EXPECT_FALSE(ReadLayoutRules(c.text, "l.csv", rules, error)
                     && ResolveLayout(rules, "l.csv", 2, 4, 6, roles, error))
            << c.text;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Layout, IsKeptBesideTheAssayAndFoundFromItsPath)
{
    TempDir dir;
    const std::string assay = dir.Write("run.2005.mtr", "");
    // Only the last extension gives way to .layout.csv, so 2005 stays in the name; in the next
    // line the dot belongs to a folder and must not be taken for an extension.
    EXPECT_EQ(LayoutPathOf(assay), dir.File("run.2005.layout.csv"));
    EXPECT_EQ(LayoutPathOf("a/b.c/run"), "a/b.c/run.layout.csv");

    std::string error;
    // A missing layout file is no failure: the optional holds a value whose roles are empty. An
    // optional without a value means a layout that cannot be used, as at the end of this test.
    std::optional<WellRoles> none = LayoutOfAssay(assay, 2, 2, 3, error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // Shared by every plate: written once with "*".
    WellRoles roles;
    roles.P = 2;
    roles.R = 2;
    roles.C = 3;
    // One role per well and plate, 2 x 2 x 3 = 12, stored plate after plate at (p - 1) * 6 + w -
    // 1, so that 0 and 6 are well A01 of plates 1 and 2.
    roles.roles.assign(12, WellRole::Sample);
    roles.roles[0] = roles.roles[6] = WellRole::Negative;
    ASSERT_TRUE(WriteLayoutFile(LayoutPathOf(assay), roles, error)) << error;
    EXPECT_EQ(
        ReadFile(LayoutPathOf(assay)),
        "plate,well,role\n*,A01,neg\n*,B01,sample\n*,A02,sample\n*,B02,sample\n*,A03,sample\n*,B03,sample\n");
    std::optional<WellRoles> found = LayoutOfAssay(assay, 2, 2, 3, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->roles, roles.roles);

    // Plates that differ keep a line per plate and well.
    roles.roles[11] = WellRole::Empty;
    // Index 11 is well 6 (B03) of plate 2, now empty there but a sample on plate 1, so * can no
    // longer stand for both plates.
    ASSERT_TRUE(WriteLayoutFile(LayoutPathOf(assay), roles, error)) << error;
    found = LayoutOfAssay(assay, 2, 2, 3, error);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->roles, roles.roles);

    // A layout that does not fit the assay stops the computation.
    EXPECT_FALSE(LayoutOfAssay(assay, 1, 2, 3, error));
    EXPECT_EQ(error, "run.2005.layout.csv, line 8: plate 2 is beyond the 1 plates of the assay.");
}

TEST(Flags, ReadPlateWellAndOptionallyReplicateAndChannel)
{
    std::vector<FlagEntry> flags;
    std::string error;
    ASSERT_TRUE(
        ReadFlags("Plate\tSample\tChannel\tWell\tFlag\tComment\n3\t1\t2\tA05\tNA\tcontaminated\n"
                  "BC7\t\t\tp24\t\t\n",
                  "log.txt", flags, error))
        << error;
    ASSERT_EQ(flags.size(), 2u);
    EXPECT_EQ(flags[0].plate, 3);
    EXPECT_EQ(flags[0].replicate, 1);
    EXPECT_EQ(flags[0].channel, 2);
    EXPECT_EQ(flags[0].row, 1);
    EXPECT_EQ(flags[0].column, 5);
    // A plate that is not a number is kept as a barcode and its number stays 0. An empty replicate
    // reads as 0 too, which cannot be confused with a given one, since those must be positive.
    EXPECT_EQ(flags[1].plate, 0);
    EXPECT_EQ(flags[1].barcode, "BC7");
    EXPECT_EQ(flags[1].replicate, 0);
    EXPECT_EQ(flags[1].row, 16);

    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"plate,position\n1,A01\n",
         "The flag file f.csv has no header row naming the columns plate and well."},
        {"well,comment\nA01,x\n", "f.csv, line 1: the header must name the columns plate and well."},
        {"plate,well\n,A01\n", "f.csv, line 2: the plate is not given."},
        {"plate,well,replicate\n1,A01,two\n",
         "f.csv, line 2: the replicate \"two\" is not a positive whole number."},
        {"plate,well\n1,01A\n",
         "f.csv, line 2: \"01A\" is not a well name (such as A01, B7, AF48 or r01c01)."},
    };
    for (const Case& c : cases) {
        std::vector<FlagEntry> read;
        // One error string serves all cases, so each refusal has to replace the message of the one
        // before.
        EXPECT_FALSE(ReadFlags(c.text, "f.csv", read, error)) << c.text;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
}  // namespace orvelle
