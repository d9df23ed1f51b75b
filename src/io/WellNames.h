// Well names of microplates: (row, column) <-> "A01".
//
// Plate readers and LIMS name wells by a row letter and a column number:
// rows A..Z, then AA, AB, ... (a 1536-well plate has rows A..AF, a 3456-well
// plate A..AV), columns 1 .. C. Orvelle itself numbers the wells of a plate
// down the columns: well w lies in row ((w - 1) mod R) + 1 and column
// ((w - 1) div R) + 1, so on a 96-well plate well 9 is A02.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvelle {

// The rows and columns of a standard plate.
struct PlateFormat {
    int rows = 0;
    int columns = 0;
    int Wells() const { return rows * columns; }
};

// The standard formats, smallest first: 6, 12, 24, 48, 96, 384, 1536, 3456 wells.
const PlateFormat* StandardPlateFormats(int& count);
// The standard format of `wells` wells, nothing for another count.
std::optional<PlateFormat> PlateFormatOfWells(int wells);
// The smallest standard format holding row `rows` and column `columns`.
std::optional<PlateFormat> SmallestPlateFormat(int rows, int columns);

// "A" for row 1, "Z" for 26, "AA" for 27, "AF" for 32.
std::string RowName(int row);
// The well's name with its column in at least two digits: "A01", "P24", "AF48".
std::string WellName(int row, int column);
// Orvelle's well number of (row, column) on a plate of `rows` rows.
inline int WellNumber(int row, int column, int rows)
{
    return (column - 1) * rows + row;
}
// The name of Orvelle's well w (numbered down the columns from 1) on a plate
// of `rows` rows.
std::string WellNameOfNumber(int w, int rows);

// Reads a well name without checking it against a plate: "A1", "A01",
// "A001", "af48" (any case), or "r16c24" / "R16C24". False, with a message
// in `error`, for anything else.
bool ParseWellName(std::string_view name, int& row, int& column, std::string& error);
// The same, refusing a well outside a plate of `rows` x `columns`.
bool ParseWellName(std::string_view name, int rows, int columns, int& row, int& column, std::string& error);
// A well of a plate of `rows` x `columns` by its name (as ParseWellName reads
// it) or by its number down the columns (1 .. rows x columns). False, with a
// message in `error`, for a well the plate does not have.
bool ParseWell(std::string_view text, int rows, int columns, int& well, std::string& error);

}  // namespace orvelle
