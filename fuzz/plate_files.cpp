// Fuzz target: a plate list, a per-plate file and a screen log on arbitrary
// bytes. The input is cut at its first form feed: before it the plate list
// and the plate file, after it the screen log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ImportCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\f');
    const std::string text = input.substr(0, cut);
    const std::string log = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    std::vector<PlateListEntry> list;
    std::string error;
    if (!ReadPlateList(text, "list.txt", list, error) && error.empty())
        std::abort();
    ImportedData imported;
    if (!ReadPlateFile(text, "plate.txt", 1, 1, 1, imported, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    std::vector<FlagEntry> flags;
    if (!ReadFlags(log, "log.txt", flags, error)) {
        if (error.empty())
            std::abort();
        flags.clear();
    }
    CheckAssembly(
        imported,
        [&text](ImportedData& again, std::string& message) {
            return ReadPlateFile(text, "plate.txt", 1, 1, 1, again, message);
        },
        flags);
    return 0;
}
