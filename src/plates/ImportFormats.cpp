// The readers of plate-reader exports.
#include "plates/ImportFormats.h"

#include <algorithm>
#include <cmath>

#include "core/TextFormat.h"
#include "plates/TableText.h"
#include "plates/WellNames.h"

namespace orvelle {

namespace {

std::string At(std::string_view fileName, size_t line)
{
    return Format("%s, line %d", fileName, static_cast<long long>(line));
}

// True for a line of column numbers 1, 2, ..., C after a first cell of any
// text: the top of a plate-map grid.
bool IsGridHeader(const std::vector<std::string>& cells, int& columns)
{
    int expected = 1;
    for (size_t i = 1; i < cells.size(); ++i) {
        if (cells[i].empty() && i + 1 == cells.size())
            break;  // a trailing separator
        int value = 0;
        if (!ParseCount(cells[i], value) || value != expected)
            return false;
        ++expected;
    }
    columns = expected - 1;
    return columns > 0;
}

bool IsRowName(std::string_view cell, int& row)
{
    if (cell.empty() || cell.size() > 2)
        return false;
    row = 0;
    for (char c : cell) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
        row = row * 26 + (c >= 'a' ? c - 'a' : c - 'A') + 1;
    }
    return true;
}

// The plate named by a grid's title line: "Plate 3", "Plate: BC0042",
// "BC0042" give the barcode "3" or "BC0042".
std::string GridPlateName(const std::vector<std::string>& cells)
{
    std::string name;
    for (const std::string& cell : cells)
        if (!cell.empty()) {
            name = cell;
            break;
        }
    const std::string lower = LowerCase(name);
    if (lower.rfind("plate", 0) == 0) {
        size_t i = 5;
        while (i < name.size() && (name[i] == ' ' || name[i] == ':' || name[i] == '\t'))
            ++i;
        if (i < name.size())
            name = name.substr(i);
    }
    return name;
}

}  // namespace

std::optional<ImportFormat> ImportFormatNamed(std::string_view name)
{
    if (name == "long")
        return ImportFormat::LongTable;
    if (name == "platelist")
        return ImportFormat::PlateList;
    if (name == "grid")
        return ImportFormat::Grid;
    return std::nullopt;
}

std::optional<ImportFormat> DetectImportFormat(std::string_view text)
{
    const std::vector<TextLine> lines = SplitLines(text.substr(0, 1 << 16));
    if (lines.empty())
        return std::nullopt;
    const char separator = DetectSeparator(lines[0].text);
    const std::vector<std::string> header = SplitCells(lines[0].text, separator);
    if (FindColumn(header, "", {"filename"}) >= 0 && FindColumn(header, "", {"plate"}) >= 0)
        return ImportFormat::PlateList;
    if (FindColumn(header, "", {"well"}) >= 0 && FindColumn(header, "", {"value"}) >= 0)
        return ImportFormat::LongTable;
    for (const TextLine& line : lines) {
        int columns = 0;
        if (IsGridHeader(SplitCells(line.text, DetectSeparator(line.text)), columns))
            return ImportFormat::Grid;
    }
    return std::nullopt;
}

