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

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

enum class ImportFormat { LongTable, PlateList, Grid };

// One measurement of an import.
struct PlateEntry {
    int plate = 0;        // the plate number, 0 when the input names plates by barcode only
    std::string barcode;  // may be empty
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

// Each appends what it reads from `text` (the file `fileName`) to `data`,
// the file itself as a new source. False, with the message in `error`,
// when the text is not of its form.
bool ReadLongTable(std::string_view text, std::string_view fileName, const LongTableColumns& columns,
                   ImportedData& data, std::string& error);
bool ReadGrids(std::string_view text, std::string_view fileName, ImportedData& data, std::string& error);
// One plate's file, for the plate, replicate and channel that the plate
// list gives it.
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
bool ReadPlateList(std::string_view text, std::string_view fileName, std::vector<PlateListEntry>& entries,
                   std::string& error);

}  // namespace orvelle
