// The cells of the CSV files the program writes: the quoting of a cell that
// needs it, and the guard on a text that a spreadsheet would run as a formula.
#pragma once

#include <string>
#include <string_view>

namespace orvelle {

// A cell of a CSV line, quoted when it holds a ',', a '"', a line feed or a
// carriage return (a reader that ends lines at either would cut it there).
void AppendCsvCell(std::string& out, std::string_view cell);
// A cell of text (a barcode) in a table meant for spreadsheets: one that
// begins with '=', '+', '-', '@', a tab or a carriage return would run as a
// formula there, so it is written quoted behind a single quote ("'=A1"),
// which the spreadsheet shows as the text itself; a text beginning with a
// single quote gets one more.
void AppendTextCell(std::string& out, std::string_view cell);
// The text of such a cell as read back from the table: the single quote
// put before a formula-like text is dropped.
std::string_view TextCellValue(std::string_view cell);

}  // namespace orvelle
