// Fuzz target: the single-matrix reader (.bgr, .apr, .hit, .sgm) on arbitrary
// bytes, in both the double form of the computations and the float form of
// the display windows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compute/AssayFile.h"

namespace {

template <class T>
void ReadAs(const std::string& text)
{
    using namespace orvelle;
    NumberScanner scanner(text);
    SingleMatrix<T> matrix;
    std::string error;
    if (!ReadSingleMatrixHeader(scanner, "fuzz.bgr", matrix.rows, matrix.columns, error))
        return;
    // The check that a computation makes before sizing its tables from the
    // header agrees with the reader, message and all.
    std::string missing;
    const bool announcedTooMany =
        MatrixValuesMissing(scanner, "fuzz.bgr", matrix.rows, matrix.columns, missing);
    if (ReadSingleMatrixValues(scanner, "fuzz.bgr", matrix, error)) {
        if (announcedTooMany)
            std::abort();
        if (matrix.values.size() != size_t(matrix.rows) * size_t(matrix.columns))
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
