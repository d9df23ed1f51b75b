// What the wells of a screen hold: gene or compound identifiers and names.
//
// An annotation file names, per plate and well, anything a screen's library
// says about the well:
//     Plate	Well	GeneID	Symbol
//     1	A03	CG1234	dpp
// with a header row naming at least the columns plate and well (in any case;
// the other columns are kept under their own names), cells parted by a tab,
// ';' or ',', the plate by its number (as the import's plate list numbers
// it) and the well by its name (A01, A1, r01c01). A well may be annotated
// once.
//
// The import keeps the annotation beside each assay as NAME.annotation.tsv,
// a tidy table of one row per annotated plate and well, in the assay's
// order (plate after plate, wells down the columns):
//     plate	well	GeneID	Symbol	control
//     1	A01			geneA
// its cells tab separated and never holding a tab or a line end; an empty
// cell is a column the well has no text for. The named controls of a layout
// (a content "geneA" where a role is expected) are kept in its last column,
// "control" ("layout control" when the annotation has a column "control" of
// its own). Hit lists, tables, tooltips and the report read it beside the
// assay through AnnotationOfAssay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "io/Layout.h"

namespace orvelle {

class Annotation {
public:
    // The texts of one well, one per column; nullptr when the well has none.
    const std::vector<std::string>* Find(int p, int w) const;
    // The texts of one well as "GeneID CG1234, Symbol dpp" (the columns it
    // has a text for), for tooltips and titles; empty when it has none.
    std::string Describe(int p, int w) const;

    bool empty() const { return rows_.empty(); }
    // The names of the columns after plate and well.
    const std::vector<std::string>& Columns() const { return columns_; }
    size_t Wells() const { return rows_.size(); }

    // Sets the columns; any rows are dropped.
    void SetColumns(std::vector<std::string> columns);
    // Adds or replaces the texts of well w of plate p (as many as there are
    // columns).
    void Set(int p, int w, std::vector<std::string> texts);
    // Adds a column, empty for every well annotated so far.
    void AddColumn(std::string name);
    // The annotated wells as (plate, well), in the assay's order.
    std::vector<std::pair<int, int>> Keys() const;

private:
    static std::uint64_t Key(int p, int w)
    {
        return (std::uint64_t(std::uint32_t(p)) << 32) | std::uint32_t(w);
    }
    std::vector<std::string> columns_;
    std::unordered_map<std::uint64_t, std::vector<std::string>> rows_;
};

// Reads an annotation file for an import whose plates bear the numbers
// `numbers` (in assay order) and hold R x C wells. False, with a message
// naming the file, the line and, where one cell is at fault, its column,
// for a header without plate and well, a column named twice or not at all,
// a line of more cells than the header, a plate the import does not hold,
// a well outside the plate, a well annotated twice or a text holding a
// control character.
bool ReadAnnotation(TextLines& lines, std::string_view fileName, const std::vector<int>& numbers, int R,
                    int C, Annotation& annotation, std::string& error);

// Adds the named controls of a layout as the column "control" (nothing when
// the layout names none).
void AddControlNames(Annotation& annotation, const ControlNames& names, int P, int R, int C);

// Writes `annotation` as NAME.annotation.tsv text through the result writer;
// `numbers` gives each plate's number (its position without them). False,
// with a message naming `path`, when it cannot be written.
bool WriteAnnotationFile(const std::string& path, const Annotation& annotation, int R,
                         const std::vector<int>& numbers, std::string& error);

// The annotation kept beside the assay at `assayPath` (P plates of R x C
// wells): empty when it has none. Nothing, with a message naming the file,
// when it cannot be read or does not fit the assay.
std::optional<Annotation> AnnotationOfAssay(const std::string& assayPath, int P, int R, int C,
                                            std::string& error);

}  // namespace orvelle
