// Plate layouts and flagged wells.
//
// A layout file says the role of each well, one line per rule:
//     plate,well,role
//     *,*,sample
//     *,A0[1-2],neg
//     3,P24,empty
// with a header row (the role column may also be called "content"), cells
// parted by ',', ';' or a tab, and a few "Key: value" lines before the
// header allowed. The plate is a number or `*` for every plate; the well is
// a name (A01, a1, r01c01) or a pattern on the names A01 .. AF48 with `*`,
// `?` and `[...]` (such as `A0[1-2]`, `*01` for column 1, `P*` for row P).
// The plate is the plate's number as the import gave it (its plate list
// keeps it). Later rules override earlier ones. The roles are sample, neg (negative),
// pos (positive), empty and other; a well named after a control of its own
// (such as a gene, "geneA") is an `other` well, and keeps its name as the
// well's annotation. Wells no rule reaches are samples.
//
// A flag file lists measurements to drop (contamination, a dispensing
// error): a header with Plate and Well columns, and optionally Replicate
// (or Sample) and Channel; other columns, such as Flag and Comment, are
// kept for the reader. Each flagged measurement becomes missing.
//
// An assay's layout is kept beside it as NAME.layout.csv (NAME.mtr being the
// assay) so that every computation on the assay finds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/TableText.h"
#include "io/WellRoles.h"

namespace orvelle {

struct LayoutRule {
    int plate = 0;  // 0 for every plate
    std::string well;
    WellRole role = WellRole::Sample;
    std::string name;  // a named control's name ("geneA"); empty for a role word
    size_t line = 0;
};

// The names of a layout's named controls, well by well, as the last rule
// reaching each well gives them.
struct ControlNames {
    std::vector<std::string> names{std::string()};  // names[0]: the well has no name
    // Per well of every plate, in the order of WellRoles: its name's index.
    // Empty when the layout names no control.
    std::vector<std::uint32_t> index;

    bool empty() const { return index.empty(); }
    const std::string& at(size_t cell) const { return names[index[cell]]; }
};

// The rules of a layout file's text, read line by line. False, naming the
// file and the line, for a line it cannot read or one holding more cells
// than the header.
bool ReadLayoutRules(TextLines& lines, std::string_view fileName, std::vector<LayoutRule>& rules,
                     std::string& error);
bool ReadLayoutRules(std::string_view text, std::string_view fileName, std::vector<LayoutRule>& rules,
                     std::string& error);
// The roles of every well of P plates of R x C wells. A rule's plate is the
// plate's number: `numbers` gives the number of each plate in assay order
// (as its plate list keeps them); without them (empty) plate p is the p-th.
// False for a plate the assay does not hold, a well outside the plate or a
// pattern that names no well.
// With `names`, the named controls' names come out there too.
bool ResolveLayout(const std::vector<LayoutRule>& rules, std::string_view fileName, int P, int R, int C,
                   WellRoles& roles, std::string& error, const std::vector<int>& numbers = {},
                   ControlNames* names = nullptr);
// Reads a layout file for an assay of P plates of R x C wells, numbered as
// ResolveLayout takes them.
bool ReadLayoutFile(const std::string& path, int P, int R, int C, WellRoles& roles, std::string& error,
                    const std::vector<int>& numbers = {}, ControlNames* names = nullptr);
// Writes `roles` as a layout file: one line per well for every plate when
// all plates share their layout, one line per well of each plate otherwise,
// each plate by its number in `numbers` (its position without them).
bool WriteLayoutFile(const std::string& path, const WellRoles& roles, std::string& error,
                     const std::vector<int>& numbers = {});
// The numbers of the P plates of the assay at `assayPath` from its plate
// list, in assay order; empty when it has no plate list of P plates.
std::vector<int> PlateNumbersOf(const std::string& assayPath, int P);

// The layout file kept beside an assay: run.mtr -> run.layout.csv.
std::string LayoutPathOf(const std::string& assayPath);
// The annotation and the description kept beside it (the import writes
// them): run.mtr -> run.annotation.tsv, run.description.txt.
std::string AnnotationPathOf(const std::string& assayPath);
std::string DescriptionPathOf(const std::string& assayPath);

// The layout of the assay at `assayPath`, which holds P plates of R x C
// wells, for the computations: the roles read from its NAME.layout.csv, or
// empty roles (every well a sample) when it has none. Nothing, with a
// message naming the layout file in `error`, when the layout cannot be read
// or does not fit the assay; a computation then stops rather than treat
// controls as samples.
std::optional<WellRoles> LayoutOfAssay(const std::string& assayPath, int P, int R, int C, std::string& error);

// The word for a role in layout files: "sample", "neg", "pos", "empty", "other".
const char* RoleName(WellRole role);

struct FlagEntry {
    int plate = 0;  // the plate number, 0 when given by barcode
    std::string barcode;
    int replicate = 0;  // 0 for every replicate
    int channel = 0;    // 0 for every channel
    int row = 0;
    int column = 0;
    size_t line = 0;
};

bool ReadFlags(TextLines& lines, std::string_view fileName, std::vector<FlagEntry>& flags,
               std::string& error);
bool ReadFlags(std::string_view text, std::string_view fileName, std::vector<FlagEntry>& flags,
               std::string& error);

}  // namespace orvelle
