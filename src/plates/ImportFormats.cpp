// The readers of plate-reader exports.
#include "plates/ImportFormats.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <tuple>

#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/TableText.h"
#include "io/WellNames.h"

namespace orvelle {

namespace {

// True for a line of column numbers 1, 2, ..., C after a first cell of any
// text: the top of a plate-map grid.
template <class Cells>
bool IsGridHeader(const Cells& cells, int& columns)
{
    // The first cell is skipped whatever it holds. The cells "", 1, 2, 3 and an empty last one
    // give three columns; 1, 2, 4 is refused at the 4, where 3 was expected.
    int expected = 1;
    for (size_t i = 1; i < cells.size(); ++i) {
        if (cells[i].empty() && i + 1 == cells.size())
            break;  // a trailing separator
        int value = 0;
        if (!ParseCount(cells[i], value) || value != expected)
            return false;
        ++expected;
    }
    // `expected` is one past the last number matched: after 1 to 12 it is 13, so columns is 12. A
    // line of a single cell leaves it at 1, which gives 0 columns and so no header.
    columns = expected - 1;
    return columns > 0;
}

// Reads one or two letters of either case as a row number counted from 1. On false, `row` may hold
// 0 or a partial result, so callers must use it only after true.
bool IsRowName(std::string_view cell, int& row)
{
    if (cell.empty() || cell.size() > 2)
        return false;
    row = 0;
    for (char c : cell) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
        // Letters count as digits from 1 to 26, not from 0: "Z" is 26, "AA" is 1 * 26 + 1 = 27 and
        // "AF" is 1 * 26 + 6 = 32.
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
    // The title is the first cell that holds text; the cells after it are ignored. A line with no
    // such cell leaves the name empty.
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].empty()) {
            name = std::string(cells[i]);
            break;
        }
    // The lower-case copy serves the comparison alone; the name returned keeps the case it was
    // written in.
    const std::string lower = LowerCase(name);
    if (lower.rfind("plate", 0) == 0) {
        size_t i = 5;
        while (i < name.size() && (name[i] == ' ' || name[i] == ':' || name[i] == '\t'))
            ++i;
        // A title that is nothing but "Plate" or "Plate:" has no text left after the word, so it
        // stays whole instead of becoming an empty name.
        if (i < name.size())
            name = name.substr(i);
    }
    return name;
}

}  // namespace

// Gives a barcode the same index each time it comes, in the order barcodes are first met. Index 0
// stands for no barcode, which is why SlotOf can compare and store barcodes as plain numbers.
std::uint32_t ImportedData::BarcodeIndex(std::string_view barcode)
{
    if (barcode.empty())
        return 0;
    key_.assign(barcode);
    // The key is passed as an lvalue, so the map copies it and key_ is still whole for the push
    // below. The index is the list's size before that push, which is where the new barcode lands.
    const auto [at, added] = barcodeIndex_.try_emplace(key_, static_cast<std::uint32_t>(barcodes.size()));
    if (added)
        barcodes.push_back(key_);
    return at->second;
}

// Maps the (plate, barcode, replicate, channel) of a measurement to a slot. Only the survey
// creates slots and plates; a later pass looks names up and returns -1 for one the survey did not
// meet, which the callers treat as a changed input. Several slots may share one plate, such as its
// replicates and channels.
std::int64_t ImportedData::SlotOf(const PlateEntry& entry)
{
    const SlotName name{entry.plate, entry.barcode, entry.replicate, entry.channel};
    // Neighbouring measurements mostly carry the same name, so the last one found is kept to spare
    // the lookup. A negative lastSlot_ marks the kept name as not valid.
    if (lastSlot_ >= 0 && name == lastName_)
        return lastSlot_;
    std::int64_t slot = -1;
    if (pass_ == Pass::Survey) {
        const auto [at, added] = slotIndex_.try_emplace(name, static_cast<std::uint32_t>(slots_.size()));
        // A plate's number goes into the upper 32 bits of the key and a barcode index into the
        // lower 32, so the two kinds cannot meet: plate 3 has the key 3 << 32, barcode 3 the key
        // 3. A numbered plate is found by its number alone, whatever its barcode.
        if (added) {
            // Its plate: by number, or by barcode when it has none.
            const std::uint64_t key = entry.plate > 0 ? std::uint64_t(std::uint32_t(entry.plate)) << 32
                                                      : std::uint64_t(entry.barcode);
            const auto [plate, isNew] = plateIndex_.try_emplace(key, plates_.size());
            if (isNew) {
                Plate named;
                named.number = entry.plate > 0 ? entry.plate : 0;
                named.barcode = entry.plate > 0 ? 0 : entry.barcode;
                // The position of the measurement that first names the plate, counted from 0. It
                // relies on size_ not yet counting that measurement; AddBlock moves size_ for this
                // purpose before it calls here.
                named.first = size_;
                plates_.push_back(named);
            }
            slots_.push_back(
                {entry.plate, entry.barcode, entry.replicate, entry.channel, plate->second, entry.source});
        }
        slot = at->second;
    } else {
        // A name not found returns before the cache is touched, so lastName_ and lastSlot_ still
        // belong together.
        const auto at = slotIndex_.find(name);
        if (at == slotIndex_.end())
            return -1;
        slot = at->second;
    }
    lastName_ = name;
    lastSlot_ = slot;
    return slot;
}

// Keeps the source of the first difference only; later ones leave it as it is.
void ImportedData::NoteChange(int source)
{
    if (!changed_) {
        changed_ = true;
        changedSource_ = source;
    }
}

// Prepares for reading the same inputs from their start. The readers append to `sources` again and
// ReadGrids numbers its plates on from the largest plate, so both must restart for the sources and
// plate numbers to come out as in the survey. The slots, the plates and size_ are kept: they are
// what a later pass is checked against.
void ImportedData::BeginReading(Pass pass)
{
    pass_ = pass;
    sources.clear();
    count_ = 0;
    largestPlate_ = 0;
    lastSlot_ = -1;
}

