// CSV cells: a cell that a reader would split (a comma, a quote, a line
// feed or a carriage return, at which our own reader and spreadsheets end a
// line too) is quoted; every other cell stands as it is.
#include <gtest/gtest.h>

#include <string>

#include "core/CsvCells.h"

using namespace orvelle;

TEST(CsvCells, QuotesExactlyTheCellsAReaderWouldSplit)
{
    struct Case {
        std::string cell, written;
    } cases[] = {
        {"", ""},
        {"plate 7", "plate 7"},
        {"a;b\tc", "a;b\tc"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"old\rmac", "\"old\rmac\""},
        {"/data/run\r\n1.mtr", "\"/data/run\r\n1.mtr\""},
    };
    for (const Case& c : cases) {
        std::string out = "x,";
        AppendCsvCell(out, c.cell);
        EXPECT_EQ(out, "x," + c.written) << c.cell;
    }
}
