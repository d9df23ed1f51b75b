// Reading assay and single-matrix files, and the shared plate routines.
#include "compute/AssayFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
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
std::string ValueError(NumberScanner::Status status, const NumberScanner& scanner,
                       std::string_view what, std::string_view fileName, long long k, long long count)
{
    if (status == NumberScanner::Status::End)
        return Format("%s %s is incomplete: %d values expected, %d found", what, fileName, count, k);
    return Format("%s %s holds \"%s\" where value %d of %d should stand: it is not a number.", what,
                  fileName, scanner.LastToken(), k + 1, count);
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
bool ShortOfValues(NumberScanner scanner, std::string_view what, std::string_view fileName,
                   long long count, std::string& error)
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

// Allocates `count` elements, or gives a message for a header that announces
// more values than can be held.
template <class T>
bool Allocate(std::vector<T>& values, long long count, std::string& error, const std::string& tooLarge)
{
    try {
        values.assign(static_cast<size_t>(count), T{});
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
    return ShortOfValues(scanner, "The assay file", fileName,
                         static_cast<long long>(assay.Wells()) * assay.P, error);
}

bool MatrixValuesMissing(const NumberScanner& scanner, std::string_view fileName, int rows, int columns,
                         std::string& error)
{
    return ShortOfValues(scanner, "The file", fileName, static_cast<long long>(rows) * columns, error);
}

bool ReadAssayHeader(NumberScanner& scanner, std::string_view fileName, Assay& assay,
                     std::string& error)
{
    int counts[3] = {0, 0, 0};
    if (!ReadPositiveInts(scanner, counts, 3)) {
        error = Format("The assay file %s does not start with three positive integers "
                       "(plates, rows, columns).", fileName);
        return false;
    }
    // Rows and columns are below 2^31 each, so their product fits; the plates
    // times that may not, hence the division.
    const long long wells = static_cast<long long>(counts[1]) * counts[2];
    if (wells > INT_MAX || wells > kMostValues / counts[0]) {
        error = Format("The assay file %s announces %d plates of %d x %d wells, "
                       "more values than can be held.", fileName, counts[0], counts[1], counts[2]);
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
constexpr double kLargestValue = 1e150;

// One block of the values' text, parsed by one thread: the tokens that start
// in [begin, end) of the file, in file order, up to the first one that is not
// a usable value.
struct Block {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::string storage;  // the block's bytes when read from a file
    std::unique_ptr<double[]> values;
    size_t capacity = 0;
    size_t count = 0;
    Flaw flaw = Flaw::None;
    std::string token;  // the flawed token as a message shows it
    std::uint64_t valuesEnd = 0;  // file offset just after value `count - 1`

    void Store(double v)
    {
        if (count == capacity) {
            // Grown without zero-filling: every slot is written before it is read.
            const size_t grown = std::max<size_t>(capacity * 2, 4096);
            std::unique_ptr<double[]> more(new double[grown]);
            std::copy(values.get(), values.get() + count, more.get());
            values = std::move(more);
            capacity = grown;
        }
        values[count++] = v;
    }
};

inline bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Parses the tokens of the block. `first` is where the values' text starts:
// a token starts at a byte that is not white space and follows white space
// or `first`, so the byte before the block tells whether the block starts in
// the middle of a token (which belongs to the block before). The block reads
// on past its end far enough to finish its last token: a token longer than
// that is longer than any number. At most `most` values are taken.
void ParseBlock(const NumberScanner& scanner, std::uint64_t first, Block& block,
                size_t most = SIZE_MAX)
{
    block.count = 0;
    block.flaw = Flaw::None;
    const std::uint64_t from = block.begin > first ? block.begin - 1 : block.begin;
    const size_t length = static_cast<size_t>(block.end - from) + size_t(kLongestNumber) + 1;
    const std::string_view text = scanner.Bytes(from, length, block.storage);
    const char* const base = text.data();
    const char* const stop = base + text.size();
    const char* const blockEnd = base + std::min<size_t>(text.size(), static_cast<size_t>(block.end - from));
    const char* p = base;
    if (block.begin > first) {
        // Past the byte before the block; a token under way there is not ours.
        if (p < stop && !IsBlank(*p++))
            while (p < blockEnd && !IsBlank(*p))
                ++p;
    }
    while (block.count < most) {
        while (p < blockEnd && IsBlank(*p))
            ++p;
        if (p >= blockEnd)
            break;
        double v = 0.0;
        const char* const after = ScanReal(p, stop, v);
        if (after == nullptr || std::isinf(v) || std::fabs(v) > kLargestValue) {
            block.flaw = after == nullptr ? Flaw::NotANumber : std::isinf(v) ? Flaw::NotFinite : Flaw::TooLarge;
            const char* tokenEnd = p;
            const char* const shownEnd = std::min(stop, p + 64);
            while (tokenEnd < shownEnd && !IsBlank(*tokenEnd))
                ++tokenEnd;
            block.token = ShownToken(std::string_view(p, static_cast<size_t>(tokenEnd - p)));
            break;
        }
        block.Store(v);
        p = after;
        block.valuesEnd = from + static_cast<std::uint64_t>(p - base);
    }
}

// Stores `count` values that are file positions `start` on (well after well,
// each well over all P plates) into the plate-after-plate table. Whole wells
// go in tiles of a few wells by a run of plates, so that the writes to each
// plate's row stay within a cache line or two.
void StoreInPlateOrder(const double* values, long long start, long long count, long long P,
                       long long wells, double* table)
{
    long long i = 0;
    // The end of a well begun before the block.
    for (; i < count && (start + i) % P != 0; ++i) {
        const long long k = start + i;
        table[(k % P) * wells + k / P] = values[i];
    }
    constexpr long long kTileWells = 8, kTilePlates = 256;
    const long long fullWells = (count - i) / P;
    const long long w0 = (start + i) / P;
    for (long long wt = 0; wt < fullWells; wt += kTileWells) {
        const long long wn = std::min(kTileWells, fullWells - wt);
        for (long long pt = 0; pt < P; pt += kTilePlates) {
            const long long pn = std::min(kTilePlates, P - pt);
            for (long long p = pt; p < pt + pn; ++p) {
                double* const row = table + p * wells + w0 + wt;
                const double* const column = values + i + wt * P + p;
                for (long long w = 0; w < wn; ++w)
                    row[w] = column[w * P];
            }
        }
    }
    // The start of a well that goes on in the next block.
    for (i += fullWells * P; i < count; ++i) {
        const long long k = start + i;
        table[(k % P) * wells + k / P] = values[i];
    }
}

// Blocks of about this size are handed to the threads, a few rounds of them
// at a time, so the text in memory stays a bounded number of blocks.
constexpr std::uint64_t kBlockBytes = std::uint64_t(1) << 21;
constexpr std::uint64_t kSmallestBlock = std::uint64_t(1) << 16;
// Values read before the table is allocated (16 MB of them).
constexpr long long kDeferredValues = 1LL << 21;

}  // namespace

bool ReadAssayValues(NumberScanner& scanner, std::string_view fileName, Assay& assay,
                     std::string& error, const BlockReading& reading)
{
    const long long wells = assay.Wells();
    const long long total = wells * assay.P;
    const std::string tooLarge = Format(
        "The assay file %s announces %d plates of %d x %d wells, more values than can be held.",
        fileName, assay.P, assay.R, assay.C);
    if (ShortOfValues(scanner, "The assay file", fileName, total, error))
        return false;

    ThreadPool& pool = reading.pool != nullptr ? *reading.pool : ThreadPool::Shared();
    const std::uint64_t first = scanner.Offset();
    const std::uint64_t size = std::max(scanner.Size(), first);
    const std::uint64_t threads = static_cast<std::uint64_t>(pool.Threads());
    const std::uint64_t blockBytes = reading.blockBytes != 0
                                         ? reading.blockBytes
                                         : std::clamp((size - first) / threads + 1, kSmallestBlock, kBlockBytes);
    std::vector<Block> blocks(static_cast<size_t>(threads));

    long long done = 0;  // values read so far, in file order
    struct Parsed {
        long long start;
        long long count;
        std::unique_ptr<double[]> values;
    };
    std::vector<Parsed> pending;
    long long pendingCount = 0;
    std::uint64_t next = first;
    const auto fail = [&](std::string message) {
        error = std::move(message);
        assay.values.clear();
        assay.values.shrink_to_fit();
        return false;
    };
    while (done < total) {
        if (next >= size)
            return fail(ValueError(NumberScanner::Status::End, scanner, "The assay file", fileName, done, total));
        size_t used = 0;
        for (Block& block : blocks) {
            if (next >= size)
                break;
            block.begin = next;
            block.end = std::min(size, next + blockBytes);
            next = block.end;
            ++used;
        }
        pool.Run(used, [&](std::size_t k) { ParseBlock(scanner, first, blocks[k]); });

        // The blocks in file order: where each one's values go, and the
        // first flaw among the values the header announces.
        std::vector<long long> starts(used);
        size_t last = used;
        for (size_t k = 0; k < used; ++k) {
            starts[k] = done;
            const Block& block = blocks[k];
            const long long wanted = total - done;
            if (static_cast<long long>(block.count) >= wanted) {
                done = total;
                last = k + 1;
                break;
            }
            done += static_cast<long long>(block.count);
            if (block.flaw != Flaw::None) {
                const long long plate = done % assay.P + 1;
                const long long well = done / assay.P + 1;
                switch (block.flaw) {
                case Flaw::NotANumber:
                    return fail(Format("The assay file %s holds \"%s\" where value %d of %d should stand: "
                                       "it is not a number.", fileName, block.token, done + 1, total));
                case Flaw::NotFinite:
                    return fail(Format("The assay file %s holds \"%s\" at plate %d, well %d: it is not a "
                                       "finite number.", fileName, block.token, plate, well));
                default:
                    return fail(Format("The assay file %s holds \"%s\" at plate %d, well %d: values beyond "
                                       "1e150 in magnitude cannot be standardised.", fileName, block.token,
                                       plate, well));
                }
            }
        }
        // The table is made only once the file has shown that it holds
        // values: until then they wait in file order, a bounded amount, so
        // a header followed by a sea of blanks allocates nothing.
        for (size_t k = 0; k < last; ++k) {
            Block& block = blocks[k];
            const long long count = std::min(static_cast<long long>(block.count), total - starts[k]);
            pending.push_back({starts[k], count, std::move(block.values)});
            pendingCount += count;
            block.capacity = 0;
        }
        if (assay.values.empty() && (done == total || pendingCount >= kDeferredValues)) {
            if (!Allocate(assay.values, total, error, tooLarge))
                return false;
        }
        if (!assay.values.empty()) {
            pool.Run(pending.size(), [&](std::size_t k) {
                StoreInPlateOrder(pending[k].values.get(), pending[k].start, pending[k].count, assay.P,
                                  wells, assay.values.data());
            });
            pending.clear();
            pendingCount = 0;
        }
        if (done == total) {
            // The scanner goes on just after the last value announced (a
            // trailer is left for whoever reads on): the last block parsed
            // again, up to that value.
            Block& final = blocks[last - 1];
            ParseBlock(scanner, first, final, static_cast<size_t>(total - starts[last - 1]));
            scanner.SkipTo(final.valuesEnd);
        }
    }
    return true;
}

bool ReadSingleMatrixHeader(NumberScanner& scanner, std::string_view fileName, int& rows,
                            int& columns, std::string& error)
{
    int counts[2] = {0, 0};
    if (!ReadPositiveInts(scanner, counts, 2)) {
        error = Format("The file %s does not start with two positive integers (rows, columns).",
                       fileName);
        return false;
    }
    if (static_cast<long long>(counts[0]) * counts[1] > INT_MAX) {
        error = Format("The file %s announces %d x %d values, more than can be held.", fileName,
                       counts[0], counts[1]);
        return false;
    }
    rows = counts[0];
    columns = counts[1];
    return true;
}

template <class T>
bool ReadSingleMatrixValues(NumberScanner& scanner, std::string_view fileName, SingleMatrix<T>& matrix,
                            std::string& error)
{
    const long long total = static_cast<long long>(matrix.rows) * matrix.columns;
    const std::string tooLarge = Format("The file %s announces %d x %d values, more than can be held.",
                                        fileName, matrix.rows, matrix.columns);
    if (ShortOfValues(scanner, "The file", fileName, total, error))
        return false;
    if (!Allocate(matrix.values, total, error, tooLarge))
        return false;
    return ReadValues(scanner, "The file", fileName, matrix.values.data(), total, error);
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
    if (!ReadSingleMatrixHeader(scanner, name, matrix.rows, matrix.columns, error))
        return false;
    return ReadSingleMatrixValues(scanner, name, matrix, error);
}

template bool ReadSingleMatrixValues<float>(NumberScanner&, std::string_view, SingleMatrix<float>&,
                                            std::string&);
template bool ReadSingleMatrixValues<double>(NumberScanner&, std::string_view, SingleMatrix<double>&,
                                             std::string&);
template bool ReadSingleMatrixFile<float>(const std::string&, SingleMatrix<float>&, std::string&);
template bool ReadSingleMatrixFile<double>(const std::string&, SingleMatrix<double>&, std::string&);

void LogTransform(Assay& assay, double start)
{
    double m = start;
    for (double x : assay.values)
        if (x < m)
            m = x;
    if (m > 0) {
        for (double& x : assay.values)
            x = std::log(x);
    } else {
        for (double& x : assay.values)
            x = std::log(x + 1 - m);  // (x + 1) - m, left to right
    }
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

PlateStatistics StandardizeValues(double* values, size_t n)
{
    // A missing measurement (nan) takes no part in the mean or the standard
    // deviation and stays missing. Without missing values the sums run over
    // every value in the same order as ever, so the results keep their bits.
    double sum = 0.0;
    size_t present = 0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(values[i])) {
            sum += values[i];
            ++present;
        }
    const double mean = sum / static_cast<double>(present);
    double squares = 0.0;
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(values[i])) {
            const double d = values[i] - mean;
            squares += d * d;
        }
    const double sd = std::sqrt(squares / (static_cast<double>(present) - 1.0));
    for (size_t i = 0; i < n; ++i)
        values[i] = (values[i] - mean) / sd;
    return {mean, sd};
}

PlateStatistics StandardizePlate(PlateMatrix& plate)
{
    // The matrix is stored row after row, so walking it in memory order sums
    // rows outer and columns inner.
    return StandardizeValues(plate.values.data(), plate.values.size());
}

}  // namespace orvelle
