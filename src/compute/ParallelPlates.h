// Work that each plate of an assay needs on its own, shared out among the
// worker threads.
#pragma once

#include <cstddef>
#include <functional>

#include "io/AssayFile.h"

namespace orvelle {

// Plates first .. last (1-based) cut into `count` blocks of consecutive
// plates, block k holding plates Begin(k) .. End(k) - 1. A small assay is
// one block, worked on the calling thread.
struct PlateBlocks {
    int first = 1;
    std::size_t plates = 0;
    std::size_t count = 0;
    int Begin(std::size_t k) const { return first + int(plates * k / count); }
    int End(std::size_t k) const { return first + int(plates * (k + 1) / count); }
};

// The blocks for plates of `wells` values each: one per thread of the
// shared pool when there are many values, a single block otherwise.
PlateBlocks SplitPlates(int first, int last, int wells);

// Calls `work(k)` for every block k of `blocks`, on the shared pool when
// there are several. Each block runs on one thread, plate after plate;
// `work` must write only into its own plates or into a slot of its own
// (indexed by k), and the caller combines the slots in block order.
void ForPlateBlocks(const PlateBlocks& blocks, const std::function<void(std::size_t k)>& work);

// For plates first .. last (1-based): takes the plate out of the assay,
// calls `transform(p, plate)` and stores the plate back. The plates of a
// large assay are shared out among the workers in blocks, each with a plate
// matrix of its own; `transform` must touch nothing but the plate it is
// given, so the values are those of one plate after another on one thread.
void TransformPlates(Assay& assay, int first, int last,
                     const std::function<void(int p, PlateMatrix& plate)>& transform);

}  // namespace orvelle
