// The cells of the quality tables, printed and as CSV: numbers with four
// significant digits right-aligned, "-" for a figure that is not defined;
// in CSV enough digits to read back the same double and an empty field for
// an undefined figure.
#pragma once

#include <string>
#include <string_view>

namespace orvelle {

void AppendTableCell(std::string& out, double value, int width);
// ",VALUE".
void AppendCsvNumber(std::string& out, double value);
// A text field, quoted when it holds a comma, a quote or a line break.
void AppendCsvText(std::string& out, std::string_view text);

}  // namespace orvelle
