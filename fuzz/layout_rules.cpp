// Fuzz target: layout files on arbitrary bytes, resolved against plates of
// every standard format. A resolved layout holds one role per well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/Layout.h"
#include "io/WellNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<orvelle::LayoutRule> rules;
    std::string error;
    if (!ReadLayoutRules(text, "fuzz.csv", rules, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    int count = 0;
    const PlateFormat* formats = StandardPlateFormats(count);
    const PlateFormat format = formats[size % size_t(count)];
    WellRoles roles;
    if (ResolveLayout(rules, "fuzz.csv", 3, format.rows, format.columns, roles, error)) {
        if (roles.roles.size() != size_t(3) * size_t(format.Wells()))
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
