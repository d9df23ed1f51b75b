// Fuzz target: the assay reader on arbitrary bytes. It must never crash,
// leak, read out of bounds or allocate for values that the file cannot hold;
// a file it accepts holds exactly P*R*C values, and the check that the
// computations make before sizing their tables agrees with it. Read again in
// blocks of a few bytes on three threads, it gives the same values, bit for
// bit, or the same message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/AssayFile.h"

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
    static ThreadPool three(3);
    NumberScanner again = scanner;
    Assay inBlocks = assay;
    std::string blockError;
    const bool blocksRead = ReadAssayValues(again, "fuzz.mtr", inBlocks, blockError, {&three, 1 + size % 23});
    const bool read = ReadAssayValues(scanner, "fuzz.mtr", assay, error, {&three, 0});
    if (blocksRead != read || blockError != error || inBlocks.values.size() != assay.values.size()
        || (read
            && std::memcmp(inBlocks.values.data(), assay.values.data(), assay.values.size() * sizeof(double))
                   != 0)
        || again.Offset() != scanner.Offset())
        std::abort();
    if (read) {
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
