// Fuzz target: the assay reader on arbitrary bytes. It must never crash,
// leak, read out of bounds or allocate for values that the file cannot hold;
// a file it accepts holds exactly P*R*C values, and the check that the
// computations make before sizing their tables agrees with it.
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
    std::string missing;
    const bool announcedTooMany = AssayValuesMissing(scanner, "fuzz.mtr", assay, missing);
    if (ReadAssayValues(scanner, "fuzz.mtr", assay, error)) {
        if (announcedTooMany)
            std::abort();
        if (assay.values.size() != size_t(assay.P) * size_t(assay.R) * size_t(assay.C))
            std::abort();
        LogTransform(assay, 1.0);
        PlateMatrix plate = ExtractPlate(assay, assay.P);
        StandardizePlate(plate);
        StorePlate(plate, assay, 1);
    } else if (error.empty() || (announcedTooMany && error != missing)) {
        std::abort();
    }
    return 0;
}
