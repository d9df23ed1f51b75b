// The assay file (.mtr), the single-matrix result files, and the plate
// routines every computation shares.
//
// An assay file holds a header "P R C" (plates, rows, columns) and then, for
// each well w = 1 .. R*C in turn, the value of that well on plate 1, 2, ...,
// P. Wells run down the columns: well w lies in row ((w - 1) mod R) + 1 and
// column ((w - 1) div R) + 1, so for 8 x 12 plates well 9 is row 1 of
// column 2. Anything after the last value is ignored (group files append a
// plate list there).
//
// A single-matrix file (.bgr, .apr, .hit, .sgm) holds "R C" and then R*C
// values row by row.
//
// The readers refuse a file that does not hold what its header announces and
// say why, naming the file: a computation on a short or garbled file would
// otherwise report success on numbers that were never in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Grid.h"
#include "core/ThreadPool.h"
#include "core/ValueTable.h"
#include "io/TextFiles.h"

namespace orvelle {

// All plates of an assay, 1-based: plate p = 1 .. P, well w = 1 .. R*C.
struct Assay {
    int P = 0;
    int R = 0;
    int C = 0;
    // Plate after plate: well w of plate p at (p - 1) * R * C + (w - 1).
    ValueTable values;

    int Wells() const { return R * C; }
    double& at(int p, int w) { return values[size_t(p - 1) * size_t(Wells()) + size_t(w - 1)]; }
    double at(int p, int w) const { return values[size_t(p - 1) * size_t(Wells()) + size_t(w - 1)]; }
    double* Plate(int p) { return values.data() + size_t(p - 1) * size_t(Wells()); }
    const double* Plate(int p) const { return values.data() + size_t(p - 1) * size_t(Wells()); }
};

// The values of one plate by row and column, 1-based.
using PlateMatrix = Grid<double>;

// Reading: each returns false and fills `error` with a message for the user
// (naming `fileName`) when the file is not what it must be.

// Reads "P R C": three positive integers whose product can be held.
bool ReadAssayHeader(NumberScanner& scanner, std::string_view fileName, Assay& assay, std::string& error);
// How the values of an assay are read: the text is cut into blocks at white
// space, the blocks are parsed on the threads of `pool` (the shared pool when
// none is given) and stored in plate order. `blockBytes` 0 lets the reader
// choose the blocks from the file's size. The values and any message are the
// same for every pool and block size.
struct BlockReading {
    ThreadPool* pool = nullptr;
    std::uint64_t blockBytes = 0;
};

// The largest magnitude an assay value may have.
inline constexpr double kLargestAssayValue = 1e150;

// Reads the P*R*C values announced by the header into `assay.values`. Every
// value must be a number: nan (a missing measurement) is kept, while an
// infinity, a number beyond the range of a double and any value beyond 1e150
// in magnitude (whose square the plate statistics could not hold) are
// refused, naming the plate and well.
bool ReadAssayValues(NumberScanner& scanner, std::string_view fileName, Assay& assay, std::string& error,
                     const BlockReading& reading = {});

// A header may announce far more values than the rest of its file holds: the
// few bytes "1 50000 50000" announce 2.5e9. The value readers check this
// before they allocate anything; a computation that sizes its own tables from
// the header asks first with these. Each is true, with the message that
// reading the values would give, when the text left in `scanner` cannot hold
// the values announced (every value takes a byte and a separator).
bool AssayValuesMissing(const NumberScanner& scanner, std::string_view fileName, const Assay& assay,
                        std::string& error);
bool MatrixValuesMissing(const NumberScanner& scanner, std::string_view fileName, int rows, int columns,
                         std::string& error);

// A single-matrix file in memory: rows x columns values, row by row.
template <class T>
using SingleMatrix = Grid<T>;

// Reads "R C": two positive integers whose product can be held.
bool ReadSingleMatrixHeader(NumberScanner& scanner, std::string_view fileName, int& rows, int& columns,
                            std::string& error);
// Reads the rows*columns values announced by the header into `matrix`.
template <class T>
bool ReadSingleMatrixValues(NumberScanner& scanner, std::string_view fileName, int rows, int columns,
                            SingleMatrix<T>& matrix, std::string& error);
// Opens, reads and checks a whole single-matrix file. `error` is empty when the
// file cannot be opened at all (the caller decides what that means).
template <class T>
bool ReadSingleMatrixFile(const std::string& path, SingleMatrix<T>& matrix, std::string& error);

// The optional logarithmic transformation of an assay: m = the smallest of
// `start` and every value. If m > 0 every x becomes ln x, otherwise ln(x + 1 - m),
// which maps the smallest value to 0.
void LogTransform(Assay& assay, double start);

// Plate p of the assay by row and column: cell (r, c) holds well (c - 1) * R + r.
PlateMatrix ExtractPlate(const Assay& assay, int p);
// The same into an existing matrix of the right size.
void ExtractPlate(const Assay& assay, int p, PlateMatrix& plate);
// Stores the plate back as plate p of the assay, in the same well order.
void StorePlate(const PlateMatrix& plate, Assay& assay, int p);

struct PlateStatistics {
    double mean = 0.0;
    double sd = 0.0;
};

// Standardises the plate in place: mean over the R*C values, sample standard
// deviation (divisor n - 1), every x becomes (x - mean) / sd. Rows outer and
// columns inner in both sums. Missing values (nan) are left out of both and
// stay nan; n counts the values present. With fewer than two values present
// the standard deviation is not a number, as for a constant plate.
PlateStatistics StandardizePlate(PlateMatrix& plate);
// The same for values in the order given (a column of P values is a plate of
// P rows and one column).
PlateStatistics StandardizeValues(std::span<double> values);
// The same, leaving out the values marked in `leftOut` (one mark per value,
// or none at all) instead of the nan ones: every value not marked takes
// part, a nan too, which then makes every result nan.
PlateStatistics StandardizeValues(std::span<double> values, std::span<const unsigned char> leftOut);

}  // namespace orvelle
