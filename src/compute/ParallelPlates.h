// Work that each plate of an assay needs on its own, shared out among the
// worker threads.
#pragma once

#include <functional>

#include "compute/AssayFile.h"

namespace orvelle {

// For plates first .. last (1-based): takes the plate out of the assay,
// calls `transform(p, plate)` and stores the plate back. The plates of a
// large assay are shared out among the workers in blocks, each with a plate
// matrix of its own; `transform` must touch nothing but the plate it is
// given, so the values are those of one plate after another on one thread.
void TransformPlates(Assay& assay, int first, int last,
                     const std::function<void(int p, PlateMatrix& plate)>& transform);

}  // namespace orvelle
