// Fuzz target: flag files (and screen logs) on arbitrary bytes. Every flag
// read names a well with a row and a column of at least 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FlagEntry> flags;
    std::string error;
    if (!ReadFlags(text, "fuzz.csv", flags, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const FlagEntry& flag : flags)
        if (flag.row < 1 || flag.column < 1 || (flag.plate == 0 && flag.barcode.empty()))
            std::abort();
    return 0;
}
