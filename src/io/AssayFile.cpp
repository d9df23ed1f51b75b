// Reading assay and single-matrix files, and the shared plate routines.
#include "io/AssayFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/TextFormat.h"
#include "core/ThreadPool.h"

namespace orvelle {

namespace {

// Reads `count` positive integers of a header. False when a token is missing,
// is not an integer or is not above zero.
bool ReadPositiveInts(NumberScanner& scanner, int* out, int count)
{
    for (int i = 0; i < count; ++i) {
        long long value = 0;
        if (scanner.NextInt(value) != NumberScanner::Status::Ok || value <= 0 || value > INT_MAX)
            return false;
        out[i] = static_cast<int>(value);
    }
    return true;
}

// The message for value k (0-based) of `count` that could not be read.
// `what` is "The assay file" or "The file".
std::string ValueError(NumberScanner::Status status, const NumberScanner& scanner, std::string_view what,
                       std::string_view fileName, long long k, long long count)
{
    if (status == NumberScanner::Status::End)
        return Format("%s %s is incomplete: %d values expected, %d found", what, fileName, count, k);
    return Format("%s %s holds \"%s\" where value %d of %d should stand: it is not a number.", what, fileName,
                  scanner.LastToken(), k + 1, count);
}

// Reads `count` values into `out`.
template <class T>
bool ReadValues(NumberScanner& scanner, std::string_view what, std::string_view fileName, T* out,
                long long count, std::string& error)
{
    for (long long k = 0; k < count; ++k) {
        NumberScanner::Status status;
        if constexpr (std::is_same_v<T, float>)
            status = scanner.NextFloat(out[k]);
        else
            status = scanner.NextDouble(out[k]);
        if (status != NumberScanner::Status::Ok) {
            error = ValueError(status, scanner, what, fileName, k, count);
            return false;
        }
    }
    return true;
}

// True, with the message that reading the values would give, when the rest
// of the text cannot hold `count` values; the scanner itself is left where
// it is.
bool ShortOfValues(NumberScanner scanner, std::string_view what, std::string_view fileName, long long count,
                   std::string& error)
{
    if (static_cast<unsigned long long>(count) <= (scanner.Remaining() + 1) / 2)
        return false;
    // The text ends, or holds something else, before value `count`.
    double sink = 0.0;
    for (long long k = 0;; ++k) {
        const NumberScanner::Status status = scanner.NextDouble(sink);
        if (status != NumberScanner::Status::Ok) {
            error = ValueError(status, scanner, what, fileName, k, count);
            return true;
        }
    }
}

// Runs `allocate`, or gives a message for a header that announces more
// values than can be held. The elements of a value table are left unwritten
// (the reader writes every one of them); a single matrix starts at zero.
template <class Allocation>
bool Allocate(Allocation allocate, std::string& error, const std::string& tooLarge)
{
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        error = tooLarge;
        return false;
    } catch (const std::length_error&) {
        error = tooLarge;
        return false;
    }
    return true;
}

constexpr long long kMostValues = (1LL << 40);  // far beyond any screen; keeps sizes in range

}  // namespace

bool AssayValuesMissing(const NumberScanner& scanner, std::string_view fileName, const Assay& assay,
                        std::string& error)
{
    return ShortOfValues(scanner, "The assay file", fileName, static_cast<long long>(assay.Wells()) * assay.P,
                         error);
}

bool MatrixValuesMissing(const NumberScanner& scanner, std::string_view fileName, int rows, int columns,
                         std::string& error)
{
    return ShortOfValues(scanner, "The file", fileName, static_cast<long long>(rows) * columns, error);
}

