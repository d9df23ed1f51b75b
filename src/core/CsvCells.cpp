// The cells of the CSV files the program writes.
#include "core/CsvCells.h"

namespace orvelle {

namespace {

// The cell between quotes, each quote inside doubled, behind `lead`.
void AppendQuoted(std::string& out, std::string_view lead, std::string_view cell)
{
    out += '"';
    out += lead;
    for (char c : cell) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool StartsLikeAFormula(std::string_view cell)
{
    // A text that begins with the quote itself is guarded too, so that
    // reading back drops only the quote put there.
    return !cell.empty() && std::string_view("=+-@\t\r'").find(cell.front()) != std::string_view::npos;
}

}  // namespace

void AppendCsvCell(std::string& out, std::string_view cell)
{
    if (cell.find_first_of(",\"\r\n") == std::string_view::npos)
        out += cell;
    else
        AppendQuoted(out, {}, cell);
}

void AppendTextCell(std::string& out, std::string_view cell)
{
    if (StartsLikeAFormula(cell))
        AppendQuoted(out, "'", cell);
    else
        AppendCsvCell(out, cell);
}

std::string_view TextCellValue(std::string_view cell)
{
    if (cell.size() >= 2 && cell.front() == '\'' && StartsLikeAFormula(cell.substr(1)))
        cell.remove_prefix(1);
    return cell;
}

}  // namespace orvelle
