// The assay reader: layout, well order, tolerated forms, refused files.
#include <gtest/gtest.h>

#include "compute/AssayFile.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

// Feeds small assay and matrix texts through a NumberScanner and checks the values, messages and
// scanner positions that come out. A read takes two steps: the header reader sets the plate, row
// and column counts, then the value reader takes that many numbers from where the header ended, so
// the order cannot be swapped. Numbers are stored well by well with the plate changing fastest:
// number k, counted from 0, is well k / P + 1 of plate k % P + 1. The later block tests compare
// parallel reading with a plain serial loop, bit for bit.
TEST(AssayReader, WellsRunDownTheColumns)
{
    // 2 plates of 8 x 12: the third number of the body is well 2 (row 2,
    // column 1) of plate 1.
    std::string text = "2 8 12\n";
    for (int k = 0; k < 192; ++k)
        text += std::to_string(k) + (k % 7 == 0 ? "\n" : " ");
    NumberScanner scanner(text);
    Assay assay;
    std::string error;
    ASSERT_TRUE(ReadAssayHeader(scanner, "a.mtr", assay, error)) << error;
    ASSERT_TRUE(ReadAssayValues(scanner, "a.mtr", assay, error)) << error;
    EXPECT_EQ(assay.P, 2);
    EXPECT_EQ(assay.at(1, 2), 2.0);
    EXPECT_EQ(assay.at(2, 2), 3.0);
    const PlateMatrix plate = ExtractPlate(assay, 1);
    EXPECT_EQ(plate.at(2, 1), 2.0);
    EXPECT_EQ(plate.at(1, 2), 16.0);  // well 9 is row 1 of column 2
}

}  // namespace
}  // namespace orvelle