bool ReadAssayHeader(NumberScanner& scanner, std::string_view fileName, Assay& assay, std::string& error)
{
    int counts[3] = {0, 0, 0};
    if (!ReadPositiveInts(scanner, counts, 3)) {
        error = Format(
            "The assay file %s does not start with three positive integers "
            "(plates, rows, columns).",
            fileName);
        return false;
    }
    // Rows and columns are below 2^31 each, so their product fits; the plates
    // times that may not, hence the division.
    const long long wells = static_cast<long long>(counts[1]) * counts[2];
    if (wells > INT_MAX || wells > kMostValues / counts[0]) {
        error = Format(
            "The assay file %s announces %d plates of %d x %d wells, "
            "more values than can be held.",
            fileName, counts[0], counts[1], counts[2]);
        return false;
    }
    assay.P = counts[0];
    assay.R = counts[1];
    assay.C = counts[2];
    assay.values.clear();
    return true;
}

namespace {

// Why a token cannot be an assay value.
enum class Flaw { None, NotANumber, NotFinite, TooLarge };

// Plate standardisation squares the values: beyond this their squares and
// sums overflow.
constexpr double kLargestValue = kLargestAssayValue;

inline bool IsBlank(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
}

// Where the values go: value k of the file (well after well, each well over
// all P plates) is plate k mod P + 1, well k div P + 1, and lies in the
// plate-after-plate table at (k mod P) * wells + k div P. Null while there is
// no table (the values are only checked).
struct Target {
    double* table = nullptr;
    long long P = 1;
    long long wells = 1;
    long long total = 0;  // the values the header announces
};

// One block of the values' text: the tokens that start in [begin, end) of
// the file. A token starts at a byte that is not white space and follows
// white space or the start of the values, so the byte before the block tells
// whether the block starts inside a token (which belongs to the block
// before). The block's text runs on past its end far enough to finish its
// last token: a token longer than that is longer than any number.
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::string storage;  // the bytes when read from a file
    std::string_view text;
    size_t skip = 0;      // bytes of text before the block's first token can start
    size_t blockEnd = 0;  // where the block ends within text
    long long tokens = 0;
    // After parsing: the values taken, the first flaw and its token as a
    // message shows it, the file offset just after the last value taken.
    long long count = 0;
    Flaw flaw = Flaw::None;
    std::string token;
    std::uint64_t valuesEnd = 0;
    // The values in file order, when the block's place in the file is not
    // known while it is parsed. Grown without zero-filling: every slot is
    // written before it is read.
    std::unique_ptr<double[]> values;
    size_t capacity = 0;

    void Reserve(size_t n)
    {
        if (n <= capacity)
            return;
        const size_t grown = std::max(n, capacity * 2);
        std::unique_ptr<double[]> more(new double[grown]);
        std::copy(values.get(), values.get() + count, more.get());
        values = std::move(more);
        capacity = grown;
    }
};

void LoadBlock(const NumberScanner& scanner, std::uint64_t first, Block& block)
{
    const std::uint64_t from = block.begin > first ? block.begin - 1 : block.begin;
    const size_t length = static_cast<size_t>(block.end - from) + size_t(kLongestNumber) + 1;
    block.text = scanner.Bytes(from, length, block.storage);
    block.blockEnd = std::min(block.text.size(), static_cast<size_t>(block.end - from));
    size_t p = 0;
    if (block.begin > first && !block.text.empty() && !IsBlank(block.text[p++]))
        while (p < block.blockEnd && !IsBlank(block.text[p]))
            ++p;
    block.skip = p;
}

// Counts the tokens that start in the block.
void CountTokens(Block& block)
{
    const char* const text = block.text.data();
    long long tokens = 0;
    bool blank = true;
    for (size_t i = block.skip; i < block.blockEnd; ++i) {
        const bool b = IsBlank(text[i]);
        tokens += blank && !b;
        blank = b;
    }
    block.tokens = tokens;
}

