// Fuzz target: the plate-map grid import on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ImportCheck.h"

// Aborts when ReadGrids refuses the bytes without giving a message; accepted data goes to
// CheckAssembly together with a callback that parses the same text again, so the check can repeat
// the import.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ImportedData imported;
    std::string error;
    if (!ReadGrids(text, "fuzz.csv", imported, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    CheckAssembly(imported, [&text](ImportedData& again, std::string& message) {
        return ReadGrids(text, "fuzz.csv", again, message);
    });
    return 0;
}
