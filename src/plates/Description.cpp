// A screen's description as labs write it: sections of "key: value" lines.
#include "plates/Description.h"

#include <sys/stat.h>

#include "core/TextFormat.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/TableText.h"
#include "io/TextFiles.h"

namespace orvelle {

// Turns description text into sections of entries and looks values up by key. Reading goes line by
// line and always adds to the last section and its last entry, so the order of the lines decides
// where a text belongs. The copy kept beside an assay is read the same way, and a failure there
// gives nothing rather than an empty description.
std::string Description::Value(std::string_view key) const
{
    const std::string wanted = LowerCase(key);
    for (const DescriptionSection& section : sections)
        for (const DescriptionEntry& entry : section.entries)
            if (LowerCase(entry.key) == wanted)
                return entry.value;
    return {};
}

bool ReadDescription(std::string_view text, std::string_view fileName, Description& description,
                     std::string& error)
{
    description = Description();
    for (const TextLine& line : SplitLines(text)) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
        // negative and count as below 0x20.
        for (char c : line.text)
            if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)) {
                error = Format("%s, line %d: the line holds a control character.", fileName,
                               static_cast<long long>(line.number));
                return false;
            }
        const std::string_view content = TrimBlanks(line.text);
        if (content.front() == '[') {
            // A lone "[" fails here, so the substr below has at least the two brackets to take
            // off; "[]" gives an empty name.
            if (content.back() != ']') {
                error = Format("%s, line %d: the section name has no closing ].", fileName,
                               static_cast<long long>(line.number));
                return false;
            }
            description.sections.push_back(
                {std::string(TrimBlanks(content.substr(1, content.size() - 2))), {}});
            continue;
        }
        // The first colon parts key and value: "Title: a: b" has the value "a: b". A colon in
        // front gives no key, so such a line carries on the entry before it.
        const size_t colon = content.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            if (description.sections.empty())
                description.sections.emplace_back();
            description.sections.back().entries.push_back(
                {std::string(TrimBlanks(content.substr(0, colon))),
                 std::string(TrimBlanks(content.substr(colon + 1)))});
            continue;
        }
        if (description.sections.empty() || description.sections.back().entries.empty()) {
            error = Format("%s, line %d: \"%s\" is neither a [section] nor a key: value line.", fileName,
                           static_cast<long long>(line.number), content.substr(0, 40));
            return false;
        }
        std::string& value = description.sections.back().entries.back().value;
        // Joins the pieces with one blank, but adds none in front when the value began empty.
        value += value.empty() ? "" : " ";
        value += content;
    }
    return true;
}

std::optional<Description> DescriptionOfAssay(const std::string& assayPath, std::string& error)
{
    const std::string path = DescriptionPathOf(assayPath);
    struct stat info {};
    if (::stat(StagedPath(path).c_str(), &info) != 0)
        return Description{};
    const std::optional<std::string> text = ReadTextFile(path, error);
    if (!text)
        return std::nullopt;
    Description description;
    if (!ReadDescription(*text, FileNameOf(path), description, error))
        return std::nullopt;
    return description;
}

}  // namespace orvelle