// Parses the block's tokens as values `start` on, up to the first flaw or
// the last value announced (`target.total`). With `buffered` the values go
// into the block's own buffer in file order, otherwise straight into the
// table (when there is one).
void ParseBlock(std::uint64_t first, long long start, const Target& target, bool buffered, Block& block)
{
    block.count = 0;
    block.flaw = Flaw::None;
    const std::uint64_t from = block.begin > first ? block.begin - 1 : block.begin;
    const char* const base = block.text.data();
    const char* const stop = base + block.text.size();
    const char* const blockEnd = base + block.blockEnd;
    const char* p = base + block.skip;
    const char* lastEnd = p;  // the end of the last value taken
    long long k = start;
    long long plate = start % target.P;
    double* out = !buffered && target.table != nullptr
                      ? target.table + plate * target.wells + start / target.P
                      : nullptr;
    while (k < target.total) {
        while (p < blockEnd && IsBlank(*p))
            ++p;
        if (p >= blockEnd)
            break;
        double v = 0.0;
        const char* const after = ScanReal(p, stop, v);
        // One comparison lets every usable value (nan included) through.
        if (after == nullptr || std::fabs(v) > kLargestValue) {
            block.flaw = after == nullptr ? Flaw::NotANumber
                         : std::isinf(v)  ? Flaw::NotFinite
                                          : Flaw::TooLarge;
            const char* tokenEnd = p;
            const char* const shownEnd = std::min(stop, p + 64);
            while (tokenEnd < shownEnd && !IsBlank(*tokenEnd))
                ++tokenEnd;
            block.token = ShownToken(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
            break;
        }
        if (buffered) {
            // Every value takes at least two bytes with its separator.
            if (block.count == static_cast<long long>(block.capacity))
                block.Reserve(static_cast<size_t>(blockEnd - p) / 2 + 1 + block.capacity);
            block.values[static_cast<size_t>(block.count++)] = v;
        } else if (out != nullptr) {
            *out = v;
            out += target.wells;
            if (++plate == target.P) {
                plate = 0;
                out = target.table + (k + 1) / target.P;
            }
        }
        ++k;
        p = lastEnd = after;
    }
    block.count = k - start;
    block.valuesEnd = from + static_cast<std::uint64_t>(lastEnd - base);
}

// Stores the plates [plateBegin, plateEnd) of `count` values that are file
// positions `start` on into the table. Whole wells go in tiles of a run of
// plates by all the block's wells, so that the writes to each plate's row
// are neighbours; the wells at the block's ends may be partial.
void StorePlates(const double* values, long long start, long long count, const Target& target,
                 long long plateBegin, long long plateEnd)
{
    if (count <= 0)
        return;
    const long long P = target.P, wells = target.wells;
    const long long end = start + count;
    const long long firstWell = start / P, lastWell = (end - 1) / P;
    const auto storeWell = [&](long long w) {
        const long long from = std::max(plateBegin, w == firstWell ? start % P : 0);
        const long long to = std::min(plateEnd, w == lastWell ? (end - 1) % P + 1 : P);
        const double* const in = values + (w * P - start);
        for (long long p = from; p < to; ++p)
            target.table[p * wells + w] = in[p];
    };
    storeWell(firstWell);
    if (lastWell == firstWell)
        return;
    constexpr long long kTilePlates = 64;
    for (long long pt = plateBegin; pt < plateEnd; pt += kTilePlates) {
        const long long ptEnd = std::min(pt + kTilePlates, plateEnd);
        for (long long p = pt; p < ptEnd; ++p) {
            double* const row = target.table + p * wells;
            const double* in = values + ((firstWell + 1) * P + p - start);
            for (long long w = firstWell + 1; w < lastWell; ++w, in += P)
                row[w] = *in;
        }
    }
    storeWell(lastWell);
}

// Blocks of about this size are handed to the threads, a round of one block
// per thread at a time, so the text in memory stays a bounded number of
// blocks; a file gives at least four rounds, so a round's text and values
// stay a small part of the table.
constexpr std::uint64_t kBlockBytes = std::uint64_t(1) << 21;
constexpr std::uint64_t kSmallestBlock = std::uint64_t(1) << 16;
// The file must show this many values (or all of them) before the table is
// allocated: a header followed by a sea of blanks allocates nothing. Past
// that, the table takes memory only where values are written.
constexpr long long kValuesBeforeTable = 1LL << 16;

// Reads the values from `first` on into `target`, round by round. Returns
// false with the message for the first flaw in file order, or for a file
// that ends too early.
bool ReadBlocks(NumberScanner& scanner, std::uint64_t first, std::uint64_t size, std::uint64_t blockBytes,
                ThreadPool& pool, const Target& target, std::string_view fileName, std::string& error)
{
    std::vector<Block> blocks(static_cast<size_t>(pool.Threads()));
    std::vector<long long> starts(blocks.size());
    long long done = 0;  // values read so far, in file order
    std::uint64_t next = first;
    while (done < target.total) {
        if (next >= size) {
            error = Format("The assay file %s is incomplete: %d values expected, %d found", fileName,
                           target.total, done);
            return false;
        }
        size_t used = 0;
        for (; used < blocks.size() && next < size; ++used) {
            blocks[used].begin = next;
            blocks[used].end = next = std::min(size, next + blockBytes);
        }
        if (used == 1) {
            // One block: its values start where the last round ended and go
            // straight into the table.
            LoadBlock(scanner, first, blocks[0]);
            starts[0] = done;
            ParseBlock(first, done, target, false, blocks[0]);
        } else {
            // Each block is parsed into its own buffer; then, where each
            // block's values go known, the table is filled by ranges of
            // plates, so that no two threads write the same plate's row.
            const Target unbounded{nullptr, 1, 1, LLONG_MAX};
            pool.Run(used, [&](std::size_t k) {
                LoadBlock(scanner, first, blocks[k]);
                ParseBlock(first, 0, unbounded, true, blocks[k]);
            });
            for (size_t k = 0; k < used; ++k)
                starts[k] = k == 0 ? done : starts[k - 1] + blocks[k - 1].count;
            if (target.table != nullptr) {
                const long long ranges = std::min<long long>(target.P, 4 * static_cast<long long>(used));
                pool.Run(static_cast<size_t>(ranges), [&](std::size_t r) {
                    const long long plateBegin = target.P * static_cast<long long>(r) / ranges;
                    const long long plateEnd = target.P * static_cast<long long>(r + 1) / ranges;
                    for (size_t k = 0; k < used && starts[k] < target.total; ++k)
                        StorePlates(blocks[k].values.get(), starts[k],
                                    std::min(blocks[k].count, target.total - starts[k]), target, plateBegin,
                                    plateEnd);
                });
            }
        }
        for (size_t k = 0; k < used && done < target.total; ++k) {
            const Block& block = blocks[k];
            done = std::min(target.total, starts[k] + block.count);
            if (block.flaw != Flaw::None && done < target.total) {
                const long long plate = done % target.P + 1;
                const long long well = done / target.P + 1;
                if (block.flaw == Flaw::NotANumber)
                    error = Format(
                        "The assay file %s holds \"%s\" where value %d of %d should stand: it is "
                        "not a number.",
                        fileName, block.token, done + 1, target.total);
                else if (block.flaw == Flaw::NotFinite)
                    error = Format(
                        "The assay file %s holds \"%s\" at plate %d, well %d: it is not a finite "
                        "number.",
                        fileName, block.token, plate, well);
                else
                    error = Format(
                        "The assay file %s holds \"%s\" at plate %d, well %d: values beyond 1e150 in "
                        "magnitude cannot be standardised.",
                        fileName, block.token, plate, well);
                return false;
            }
            if (done == target.total) {
                // The scanner goes on just after the last value announced (a
                // trailer is left for whoever reads on): the block parsed
                // again up to that value, when it holds more.
                Block& last = blocks[k];
                if (starts[k] + last.count > target.total) {
                    const Target upToTheLast{nullptr, 1, 1, target.total - starts[k]};
                    ParseBlock(first, 0, upToTheLast, false, last);
                }
                scanner.SkipTo(last.valuesEnd);
            }
        }
    }
    return true;
}

// Whether the text from `first` on shows `wanted` values before it ends,
// counted block by block on the calling thread; the tokens are not parsed.
bool ShowsValues(const NumberScanner& scanner, std::uint64_t first, std::uint64_t size, long long wanted)
{
    Block block;
    long long seen = 0;
    for (std::uint64_t next = first; next < size && seen < wanted;) {
        block.begin = next;
        block.end = next = std::min(size, next + kSmallestBlock);
        LoadBlock(scanner, first, block);
        CountTokens(block);
        seen += block.tokens;
    }
    return seen >= wanted;
}

}  // namespace