bool ReadLongTable(std::string_view text, std::string_view fileName, const LongTableColumns& names,
                   ImportedData& data, std::string& error)
{
    const std::vector<TextLine> lines = SplitLines(text);
    if (lines.empty()) {
        error = Format("The file %s is empty.", fileName);
        return false;
    }
    const char separator = DetectSeparator(lines[0].text);
    const bool decimalComma = separator == ';';
    if (!QuotedCellsEndOnTheirLine(lines, fileName, separator, error))
        return false;
    const std::vector<std::string> header = SplitCells(lines[0].text, separator);
    const int plateColumn = FindColumn(header, names.plate, {"plate"});
    const int barcodeColumn = FindColumn(header, names.barcode, {"barcode"});
    const int wellColumn = FindColumn(header, names.well, {"well"});
    const int valueColumn = FindColumn(header, names.value, {"value"});
    const int replicateColumn = FindColumn(header, names.replicate, {"replicate"});
    const int channelColumn = FindColumn(header, names.channel, {"channel"});
    if ((plateColumn < 0 && barcodeColumn < 0) || wellColumn < 0 || valueColumn < 0) {
        error = Format("%s: the header names no column for %s; name it with an option.",
                       At(fileName, lines[0].number),
                       plateColumn < 0 && barcodeColumn < 0 ? "the plate"
                       : wellColumn < 0                     ? "the well"
                                                            : "the value");
        return false;
    }
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    for (size_t k = 1; k < lines.size(); ++k) {
        const TextLine& line = lines[k];
        const std::vector<std::string> cells = SplitCells(line.text, separator);
        auto cell = [&cells](int index) { return CellAt(cells, index); };
        PlateEntry entry;
        entry.source = source;
        entry.line = line.number;
        if (barcodeColumn >= 0)
            entry.barcode = std::string(cell(barcodeColumn));
        if (plateColumn >= 0) {
            const std::string_view plate = cell(plateColumn);
            // A plate column of barcodes numbers nothing.
            if (!ParseCount(plate, entry.plate)) {
                entry.plate = 0;
                if (entry.barcode.empty())
                    entry.barcode = std::string(plate);
            }
        }
        if (entry.plate == 0 && entry.barcode.empty()) {
            error = Format("%s: the plate is not given.", At(fileName, line.number));
            return false;
        }
        if (replicateColumn >= 0 && !ParseCount(cell(replicateColumn), entry.replicate)) {
            error = Format("%s: the replicate \"%s\" is not a positive whole number.",
                           At(fileName, line.number), cell(replicateColumn).substr(0, 40));
            return false;
        }
        if (channelColumn >= 0 && !ParseCount(cell(channelColumn), entry.channel)) {
            error = Format("%s: the channel \"%s\" is not a positive whole number.",
                           At(fileName, line.number), cell(channelColumn).substr(0, 40));
            return false;
        }
        std::string wellError;
        if (!ParseWellName(cell(wellColumn), entry.row, entry.column, wellError)) {
            error = Format("%s: %s", At(fileName, line.number), wellError);
            return false;
        }
        if (!ParseMeasurement(cell(valueColumn), decimalComma, entry.value)) {
            error = Format("%s: the value \"%s\" is not a number.", At(fileName, line.number),
                           cell(valueColumn).substr(0, 40));
            return false;
        }
        data.entries.push_back(std::move(entry));
    }
    return true;
}

bool ReadPlateFile(std::string_view text, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error)
{
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    const std::vector<TextLine> lines = SplitLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        const TextLine& line = lines[k];
        const std::vector<std::string> cells = SplitCells(line.text, '\t');
        PlateEntry entry;
        entry.plate = plate;
        entry.replicate = replicate;
        entry.channel = channel;
        entry.source = source;
        entry.line = line.number;
        std::string wellError;
        const bool named = cells.size() >= 2 && ParseWellName(cells[1], entry.row, entry.column, wellError);
        // A first line whose second cell is no well name is a header.
        if (k == 0 && !named && cells.size() >= 2)
            continue;
        if (cells.size() < 2 || cells.size() > 3) {
            error = Format("%s: a line must hold barcode, well and value parted by tabs.",
                           At(fileName, line.number));
            return false;
        }
        if (!named) {
            error = Format("%s: %s", At(fileName, line.number), wellError);
            return false;
        }
        entry.barcode = cells[0];
        if (!ParseMeasurement(cells.size() == 3 ? std::string_view(cells[2]) : std::string_view(), false,
                              entry.value)) {
            error = Format("%s: the value \"%s\" is not a number.", At(fileName, line.number),
                           std::string_view(cells[2]).substr(0, 40));
            return false;
        }
        data.entries.push_back(std::move(entry));
    }
    return true;
}

