// The readers of plate-reader exports, each from the text of one file.
//
// Three forms are read:
// - a long table: a header row naming the columns (plate, barcode, well,
//   value, replicate, channel, in any case and order; plate or barcode and
//   well and value needed), then one measurement per line of as many cells
//   as the header; cells parted by ',', ';' (with a decimal comma) or a tab;
// - per-plate files of lines "barcode<TAB>well<TAB>value", listed by a plate
//   list (tab separated, header row with Filename, Plate, Replicate and an
//   optional Channel);
// - plate-map grids: per plate a line naming it, a line of column numbers
//   1 .. C, and one line per row starting with its letter; a line breaking
//   into the rows of a grid is refused, not taken for its end.
// Each reader gives the measurements it found in the order of its file and
// refuses, naming the file and line, the first thing it cannot read; the
// checks that need every file at once (duplicates, plate formats) are made
// when the import is put together. The grids and plate files are read line
// by line; a long table, which may hold a whole screen, is cut into blocks
// of lines that the thread pool reads into compact records, taken in file
// order, so that it gives what a reading line by line would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/TableText.h"

namespace orvelle {

class ThreadPool;

// The forms, by the names the code gives them; what the import knows of
// each is its descriptor (ImportFormats() in Import.h).
enum class ImportFormat { LongTable, PlateList, Grid };

// 2^27 values: 1 GiB of measurements held as doubles, far beyond a screen
// of thousands of 1536-well plates.
constexpr size_t kMostImportedValues = size_t(1) << 27;

// One measurement of an import, as a reader gives it.
struct PlateEntry {
    int plate = 0;              // the plate number, 0 when the input names plates by barcode only
    std::uint32_t barcode = 0;  // index into ImportedData::barcodes; 0 for none
    int replicate = 1;
    int channel = 1;
    int row = 0;
    int column = 0;
    double value = 0.0;  // nan for a missing measurement
    int source = 0;      // index into ImportedData::sources
    size_t line = 0;
};

// The measurements of a block of lines of one file, read apart from the
// other blocks (on a worker) and then taken in file order. Each record
// names its plate, replicate and channel by an index into the block's own
// names, and its line by its number within the block.
struct EntryBlock {
    struct Name {
        int plate = 0;
        std::uint32_t barcode = 0;  // into `barcodes`
        int replicate = 1, channel = 1;
        std::uint32_t first = 0;  // the record that first gives it
        bool operator==(const Name& other) const
        {
            return plate == other.plate && barcode == other.barcode && replicate == other.replicate
                   && channel == other.channel;
        }
    };
    struct Record {
        std::uint32_t name = 0;
        std::uint32_t line = 0;  // 1-based within the block
        int row = 0, column = 0;
        double value = 0.0;
    };
    std::vector<Record> records;
    std::vector<Name> names;
    std::vector<std::string> barcodes;  // each once; the first is none
    // The records that reach beyond the wells the block's records before
    // them give their plate: the only ones that can widen its wells in the
    // whole import.
    std::vector<std::uint32_t> widening;
    size_t lines = 0;     // the lines read, blank ones included
    size_t flawLine = 0;  // the line of the first flaw, 0 for none
    std::string flawText;
};

// Where a measurement was read: its file (an index into
// ImportedData::sources), line and well, for messages.
struct EntryPlace {
    int source = 0;
    size_t line = 0;
    int row = 0;
    int column = 0;
};

// The measurements of an import, taken in two readings of the same files so
// that no measurement is held but in its assay. The first reading (the
// survey) keeps only what tells the assays' shape: the plates,
// replicates and channels named, the wells each plate reaches and where.
// Then the assays are made at their final size and the files are read a
// second time, each measurement written straight into its well (placing);
// a well given twice is found then, with one bit per well, and the first
// time it was given by a third reading (finding).
class ImportedData {
public:
    std::vector<std::string> sources;                  // file names as shown in messages and plate lists
    std::vector<std::string> barcodes{std::string()};  // each barcode once; the first is none

    // The index of `barcode` among `barcodes`, added when it is new.
    std::uint32_t BarcodeIndex(std::string_view barcode);
    const std::string& BarcodeOf(const PlateEntry& entry) const { return barcodes[entry.barcode]; }

