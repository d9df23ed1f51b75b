// Plate-by-plate work on the thread pool.
#include "compute/ParallelPlates.h"

#include <algorithm>
#include <cstddef>

#include "core/ThreadPool.h"

namespace orvelle {

namespace {

// Below this many values the plates are worked on the calling thread.
constexpr std::size_t kParallelValues = 1 << 16;

}  // namespace

void TransformPlates(Assay& assay, int first, int last,
                     const std::function<void(int p, PlateMatrix& plate)>& transform)
{
    if (last < first)
        return;
    const std::size_t plates = std::size_t(last - first + 1);
    const std::size_t values = plates * std::size_t(assay.Wells());
    // Small jobs stay on the calling thread: 100 plates of 384 wells are 38400 values, below
    // 65536. Capping at the plate count leaves no worker with an empty block.
    const std::size_t workers =
        values < kParallelValues ? 1 : std::min(plates, std::size_t(ThreadPool::Shared().Threads()));
    auto block = [&](std::size_t worker) {
        PlateMatrix plate(assay.R, assay.C);
        // Multiplying before dividing spreads the remainder, and each block ends where the next
        // begins, so no plate is skipped or done twice: 10 plates on 4 workers split at 0, 2, 5,
        // 7, 10.
        const int begin = first + int(plates * worker / workers);
        const int end = first + int(plates * (worker + 1) / workers);
        for (int p = begin; p < end; ++p) {
            ExtractPlate(assay, p, plate);
            transform(p, plate);
            StorePlate(plate, assay, p);
        }
    };
    if (workers == 1)
        block(0);
    else
        ThreadPool::Shared().Run(workers, block);
}

}  // namespace orvelle
