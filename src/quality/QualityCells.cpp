// Table and CSV cells of the quality results.
#include "quality/QualityCells.h"

#include <cmath>

#include "core/TextFormat.h"

namespace orvelle {

void AppendTableCell(std::string& out, double value, int width)
{
    std::string cell;
    if (std::isnan(value))
        cell.push_back('-');
    else
        AppendGeneral(cell, value, 4);
    // At least one blank parts a cell from the one before.
    out.append(int(cell.size()) < width ? size_t(width) - cell.size() : 1, ' ');
    out += cell;
}

void AppendCsvNumber(std::string& out, double value)
{
    out += ',';
    if (!std::isnan(value))
        AppendGeneral(out, value, 17);
}

}  // namespace orvelle