// Starts the pass that writes values. `destinations` is indexed by slot and tells where a slot's
// values go and where its bits in seen_ begin; `wells` must cover the bits of all of them. rows
// and columns are the one plate format that the wells are checked against.
void ImportedData::BeginPlacing(std::vector<Destination> destinations, int rows, int columns, size_t wells)
{
    BeginReading(Pass::Placing);
    destinations_ = std::move(destinations);
    rows_ = rows;
    columns_ = columns;
    // One bit per well, rounded up to whole 64-bit words: 384 wells take 6 words, 385 take 7.
    seen_.assign((wells + 63) / 64, 0);
    ordered_ = false;
    clashed_ = false;
    duplicate_.reset();
}

// Places everything again, one measurement after another in file order, to learn which one is the
// first duplicate; placing on several threads tells only that there is one. It uses the
// destinations and the plate format of BeginPlacing, which must have come before.
void ImportedData::BeginOrderedPlacing()
{
    BeginReading(Pass::Placing);
    std::fill(seen_.begin(), seen_.end(), 0);
    duplicate_.reset();
    ordered_ = true;
}

// Looks up a block's slots ahead of PlaceBlock. It changes largestPlate_ and the cached name, so
// it must run on one thread; the workers then only read the result. Names the survey did not hold
// come out as -1.
std::vector<std::int64_t> ImportedData::SlotsOf(const EntryBlock& block,
                                                const std::vector<std::uint32_t>& barcodes)
{
    std::vector<std::int64_t> slots;
    slots.reserve(block.names.size());
    for (const EntryBlock::Name& name : block.names) {
        // No source is set, since SlotOf uses it only when the survey creates a slot.
        PlateEntry entry;
        entry.plate = name.plate;
        entry.barcode = barcodes[name.barcode];
        entry.replicate = name.replicate;
        entry.channel = name.channel;
        largestPlate_ = std::max(largestPlate_, name.plate);
        lastSlot_ = -1;
        slots.push_back(SlotOf(entry));
    }
    lastSlot_ = -1;
    return slots;
}

// Writes a block's values while other threads place other blocks. The only shared data it changes
// are the bits of seen_, by atomic operations, and the wells whose bit it set first. The count and
// the findings go into the result, which Placed adds to the members once the workers are done.
ImportedData::Placing ImportedData::PlaceBlock(const EntryBlock& block,
                                               const std::vector<std::int64_t>& slots)
{
    Placing placing;
    for (const EntryBlock::Record& record : block.records) {
        const std::int64_t slot = slots[record.name];
        // The row and column must be checked before the index is made from them: a well outside
        // the format would land in another column's values or beyond the destination.
        if (slot < 0 || record.row < 1 || record.row > rows_ || record.column < 1
            || record.column > columns_) {
            placing.changed = true;
            continue;
        }
        // A clashing measurement is counted too, as Add counts it, because the count is compared
        // with the number surveyed and not with the wells filled.
        ++placing.count;
        const Destination& destination = destinations_[size_t(slot)];
        // Values run down the columns: with 8 rows, row 3 of column 2 is (2 - 1) * 8 + (3 - 1) =
        // 10.
        const size_t well = size_t(record.column - 1) * size_t(rows_) + size_t(record.row - 1);
        const size_t bit = destination.seen + well;
        // One thread finds each well's bit clear, and it alone writes the
        // well's value.
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        // fetch_or returns the word as it was before, so the mask shows whether the bit was
        // already set. Relaxed order is enough because the bit settles only who writes the well;
        // no other data is passed through it.
        if ((std::atomic_ref<std::uint64_t>(seen_[bit / 64]).fetch_or(mask, std::memory_order_relaxed) & mask)
            != 0) {
            // Which of the two measurements comes second depends on the threads' timing, so no
            // place is recorded here, only that there was a clash.
            placing.clash = true;
            continue;
        }
        destination.values[well] = record.value;
    }
    return placing;
}

// Takes in the result of one PlaceBlock. It is called on a single thread after the workers have
// finished, while the file just placed is still the last of `sources`.
void ImportedData::Placed(const Placing& placing)
{
    const int source = static_cast<int>(sources.size()) - 1;
    count_ += placing.count;
    // More measurements than the survey counted means that the input has grown.
    if (placing.changed || count_ > size_)
        NoteChange(source);
    clashed_ = clashed_ || placing.clash;
}

// Starts the pass that looks for the first measurement of the duplicated well. The ordered placing
// sees a duplicate only at its second measurement; it left the well's bit number in
// duplicateWell_, which BeginReading does not reset.
void ImportedData::BeginFinding()
{
    BeginReading(Pass::Finding);
    found_.reset();
}

// Takes one measurement as the current pass needs it: the survey counts it and notes how far its
// plate reaches, placing writes its value, finding compares its well. False comes only from the
// survey, when the import is full. A later pass returns true even for a measurement that does not
// fit the survey and records the change through NoteChange instead.
bool ImportedData::Add(const PlateEntry& entry)
{
    const EntryPlace place{entry.source, entry.line, entry.row, entry.column};
    largestPlate_ = std::max(largestPlate_, entry.plate);
    if (pass_ == Pass::Survey) {
        if (size_ >= kMostImportedValues)
            return false;
        const std::int64_t slot = SlotOf(entry);
        Plate& plate = plates_[slots_[size_t(slot)].key];
        int count = 0;
        const PlateFormat* formats = StandardPlateFormats(count);
        // One entry per standard plate format, for the first measurement that lies outside that
        // format; an entry stays empty while everything still fits.
        if (outside_.empty())
            outside_.resize(size_t(count));
        // A measurement within its plate's wells so far lies outside no
        // format that the measurements before it did not leave already.
        if (entry.row > plate.rows || entry.column > plate.columns) {
            // `extent` is the last measurement that widened the plate, while rows and columns may
            // come from different ones: B3 and then A12 give 2 rows, 12 columns and the place of
            // A12.
            plate.extent = place;
            plate.rows = std::max(plate.rows, entry.row);
            plate.columns = std::max(plate.columns, entry.column);
            // An entry already set is kept, so it names the first offender. Row 9 of column 1, for
            // example, lies outside a format of 8 rows and 12 columns but inside one of 16 rows
            // and 24 columns.
            for (int f = 0; f < count; ++f)
                if (!outside_[size_t(f)]
                    && (entry.row > formats[f].rows || entry.column > formats[f].columns))
                    outside_[size_t(f)] = std::make_pair(place, slots_[size_t(slot)].key);
        }
        ++size_;
        ++count_;
        return true;
    }
    // A later reading takes what the survey took, in the same order.
    const std::int64_t slot = SlotOf(entry);
    // Nothing here may index a destination until the slot, the row and the column are known to be
    // good. count_ having reached size_ means that this reading holds more measurements than the
    // survey did.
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
        // The first measurement met with this well is the one the duplicate repeats; later ones
        // must not replace it.
        if (!found_ && bit == duplicateWell_)
            found_ = place;
        return true;
    }
    // The value placed first stays in the well. Only the first duplicate of the reading is
    // recorded, with its slot for the message and its bit for the finding pass.
    if (TestAndSet(bit)) {
        if (!duplicate_) {
            duplicate_ = std::make_pair(place, size_t(slot));
            duplicateWell_ = bit;
        }
        return true;
    }
    destination.values[well] = entry.value;
    return true;
}

