// Fuzz target: the assay reader on arbitrary bytes. It must never crash,
// leak or read out of bounds, and a file it accepts holds exactly P*R*C
// values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compute/AssayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    NumberScanner scanner(text);
    Assay assay;
    std::string error;
    if (!ReadAssayHeader(scanner, "fuzz.mtr", assay, error))
        return 0;
    // Keep the fuzzer away from multi-gigabyte allocations that real files
    // announcing them would refuse only after a long read.
    if (static_cast<long long>(assay.P) * assay.R * assay.C > 4 * static_cast<long long>(size) + 64)
        return 0;
    if (ReadAssayValues(scanner, "fuzz.mtr", assay, error)) {
        if (assay.values.size() != size_t(assay.P) * size_t(assay.R) * size_t(assay.C))
            std::abort();
        LogTransform(assay, 1.0);
        PlateMatrix plate = ExtractPlate(assay, assay.P);
        StandardizePlate(plate);
        StorePlate(plate, assay, 1);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
