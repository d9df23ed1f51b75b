// The plate list kept beside an assay (run.mtr -> run.plates.csv): one line
// per plate with its number, barcode and the file it came from,
//     plate,barcode,source
// written by the import and read by whatever names plates by number or
// barcode (layouts, flags, exports, hit lists).
#pragma once

#include <string>
#include <vector>

namespace orvelle {

// One plate of an imported assay, as its plate list keeps it.
struct PlateInfo {
    // The plate's number in the input; plates named only by a barcode are
    // numbered after the largest number, in the order they first appear.
    // Layouts and flags name plates by these numbers.
    int plate = 0;
    std::string barcode;
    std::string source;
};

// NAME.plates.csv beside the assay NAME.mtr.
std::string PlateListPathOf(const std::string& assayPath);
// The text of a plate list.
std::string PlateListText(const std::vector<PlateInfo>& plates);
// The plates of the plate list beside an assay; empty when it has none or
// it cannot be read.
std::vector<PlateInfo> ReadPlateInfo(const std::string& assayPath);

}  // namespace orvelle