    // Takes a measurement of the last source, as the reading under way
    // does. False when the survey already took as many as an import can
    // hold (kMostImportedValues).
    bool Add(const PlateEntry& entry);
    // Takes the records of `block`, read from the last source after its
    // first `before` lines, as Add takes them one by one; `barcodes` gives
    // the index of each of the block's barcodes. False, with nothing taken,
    // when the survey would reach kMostImportedValues within it.
    bool AddBlock(const EntryBlock& block, const std::vector<std::uint32_t>& barcodes, size_t before);
    // The measurements surveyed.
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The largest plate number taken in this reading (0 when none).
    int LargestPlate() const { return largestPlate_; }

    // A plate named by the survey: by number, or by barcode when the input
    // gives none; with the first measurement that named it (its index in
    // reading order) and the wells it reaches: `extent` is the last
    // measurement that widened them.
    struct Plate {
        int number = 0;
        std::uint32_t barcode = 0;
        size_t first = 0;
        int rows = 0, columns = 0;
        EntryPlace extent;
    };
    // A plate, replicate and channel named together, in the order they
    // were first named; `source` is the file of that first measurement.
    struct Slot {
        int plate = 0;
        std::uint32_t barcode = 0;
        int replicate = 1, channel = 1;
        size_t key = 0;  // its plate among Plates()
        int source = 0;
    };
    const std::vector<Plate>& Plates() const { return plates_; }
    const std::vector<Slot>& Slots() const { return slots_; }
    // The first measurement lying outside the standard plate format
    // `format` (an index into StandardPlateFormats), and its plate.
    std::optional<std::pair<EntryPlace, size_t>> FirstOutside(int format) const
    {
        return size_t(format) < outside_.size() ? outside_[size_t(format)] : std::nullopt;
    }

    // Where each slot's measurements go in the placing reading: its
    // plate's values in the assay, and the bit of the plate's first well
    // among all wells of all assays.
    struct Destination {
        double* values = nullptr;
        size_t seen = 0;
    };
    // Begins the placing reading into plates of `rows` x `columns` wells,
    // `wells` in all assays together.
    void BeginPlacing(std::vector<Destination> destinations, int rows, int columns, size_t wells);
    // Begins the finding reading: the first measurement of the well
    // Duplicate() gives a second time.
    void BeginFinding();

    // A placing reading may place the blocks of a long table on several
    // threads at once (PlaceBlock); the measurements are then in place
    // when no well was given twice, but which of two measurements of a
    // well came first is not known. Clashed() tells that a well was given
    // twice; a placing reading one measurement after another
    // (BeginOrderedPlacing) then finds the first that repeated its well.
    bool PlacesInParallel() const { return pass_ == Pass::Placing && !ordered_; }
    void BeginOrderedPlacing();
    bool Clashed() const { return clashed_; }
    // The slots of the names of a block of the last source, as its
    // barcodes are indexed in `barcodes`; -1 for one the survey did not
    // name.
    std::vector<std::int64_t> SlotsOf(const EntryBlock& block, const std::vector<std::uint32_t>& barcodes);
    // What PlaceBlock did, for Placed() to take in afterwards.
    struct Placing {
        size_t count = 0;
        bool changed = false;  // a measurement the survey did not read
        bool clash = false;
    };
    // Places the measurements of `block`, whose names have the slots
    // `slots`; blocks may be placed on several threads at once.
    Placing PlaceBlock(const EntryBlock& block, const std::vector<std::int64_t>& slots);
    // Takes in a block's placing, the blocks in file order.
    void Placed(const Placing& placing);
    // After placing: the first measurement that gave its well a second
    // time, and its slot; after finding, the first that gave that well.
    const std::optional<std::pair<EntryPlace, size_t>>& Duplicate() const { return duplicate_; }
    const std::optional<EntryPlace>& Found() const { return found_; }
    // After a later reading: true when it read what the survey did not (a
    // plate, a well or a measurement more or less), so the files changed in
    // between; ChangedSource() is the file it noticed it in, -1 when it
    // ran short.
    bool Changed() const { return changed_ || (pass_ != Pass::Survey && count_ != size_); }
    int ChangedSource() const { return changed_ ? changedSource_ : -1; }

private:
    enum class Pass { Survey, Placing, Finding };
    struct SlotName {
        int plate;
        std::uint32_t barcode;
        int replicate, channel;
        bool operator==(const SlotName&) const = default;
    };
    struct SlotHash {
        size_t operator()(const SlotName& slot) const
        {
            std::uint64_t h = std::uint32_t(slot.plate);
            for (std::uint64_t part :
                 {std::uint64_t(slot.barcode), std::uint64_t(std::uint32_t(slot.replicate)),
                  std::uint64_t(std::uint32_t(slot.channel))})
                h = h * 0x9E3779B97F4A7C15ull + part;
            return size_t(h ^ (h >> 29));
        }
    };
    // The slot of `entry`, added in the survey when it is new; -1 in a
    // later reading for one the survey did not name.
    std::int64_t SlotOf(const PlateEntry& entry);
    void BeginReading(Pass pass);
    void NoteChange(int source);

