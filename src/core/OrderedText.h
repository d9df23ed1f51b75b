// Formatting a long text on the thread pool, piece by piece, in its order.
//
// A result file of a large assay is millions of numbers in a fixed order:
// plate after plate, or well after well. FormatInOrder cuts the pieces
// (plates, wells) into chunks of consecutive pieces, lets the workers format
// a round of chunks at a time, each into its own texts, and hands the texts
// of each chunk to `write` on the calling thread, chunk after chunk: the
// bytes are those of formatting every piece in order on one thread, and at
// most one round of chunks is held at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvelle {

// `format(begin, end, texts)` appends the text of pieces begin .. end - 1 to
// texts[0] .. texts[streams - 1] (a piece may write into several files at
// once); it runs on any thread, for chunks of about `valuesPerChunk` values
// given `valuesPerPiece`, and must write only into `texts`. `write(texts)`
// receives the texts of each chunk in order, on the calling thread, at the
// same time as `format` runs for later chunks.
void FormatInOrder(std::size_t pieces, std::size_t valuesPerPiece, std::size_t streams,
                   const std::function<void(std::size_t begin, std::size_t end, std::string* texts)>& format,
                   const std::function<void(const std::string* texts)>& write);

}  // namespace orvelle
