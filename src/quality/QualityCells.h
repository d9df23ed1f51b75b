// The cells of the quality tables, printed and as CSV: numbers with four
// significant digits right-aligned, "-" for a figure that is not defined;
// in CSV enough digits to read back the same double and an empty field for
// an undefined figure.
#pragma once

#include <string>

namespace orvelle {

void AppendTableCell(std::string& out, double value, int width);
// ",VALUE", with the 17 significant digits the quality tables have always
// carried ("0.59999999999999998"); the tidy exports write the shortest text
// of the same double instead ("0.6"). Both read back as the same double.
void AppendCsvNumber(std::string& out, double value);

}  // namespace orvelle
