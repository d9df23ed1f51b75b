// Synthetic assays for demonstrations, tests and benchmarks: plates of
// normally distributed noise around a base level, with additive row, column
// and edge effects shared by every plate, wells that drift from plate to
// plate, and a share of hit wells. The same parameters and seed always give
// the same file on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/AssayFile.h"

namespace orvelle {

struct SyntheticAssayParameters {
    int plates = 100;
    int rows = 8;
    int columns = 12;
    std::uint64_t seed = 1;
    double base = 100.0;          // level of an unaffected well
    double noise = 5.0;           // standard deviation of the well-to-well noise
    double rowEffect = 0.0;       // added per row step: row r gets (r - 1) * rowEffect
    double columnEffect = 0.0;    // added per column step: column c gets (c - 1) * columnEffect
    double edgeEffect = 0.0;      // added to every well of the outer rows and columns
    std::vector<int> driftWells;  // wells (1-based, down the columns) that drift
    double drift = 0.0;           // added per plate to a drifting well: plate p gets (p - 1) * drift
    double hitRate = 0.0;         // share of wells (0..1) that are hits on each plate
    double hitEffect = -30.0;     // added to a hit well (negative: an inhibition)
};

// The assay in memory.
Assay MakeSyntheticAssay(const SyntheticAssayParameters& parameters);

// The assay as the text of a .mtr file: the header on the first line, then
// each well on a line of its own with one value per plate.
std::string SyntheticAssayText(const Assay& assay);

}  // namespace orvelle
