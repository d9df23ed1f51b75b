// Well names of microplates.
#include "io/WellNames.h"

#include <iterator>

#include "core/TextFormat.h"

namespace orvelle {

namespace {

// Translates between plate positions, well names such as A02 and well numbers, and looks up
// standard plate sizes. Parsing is layered: ParseWell takes a whole number, or else hands the text
// to the bounded ParseWellName, which calls the unbounded one and then compares the result with
// the plate. Failures return false with a message in error. Writing goes from WellNameOfNumber
// through WellName to RowName. The lookups return the first match in this table, so its formats
// must keep growing in both rows and columns.
constexpr PlateFormat kFormats[] = {{2, 3}, {3, 4}, {4, 6}, {6, 8}, {8, 12}, {16, 24}, {32, 48}, {48, 72}};

// Far beyond any plate; keeps the arithmetic of a hostile name in range.
constexpr int kLargestIndex = 100000;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
int LetterValue(char c)
{
    // In ASCII the lower-case letters follow the upper-case ones, so one comparison with 'a' tells
    // them apart; A and a both give 1.
    return (c >= 'a' ? c - 'a' : c - 'A') + 1;
}

// The decimal number text[from, to); false when it is empty or too large.
bool Digits(std::string_view text, size_t from, size_t to, int& value)
{
    if (from >= to)
        return false;
    long long v = 0;
    for (size_t i = from; i < to; ++i) {
        if (!IsDigit(text[i]))
            return false;
        v = v * 10 + (text[i] - '0');
        // Testing after each digit keeps v at most 100000 before the next multiplication, so a
        // long run of digits cannot overflow. value is written only on success.
        if (v > kLargestIndex)
            return false;
    }
    value = static_cast<int>(v);
    return true;
}

}  // namespace

const PlateFormat* StandardPlateFormats(int& count)
{
    count = static_cast<int>(std::size(kFormats));
    return kFormats;
}

std::optional<PlateFormat> PlateFormatOfWells(int wells)
{
    for (const PlateFormat& format : kFormats)
        if (format.Wells() == wells)
            return format;
    return std::nullopt;
}

std::optional<PlateFormat> SmallestPlateFormat(int rows, int columns)
{
    for (const PlateFormat& format : kFormats)
        if (rows <= format.rows && columns <= format.columns)
            return format;
    return std::nullopt;
}

std::string RowName(int row)
{
    // Bijective base 26: A..Z, AA..AZ, BA, ...
    std::string name;
    while (row > 0) {
        // Subtracting 1 first lets row 26 end as Z without a carry. Row 32 gives 31 % 26 = 5 (F),
        // then 31 / 26 = 1 gives A: AF.
        const int digit = (row - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + digit));
        row = (row - 1) / 26;
    }
    return name;
}

std::string WellName(int row, int column)
{
    std::string name = RowName(row);
    if (column < 10)
        name += '0';
    AppendInt(name, column);
    return name;
}

bool ParseWellName(std::string_view name, int& row, int& column, std::string& error)
{
    const size_t n = name.size();
    // r01c01: a row and a column number.
    if (n >= 4 && (name[0] == 'r' || name[0] == 'R')) {
        size_t c = 1;
        while (c < n && IsDigit(name[c]))
            ++c;
        // A failed match falls through to the letter form: R100 has no c after its digits, so it
        // is read as row 18, column 100.
        if (c > 1 && c < n && (name[c] == 'c' || name[c] == 'C') && Digits(name, 1, c, row)
            && Digits(name, c + 1, n, column) && row > 0 && column > 0)
            return true;
    }
    // A01: row letters, then the column number.
    size_t letters = 0;
    while (letters < n && IsLetter(name[letters]))
        ++letters;
    // Three letters at most keep row at or below ZZZ = 18278.
    if (letters > 0 && letters <= 3 && Digits(name, letters, n, column) && column > 0) {
        row = 0;
        for (size_t i = 0; i < letters; ++i)
            row = row * 26 + LetterValue(name[i]);
        return true;
    }
    error = Format("\"%s\" is not a well name (such as A01, B7, AF48 or r01c01).", name.substr(0, 40));
    return false;
}

bool ParseWellName(std::string_view name, int rows, int columns, int& row, int& column, std::string& error)
{
    if (!ParseWellName(name, row, column, error))
        return false;
    // Upper bounds are enough here, as the call above accepts no row or column below 1.
    if (row > rows || column > columns) {
        error = Format("The well %s lies outside a plate of %d rows (A to %s) and %d columns.", name, rows,
                       RowName(rows), columns);
        return false;
    }
    return true;
}

std::string WellNameOfNumber(int w, int rows)
{
    return WellName((w - 1) % rows + 1, (w - 1) / rows + 1);
}

bool ParseWell(std::string_view text, int rows, int columns, int& well, std::string& error)
{
    // Widened before multiplying, so that the product is not formed in int.
    const long long wells = static_cast<long long>(rows) * columns;
    long long number = 0;
    if (ParseWhole(text, number)) {
        if (number < 1 || number > wells) {
            error = Format("A plate of %d wells has no well %s.", wells, text);
            return false;
        }
        well = static_cast<int>(number);
        return true;
    }
    int row = 0, column = 0;
    if (!ParseWellName(text, rows, columns, row, column, error))
        return false;
    well = WellNumber(row, column, rows);
    return true;
}

}  // namespace orvelle
