// The readers of plate-reader exports.
#include "plates/ImportFormats.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "core/TextFormat.h"
#include "io/TableText.h"
#include "io/WellNames.h"

namespace orvelle {

namespace {

std::string At(std::string_view fileName, size_t line)
{
    return Format("%s, line %d", fileName, static_cast<long long>(line));
}

// True for a line of column numbers 1, 2, ..., C after a first cell of any
// text: the top of a plate-map grid.
template <class Cells>
bool IsGridHeader(const Cells& cells, int& columns)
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
template <class Cells>
std::string GridPlateName(const Cells& cells)
{
    std::string name;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].empty()) {
            name = std::string(cells[i]);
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

std::uint32_t ImportedData::BarcodeIndex(std::string_view barcode)
{
    if (barcode.empty())
        return 0;
    key_.assign(barcode);
    const auto [at, added] = barcodeIndex_.try_emplace(key_, static_cast<std::uint32_t>(barcodes.size()));
    if (added)
        barcodes.push_back(key_);
    return at->second;
}

std::int64_t ImportedData::SlotOf(const PlateEntry& entry)
{
    const SlotName name{entry.plate, entry.barcode, entry.replicate, entry.channel};
    if (lastSlot_ >= 0 && name == lastName_)
        return lastSlot_;
    std::int64_t slot = -1;
    if (pass_ == Pass::Survey) {
        const auto [at, added] = slotIndex_.try_emplace(name, static_cast<std::uint32_t>(slots_.size()));
        if (added) {
            // Its plate: by number, or by barcode when it has none.
            const std::uint64_t key = entry.plate > 0 ? std::uint64_t(std::uint32_t(entry.plate)) << 32
                                                      : std::uint64_t(entry.barcode);
            const auto [plate, isNew] = plateIndex_.try_emplace(key, plates_.size());
            if (isNew) {
                Plate named;
                named.number = entry.plate > 0 ? entry.plate : 0;
                named.barcode = entry.plate > 0 ? 0 : entry.barcode;
                named.first = size_;
                plates_.push_back(named);
            }
            slots_.push_back(
                {entry.plate, entry.barcode, entry.replicate, entry.channel, plate->second, entry.source});
        }
        slot = at->second;
    } else {
        const auto at = slotIndex_.find(name);
        if (at == slotIndex_.end())
            return -1;
        slot = at->second;
    }
    lastName_ = name;
    lastSlot_ = slot;
    return slot;
}

void ImportedData::NoteChange(int source)
{
    if (!changed_) {
        changed_ = true;
        changedSource_ = source;
    }
}

void ImportedData::BeginReading(Pass pass)
{
    pass_ = pass;
    sources.clear();
    count_ = 0;
    largestPlate_ = 0;
    lastSlot_ = -1;
}

void ImportedData::BeginPlacing(std::vector<Destination> destinations, int rows, int columns, size_t wells)
{
    BeginReading(Pass::Placing);
    destinations_ = std::move(destinations);
    rows_ = rows;
    columns_ = columns;
    seen_.assign(wells, false);
    duplicate_.reset();
}

void ImportedData::BeginFinding()
{
    BeginReading(Pass::Finding);
    found_.reset();
}

bool ImportedData::Add(const PlateEntry& entry)
{
    const EntryPlace place{entry.source, entry.line, entry.row, entry.column};
    largestPlate_ = std::max(largestPlate_, entry.plate);
    if (pass_ == Pass::Survey) {
        if (size_ >= kMostImportedValues)
            return false;
        const std::int64_t slot = SlotOf(entry);
        Plate& plate = plates_[slots_[size_t(slot)].key];
        if (entry.row > plate.rows || entry.column > plate.columns)
            plate.extent = place;
        plate.rows = std::max(plate.rows, entry.row);
        plate.columns = std::max(plate.columns, entry.column);
        int count = 0;
        const PlateFormat* formats = StandardPlateFormats(count);
        if (outside_.empty())
            outside_.resize(size_t(count));
        for (int f = 0; f < count; ++f)
            if (!outside_[size_t(f)] && (entry.row > formats[f].rows || entry.column > formats[f].columns))
                outside_[size_t(f)] = std::make_pair(place, slots_[size_t(slot)].key);
        ++size_;
        ++count_;
        return true;
    }
    // A later reading takes what the survey took, in the same order.
    const std::int64_t slot = SlotOf(entry);
    if (slot < 0 || count_ >= size_ || entry.row < 1 || entry.row > rows_ || entry.column < 1
        || entry.column > columns_) {
        NoteChange(entry.source);
        return true;
    }
    ++count_;
    const Destination& destination = destinations_[size_t(slot)];
    const size_t well = size_t(WellNumber(entry.row, entry.column, rows_) - 1);
    const size_t bit = destination.seen + well;
    if (pass_ == Pass::Finding) {
        if (!found_ && bit == duplicateWell_)
            found_ = place;
        return true;
    }
    if (seen_[bit]) {
        if (!duplicate_) {
            duplicate_ = std::make_pair(place, size_t(slot));
            duplicateWell_ = bit;
        }
        return true;
    }
    seen_[bit] = true;
    destination.values[well] = entry.value;
    return true;
}

std::optional<ImportFormat> DetectImportFormat(std::string_view text, const LongTableColumns& names)
{
    // Columns are named only in a long table.
    if (!names.plate.empty() || !names.barcode.empty() || !names.well.empty() || !names.value.empty()
        || !names.replicate.empty() || !names.channel.empty())
        return ImportFormat::LongTable;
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

namespace {

// The lines' own flaw (a line too long, a read error) when they stopped on one.
bool EndedWell(const TextLines& lines, std::string& error)
{
    if (lines.Error().empty())
        return true;
    error = lines.Error();
    return false;
}

bool AddEntry(ImportedData& data, PlateEntry&& entry, std::string_view fileName, std::string& error)
{
    if (data.Add(entry))
        return true;
    error = Format("%s, line %d: the import holds more measurements than it can hold.", fileName,
                   static_cast<long long>(entry.line));
    return false;
}

bool CheckBarcode(std::string_view barcode, std::string_view fileName, size_t line, std::string& error)
{
    if (!HoldsControlCharacter(barcode))
        return true;
    error = Format("%s: the barcode holds a control character.", At(fileName, line));
    return false;
}

}  // namespace

bool ReadLongTable(std::string_view text, std::string_view fileName, const LongTableColumns& names,
                   ImportedData& data, std::string& error)
{
    TextLines lines(text, fileName);
    return ReadLongTable(lines, fileName, names, data, error);
}

bool ReadLongTable(TextLines& lines, std::string_view fileName, const LongTableColumns& names,
                   ImportedData& data, std::string& error)
{
    TextLine line;
    if (!lines.Next(line)) {
        if (EndedWell(lines, error))
            error = Format("The file %s is empty.", fileName);
        return false;
    }
    const char separator = DetectSeparator(line.text);
    const bool decimalComma = separator == ';';
    LineCells cells;
    if (!SplitLine(cells, line, separator, fileName, error))
        return false;
    const LineCells& header = cells;
    const int plateColumn = FindColumn(header, names.plate, {"plate"});
    const int barcodeColumn = FindColumn(header, names.barcode, {"barcode"});
    const int wellColumn = FindColumn(header, names.well, {"well"});
    const int valueColumn = FindColumn(header, names.value, {"value"});
    const int replicateColumn = FindColumn(header, names.replicate, {"replicate"});
    const int channelColumn = FindColumn(header, names.channel, {"channel"});
    // The column missing: one the user named and the header lacks, or else
    // the first of plate, well and value that no usual name stands for.
    auto missing = [&](const std::string& named, const char* what) {
        if (named.empty())
            error = Format("%s: the header names no column for %s; name it with an option.",
                           At(fileName, line.number), what);
        else
            error =
                Format("%s: the header has no column \"%s\" for %s.", At(fileName, line.number), named, what);
        return false;
    };
    if (plateColumn < 0 && !names.plate.empty())
        return missing(names.plate, "the plate");
    if (barcodeColumn < 0 && !names.barcode.empty())
        return missing(names.barcode, "the barcode");
    if (plateColumn < 0 && barcodeColumn < 0)
        return missing({}, "the plate");
    if (wellColumn < 0)
        return missing(names.well, "the well");
    if (valueColumn < 0)
        return missing(names.value, "the value");
    if (replicateColumn < 0 && !names.replicate.empty())
        return missing(names.replicate, "the replicate");
    if (channelColumn < 0 && !names.channel.empty())
        return missing(names.channel, "the channel");
    const size_t width = header.size();
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    while (lines.Next(line)) {
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        // A cell more or less is a value cut by a decimal comma, a line cut
        // short, a separator lost: nothing to read a measurement from.
        if (cells.size() != width) {
            error = Format("%s: the line holds %d cells, the header %d.", At(fileName, line.number),
                           static_cast<long long>(cells.size()), static_cast<long long>(width));
            return false;
        }
        auto cell = [&cells](int index) { return cells.At(index); };
        PlateEntry entry;
        entry.source = source;
        entry.line = line.number;
        std::string_view barcode;
        if (barcodeColumn >= 0)
            barcode = cell(barcodeColumn);
        if (plateColumn >= 0) {
            const std::string_view plate = cell(plateColumn);
            // A plate column of barcodes numbers nothing; a number that is no
            // plate number (1.0, 0, -2) would be taken for a barcode.
            if (!ParseCount(plate, entry.plate)) {
                entry.plate = 0;
                double number = 0.0;
                if (ParseNumber(plate, number) && std::isfinite(number)) {
                    error = Format(
                        "%s: the plate \"%s\" is a number but no plate number (a positive whole "
                        "number).",
                        At(fileName, line.number), plate.substr(0, 40));
                    return false;
                }
                if (barcode.empty())
                    barcode = plate;
            }
        }
        if (entry.plate == 0 && barcode.empty()) {
            error = Format("%s: the plate is not given.", At(fileName, line.number));
            return false;
        }
        if (!CheckBarcode(barcode, fileName, line.number, error))
            return false;
        entry.barcode = data.BarcodeIndex(barcode);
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
        if (!AddEntry(data, std::move(entry), fileName, error))
            return false;
    }
    return EndedWell(lines, error);
}

bool ReadPlateFile(std::string_view text, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error)
{
    TextLines lines(text, fileName);
    return ReadPlateFile(lines, fileName, plate, replicate, channel, data, error);
}

bool ReadPlateFile(TextLines& lines, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error)
{
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    LineCells cells;
    TextLine line;
    for (bool first = true; lines.Next(line); first = false) {
        if (!SplitLine(cells, line, '\t', fileName, error))
            return false;
        PlateEntry entry;
        entry.plate = plate;
        entry.replicate = replicate;
        entry.channel = channel;
        entry.source = source;
        entry.line = line.number;
        std::string wellError;
        const bool named = cells.size() >= 2 && ParseWellName(cells[1], entry.row, entry.column, wellError);
        // A first line whose second cell is no well name is a header.
        if (first && !named && cells.size() >= 2)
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
        if (!CheckBarcode(cells[0], fileName, line.number, error))
            return false;
        entry.barcode = data.BarcodeIndex(cells[0]);
        if (!ParseMeasurement(cells.size() == 3 ? cells[2] : std::string_view(), false, entry.value)) {
            error = Format("%s: the value \"%s\" is not a number.", At(fileName, line.number),
                           cells[2].substr(0, 40));
            return false;
        }
        if (!AddEntry(data, std::move(entry), fileName, error))
            return false;
    }
    return EndedWell(lines, error);
}

bool ReadPlateList(std::string_view text, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error)
{
    TextLines lines(text, fileName);
    return ReadPlateList(lines, fileName, entries, error);
}

bool ReadPlateList(TextLines& lines, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error)
{
    TextLine line;
    if (!lines.Next(line)) {
        if (EndedWell(lines, error))
            error = Format("The plate list %s is empty.", fileName);
        return false;
    }
    const char separator = DetectSeparator(line.text);
    LineCells cells;
    if (!SplitLine(cells, line, separator, fileName, error))
        return false;
    const LineCells& header = cells;
    const int fileColumn = FindColumn(header, "", {"filename"});
    const int plateColumn = FindColumn(header, "", {"plate"});
    const int replicateColumn = FindColumn(header, "", {"replicate", "sample"});
    const int channelColumn = FindColumn(header, "", {"channel"});
    if (fileColumn < 0 || plateColumn < 0) {
        error = Format("%s: a plate list needs the columns Filename and Plate.", At(fileName, line.number));
        return false;
    }
    while (lines.Next(line)) {
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        auto cell = [&cells](int index) { return cells.At(index); };
        PlateListEntry entry;
        entry.line = line.number;
        entry.file = std::string(cell(fileColumn));
        if (entry.file.empty()) {
            error = Format("%s: the file name is missing.", At(fileName, entry.line));
            return false;
        }
        if (HoldsControlCharacter(entry.file)) {
            error = Format("%s: the file name holds a control character.", At(fileName, entry.line));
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
    return EndedWell(lines, error);
}

bool ReadGrids(std::string_view text, std::string_view fileName, ImportedData& data, std::string& error)
{
    TextLines lines(text, fileName);
    return ReadGrids(lines, fileName, data, error);
}

bool ReadGrids(TextLines& lines, std::string_view fileName, ImportedData& data, std::string& error)
{
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    int plates = data.LargestPlate();
    std::string barcode;  // from the last title line
    size_t barcodeLine = 0;
    std::string current;  // of the grid being read
    int columns = 0;      // of the grid being read; 0 before its header
    int rowsRead = 0;
    // The end of the last grid: its columns and the first line after its
    // last row, to tell a line that broke into the grid from the title of
    // the next one.
    int lastColumns = 0;
    size_t breakLine = 0;
    LineCells cells;
    TextLine line;
    while (lines.Next(line)) {
        const char separator = DetectSeparator(line.text);
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        int headerColumns = 0;
        int row = 0;
        // The values of a row line: its cells after the letter, less a
        // trailing separator.
        auto valueCount = [&cells](int wanted) {
            size_t count = cells.size() - 1;
            if (count == size_t(wanted) + 1 && cells[cells.size() - 1].empty())
                count = size_t(wanted);
            return count;
        };
        // Inside a grid, a line that starts with a row letter is a row, even
        // when its values happen to read 1, 2, 3, ...
        const bool isRow = columns > 0 && IsRowName(cells[0], row);
        if (!isRow && IsGridHeader(cells, headerColumns)) {
            // The title line names this plate only.
            if (HoldsControlCharacter(barcode)) {
                error = Format("%s: the plate's name holds a control character.", At(fileName, barcodeLine));
                return false;
            }
            current = barcode;
            barcode.clear();
            columns = headerColumns;
            rowsRead = 0;
            lastColumns = 0;
            breakLine = 0;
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
            const size_t count = valueCount(columns);
            if (count != size_t(columns)) {
                error = Format("%s: row %s holds %d values, the grid has %d columns.",
                               At(fileName, line.number), cells[0], static_cast<long long>(count), columns);
                return false;
            }
            const std::uint32_t barcodeIndex = data.BarcodeIndex(current);
            for (int c = 1; c <= columns; ++c) {
                PlateEntry entry;
                entry.plate = plates;
                entry.barcode = barcodeIndex;
                entry.row = row;
                entry.column = c;
                entry.source = source;
                entry.line = line.number;
                if (!ParseMeasurement(cells[size_t(c)], separator == ';', entry.value)) {
                    error = Format("%s: the value \"%s\" in column %d is not a number.",
                                   At(fileName, line.number), cells[size_t(c)].substr(0, 40), c);
                    return false;
                }
                if (!AddEntry(data, std::move(entry), fileName, error))
                    return false;
            }
            continue;
        }
        // The next row of the last grid after a line that is neither a row
        // nor a header: that line broke into the grid, which would end there
        // and lose its remaining rows.
        if (columns == 0 && lastColumns > 0 && IsRowName(cells[0], row) && row == rowsRead + 1
            && valueCount(lastColumns) == size_t(lastColumns)) {
            error = Format(
                "%s: the line is neither a row nor a column header inside the grid of plate %d "
                "(row %s follows at line %d).",
                At(fileName, breakLine), plates, RowName(row), static_cast<long long>(line.number));
            return false;
        }
        if (columns > 0) {
            lastColumns = columns;
            breakLine = line.number;
        }
        // Any other line names the plate whose grid follows.
        barcode = GridPlateName(cells);
        barcodeLine = line.number;
        columns = 0;
    }
    if (!EndedWell(lines, error))
        return false;
    if (plates == 0) {
        error = Format("The file %s holds no plate-map grid (a line of column numbers 1, 2, ...).", fileName);
        return false;
    }
    return true;
}

}  // namespace orvelle
