// Reading assay and single-matrix files, and the shared plate routines.
#include "compute/AssayFile.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "core/TextFormat.h"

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

bool ReadAssayValues(NumberScanner& scanner, std::string_view fileName, Assay& assay,
                     std::string& error)
{
    const long long wells = assay.Wells();
    const long long total = wells * assay.P;
    const std::string tooLarge = Format(
        "The assay file %s announces %d plates of %d x %d wells, more values than can be held.",
        fileName, assay.P, assay.R, assay.C);
    if (ShortOfValues(scanner, "The assay file", fileName, total, error))
        return false;
    if (!Allocate(assay.values, total, error, tooLarge))
        return false;
    // The file runs well after well, each well over all plates; memory holds
    // plate after plate.
    const size_t stride = static_cast<size_t>(wells);
    for (long long w = 0; w < wells; ++w) {
        for (long long p = 0; p < assay.P; ++p) {
            double& cell = assay.values[static_cast<size_t>(p) * stride + static_cast<size_t>(w)];
            const NumberScanner::Status status = scanner.NextDouble(cell);
            if (status == NumberScanner::Status::Ok)
                continue;
            error = ValueError(status, scanner, "The assay file", fileName, w * assay.P + p, total);
            assay.values.clear();
            assay.values.shrink_to_fit();
            return false;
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
