// Fuzz target: annotation files on arbitrary bytes, for an import of three
// plates numbered 1, 2 and 7 of 384 wells. Every well annotated lies on one
// of the plates and within the plate, and holds a text per column, none
// with a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/TableText.h"
#include "plates/Annotation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace orvelle;
    const std::string text(reinterpret_cast<const char*>(data), size);
    TextLines lines(text, "fuzz.tsv");
    Annotation annotation;
    std::string error;
    if (!ReadAnnotation(lines, "fuzz.tsv", {1, 2, 7}, 16, 24, annotation, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const auto& [p, w] : annotation.Keys()) {
        const std::vector<std::string>* texts = annotation.Find(p, w);
        if (p < 1 || p > 3 || w < 1 || w > 384 || texts == nullptr
            || texts->size() != annotation.Columns().size())
            std::abort();
        for (const std::string& cell : *texts)
            if (HoldsControlCharacter(cell))
                std::abort();
    }
    return 0;
}
