// The screen report's HTML helpers, shared by its parts: the page's one
// table style, its rounding for reading and its escaping.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvelle::render {

// The text with &, <, > and " as HTML entities.
std::string Escaped(std::string_view text);
// A number as the page shows it, for reading: `significant` digits, a whole
// number from 10^significant on (no exponent for a large raw value), and a
// dash for a value that is not defined. The files the printed commands write
// keep every digit.
std::string Readable(double value, int significant = 3);
// The one table style of the page: a heading row (none for a table whose
// rows are labelled), then rows of cells whose text is escaped here; the
// caller closes it with "</table>\n".
std::string TableStart(const std::vector<std::string>& headings);
std::string TableRow(const std::vector<std::string>& cells);
// A row whose label is its heading.
std::string LabelledRow(const std::string& label, const std::string& value);

}  // namespace orvelle::render