// Does for a whole block what Add does for each of its measurements, but looks up each distinct
// name once instead of once per record. `barcodes` turns the block's barcode indices into those of
// the import, and `before` is the number of file lines ahead of the block. False comes only from
// the survey, when the block would pass the limit; no measurement has been counted then, so the
// caller can add them one by one.
bool ImportedData::AddBlock(const EntryBlock& block, const std::vector<std::uint32_t>& barcodes,
                            size_t before)
{
    const int source = static_cast<int>(sources.size()) - 1;
    const size_t records = block.records.size();
    // The slot of each of the block's names.
    std::vector<std::int64_t> slots(block.names.size(), -1);
    auto entryOf = [&](const EntryBlock::Name& name) {
        PlateEntry entry;
        entry.plate = name.plate;
        entry.barcode = barcodes[name.barcode];
        entry.replicate = name.replicate;
        entry.channel = name.channel;
        entry.source = source;
        return entry;
    };
    for (const EntryBlock::Name& name : block.names)
        largestPlate_ = std::max(largestPlate_, name.plate);
    lastSlot_ = -1;
    if (pass_ == Pass::Survey) {
        // Neither Add nor this method lets size_ pass the limit, so the subtraction cannot wrap
        // below zero.
        if (records > kMostImportedValues - size_)
            return false;
        // In the order the block first names them, each plate first named
        // by the measurement that first names it.
        const size_t surveyed = size_;
        for (size_t k = 0; k < slots.size(); ++k) {
            // SlotOf stores size_ as the position of a new plate's first measurement, so it is set
            // for a moment to where this name first appears: with 1000 surveyed and the name first
            // at record 40 of the block, to 1040. It is put back after the loop, before the
            // block's records are counted.
            size_ = surveyed + block.names[k].first;
            slots[k] = SlotOf(entryOf(block.names[k]));
        }
        size_ = surveyed;
        int count = 0;
        const PlateFormat* formats = StandardPlateFormats(count);
        if (outside_.empty())
            outside_.resize(size_t(count));
        // Only the records that widened their plate within the block are looked at; any other lies
        // within wells that an earlier record of the block has already reached.
        for (const std::uint32_t r : block.widening) {
            const EntryBlock::Record& record = block.records[r];
            const Slot& slot = slots_[size_t(slots[record.name])];
            Plate& plate = plates_[slot.key];
            // The block judged its records from an empty plate. Earlier blocks or files may have
            // reached further, and then the record widens nothing.
            if (record.row <= plate.rows && record.column <= plate.columns)
                continue;
            const EntryPlace place{source, before + record.line, record.row, record.column};
            plate.extent = place;
            plate.rows = std::max(plate.rows, record.row);
            plate.columns = std::max(plate.columns, record.column);
            for (int f = 0; f < count; ++f)
                if (!outside_[size_t(f)]
                    && (record.row > formats[f].rows || record.column > formats[f].columns))
                    outside_[size_t(f)] = std::make_pair(place, slot.key);
        }
        size_ += records;
        count_ += records;
        return true;
    }
    // A later reading, as Add takes each measurement.
    for (size_t k = 0; k < slots.size(); ++k) {
        // In these passes SlotOf only looks names up, so a name the survey lacked stays at -1 and
        // each of its records is noted as a change below.
        slots[k] = SlotOf(entryOf(block.names[k]));
        lastSlot_ = -1;
    }
    const bool finding = pass_ == Pass::Finding;
    for (const EntryBlock::Record& record : block.records) {
        const std::int64_t slot = slots[record.name];
        if (slot < 0 || count_ >= size_ || record.row < 1 || record.row > rows_ || record.column < 1
            || record.column > columns_) {
            NoteChange(source);
            continue;
        }
        ++count_;
        const Destination& destination = destinations_[size_t(slot)];
        const size_t well = size_t(record.column - 1) * size_t(rows_) + size_t(record.row - 1);
        const size_t bit = destination.seen + well;
        // The records come in file order, so the first match is the earliest measurement of the
        // duplicated well.
        if (finding) {
            if (!found_ && bit == duplicateWell_)
                found_ = EntryPlace{source, before + record.line, record.row, record.column};
            continue;
        }
        if (TestAndSet(bit)) {
            if (!duplicate_) {
                duplicate_ = std::make_pair(
                    EntryPlace{source, before + record.line, record.row, record.column}, size_t(slot));
                duplicateWell_ = bit;
            }
            continue;
        }
        destination.values[well] = record.value;
    }
    return true;
}

// Looks at no more than the first 65,536 bytes, so telling the format costs the same for a file of
// any size. The last line may be cut off at that point. The header is the first line, split by the
// separator found in that line.
FileStart::FileStart(std::string_view text) : lines(SplitLines(text.substr(0, 1 << 16)))
{
    if (!lines.empty())
        header = SplitCells(lines[0].text, DetectSeparator(lines[0].text));
}

