// Fuzz target: screen descriptions on arbitrary bytes. A description read
// has an entry key in every entry; a refused one says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "plates/Description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Description description;
    std::string error;
    if (!ReadDescription(text, "fuzz.txt", description, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const DescriptionSection& section : description.sections)
        for (const DescriptionEntry& entry : section.entries)
            if (entry.key.empty())
                std::abort();
    return 0;
}