bool ReadAssayValues(NumberScanner& scanner, std::string_view fileName, Assay& assay, std::string& error,
                     const BlockReading& reading)
{
    const long long wells = assay.Wells();
    const long long total = wells * assay.P;
    if (ShortOfValues(scanner, "The assay file", fileName, total, error))
        return false;

    ThreadPool& pool = reading.pool != nullptr ? *reading.pool : ThreadPool::Shared();
    const std::uint64_t first = scanner.Offset();
    const std::uint64_t size = std::max(scanner.Size(), first);
    const std::uint64_t threads = static_cast<std::uint64_t>(pool.Threads());
    const std::uint64_t blockBytes =
        reading.blockBytes != 0 ? reading.blockBytes
                                : std::clamp((size - first) / (4 * threads) + 1, kSmallestBlock, kBlockBytes);
    Target target{nullptr, assay.P, wells, total};
    // A file that cannot hold the values is only checked, for the message of
    // its first flaw or its end; the table is made for one that shows them.
    if (ShowsValues(scanner, first, size, std::min(total, kValuesBeforeTable))) {
        const std::string tooLarge =
            Format("The assay file %s announces %d plates of %d x %d wells, more values than can be held.",
                   fileName, assay.P, assay.R, assay.C);
        if (!Allocate([&] { assay.values.resize(static_cast<size_t>(total)); }, error, tooLarge))
            return false;
        target.table = assay.values.data();
    }
    if (!ReadBlocks(scanner, first, size, blockBytes, pool, target, fileName, error)
        || (target.table == nullptr
            && !(error = Format("The assay file %s changed while it was read.", fileName)).empty())) {
        assay.values.clear();
        assay.values.shrink_to_fit();
        return false;
    }
    return true;
}

