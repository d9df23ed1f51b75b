// Formatting a long text on the thread pool, in its order.
#include "core/OrderedText.h"

#include <algorithm>
#include <vector>

#include "core/ThreadPool.h"

namespace orvelle {

namespace {

// About a megabyte of text per chunk: enough to keep a worker busy for a
// while, little enough that a round of them stays small.
constexpr std::size_t kValuesPerChunk = 1 << 17;

// Below this many values the text is formatted on the calling thread.
constexpr std::size_t kParallelValues = 1 << 16;

}  // namespace

void FormatInOrder(std::size_t pieces, std::size_t valuesPerPiece, std::size_t streams,
                   const std::function<void(std::size_t, std::size_t, std::string*)>& format,
                   const std::function<void(const std::string*)>& write)
{
    if (pieces == 0)
        return;
    valuesPerPiece = std::max<std::size_t>(valuesPerPiece, 1);
    const std::size_t perChunk = std::max<std::size_t>(kValuesPerChunk / valuesPerPiece, 1);
    const std::size_t chunks = (pieces + perChunk - 1) / perChunk;
    const bool parallel = pieces * valuesPerPiece >= kParallelValues;
    ThreadPool* pool = parallel ? &ThreadPool::Shared() : nullptr;
    // Two chunks per thread in a round, so that a thread that finishes early
    // takes another.
    const std::size_t round = parallel ? std::min(chunks, std::size_t(2 * pool->Threads())) : 1;
    std::vector<std::string> texts(round * streams);
    for (std::size_t first = 0; first < chunks; first += round) {
        const std::size_t count = std::min(round, chunks - first);
        auto chunk = [&](std::size_t j) {
            std::string* const mine = texts.data() + j * streams;
            for (std::size_t s = 0; s < streams; ++s)
                mine[s].clear();
            const std::size_t begin = (first + j) * perChunk;
            format(begin, std::min(begin + perChunk, pieces), mine);
        };
        if (pool != nullptr)
            pool->Run(count, chunk);
        else
            chunk(0);
        for (std::size_t j = 0; j < count; ++j)
            write(texts.data() + j * streams);
    }
}

}  // namespace orvelle