bool ReadPlateList(std::string_view text, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error)
{
    const std::vector<TextLine> lines = SplitLines(text);
    if (lines.empty()) {
        error = Format("The plate list %s is empty.", fileName);
        return false;
    }
    const char separator = DetectSeparator(lines[0].text);
    if (!QuotedCellsEndOnTheirLine(lines, fileName, separator, error))
        return false;
    const std::vector<std::string> header = SplitCells(lines[0].text, separator);
    const int fileColumn = FindColumn(header, "", {"filename"});
    const int plateColumn = FindColumn(header, "", {"plate"});
    const int replicateColumn = FindColumn(header, "", {"replicate", "sample"});
    const int channelColumn = FindColumn(header, "", {"channel"});
    if (fileColumn < 0 || plateColumn < 0) {
        error =
            Format("%s: a plate list needs the columns Filename and Plate.", At(fileName, lines[0].number));
        return false;
    }
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, separator);
        auto cell = [&cells](int index) { return CellAt(cells, index); };
        PlateListEntry entry;
        entry.line = lines[k].number;
        entry.file = std::string(cell(fileColumn));
        if (entry.file.empty()) {
            error = Format("%s: the file name is missing.", At(fileName, entry.line));
            return false;
        }
        struct Count {
            int column;
            int& value;
            const char* what;
        };
        for (const Count& count :
             {Count{plateColumn, entry.plate, "plate"}, Count{replicateColumn, entry.replicate, "replicate"},
              Count{channelColumn, entry.channel, "channel"}}) {
            if (count.column < 0)
                continue;
            if (!ParseCount(cell(count.column), count.value)) {
                error = Format("%s: the %s \"%s\" is not a positive whole number.", At(fileName, entry.line),
                               count.what, cell(count.column).substr(0, 40));
                return false;
            }
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

bool ReadGrids(std::string_view text, std::string_view fileName, ImportedData& data, std::string& error)
{
    const std::vector<TextLine> lines = SplitLines(text);
    if (!QuotedCellsEndOnTheirLine(lines, fileName, 0, error))
        return false;
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    int plates = 0;
    for (const PlateEntry& entry : data.entries)
        plates = std::max(plates, entry.plate);
    std::string barcode;  // from the last title line
    std::string current;  // of the grid being read
    int columns = 0;      // of the grid being read; 0 before its header
    int rowsRead = 0;
    for (const TextLine& line : lines) {
        const char separator = DetectSeparator(line.text);
        const std::vector<std::string> cells = SplitCells(line.text, separator);
        int headerColumns = 0;
        int row = 0;
        // Inside a grid, a line that starts with a row letter is a row, even
        // when its values happen to read 1, 2, 3, ...
        const bool isRow = columns > 0 && IsRowName(cells[0], row);
        if (!isRow && IsGridHeader(cells, headerColumns)) {
            // The title line names this plate only.
            current = barcode;
            barcode.clear();
            columns = headerColumns;
            rowsRead = 0;
            ++plates;
            continue;
        }
        if (isRow) {
            if (row != rowsRead + 1) {
                error = Format("%s: row %s comes where row %s should.", At(fileName, line.number), cells[0],
                               RowName(rowsRead + 1));
                return false;
            }
            rowsRead = row;
            size_t count = cells.size() - 1;
            if (count == size_t(columns) + 1 && cells.back().empty())
                count = size_t(columns);  // a trailing separator
            if (count != size_t(columns)) {
                error = Format("%s: row %s holds %d values, the grid has %d columns.",
                               At(fileName, line.number), cells[0], static_cast<long long>(count), columns);
                return false;
            }
            for (int c = 1; c <= columns; ++c) {
                PlateEntry entry;
                entry.plate = plates;
                entry.barcode = current;
                entry.row = row;
                entry.column = c;
                entry.source = source;
                entry.line = line.number;
                if (!ParseMeasurement(cells[size_t(c)], separator == ';', entry.value)) {
                    error = Format("%s: the value \"%s\" in column %d is not a number.",
                                   At(fileName, line.number),
                                   std::string_view(cells[size_t(c)]).substr(0, 40), c);
                    return false;
                }
                data.entries.push_back(std::move(entry));
            }
            continue;
        }
        // Any other line names the plate whose grid follows.
        barcode = GridPlateName(cells);
        columns = 0;
    }
    if (plates == 0) {
        error = Format("The file %s holds no plate-map grid (a line of column numbers 1, 2, ...).", fileName);
        return false;
    }
    return true;
}

}  // namespace orvelle
