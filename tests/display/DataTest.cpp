// Reading the values of the display windows from the four kinds of result
// file: matrix values with their range, and the column and row means of the
// histograms in 32-bit floats.
#include <cmath>

#include <gtest/gtest.h>

#include "DisplayTestSupport.h"
#include "render/DisplayData.h"

namespace orvelle::render {
namespace {

using orvelle::testing::DisplayData;

// The cases are filled in by position, and largest comes before smallest; swapping them would
// still compile. The values stand row by row, two rows of three: for ramp.bgr the first column
// mean is (1 + 4) / 2 = 2.5 and the first row mean (1 + 2 + 3) / 3 = 2.
struct FileCase {
    const char* name;
    std::vector<float> values;
    float largest, smallest;
    std::vector<float> columnMeans, rowMeans;
};

// One small file of each kind, each in the layout its writer uses.
const FileCase kFiles[] = {
    {"ramp.bgr", {1, 2, 3, 4, 5, 6}, 6, 1, {2.5f, 3.5f, 4.5f}, {2, 5}},
    {"means.apr", {2, 4, 6, 4, 8, 12}, 12, 2, {3, 6, 9}, {4, 8}},
    {"counts.hit", {3, 0, 1, 2, 5, 4}, 5, 0, {2.5f, 2.5f, 2.5f}, {4.0f / 3.0f, 11.0f / 3.0f}},
    {"levels.sgm",
     {0.5f, 1.25f, 2, -0.75f, 3.5f, -2},
     3.5f,
     -2,
     {-0.125f, 2.375f, 0},
     {3.75f / 3, 0.75f / 3}},
};

TEST(DisplayData, EveryKindOfResultFileReadsAlike)
{
    for (const FileCase& f : kFiles) {
        SCOPED_TRACE(f.name);
        MatrixValues matrix;
        std::string message;
        ASSERT_EQ(ReadMatrixValues(DisplayData(f.name), matrix, message), ReadOutcome::Read) << message;
        EXPECT_EQ(matrix.values.rows(), 2);
        EXPECT_EQ(matrix.values.columns(), 3);
        // The cells are copied into a vector so that they can be compared in one step, which also
        // fixes their row by row order.
        EXPECT_EQ(std::vector<float>(matrix.values.cells().begin(), matrix.values.cells().end()), f.values);
        EXPECT_TRUE(matrix.range.found);
        EXPECT_EQ(matrix.range.largest, f.largest);
        EXPECT_EQ(matrix.range.smallest, f.smallest);

        BarValues columns, rows;
        ASSERT_EQ(ReadBarValues(DisplayData(f.name), BarsOf::Columns, columns, message), ReadOutcome::Read);
        ASSERT_EQ(ReadBarValues(DisplayData(f.name), BarsOf::Rows, rows, message), ReadOutcome::Read);
        // The means are compared exactly. The expected thirds are therefore written as float
        // divisions of the sum by the count, such as 4.0f / 3.0f for 3, 0 and 1, so that they
        // round in the same way.
        EXPECT_EQ(columns.bars, f.columnMeans);
        EXPECT_EQ(rows.bars, f.rowMeans);
        // The range that comes with the bars is that of the single values, not of the means: for
        // ramp.bgr it reaches 6, though the highest column mean is 4.5.
        EXPECT_EQ(columns.range.largest, f.largest);
        EXPECT_EQ(rows.range.smallest, f.smallest);
    }
}

TEST(DisplayData, MeansAreSummedInFloatInTheOrderOfTheFile)
{
    orvelle::testing::TempDir dir;
    // One column of 1e8, 1, -1e8: in float 1e8 + 1 is 1e8 again, so the sum
    // is 0; in double (or summed in another order) it would be 1.
    const std::string path = dir.Write("column.bgr", " 3  1\n100000000.0\n1.0\n-100000000.0");
    BarValues columns;
    std::string message;
    ASSERT_EQ(ReadBarValues(path, BarsOf::Columns, columns, message), ReadOutcome::Read);
    ASSERT_EQ(columns.bars.size(), 1u);
    EXPECT_EQ(columns.bars[0], 0.0f);
    BarValues rows;
    ASSERT_EQ(ReadBarValues(path, BarsOf::Rows, rows, message), ReadOutcome::Read);
    // Each row has a single value, which is its own mean. This shows that the 1 was read properly
    // and is lost only in the column sum.
    EXPECT_EQ(rows.bars, (std::vector<float>{1e8f, 1.0f, -1e8f}));
}

TEST(DisplayData, ValuesThatAreNotFiniteTakeNoPartInTheRange)
{
    MatrixValues matrix;
    std::string message;
    ASSERT_EQ(ReadMatrixValues(DisplayData("nonfinite.sgm"), matrix, message), ReadOutcome::Read);
    ASSERT_EQ(matrix.values.size(), 3u);
    // NaN is not equal even to itself, so it needs isnan. The odd values stay in the matrix; only
    // the range passes over them, which leaves the middle value as both largest and smallest.
    EXPECT_TRUE(std::isnan(matrix.values.cells()[0]));
    EXPECT_TRUE(std::isinf(matrix.values.cells()[2]));
    EXPECT_EQ(matrix.range.largest, 1.0f);
    EXPECT_EQ(matrix.range.smallest, 1.0f);

    orvelle::testing::TempDir dir;
    // The same matrix is read into again, so a range found for the first file must not survive
    // into this one, which has no finite value.
    ASSERT_EQ(ReadMatrixValues(dir.Write("nan.sgm", "1 2 nan -nan"), matrix, message), ReadOutcome::Read);
    EXPECT_FALSE(matrix.range.found);
}

// Both readers must refuse the file with the same text. The message names the file without its
// directory and counts values from 1.
TEST(DisplayData, ShortOrGarbledFilesAreRefusedWithTheReadersMessage)
{
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"short.bgr", "The file short.bgr is incomplete: 6 values expected, 2 found"},
        {"garbled.hit",
         "The file garbled.hit holds \"many\" where value 3 of 6 should stand: it is not a number."},
    };
    for (const Case& c : cases) {
        MatrixValues matrix;
        BarValues bars;
        std::string message;
        EXPECT_EQ(ReadMatrixValues(DisplayData(c.name), matrix, message), ReadOutcome::Refused);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(ReadBarValues(DisplayData(c.name), BarsOf::Rows, bars, message), ReadOutcome::Refused);
        EXPECT_EQ(message, c.message);
        // A refused file leaves no bars behind, not even from the values read before the fault.
        EXPECT_TRUE(bars.bars.empty());
    }
}

TEST(DisplayData, FileThatCannotBeOpenedGivesNoMessage)
{
    MatrixValues matrix;
    // Filled beforehand to show that the reader empties the message itself. The caller learns of
    // the failure from the outcome alone, which is kept apart from Refused.
    std::string message = "stale";
    EXPECT_EQ(ReadMatrixValues(DisplayData("missing.bgr"), matrix, message), ReadOutcome::CannotOpen);
    EXPECT_EQ(message, "");
    EXPECT_EQ(matrix.values.rows(), 0);
    EXPECT_FALSE(matrix.range.found);
}

}  // namespace
}  // namespace orvelle::render