// Any column name given in the options settles the matter without a look at the file. Otherwise
// the header needs a well and a value column. A plate column is not asked for here, so a table
// without one still reaches ReadLongTable, whose message says what is missing.
bool StartsLongTable(const FileStart& start, const LongTableColumns& names)
{
    // Columns are named only in a long table.
    if (!names.plate.empty() || !names.barcode.empty() || !names.well.empty() || !names.value.empty()
        || !names.replicate.empty() || !names.channel.empty())
        return true;
    // The plate list is ruled out first, so a header with Filename, Plate, Well and Value counts
    // as a plate list.
    return !StartsPlateList(start, names) && FindColumn(start.header, "", {"well"}) >= 0
           && FindColumn(start.header, "", {"value"}) >= 0;
}

// Needs both Filename and Plate, the same two columns without which ReadPlateList refuses a file.
bool StartsPlateList(const FileStart& start, const LongTableColumns&)
{
    return FindColumn(start.header, "", {"filename"}) >= 0 && FindColumn(start.header, "", {"plate"}) >= 0;
}

// Tries each line of the start and not just the first, because title lines may stand above the row
// of column numbers. Each line is split by its own separator, as ReadGrids does.
bool StartsGrids(const FileStart& start, const LongTableColumns&)
{
    for (const TextLine& line : start.lines) {
        int columns = 0;
        if (IsGridHeader(SplitCells(line.text, DetectSeparator(line.text)), columns))
            return true;
    }
    return false;
}

namespace {

// The lines' own flaw (a line too long, a read error) when they stopped on one.
bool EndedWell(const TextLines& lines, std::string& error)
{
    // Next returns false both at the end of the text and at a line it cannot give. The readers
    // therefore ask here after their loops; otherwise a file cut off by a read error would pass as
    // complete.
    if (lines.Error().empty())
        return true;
    error = lines.Error();
    return false;
}

// Add refuses only when the import is full, so a single message covers its failure.
bool AddEntry(ImportedData& data, PlateEntry&& entry, std::string_view fileName, std::string& error)
{
    if (data.Add(entry))
        return true;
    error = Format("%s, line %d: the import holds more measurements than it can hold.", fileName,
                   static_cast<long long>(entry.line));
    return false;
}

// An empty barcode passes; whether the plate is named at all is for the caller to check.
bool CheckBarcode(std::string_view barcode, std::string_view fileName, size_t line, std::string& error)
{
    if (!HoldsControlCharacter(barcode))
        return true;
    error = Format("%s: the barcode holds a control character.", FileLine(fileName, line));
    return false;
}

}  // namespace

bool ReadLongTable(std::string_view text, std::string_view fileName, const LongTableColumns& names,
                   ImportedData& data, std::string& error)
{
    TextLines lines(text, fileName);
    return ReadLongTable(lines, fileName, names, data, error);
}

