// Plate-by-plate work on the thread pool.
#include "compute/ParallelPlates.h"

#include <algorithm>

#include "core/ThreadPool.h"

namespace orvelle {

namespace {

// Below this many values the plates are worked on the calling thread.
constexpr std::size_t kParallelValues = 1 << 16;

}  // namespace

PlateBlocks SplitPlates(int first, int last, int wells)
{
    PlateBlocks blocks;
    blocks.first = first;
    // The range is tested before the subtraction because a negative difference would turn into a
    // huge std::size_t; first 1, last 0 gives no plates.
    blocks.plates = last < first ? 0 : std::size_t(last - first + 1);
    const std::size_t values = blocks.plates * std::size_t(std::max(wells, 0));
    // 600 plates of 96 wells are 57600 values, below 65536, hence one block; 1024 such plates are
    // 98304 and are split. Capping the count at the number of plates leaves no block empty.
    blocks.count = blocks.plates == 0 ? 0
                   : values < kParallelValues
                       ? 1
                       : std::min(blocks.plates, std::size_t(ThreadPool::Shared().Threads()));
    return blocks;
}

void ForPlateBlocks(const PlateBlocks& blocks, const std::function<void(std::size_t k)>& work)
{
    if (blocks.count == 1)
        work(0);
    else if (blocks.count > 1)
        ThreadPool::Shared().Run(blocks.count, work);
}

void TransformPlates(Assay& assay, int first, int last,
                     const std::function<void(int p, PlateMatrix& plate)>& transform)
{
    const PlateBlocks blocks = SplitPlates(first, last, assay.Wells());
    ForPlateBlocks(blocks, [&](std::size_t k) {
        PlateMatrix plate(assay.R, assay.C);
        // End(k) equals Begin(k + 1), so blocks neither overlap nor leave gaps: plates 1 to 10 in
        // three blocks are 1-3, 4-6 and 7-10.
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
            ExtractPlate(assay, p, plate);
            transform(p, plate);
            StorePlate(plate, assay, p);
        }
    });
}

}  // namespace orvelle
