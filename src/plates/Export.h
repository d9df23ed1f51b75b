// Tidy CSV tables of assays and results, and the hit list.
//
// Every assay (.mtr, corrected assays, k-means group files) and every
// single-matrix result (.bgr, .apr, .hit, .sgm) exports as one line per well:
//     plate,barcode,well,row,column,role,value
// with the plate's number and barcode from the assay's plate list (the
// plate's position and no barcode when it has none; both empty for a
// single-matrix result, which holds one value per well position), the
// well's name (A01), its row and column, its role where the assay has a
// layout, and its value; an assay with an annotation (NAME.annotation.tsv)
// gets its columns after the value. A k-means classification table (.cls) exports as
//     plate,barcode,groups,group
// one line per plate and number of groups. Numbers are written in the C
// locale in their shortest form that reads back as the same double;
// missing values as "nan".
#pragma once

#include <functional>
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

// Writes the hit list of the assay at `assayPath`, P plates of R x C wells:
//     plate,barcode,well,value,z,side
// with side "low" or "high", in the order of `hits`, and the columns of the
// assay's annotation after the side when it has one.
bool WriteHitList(const std::string& output, const std::string& assayPath, int P, int R, int C,
                  const std::vector<HitEntry>& hits, std::string& error);

// The values of each replicate at the hits of a hit list called on a
// screen's summary: one column per replicate, named by `names` ("R1", "R2").
struct HitReplicates {
    std::vector<std::string> names;
    // The value of replicate `replicate` (0-based) at well w of plate p.
    std::function<double(int p, int w, size_t replicate)> value;

    bool empty() const { return names.empty(); }
};

// The hits ranked by score, the strongest first: by the size of their
// z-score, hits of equal size in the order of `hits`.
std::vector<HitEntry> RankedHits(std::vector<HitEntry> hits);

// Writes the hit list as people read it, ranked by score:
//     rank,plate,barcode,well[,ANNOTATION...][,REPLICATE...],value,z,side
// rank counting from 1; the annotation's columns when the assay has one,
// each replicate's value when `replicates` names them, then the value the
// hit was called on (the summary of a screen's replicates), its z-score and
// side.
bool WriteRankedHitList(const std::string& output, const std::string& assayPath, int P, int R, int C,
                        const std::vector<HitEntry>& hits, const HitReplicates& replicates,
                        std::string& error);

}  // namespace orvelle