namespace {

// The columns of a long table, as its header names them.
struct LongTableHeader {
    // These are the values before the header is read. A column index of -1 means that the table
    // has no such column, and `width` is the number of cells that each measurement line must hold.
    char separator = ',';
    bool decimalComma = false;
    size_t width = 0;
    int plate = -1, barcode = -1, well = -1, value = -1, replicate = -1, channel = -1;
};

// One measurement line of a long table, read.
struct LongLine {
    // 0 means that the plate has no number and is named by its barcode. Replicate and channel stay
    // 1 when the table has no column for them.
    int plate = 0;
    std::string_view barcode;
    int replicate = 1, channel = 1;
    int row = 0, column = 0;
    double value = 0.0;
};

// Reads the measurement of the line `number`, split into `cells`. False,
// with the message, when the line holds none.
bool ReadLongLine(const LineCells& cells, const LongTableHeader& header, std::string_view fileName,
                  size_t number, LongLine& read, std::string& error)
{
    // A cell more or less is a value cut by a decimal comma, a line cut
    // short, a separator lost: nothing to read a measurement from.
    if (cells.size() != header.width) {
        error = Format("%s: the line holds %d cells, the header %d.", FileLine(fileName, number),
                       static_cast<long long>(cells.size()), static_cast<long long>(header.width));
        return false;
    }
    // Callers use the same LongLine again and again, so what the line before left must be wiped:
    // columns the table lacks have to read as their defaults.
    read = LongLine();
    if (header.barcode >= 0)
        read.barcode = cells.At(header.barcode);
    if (header.plate >= 0) {
        const std::string_view plate = cells.At(header.plate);
        // A plate column of barcodes numbers nothing; a number that is no
        // plate number (1.0, 0, -2) would be taken for a barcode.
        if (!ParseCount(plate, read.plate)) {
            read.plate = 0;
            double asNumber = 0.0;
            if (ParseNumber(plate, asNumber) && std::isfinite(asNumber)) {
                error = Format(
                    "%s: the plate \"%s\" is a number but no plate number (a positive whole "
                    "number).",
                    FileLine(fileName, number), plate.substr(0, 40));
                return false;
            }
            // Text in the plate column becomes the barcode only when the barcode column gave none.
            // With "P-A" under plate and "BC7" under barcode, the plate is BC7.
            if (read.barcode.empty())
                read.barcode = plate;
        }
    }
    if (read.plate == 0 && read.barcode.empty()) {
        error = Format("%s: the plate is not given.", FileLine(fileName, number));
        return false;
    }
    if (!CheckBarcode(read.barcode, fileName, number, error))
        return false;
    if (header.replicate >= 0 && !ParseCount(cells.At(header.replicate), read.replicate)) {
        error = Format("%s: the replicate \"%s\" is not a positive whole number.", FileLine(fileName, number),
                       cells.At(header.replicate).substr(0, 40));
        return false;
    }
    if (header.channel >= 0 && !ParseCount(cells.At(header.channel), read.channel)) {
        error = Format("%s: the channel \"%s\" is not a positive whole number.", FileLine(fileName, number),
                       cells.At(header.channel).substr(0, 40));
        return false;
    }
    std::string wellError;
    if (!ParseWellName(cells.At(header.well), read.row, read.column, wellError)) {
        error = Format("%s: %s", FileLine(fileName, number), wellError);
        return false;
    }
    if (!ParseMeasurement(cells.At(header.value), header.decimalComma, read.value)) {
        error = Format("%s: the value \"%s\" is not a number.", FileLine(fileName, number),
                       cells.At(header.value).substr(0, 40));
        return false;
    }
    return true;
}

// Hashes the four parts that name a slot and leaves out `first`, the position in the block, so the
// same name hashes alike wherever it appears.
struct NameHash {
    size_t operator()(const EntryBlock::Name& name) const
    {
        std::uint64_t h = std::uint32_t(name.plate);
        for (std::uint64_t part : {std::uint64_t(name.barcode), std::uint64_t(std::uint32_t(name.replicate)),
                                   std::uint64_t(std::uint32_t(name.channel))})
            h = h * 0x9E3779B97F4A7C15ull + part;
        // Folds the upper bits into the lower ones, so that a hash table that uses only the low
        // bits still sees the mixing done higher up.
        return size_t(h ^ (h >> 29));
    }
};

// Where the line that begins at `start` ends, and where the next begins:
// a line ends at LF, CR LF or CR.
std::pair<size_t, size_t> LineEnd(std::string_view text, size_t start)
{
    const char* const begin = text.data() + start;
    const size_t left = text.size() - start;
    const void* lf = std::memchr(begin, '\n', left);
    // A CR is searched for only ahead of the LF found, so the scan does not run on through the
    // text when lines end in LF alone.
    const size_t scan = lf != nullptr ? size_t(static_cast<const char*>(lf) - begin) : left;
    const void* cr = std::memchr(begin, '\r', scan);
    if (cr != nullptr) {
        const size_t end = start + size_t(static_cast<const char*>(cr) - begin);
        // CR LF is one line end: in "ab\r\ncd" the line ends at 2 and the next begins at 4. A lone
        // CR, as in "ab\rcd", makes the next line begin at 3.
        return {end, end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1};
    }
    // Without any line end the last line runs to the end of the text, and the next start equals
    // the text's size, which ends the callers' loops.
    return {start + scan, lf != nullptr ? start + scan + 1 : text.size()};
}

// An empty line is blank too, and so is a line of nothing but tabs, even where the tab is the
// separator.
bool IsBlankLine(std::string_view line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

// Reads the lines of `text` into `block`, to its first flaw.
void ReadLongBlock(std::string_view text, const LongTableHeader& header, EntryBlock& block)
{
    // Blocks are used again in later rounds, so everything from the last use is cleared. The
    // function writes only to its own block and its locals, which lets several run at once.
    block.records.clear();
    block.names.clear();
    // Index 0 is the empty barcode, as in ImportedData; the barcodes of the block start at 1.
    block.barcodes.assign(1, std::string());
    block.lines = 0;
    block.flawLine = 0;
    block.flawText.clear();
    block.widening.clear();
    std::unordered_map<EntryBlock::Name, std::uint32_t, NameHash> nameIndex;
    // The wells each plate of the block reaches: a plate is its number, or
    // its barcode when it has none.
    struct Reach {
        int rows = 0, columns = 0;
    };
    std::unordered_map<std::int64_t, Reach> reachOf;
    // Pointers into reachOf stay good while the map grows, since an unordered_map does not move
    // its elements when it rehashes. Names that share a plate, such as two replicates of it, point
    // to the same Reach.
    std::vector<Reach*> reach;  // per name
    std::unordered_map<std::string, std::uint32_t> barcodeIndex;
    std::string lastBarcode;
    std::uint32_t lastBarcodeIndex = 0;
    EntryBlock::Name lastName;
    std::int64_t lastNameIndex = -1;
    LineCells cells;
    LongLine read;
    std::string unused;  // the first flaw's message is made again with its line's number in the file
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        const auto [end, next] = LineEnd(text, start);
        const std::string_view line = text.substr(start, end - start);
        start = next;
        ++number;
        // One character more than the limit is kept. That is enough for AddLongBlock to tell this
        // flaw from the others by the text's length, without copying a line of any size.
        if (line.size() > kLongestLine) {
            block.flawLine = number;
            block.flawText.assign(line.substr(0, kLongestLine + 1));
            break;
        }
        if (IsBlankLine(line))
            continue;
        // The block ends at its first flaw, and the records before it remain. Only the flawed
        // line's text and its number in the block are kept, as the file's name and the lines
        // before the block are not known here.
        if (!cells.Split(line, header.separator) || !ReadLongLine(cells, header, {}, number, read, unused)) {
            block.flawLine = number;
            block.flawText.assign(line);
            break;
        }
        std::uint32_t barcode = 0;
        if (!read.barcode.empty()) {
            // Comparing with the last barcode spares a hash lookup while lines of the same plate
            // follow each other. An index of 0 means that no barcode has been met yet.
            if (lastBarcodeIndex == 0 || read.barcode != lastBarcode) {
                lastBarcode.assign(read.barcode);
                const auto [at, added] =
                    barcodeIndex.try_emplace(lastBarcode, static_cast<std::uint32_t>(block.barcodes.size()));
                if (added)
                    block.barcodes.push_back(lastBarcode);
                lastBarcodeIndex = at->second;
            }
            barcode = lastBarcodeIndex;
        }
        // The last field is the index this record will have in the block. For a new name it is
        // where the name first appears, which AddBlock needs to order the plates.
        const EntryBlock::Name name{read.plate, barcode, read.replicate, read.channel,
                                    static_cast<std::uint32_t>(block.records.size())};
        if (lastNameIndex < 0 || !(name == lastName)) {
            const auto [at, added] =
                nameIndex.try_emplace(name, static_cast<std::uint32_t>(block.names.size()));
            if (added) {
                block.names.push_back(name);
                // Numbers give positive keys and barcodes negative ones: plate 7 has the key 7,
                // barcode index 2 the key -2. The key is not 0, because ReadLongLine refuses a
                // line with neither.
                const std::int64_t plate = name.plate > 0 ? std::int64_t(name.plate) : -std::int64_t(barcode);
                reach.push_back(&reachOf[plate]);
            }
            lastName = name;
            lastNameIndex = at->second;
        }
        Reach& reached = *reach[size_t(lastNameIndex)];
        // Only records that reach beyond their plate's wells so far are listed for the survey. Of
        // A1, A2, B1 and B2 the first three widen the plate; B2 lies within the 2 rows and 2
        // columns already reached.
        if (read.row > reached.rows || read.column > reached.columns) {
            block.widening.push_back(static_cast<std::uint32_t>(block.records.size()));
            reached.rows = std::max(reached.rows, read.row);
            reached.columns = std::max(reached.columns, read.column);
        }
        block.records.push_back({static_cast<std::uint32_t>(lastNameIndex),
                                 static_cast<std::uint32_t>(number), read.row, read.column, read.value});
    }
    // Blank lines are counted as well, since the line numbers of the blocks that follow are built
    // on this sum.
    block.lines = number;
}

// Takes the measurements of `block`, whose lines follow the first `before`
// lines of the file, into `data`; false, with the message of the first flaw.
bool AddLongBlock(const EntryBlock& block, size_t before, const LongTableHeader& header,
                  std::string_view fileName, int source, ImportedData& data, std::string& error)
{
    // Translates the block's own barcode indices into those of the import; 0 stays 0, no barcode
    // in both.
    std::vector<std::uint32_t> barcodes(block.barcodes.size(), 0);
    for (size_t b = 1; b < barcodes.size(); ++b)
        barcodes[b] = data.BarcodeIndex(block.barcodes[b]);
    // A block that would fill the import is taken measurement by
    // measurement, to refuse the one beyond.
    if (!data.AddBlock(block, barcodes, before))
        for (const EntryBlock::Record& record : block.records) {
            const EntryBlock::Name& name = block.names[record.name];
            PlateEntry entry{name.plate,          barcodes[name.barcode], name.replicate, name.channel,
                             record.row,          record.column,          record.value,   source,
                             before + record.line};
            if (!AddEntry(data, std::move(entry), fileName, error))
                return false;
        }
    // The flaw is told only after the records before it are taken, so a refusal among those, which
    // stand earlier in the file, comes first.
    if (block.flawLine == 0)
        return true;
    const size_t number = before + block.flawLine;
    // Only a line over the limit is stored with more than kLongestLine characters, so the length
    // alone identifies this flaw.
    if (block.flawText.size() > kLongestLine) {
        error = LineTooLongMessage(fileName, number);
        return false;
    }
    LineCells cells;
    LongLine read;
    // Splits and reads the flawed line a second time, now with the file's name and its line number
    // in the file, to get the full message. Should the second reading succeed, `error` still gets
    // a text, because this path returns false in any case.
    if (SplitLine(cells, {number, block.flawText}, header.separator, fileName, error)
        && ReadLongLine(cells, header, fileName, number, read, error))
        error = Format("%s: the line cannot be read.", FileLine(fileName, number));
    return false;
}

// Blocks of about this many bytes of text are read on one worker each.
constexpr size_t kLongBlockText = size_t(1) << 18;

// The places after line ends that cut `text` into `count` blocks of about
// the same size.
std::vector<std::string_view> CutIntoBlocks(std::string_view text, size_t count)
{
    std::vector<std::string_view> blocks;
    size_t begin = 0;
    for (size_t k = 1; k <= count && begin < text.size(); ++k) {
        // The last block takes whatever remains, so the blocks together cover the text without
        // gaps.
        size_t end = text.size();
        if (k < count) {
            // The even cut is moved on to the start of a following line, so no line is split
            // between blocks. A line longer than a block's share may already have carried `begin`
            // past the cut; the block then starts there and ends with the next line, and fewer
            // than `count` blocks may result.
            end = std::max(begin, text.size() / count * k);
            if (end < text.size())
                end = LineEnd(text, end).second;
        }
        if (end > begin)
            blocks.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return blocks;
}

}  // namespace

// Reads the header on the calling thread and then the measurements in overlapping rounds: in one
// turn the workers parse the current text, take in the round parsed the turn before, and fetch the
// text of the next. `data` receives the measurements in file order unless they are placed in
// parallel. On false, what was taken before the flaw remains in `data`.
bool ReadLongTable(TextLines& lines, std::string_view fileName, const LongTableColumns& names,
                   ImportedData& data, std::string& error, ThreadPool* pool, size_t blockBytes)
{
    TextLine line;
    if (!lines.Next(line)) {
        if (EndedWell(lines, error))
            error = Format("The file %s is empty.", fileName);
        return false;
    }
    LongTableHeader columns;
    columns.separator = DetectSeparator(line.text);
    // With a semicolon as separator the comma is free to be the decimal sign, so "1,5" can be read
    // as one and a half.
    columns.decimalComma = columns.separator == ';';
    LineCells header;
    if (!SplitLine(header, line, columns.separator, fileName, error))
        return false;
    columns.plate = FindColumn(header, names.plate, {"plate"});
    columns.barcode = FindColumn(header, names.barcode, {"barcode"});
    columns.well = FindColumn(header, names.well, {"well"});
    columns.value = FindColumn(header, names.value, {"value"});
    columns.replicate = FindColumn(header, names.replicate, {"replicate"});
    columns.channel = FindColumn(header, names.channel, {"channel"});
    // The column missing: one the user named and the header lacks, or else
    // the first of plate, well and value that no usual name stands for.
    auto missing = [&](const std::string& named, const char* what) {
        if (named.empty())
            error = Format("%s: the header names no column for %s; name it with an option.",
                           FileLine(fileName, line.number), what);
        else
            error = Format("%s: the header has no column \"%s\" for %s.", FileLine(fileName, line.number),
                           named, what);
        return false;
    };
    // A column the user named must exist, even where the table could do without it. The plate
    // column may be absent if there is a barcode column and the user did not name one for the
    // plate; at least one of the two is required.
    if (columns.plate < 0 && !names.plate.empty())
        return missing(names.plate, "the plate");
    if (columns.barcode < 0 && !names.barcode.empty())
        return missing(names.barcode, "the barcode");
    if (columns.plate < 0 && columns.barcode < 0)
        return missing({}, "the plate");
    if (columns.well < 0)
        return missing(names.well, "the well");
    if (columns.value < 0)
        return missing(names.value, "the value");
    if (columns.replicate < 0 && !names.replicate.empty())
        return missing(names.replicate, "the replicate");
    if (columns.channel < 0 && !names.channel.empty())
        return missing(names.channel, "the channel");
    columns.width = header.size();
    // The file's index in `sources` is the list's size before its name is added; entries carry
    // this index instead of the name.
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);

