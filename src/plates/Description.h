// A screen's description as labs write it: sections of "key: value" lines.
//
//     [Screen description]
//     Screen: DualChanData
//     Title: Example data set for a dual-color screen
//     Assaydescription:  Cells were treated with dsRNAs
//
// A line "[Name]" starts a section; a line "Key: value" (the value may be
// empty) adds an entry to it; a line of neither form carries on the value of
// the entry before it, as a long abstract does. Entries before the first
// section belong to a section without a name. The import keeps the file, as
// it was written, beside each assay as NAME.description.txt; the report is
// headed by it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

struct DescriptionEntry {
    std::string key;
    std::string value;
};

struct DescriptionSection {
    std::string name;
    std::vector<DescriptionEntry> entries;
};

struct Description {
    std::vector<DescriptionSection> sections;

    bool empty() const { return sections.empty(); }
    // The value of the first entry of that key (any case) in any section;
    // empty when there is none.
    std::string Value(std::string_view key) const;
};

// Reads a description's text. False, naming the file and the line, for a
// text that is no description: a line of text before any entry, a section
// line without its closing bracket, or a control character other than a tab.
bool ReadDescription(std::string_view text, std::string_view fileName, Description& description,
                     std::string& error);

// The description kept beside the assay at `assayPath`: empty when it has
// none. Nothing, with a message naming the file, when it cannot be read.
std::optional<Description> DescriptionOfAssay(const std::string& assayPath, std::string& error);

}  // namespace orvelle
