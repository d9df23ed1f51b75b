// Fuzz target: the single-matrix reader (.bgr, .apr, .hit, .sgm) on arbitrary
// bytes, in both the double form of the computations and the float form of
// the display windows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/AssayFile.h"

namespace {

template <class T>
void ReadAs(const std::string& text)
{
    using namespace orvelle;
    NumberScanner scanner(text);
    SingleMatrix<T> matrix;
    std::string error;
    int rows = 0, columns = 0;
    if (!ReadSingleMatrixHeader(scanner, "fuzz.bgr", rows, columns, error))
        return;
    // The check that a computation makes before sizing its tables from the
    // header agrees with the reader, message and all.
    std::string missing;
    const bool announcedTooMany = MatrixValuesMissing(scanner, "fuzz.bgr", rows, columns, missing);
    if (ReadSingleMatrixValues(scanner, "fuzz.bgr", rows, columns, matrix, error)) {
        if (announcedTooMany)
            std::abort();
        if (matrix.rows() != rows || matrix.columns() != columns
            || matrix.size() != size_t(rows) * size_t(columns))
            std::abort();
    } else if (error.empty() || (announcedTooMany && error != missing)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadAs<double>(text);
    ReadAs<float>(text);
    return 0;
}