    // The text comes in rounds of blocks: while the workers read the blocks
    // of one round, the round before is taken into `data` in file order, on
    // one worker; or, when the placing reading may, each of its blocks is
    // placed on a worker of its own.
    ThreadPool& threads = pool != nullptr ? *pool : ThreadPool::Shared();
    // A single thread reads one block at a time. Four threads get 8 blocks a round, which at the
    // default block size is 8 * 256 KiB = 2 MiB of text.
    const size_t perRound = threads.Threads() == 1 ? 1 : 2 * size_t(threads.Threads());
    // The two sets change places after each turn: one is filled by the workers while the other,
    // filled the turn before, is taken into `data`.
    std::vector<EntryBlock> rounds[2] = {std::vector<EntryBlock>(perRound),
                                         std::vector<EntryBlock>(perRound)};
    size_t waiting = 0;        // blocks of the round read and not yet taken
    size_t waitingBefore = 0;  // the lines before them
    int reading = 0;
    std::vector<std::vector<std::int64_t>> slots(perRound);
    std::vector<ImportedData::Placing> placed(perRound);
    const size_t size = perRound * (blockBytes > 0 ? blockBytes : kLongBlockText);
    // The text of the next round is read while the workers read the blocks
    // of this one.
    std::string_view next;
    bool nextRead = lines.NextText(next, size);
    // The last turn finds no more text: it has no blocks to parse and only takes the round still
    // waiting. Leaving as soon as `more` is false would lose that round.
    for (;;) {
        // Both are copied because a job below overwrites `next` and nextRead during this turn. The
        // blocks are views of this text, so it has to stay valid while NextText fetches the
        // following one.
        const std::string_view text = next;
        const bool more = nextRead;
        const std::vector<std::string_view> blocks =
            more ? CutIntoBlocks(text, perRound) : std::vector<std::string_view>();
        std::vector<EntryBlock>& read = rounds[reading];
        const std::vector<EntryBlock>& taken = rounds[1 - reading];
        // The blocks of a placing reading go to the workers when none of
        // them stopped on a flaw, which only the reading in order refuses.
        bool apart = waiting > 0 && threads.Threads() > 1 && data.PlacesInParallel();
        for (size_t b = 0; b < waiting && apart; ++b)
            apart = taken[b].flawLine == 0;
        // BarcodeIndex and SlotsOf change shared members of `data`, so this is done here, before
        // the workers start.
        if (apart)
            for (size_t b = 0; b < waiting; ++b) {
                std::vector<std::uint32_t> barcodes(taken[b].barcodes.size(), 0);
                for (size_t i = 1; i < barcodes.size(); ++i)
                    barcodes[i] = data.BarcodeIndex(taken[b].barcodes[i]);
                slots[b] = data.SlotsOf(taken[b], barcodes);
            }
        // The jobs are numbered in three groups: parsing, taking, and fetching text. With 8 blocks
        // to parse and 8 waiting to be placed apart, jobs 0 to 7 parse, 8 to 15 place and 16
        // fetches; taken in order, job 8 alone does the taking and 9 fetches.
        const size_t taking = waiting == 0 ? 0 : apart ? waiting : 1;
        // `added` and `error` are written by the one taking job and read after Run, so they need
        // no lock. When blocks are placed apart nothing sets `added`, and it stays true.
        bool added = true;
        threads.Run(blocks.size() + taking + (more ? 1 : 0), [&](size_t k) {
            if (k < blocks.size()) {
                ReadLongBlock(blocks[k], columns, read[k]);
            } else if (k == blocks.size() + taking) {
                nextRead = lines.NextText(next, size);
            } else if (apart) {
                placed[k - blocks.size()] =
                    data.PlaceBlock(taken[k - blocks.size()], slots[k - blocks.size()]);
            } else {
                size_t before = waitingBefore;
                for (size_t b = 0; b < waiting && added; ++b) {
                    added = AddLongBlock(taken[b], before, columns, fileName, source, data, error);
                    before += taken[b].lines;
                }
            }
        });
        if (apart)
            for (size_t b = 0; b < waiting; ++b)
                data.Placed(placed[b]);
        // Checked ahead of the end of the text: the lines just taken stand earlier in the file
        // than a line or read error that stopped NextText, so their flaw is the one told.
        if (!added)
            return false;
        if (!more)
            return EndedWell(lines, error);
        waiting = blocks.size();
        // The line count is read before this round's own lines are added to it, so it holds the
        // lines that come ahead of the round's first block.
        waitingBefore = lines.LinesGiven();
        for (size_t b = 0; b < waiting; ++b)
            lines.CountLines(read[b].lines);
        reading = 1 - reading;
    }
}

