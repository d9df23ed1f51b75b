// The readers of plate-reader exports, each from the text of one file.
//
// Three forms are read:
// - a long table: a header row naming the columns (plate, barcode, well,
//   value, replicate, channel, in any case and order; plate or barcode and
//   well and value needed), then one measurement per line; cells parted by
//   ',', ';' (with a decimal comma) or a tab;
// - per-plate files of lines "barcode<TAB>well<TAB>value", listed by a plate
//   list (tab separated, header row with Filename, Plate, Replicate and an
//   optional Channel);
// - plate-map grids: per plate a line naming it, a line of column numbers
//   1 .. C, and one line per row starting with its letter.
// Each reader gives the measurements it found and refuses, naming the file
// and line, what it cannot read; the checks that need every file at once
// (duplicates, plate formats) are made when the import is put together.
#pragma once

#include <cstdint>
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

// One measurement of an import, kept compact: a screen holds millions.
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

struct ImportedData {
    std::vector<std::string> sources;  // file names as shown in messages and plate lists
    std::vector<PlateEntry> entries;
    std::vector<std::string> barcodes{std::string()};  // each barcode once; the first is none

    // The index of `barcode` among `barcodes`, added when it is new.
    std::uint32_t BarcodeIndex(std::string_view barcode);
    const std::string& BarcodeOf(const PlateEntry& entry) const { return barcodes[entry.barcode]; }

private:
    std::unordered_map<std::string, std::uint32_t> indexOf_;
    std::string key_;
};

// Column names of a long table, when its header does not use the usual ones
// (empty: the usual ones, in any case).
struct LongTableColumns {
    std::string plate, barcode, well, value, replicate, channel;
};

// Tells the form of a file from its text; nothing when it is none of them.
std::optional<ImportFormat> DetectImportFormat(std::string_view text);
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
