// Tidy CSV tables of assays and results, and the hit list.
//
// Every assay (.mtr, corrected assays, k-means group files) and every
// single-matrix result (.bgr, .apr, .hit, .sgm) exports as one line per well:
//     plate,barcode,well,row,column,role,value
// with the plate's number and barcode from the assay's plate list (the
// plate's position and no barcode when it has none; both empty for a
// single-matrix result, which holds one value per well position), the
// well's name (A01), its row and column, its role where the assay has a
// layout, and its value. A k-means classification table (.cls) exports as
//     plate,barcode,groups,group
// one line per plate and number of groups. Numbers are written in the C
// locale in their shortest form that reads back as the same double;
// missing values as "nan".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/CsvCells.h"

namespace orvelle {

// The CSV text of the file at `path`. False, with a message naming the
// file, when it cannot be read.
bool ExportTable(const std::string& path, std::string& csv, std::string& error);
// The output name of standard output, where a table or a page is written.
inline constexpr std::string_view kStandardOutputName = "-";

// Writes `text` (any bytes) as the whole file `output` through the result
// writer, or to standard output when `output` is kStandardOutputName. False,
// with a message naming `output`, when it cannot be written.
bool WriteText(const std::string& output, const std::string& text, std::string& error);
// Writes it to `output` through the result writer.
bool ExportFile(const std::string& path, const std::string& output, std::string& error);
// The name an export takes by default: the file's name with ".csv" added
// (run_1.bgr -> run_1.bgr.csv), so that results of one stem stay apart.
std::string ExportNameOf(const std::string& path);

// A hit of one plate: the well's value as the assay holds it and its
// z-score on its plate.
struct HitEntry {
    int plate = 0;  // 1-based position in the assay
    int well = 0;   // Orvelle's well number
    double value = 0.0;
    double z = 0.0;
    bool low = false;  // below -sigma (an inhibition assay) or above +sigma
};

// Writes the hit list of the assay at `assayPath`, a plate of `rows` rows:
//     plate,barcode,well,value,z,side
// with side "low" or "high".
bool WriteHitList(const std::string& output, const std::string& assayPath, int rows,
                  const std::vector<HitEntry>& hits, std::string& error);

}  // namespace orvelle
