// Well names: the mapping table and the refusals.
#include <gtest/gtest.h>

#include "io/WellNames.h"

namespace orvelle {
namespace {

TEST(WellNames, ReadsEveryUsualSpelling)
{
    // A row is read as letters in either case or as r and c numbers, and leading zeros do not
    // count. Letters past Z carry on like digits in base 26 without a zero: AF is 1 * 26 + 6 = 32,
    // AV is 26 + 22 = 48.
    struct Case {
        const char* name;
        int row, column;
    } cases[] = {
        {"A01", 1, 1},    {"A1", 1, 1},       {"A001", 1, 1},   {"a1", 1, 1},   {"P24", 16, 24},
        {"p24", 16, 24},  {"AF48", 32, 48},   {"af48", 32, 48}, {"Z3", 26, 3},  {"AA1", 27, 1},
        {"AV72", 48, 72}, {"r16c24", 16, 24}, {"R01C01", 1, 1}, {"r1c1", 1, 1}, {"H12", 8, 12},
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        std::string error;
        // The bounds are those of the 3456-well plate, since AV72, its last well, has to be
        // accepted too.
        ASSERT_TRUE(ParseWellName(c.name, 48, 72, row, column, error)) << c.name << ": " << error;
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(column, c.column) << c.name;
    }
}

TEST(WellNames, NamesEveryWellOfEveryStandardFormatSoThatItReadsBack)
{
    int count = 0;
    const PlateFormat* formats = StandardPlateFormats(count);
    ASSERT_EQ(count, 8);
    // Paired with the formats by index, so this list must keep the order of the table.
    const int wells[] = {6, 12, 24, 48, 96, 384, 1536, 3456};
    for (int f = 0; f < count; ++f) {
        const PlateFormat format = formats[f];
        EXPECT_EQ(format.Wells(), wells[f]);
        for (int r = 1; r <= format.rows; ++r)
            for (int c = 1; c <= format.columns; ++c) {
                int row = 0, column = 0;
                std::string error;
                // Each name is read back against its own format's size, so the last row and column
                // also prove that the bounds are inclusive.
                ASSERT_TRUE(ParseWellName(WellName(r, c), format.rows, format.columns, row, column, error))
                    << WellName(r, c);
                // An assertion, so that a broken mapping stops at its first well instead of
                // reporting up to 5562 of them.
                ASSERT_EQ(row, r);
                ASSERT_EQ(column, c);
            }
    }
    EXPECT_EQ(WellName(1, 1), "A01");
    EXPECT_EQ(WellName(16, 24), "P24");
    EXPECT_EQ(WellName(32, 48), "AF48");
    EXPECT_EQ(WellName(48, 72), "AV72");
    EXPECT_EQ(RowName(26), "Z");
    EXPECT_EQ(RowName(27), "AA");
    // Orvelle's wells run down the columns: well 9 of an 8-row plate is A02.
    EXPECT_EQ(WellNumber(1, 2, 8), 9);
    // (24 - 1) * 16 + 16 = 384, the last well of that plate.
    EXPECT_EQ(WellNumber(16, 24, 16), 384);
}

TEST(WellNames, RefusesNamesOutsideThePlateAndNonNames)
{
    // A well formed name beyond the plate and a text that is no name get different messages. Row
    // and column 0 and a number too large for an int count as no name, and both messages quote the
    // name as it was typed.
    struct Case {
        const char* name;
        int rows, columns;
        const char* message;
    } cases[] = {
        {"Q01", 16, 24, "The well Q01 lies outside a plate of 16 rows (A to P) and 24 columns."},
        {"A25", 16, 24, "The well A25 lies outside a plate of 16 rows (A to P) and 24 columns."},
        {"r17c1", 16, 24, "The well r17c1 lies outside a plate of 16 rows (A to P) and 24 columns."},
        {"AG01", 32, 48, "The well AG01 lies outside a plate of 32 rows (A to AF) and 48 columns."},
        {"", 8, 12, "\"\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"1A", 8, 12, "\"1A\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"A0", 8, 12, "\"A0\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"A", 8, 12, "\"A\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"r0c1", 8, 12, "\"r0c1\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"A 1", 8, 12, "\"A 1\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"AAAA1", 8, 12, "\"AAAA1\" is not a well name (such as A01, B7, AF48 or r01c01)."},
        {"A99999999999", 8, 12, "\"A99999999999\" is not a well name (such as A01, B7, AF48 or r01c01)."},
    };
    for (const Case& c : cases) {
        int row = 0, column = 0;
        std::string error;
        EXPECT_FALSE(ParseWellName(c.name, c.rows, c.columns, row, column, error)) << c.name;
        EXPECT_EQ(error, c.message);
    }
}

TEST(WellNames, TellsTheSmallestFormatHoldingAWell)
{
    EXPECT_EQ(SmallestPlateFormat(8, 12)->Wells(), 96);
    // Row 9 is one more than the 8 rows of 96 wells, so the next format is taken although one
    // column would do.
    EXPECT_EQ(SmallestPlateFormat(9, 1)->Wells(), 384);
    EXPECT_EQ(SmallestPlateFormat(1, 25)->Wells(), 1536);
    EXPECT_EQ(SmallestPlateFormat(33, 1)->Wells(), 3456);
    // No format has more than 48 rows, so the result is empty and must be tested before use.
    EXPECT_FALSE(SmallestPlateFormat(49, 1));
    // A well count has to match a format exactly; 100 is not rounded up to 384.
    EXPECT_FALSE(PlateFormatOfWells(100));
}

}  // namespace
}  // namespace orvelle