bool ReadSingleMatrixHeader(NumberScanner& scanner, std::string_view fileName, int& rows, int& columns,
                            std::string& error)
{
    int counts[2] = {0, 0};
    if (!ReadPositiveInts(scanner, counts, 2)) {
        error = Format("The file %s does not start with two positive integers (rows, columns).", fileName);
        return false;
    }
    if (static_cast<long long>(counts[0]) * counts[1] > INT_MAX) {
        error = Format("The file %s announces %d x %d values, more than can be held.", fileName, counts[0],
                       counts[1]);
        return false;
    }
    rows = counts[0];
    columns = counts[1];
    return true;
}

template <class T>
bool ReadSingleMatrixValues(NumberScanner& scanner, std::string_view fileName, int rows, int columns,
                            SingleMatrix<T>& matrix, std::string& error)
{
    const long long total = static_cast<long long>(rows) * columns;
    const std::string tooLarge =
        Format("The file %s announces %d x %d values, more than can be held.", fileName, rows, columns);
    if (ShortOfValues(scanner, "The file", fileName, total, error))
        return false;
    if (!Allocate([&] { matrix = SingleMatrix<T>(rows, columns); }, error, tooLarge))
        return false;
    return ReadValues(scanner, "The file", fileName, matrix.data(), total, error);
}

template <class T>
bool ReadSingleMatrixFile(const std::string& path, SingleMatrix<T>& matrix, std::string& error)
{
    error.clear();
    std::optional<InputText> input = InputText::Open(path);
    if (!input)
        return false;
    NumberScanner scanner = input->Scanner();
    const std::string name = FileNameOf(path);
    int rows = 0, columns = 0;
    if (!ReadSingleMatrixHeader(scanner, name, rows, columns, error))
        return false;
    return ReadSingleMatrixValues(scanner, name, rows, columns, matrix, error);
}

template bool ReadSingleMatrixValues<float>(NumberScanner&, std::string_view, int, int, SingleMatrix<float>&,
                                            std::string&);
template bool ReadSingleMatrixValues<double>(NumberScanner&, std::string_view, int, int,
                                             SingleMatrix<double>&, std::string&);
