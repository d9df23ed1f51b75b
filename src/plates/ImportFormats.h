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
// Each reader reads its file line by line, gives the measurements it found
// and refuses, naming the file and line, what it cannot read, as soon as it
// reads it; the checks that need every file at once (duplicates, plate
// formats) are made when the import is put together.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plates/TableText.h"

namespace orvelle {

enum class ImportFormat { LongTable, PlateList, Grid };

// 2^27 values: 2 GB of measurements and their bookkeeping, far beyond a
// screen of thousands of 1536-well plates.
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

// The measurements of an import in the order they were read. A screen
// holds millions, so each is kept as a compact record: its value, its line,
// its well and an index into a table of the plates, replicates and
// channels it names.
class ImportedData {
public:
    std::vector<std::string> sources;                  // file names as shown in messages and plate lists
    std::vector<std::string> barcodes{std::string()};  // each barcode once; the first is none

    // The index of `barcode` among `barcodes`, added when it is new.
    std::uint32_t BarcodeIndex(std::string_view barcode);
    const std::string& BarcodeOf(const PlateEntry& entry) const { return barcodes[entry.barcode]; }

    // Adds a measurement of the last source. False when the import already
    // holds as many as it can (kMostImportedValues).
    bool Add(const PlateEntry& entry);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Measurement `index` as it was added.
    PlateEntry Entry(size_t index) const;
    // The largest plate number added (0 when none).
    int LargestPlate() const { return largestPlate_; }

private:
    // 16 bytes: the value, and in one word the index of its slot (plate,
    // barcode, replicate and channel; 24 bits), its well on a plate of at
    // most 48 x 72 (12 bits) and its line (28 bits). A measurement beyond
    // these is kept whole in unusual_, its well marked kUnusualWell.
    struct Record {
        double value;
        std::uint64_t packed;
    };
    struct Slot {
        int plate;
        std::uint32_t barcode;
        int replicate, channel;
        bool operator==(const Slot&) const = default;
    };
    struct SlotHash {
        size_t operator()(const Slot& slot) const
        {
            std::uint64_t h = std::uint32_t(slot.plate);
            for (std::uint64_t part :
                 {std::uint64_t(slot.barcode), std::uint64_t(std::uint32_t(slot.replicate)),
                  std::uint64_t(std::uint32_t(slot.channel))})
                h = h * 0x9E3779B97F4A7C15ull + part;
            return size_t(h ^ (h >> 29));
        }
    };
    struct Unusual {
        std::uint32_t slot;
        int row, column;
        size_t line;
    };
    static constexpr std::uint64_t kUnusualWell = 0xFFF;
    // In blocks of kBlockRecords mapped from the system, so that growing
    // never copies them all and letting them go gives their memory back
    // (whatever the allocator does with blocks of this size).
    static constexpr size_t kBlockShift = 16;
    static constexpr size_t kBlockRecords = size_t(1) << kBlockShift;
    struct Unmap {
        void operator()(Record* block) const;
    };
    std::vector<std::unique_ptr<Record[], Unmap>> blocks_;
    size_t size_ = 0;
    std::vector<Slot> slots_;
    std::unordered_map<Slot, std::uint32_t, SlotHash> slotIndex_;
    std::vector<std::pair<size_t, int>> sourceStarts_;  // (first record, source)
    std::unordered_map<size_t, Unusual> unusual_;       // wells and lines too large for a record
    std::unordered_map<std::string, std::uint32_t> barcodeIndex_;
    std::string key_;
    int largestPlate_ = 0;
};

// Column names of a long table, when its header does not use the usual ones
// (empty: the usual ones, in any case).
struct LongTableColumns {
    std::string plate, barcode, well, value, replicate, channel;
};

// Tells the form of a file from its text; nothing when it is none of them.
// A column named in `names` makes it a long table.
std::optional<ImportFormat> DetectImportFormat(std::string_view text, const LongTableColumns& names = {});
// "long", "platelist", "grid".
std::optional<ImportFormat> ImportFormatNamed(std::string_view name);

// Each appends what it reads from `lines` (the file `fileName`) to `data`,
// the file itself as a new source, line by line: the first flaw is
// refused as soon as it is read. False, with the message in `error`, when
// the text is not of its form. The forms taking a `text` read it in memory.
bool ReadLongTable(TextLines& lines, std::string_view fileName, const LongTableColumns& columns,
                   ImportedData& data, std::string& error);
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
