// Formatting a long text on the thread pool, in its order.
#include "core/OrderedText.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "core/ThreadPool.h"

namespace orvelle {

namespace {

// About 300 kilobytes of text per chunk: enough to keep a worker busy for a
// while, little enough that two rounds of them stay small.
constexpr std::size_t kValuesPerChunk = 1 << 15;

// Below this many values the text is formatted on the calling thread.
constexpr std::size_t kParallelValues = 1 << 16;

// The texts of a chunk are formatted on the worker's stack up to this many
// files at once.
constexpr std::size_t kStackStreams = 4;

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
    // A round formats one chunk per thread.
    const bool parallel = pieces * valuesPerPiece >= kParallelValues && chunks > 1;
    ThreadPool* pool = parallel ? &ThreadPool::Shared() : nullptr;
    const std::size_t round = parallel ? std::min(chunks, std::size_t(pool->Threads())) : 1;

    // Two sets of texts: while the calling thread writes one round, the
    // workers format the next into the other set.
    std::vector<std::string> texts[2] = {std::vector<std::string>(round * streams),
                                         std::vector<std::string>(round * streams)};
    auto formatRound = [&](std::size_t first, std::vector<std::string>& into) {
        const std::size_t count = std::min(round, chunks - first);
        auto chunk = [&](std::size_t j) {
            std::string* const kept = into.data() + j * streams;
            // Every append writes the string's length into the string
            // itself; the chunks' strings lie side by side, so appending to
            // them in place would move their shared cache line from core to
            // core on every append. The worker appends to strings of its own
            // stack instead and hands them back when the chunk is done (their
            // buffers move along, so their capacity is kept for the next
            // round).
            std::string onStack[kStackStreams];
            std::vector<std::string> onHeap(streams > kStackStreams ? streams : 0);
            std::string* const mine = streams > kStackStreams ? onHeap.data() : onStack;
            for (std::size_t s = 0; s < streams; ++s) {
                mine[s] = std::move(kept[s]);
                mine[s].clear();
            }
            const std::size_t begin = (first + j) * perChunk;
            format(begin, std::min(begin + perChunk, pieces), mine);
            for (std::size_t s = 0; s < streams; ++s)
                kept[s] = std::move(mine[s]);
        };
        if (pool != nullptr)
            pool->Run(count, chunk);
        else
            chunk(0);
    };
    auto writeRound = [&](std::size_t first, const std::vector<std::string>& from) {
        const std::size_t count = std::min(round, chunks - first);
        for (std::size_t j = 0; j < count; ++j)
            write(from.data() + j * streams);
    };

    formatRound(0, texts[0]);
    int current = 0;
    for (std::size_t first = 0; first < chunks; first += round) {
        const std::size_t next = first + round;
        // A small text is formatted and written in turn on the calling thread.
        std::thread formatting;
        if (next < chunks && pool != nullptr)
            formatting = std::thread([&, next, current] { formatRound(next, texts[1 - current]); });
        writeRound(first, texts[current]);
        if (formatting.joinable())
            formatting.join();
        else if (next < chunks)
            formatRound(next, texts[1 - current]);
        current = 1 - current;
    }
}

}  // namespace orvelle