template bool ReadSingleMatrixFile<float>(const std::string&, SingleMatrix<float>&, std::string&);
template bool ReadSingleMatrixFile<double>(const std::string&, SingleMatrix<double>&, std::string&);

void LogTransform(Assay& assay, double start)
{
    // In chunks on the shared pool: the smallest value of each chunk, then
    // of the chunks in order, is the smallest value the walk from the start
    // finds (the first of equal ones); the logarithms are taken one by one.
    constexpr size_t kChunk = size_t(1) << 16;
    const size_t n = assay.values.size();
    const size_t chunks = (n + kChunk - 1) / kChunk;
    double* const values = assay.values.data();
    std::vector<double> smallest(chunks, std::numeric_limits<double>::infinity());
    ThreadPool& pool = ThreadPool::Shared();
    pool.Run(chunks, [&](std::size_t k) {
        double m = std::numeric_limits<double>::infinity();
        for (size_t i = k * kChunk, end = std::min(n, i + kChunk); i < end; ++i)
            if (values[i] < m)
                m = values[i];
        smallest[k] = m;
    });
    double m = start;
    for (double x : smallest)
        if (x < m)
            m = x;
    pool.Run(chunks, [&](std::size_t k) {
        const size_t end = std::min(n, k * kChunk + kChunk);
        if (m > 0) {
            for (size_t i = k * kChunk; i < end; ++i)
                values[i] = std::log(values[i]);
        } else {
            for (size_t i = k * kChunk; i < end; ++i)
                values[i] = std::log(values[i] + 1 - m);  // (x + 1) - m, left to right
        }
    });
}

void ExtractPlate(const Assay& assay, int p, PlateMatrix& plate)
{
    const double* source = assay.Plate(p);
    int w = 0;
    for (int c = 1; c <= assay.C; ++c)
        for (int r = 1; r <= assay.R; ++r)
            plate.at(r, c) = source[w++];
}

PlateMatrix ExtractPlate(const Assay& assay, int p)
{
    PlateMatrix plate(assay.R, assay.C);
    ExtractPlate(assay, p, plate);
    return plate;
}

void StorePlate(const PlateMatrix& plate, Assay& assay, int p)
{
    double* target = assay.Plate(p);
    int w = 0;
    for (int c = 1; c <= assay.C; ++c)
        for (int r = 1; r <= assay.R; ++r)
            target[w++] = plate.at(r, c);
}

namespace {

// Standardises the values for which `takesPart(i)` holds and applies the
// result to all of them. Without values left out the sums run over every
// value in the same order as ever, so the results keep their bits.
template <class TakesPart>
PlateStatistics StandardizeTaking(std::span<double> values, TakesPart takesPart)
{
    const size_t n = values.size();
    double sum = 0.0;
    size_t present = 0;
    for (size_t i = 0; i < n; ++i)
        if (takesPart(i)) {
            sum += values[i];
            ++present;
        }
    const double mean = sum / static_cast<double>(present);
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i)
        if (takesPart(i)) {
            const double d = values[i] - mean;
            squares += d * d;
        }
    const double sd = std::sqrt(squares / (static_cast<double>(present) - 1.0));
    for (size_t i = 0; i < n; ++i)
        values[i] = (values[i] - mean) / sd;
    return {mean, sd};
}

}  // namespace

PlateStatistics StandardizeValues(std::span<double> values)
{
    // A missing measurement (nan) takes no part in the mean or the standard
    // deviation and stays missing.
    return StandardizeTaking(values, [values](size_t i) { return !std::isnan(values[i]); });
}

PlateStatistics StandardizeValues(std::span<double> values, std::span<const unsigned char> leftOut)
{
    return StandardizeTaking(values, [leftOut](size_t i) { return leftOut.empty() || leftOut[i] == 0; });
}

PlateStatistics StandardizePlate(PlateMatrix& plate)
{
    // The matrix is stored row after row, so walking it in memory order sums
    // rows outer and columns inner.
    return StandardizeValues(plate.cells());
}

}  // namespace orvelle
