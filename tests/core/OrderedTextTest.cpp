// Formatting on the thread pool must give the bytes of formatting every
// piece in order on one thread, whatever the chunks and streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/OrderedText.h"
#include "core/TextFormat.h"

namespace orvelle {
namespace {

// Piece i: `values` numbers that name it, into stream 0, and its number
// alone into stream 1 every third piece.
void AppendPiece(size_t i, size_t values, std::string* texts)
{
    for (size_t v = 0; v < values; ++v) {
        AppendFixed(texts[0], double(i) + double(v) / 1024.0);
        texts[0] += ' ';
    }
    texts[0] += '\n';
    if (i % 3 == 0)
        AppendInt(texts[1], (long long)i, 6);
}

TEST(OrderedText, ChunksComeBackInTheOrderOfThePieces)
{
    const struct {
        size_t pieces;
        size_t valuesPerPiece;
    } cases[] = {
        {0, 10},      // nothing to write
        {1, 1},       // one small piece, on the calling thread
        {7, 0},       // pieces without values are still pieces
        {5000, 3},    // many small pieces a chunk
        {2, 30000},   // two chunks, too few values for the pool
        {300, 384},   // plates of 384 wells, past the threshold of the pool
        {9, 40000},   // wells of 40,000 plates: a chunk per piece, more than a round
        {100, 2000},  // several rounds of chunks
    };
    for (const auto& c : cases) {
        std::string expected[2];
        for (size_t i = 0; i < c.pieces; ++i)
            AppendPiece(i, c.valuesPerPiece, expected);
        std::string got[2];
        size_t chunks = 0;
        size_t largest = 0;
        FormatInOrder(
            c.pieces, c.valuesPerPiece, 2,
            [&](size_t begin, size_t end, std::string* texts) {
                EXPECT_LT(begin, end);
                for (size_t i = begin; i < end; ++i)
                    AppendPiece(i, c.valuesPerPiece, texts);
            },
            [&](const std::string* texts) {
                ++chunks;
                largest = std::max(largest, texts[0].size());
                got[0] += texts[0];
                got[1] += texts[1];
            });
        EXPECT_EQ(got[0], expected[0]) << c.pieces << " pieces of " << c.valuesPerPiece;
        EXPECT_EQ(got[1], expected[1]) << c.pieces << " pieces of " << c.valuesPerPiece;
        EXPECT_EQ(chunks == 0, c.pieces == 0);
        // A chunk holds about a megabyte of text, or one piece.
        EXPECT_LE(largest, std::max<size_t>(4 << 20, 20 * c.valuesPerPiece + 16));
    }
}

TEST(OrderedText, ManyFilesAtOnceComeBackInOrder)
{
    // More files than a worker formats on its own stack: piece i writes its
    // number into file i % 7, and every file must hold its pieces in order.
    constexpr size_t streams = 7;
    constexpr size_t pieces = 400;
    constexpr size_t valuesPerPiece = 384;
    std::string expected[streams];
    for (size_t i = 0; i < pieces; ++i)
        AppendInt(expected[i % streams], (long long)i, 6);
    std::string got[streams];
    FormatInOrder(
        pieces, valuesPerPiece, streams,
        [&](size_t begin, size_t end, std::string* texts) {
            for (size_t i = begin; i < end; ++i)
                AppendInt(texts[i % streams], (long long)i, 6);
        },
        [&](const std::string* texts) {
            for (size_t s = 0; s < streams; ++s)
                got[s] += texts[s];
        });
    for (size_t s = 0; s < streams; ++s)
        EXPECT_EQ(got[s], expected[s]) << "file " << s;
}

}  // namespace
}  // namespace orvelle
