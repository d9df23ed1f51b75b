// Fuzz target: the long-table import on arbitrary bytes. It must never
// crash, leak or read out of bounds; what it accepts assembles into assays
// that hold P*R*C values and read back through the assay reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ImportCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ImportedData imported;
    std::string error;
    if (!ReadLongTable(text, "fuzz.csv", LongTableColumns{}, imported, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    CheckAssembly(imported, [&text](ImportedData& again, std::string& message) {
        return ReadLongTable(text, "fuzz.csv", LongTableColumns{}, again, message);
    });
    return 0;
}