bool ReadPlateFile(std::string_view text, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error)
{
    TextLines lines(text, fileName);
    return ReadPlateFile(lines, fileName, plate, replicate, channel, data, error);
}

// Reads one plate's file of barcode, well and value. The plate, replicate and channel come from
// the caller and hold for each line; only the barcode is taken from the line itself, so lines with
// different barcodes fall into different slots of the same plate.
bool ReadPlateFile(TextLines& lines, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error)
{
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    LineCells cells;
    TextLine line;
    for (bool first = true; lines.Next(line); first = false) {
        // The separator is fixed to a tab here and not detected from the first line.
        if (!SplitLine(cells, line, '\t', fileName, error))
            return false;
        PlateEntry entry;
        entry.plate = plate;
        entry.replicate = replicate;
        entry.channel = channel;
        entry.source = source;
        entry.line = line.number;
        std::string wellError;
        // Also fills in the entry's row and column. When it fails, wellError holds the reason,
        // which is used further down unless the line turns out to be a header.
        const bool named = cells.size() >= 2 && ParseWellName(cells[1], entry.row, entry.column, wellError);
        // A first line whose second cell is no well name is a header.
        if (first && !named && cells.size() >= 2)
            continue;
        // Two cells are allowed: a line that ends after the well has no value, and an empty one is
        // read in its place.
        if (cells.size() < 2 || cells.size() > 3) {
            error = Format("%s: a line must hold barcode, well and value parted by tabs.",
                           FileLine(fileName, line.number));
            return false;
        }
        if (!named) {
            error = Format("%s: %s", FileLine(fileName, line.number), wellError);
            return false;
        }
        if (!CheckBarcode(cells[0], fileName, line.number, error))
            return false;
        entry.barcode = data.BarcodeIndex(cells[0]);
        if (!ParseMeasurement(cells.size() == 3 ? cells[2] : std::string_view(), false, entry.value)) {
            error = Format("%s: the value \"%s\" is not a number.", FileLine(fileName, line.number),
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

// Collects the entries of the list without opening the files they name. New entries are appended
// to `entries`, and those read before a flaw stay there on false.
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
    // Another name for `cells`, which the loop below overwrites with each line. The column indices
    // must therefore be found before the loop starts.
    const LineCells& header = cells;
    const int fileColumn = FindColumn(header, "", {"filename"});
    const int plateColumn = FindColumn(header, "", {"plate"});
    // Either heading, Replicate or Sample, gives the replicate.
    const int replicateColumn = FindColumn(header, "", {"replicate", "sample"});
    const int channelColumn = FindColumn(header, "", {"channel"});
    if (fileColumn < 0 || plateColumn < 0) {
        error =
            Format("%s: a plate list needs the columns Filename and Plate.", FileLine(fileName, line.number));
        return false;
    }
    while (lines.Next(line)) {
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        auto cell = [&cells](int index) { return cells.At(index); };
        // A fresh entry for each line, so a replicate or channel whose column is absent keeps the
        // default of PlateListEntry and not the value of the line before.
        PlateListEntry entry;
        entry.line = line.number;
        entry.file = std::string(cell(fileColumn));
        if (entry.file.empty()) {
            error = Format("%s: the file name is missing.", FileLine(fileName, entry.line));
            return false;
        }
        if (HoldsControlCharacter(entry.file)) {
            error = Format("%s: the file name holds a control character.", FileLine(fileName, entry.line));
            return false;
        }
        // `value` refers to a field of `entry`, so parsing a cell writes straight into the entry.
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
                error = Format("%s: the %s \"%s\" is not a positive whole number.",
                               FileLine(fileName, entry.line), count.what, cell(count.column).substr(0, 40));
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

// Goes through the file line by line, with `columns` as its state: 0 between grids, and the grid's
// width inside one. A title line sets the name, a line of column numbers opens a grid under that
// name, lettered lines fill it row by row, and any other line closes it and becomes the next
// title.
bool ReadGrids(TextLines& lines, std::string_view fileName, ImportedData& data, std::string& error)
{
    const int source = static_cast<int>(data.sources.size());
    data.sources.emplace_back(fileName);
    // Grids have no plate numbers of their own, so they are numbered on from the largest plate in
    // the import: after a file that held plates 1 to 3, the first grid of the next is plate 4.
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
        // Detected anew for each line, because a title line may hold no separator, or a different
        // one from the rows.
        const char separator = DetectSeparator(line.text);
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        int headerColumns = 0;
        int row = 0;
        // The values of a row line: its cells after the letter, less a
        // trailing separator.
        auto valueCount = [&cells](int wanted) {
            size_t count = cells.size() - 1;
            // Just one extra cell is forgiven, and only an empty one: for 12 columns, the letter,
            // 12 values and an empty cell count as 12, while a filled 13th value counts as 13 and
            // is refused.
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
                error = Format("%s: the plate's name holds a control character.",
                               FileLine(fileName, barcodeLine));
                return false;
            }
            current = barcode;
            // Cleared after use, so a following grid without a title of its own does not inherit
            // this plate's name.
            barcode.clear();
            columns = headerColumns;
            rowsRead = 0;
            // Forgets where the last grid broke off: once a new header has come, a row belongs to
            // the new grid and says nothing about the old one.
            lastColumns = 0;
            breakLine = 0;
            ++plates;
            continue;
        }
        if (isRow) {
            // Rows must come as A, B, C and so on, without gaps or repeats. After row B, rowsRead
            // is 2 and only C, row 3, is accepted.
            if (row != rowsRead + 1) {
                error = Format("%s: row %s comes where row %s should.", FileLine(fileName, line.number),
                               cells[0], RowName(rowsRead + 1));
                return false;
            }
            rowsRead = row;
            const size_t count = valueCount(columns);
            if (count != size_t(columns)) {
                error =
                    Format("%s: row %s holds %d values, the grid has %d columns.",
                           FileLine(fileName, line.number), cells[0], static_cast<long long>(count), columns);
                return false;
            }
            // Looked up once per row, as all of the row's wells belong to the same plate.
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
                                   FileLine(fileName, line.number), cells[size_t(c)].substr(0, 40), c);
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
            // For rows A and B, a line "note" and then a full row C: "note" closed the grid with
            // rowsRead at 2, and C is row 3 = 2 + 1 with the old grid's width. The message
            // therefore points to the line of "note", not to that of C.
            error = Format(
                "%s: the line is neither a row nor a column header inside the grid of plate %d "
                "(row %s follows at line %d).",
                FileLine(fileName, breakLine), plates, RowName(row), static_cast<long long>(line.number));
            return false;
        }
        // Only the line that closes a grid is remembered. Further title lines before the next
        // header find `columns` at 0 and leave breakLine at the first of them.
        if (columns > 0) {
            lastColumns = columns;
            breakLine = line.number;
        }
        // Any other line names the plate whose grid follows.
        barcode = GridPlateName(cells);
        // Kept for the message about a control character, which is given only once a header shows
        // that the line really was a title.
        barcodeLine = line.number;
        columns = 0;
    }
    // Checked before the test for no grids, so a file that could not be read to its end reports
    // that flaw and not a lack of grids.
    if (!EndedWell(lines, error))
        return false;
    if (plates == 0) {
        error = Format("The file %s holds no plate-map grid (a line of column numbers 1, 2, ...).", fileName);
        return false;
    }
    return true;
}

}  // namespace orvelle
