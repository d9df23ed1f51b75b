// Delimited text as plate readers and LIMS export it: lines of cells.
//
// The import, layout and flag readers share these: lines end in LF, CRLF or
// CR; cells are parted by a tab, a ';' or a ','; a cell may be quoted with
// '"' ("" inside stands for one quote); blanks around a cell do not count.
// When ';' parts the cells, a decimal comma is accepted in numbers, as
// spreadsheets write them in much of Europe.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

struct TextLine {
    size_t number = 0;  // 1-based, for messages
    std::string_view text;
};

// The lines of a text (a UTF-8 byte-order mark at its start is skipped);
// lines holding only blanks are left out.
std::vector<TextLine> SplitLines(std::string_view text);

// The separator of a header line: a tab when it holds one, else ';' when it
// holds one, else ','.
char DetectSeparator(std::string_view line);

// The cells of a line, trimmed and unquoted.
std::vector<std::string> SplitCells(std::string_view line, char separator);

// False, with a message naming the file and the line, when a quoted cell of
// `lines` runs on past the end of its line: a line break in a cell is
// taken for the end of the row by every reader here, so the cells after it
// would be read wrong. `separator` 0: each line's own (DetectSeparator).
bool QuotedCellsEndOnTheirLine(const std::vector<TextLine>& lines, std::string_view fileName, char separator,
                               std::string& error);

// Cell `index` of a line, empty when the line is shorter (or index is -1).
std::string_view CellAt(const std::vector<std::string>& cells, int index);

// The index of the header cell named `wanted` (any case) or, when `wanted`
// is empty, any of `usual` (lower case); -1 when there is none.
int FindColumn(const std::vector<std::string>& header, std::string_view wanted,
               std::initializer_list<const char*> usual);

// True for the texts that stand for a missing measurement: nothing, NA,
// NaN, nan (any case).
bool IsMissingText(std::string_view cell);

// Reads a measurement: a finite decimal number (a decimal comma when
// `decimalComma`), or a missing one as nan. False for anything else and
// for values beyond 1e150 in magnitude, whose squares would overflow the
// plate statistics.
bool ParseMeasurement(std::string_view cell, bool decimalComma, double& value);

// A positive whole number of a cell (plate, replicate, channel numbers).
bool ParseCount(std::string_view cell, int& value);

// The lower-case form of a header cell, for matching column names.
std::string LowerCase(std::string_view text);

// The whole text of a regular file. Nothing, with a message naming the file
// in `error`, when it cannot be read (missing, not a regular file such as a
// FIFO or a device, or larger than an import can hold).
std::optional<std::string> ReadTextFile(const std::string& path, std::string& error);

}  // namespace orvelle
