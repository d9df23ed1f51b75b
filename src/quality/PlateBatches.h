// Batches of plates whose positional error differs: a screen run over
// several days, reagent lots or dispensers can carry an edge effect on one
// run and none, or another one, on the next. The batches are found from the
// plates' positional profiles alone, in plate order.
#pragma once

#include <vector>

#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

// A batch spans at least this many plates: its background is a mean over them.
inline constexpr int kMinBatchPlates = 3;
// Plate orders drawn for the permutation test of a change point.
inline constexpr int kBatchPermutations = 199;

// Per plate, its positional profile: the median of each row, then of each
// column, of its sample values standardised robustly (median and
// 1.4826 x MAD of the plate's samples); nan where a line holds no measured
// sample or the plate has no spread. Plate after plate, R + C values each.
std::vector<double> PlateProfiles(const Assay& assay, const WellRoles& roles);

// The first plate of every batch, starting with 1. A segment of plates is
// split where its profiles change most (the largest between-part sum of
// squares of the profiles, each profile line scaled to unit variance over
// the segment), when that change is larger than in all but at most 1 % of
// random orders of the segment's plates (a permutation test at `level`,
// kBatchPermutations orders from a fixed seed, so the answer is always the
// same); each part is then split in turn (binary segmentation). A screen
// without such a change is one batch: {1}.
std::vector<int> FindPlateBatches(const Assay& assay, const WellRoles& roles, double level);

}  // namespace orvelle