    Pass pass_ = Pass::Survey;
    size_t size_ = 0;   // measurements surveyed
    size_t count_ = 0;  // measurements taken in this reading
    std::vector<Slot> slots_;
    std::unordered_map<SlotName, std::uint32_t, SlotHash> slotIndex_;
    SlotName lastName_{};  // the slot of the last measurement: most follow it
    std::int64_t lastSlot_ = -1;
    std::vector<Plate> plates_;
    std::unordered_map<std::uint64_t, size_t> plateIndex_;  // (number, barcode) -> plate
    std::vector<std::optional<std::pair<EntryPlace, size_t>>> outside_;
    std::unordered_map<std::string, std::uint32_t> barcodeIndex_;
    std::string key_;
    int largestPlate_ = 0;
    // Placing and finding.
    std::vector<Destination> destinations_;
    int rows_ = 0, columns_ = 0;
    std::vector<std::uint64_t> seen_;  // a bit per well
    bool TestAndSet(size_t bit)
    {
        const std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        const bool was = (seen_[bit / 64] & mask) != 0;
        seen_[bit / 64] |= mask;
        return was;
    }
    bool ordered_ = false;  // placing the measurements one after another
    bool clashed_ = false;
    std::optional<std::pair<EntryPlace, size_t>> duplicate_;
    size_t duplicateWell_ = 0;  // its bit in seen_
    std::optional<EntryPlace> found_;
    bool changed_ = false;
    int changedSource_ = -1;
};

// Column names of a long table, when its header does not use the usual ones
// (empty: the usual ones, in any case).
struct LongTableColumns {
    std::string plate, barcode, well, value, replicate, channel;
};

// The start of a file, as the formats tell themselves apart by it: the
// lines of its first 64 KiB (views into the text) and the cells of the
// first of them.
struct FileStart {
    explicit FileStart(std::string_view text);
    std::vector<TextLine> lines;
    std::vector<std::string> header;
};
// True when a file starting so is of the form, as far as its start tells.
// A column named in `names` makes it a long table; a header naming Filename
// and Plate is a plate list's, whatever else it names.
bool StartsLongTable(const FileStart& start, const LongTableColumns& names);
bool StartsPlateList(const FileStart& start, const LongTableColumns& names);
bool StartsGrids(const FileStart& start, const LongTableColumns& names);

// Each gives what it reads from `lines` (the file `fileName`) to `data`,
// the file itself as a new source, line by line: the first flaw is
// refused as soon as it is read. False, with the message in `error`, when
// the text is not of its form. The forms taking a `text` read it in memory.
// A long table is read in blocks of lines on `pool` (nullptr: the shared
// pool) of about `blockBytes` each (0: a size that keeps the workers busy),
// and gives what a reading line by line would.
bool ReadLongTable(TextLines& lines, std::string_view fileName, const LongTableColumns& columns,
                   ImportedData& data, std::string& error, ThreadPool* pool = nullptr, size_t blockBytes = 0);
bool ReadLongTable(std::string_view text, std::string_view fileName, const LongTableColumns& columns,
                   ImportedData& data, std::string& error);
bool ReadGrids(TextLines& lines, std::string_view fileName, ImportedData& data, std::string& error);
bool ReadGrids(std::string_view text, std::string_view fileName, ImportedData& data, std::string& error);
// One plate's file, for the plate, replicate and channel that the plate
// list gives it.
bool ReadPlateFile(TextLines& lines, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error);
bool ReadPlateFile(std::string_view text, std::string_view fileName, int plate, int replicate, int channel,
                   ImportedData& data, std::string& error);

// A line of a plate list.
struct PlateListEntry {
    std::string file;
    int plate = 0;
    int replicate = 1;
    int channel = 1;
    size_t line = 0;
};
bool ReadPlateList(TextLines& lines, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error);
bool ReadPlateList(std::string_view text, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error);

}  // namespace orvelle
