// Plate layouts and flagged wells.
#include "plates/Layout.h"

#include <sys/stat.h>
#include <algorithm>
#include <tuple>

#include "compute/OutputGuard.h"
#include "compute/TextFiles.h"
#include "core/TextFormat.h"
#include "plates/TableText.h"
#include "plates/WellNames.h"

namespace orvelle {

namespace {

// Reads layout and flag tables into rules and flags, lays the rules over the wells of an assay,
// and writes well roles back as a layout. Both parsers go through FindHeader, whose line and
// separator decide how the rows after it are cut. ReadLayoutRules knows no plate size, so whether
// a plate or well fits the assay is settled in ResolveLayout, which ReadLayoutFile runs after it.
// LayoutOfAssay starts from an assay's path and goes through that same reading, while flags are
// handed on as parsed.
std::string At(std::string_view fileName, size_t line)
{
    return Format("%s, line %d", fileName, static_cast<long long>(line));
}

// A '[' or '?' anywhere is enough to make the cell a pattern, which then bypasses ParseWellName
// and is judged in ResolveLayout by whether it matches a well.
bool HasWildcard(std::string_view pattern)
{
    return pattern.find_first_of("*?[") != std::string_view::npos;
}

// Matches a well name against a pattern of `*`, `?` and `[...]` (ranges
// and single characters), in any case.
bool Matches(std::string_view pattern, std::string_view name)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    size_t p = 0, n = 0;
    // Only the latest '*' is remembered: on a mismatch it swallows one more character and matching
    // resumes behind it. With "*1" against "A11", the '1' first matches the middle character, the
    // pattern ends too early, and the star then takes "A1" so that the last '1' matches.
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        bool step = false;
        size_t next = p + 1;
        if (p < pattern.size() && pattern[p] == '[') {
            // Without a closing ']' no step is made, so such a pattern matches no name; the '[' is
            // not taken as a plain character.
            size_t close = pattern.find(']', p + 1);
            if (close != std::string_view::npos) {
                const std::string_view set = pattern.substr(p + 1, close - p - 1);
                const char c = upper(name[n]);
                for (size_t i = 0; i < set.size(); ++i) {
                    // A range needs a character on both sides of the '-': "[A-C]" takes A, B and
                    // C, whereas in "[A-]" the '-' stands for itself. After a range, i moves past
                    // its '-' and upper end so that they are not tried again as single characters.
                    if (i + 2 < set.size() && set[i + 1] == '-') {
                        if (c >= upper(set[i]) && c <= upper(set[i + 2]))
                            step = true;
                        i += 2;
                    } else if (upper(set[i]) == c) {
                        step = true;
                    }
                }
                next = close + 1;
            }
        } else if (p < pattern.size() && (pattern[p] == '?' || upper(pattern[p]) == upper(name[n]))) {
            step = true;
        }
        if (step) {
            p = next;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // With the name used up, stars left over may match nothing, as in "A1*" against "A1"; anything
    // else left in the pattern is a mismatch.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Only an empty word gives no role, which ReadLayoutRules refuses; a word not listed here is
// accepted as Other.
std::optional<WellRole> RoleNamed(std::string_view text)
{
    const std::string word = LowerCase(text);
    if (word == "sample")
        return WellRole::Sample;
    if (word == "neg" || word == "negative")
        return WellRole::Negative;
    if (word == "pos" || word == "positive")
        return WellRole::Positive;
    if (word == "empty")
        return WellRole::Empty;
    if (word.empty())
        return std::nullopt;
    return WellRole::Other;
}

// The lines of a layout or flag file from its header on; "Key: value" lines
// before the header are skipped. False when there is no header with a Well
// column.
bool FindHeader(const std::vector<TextLine>& lines, size_t& header, char& separator)
{
    // The header must be among the first 16 lines. The separator is detected anew on each, since a
    // line ahead of the header may be cut differently from the table.
    for (size_t k = 0; k < lines.size() && k < 16; ++k) {
        separator = DetectSeparator(lines[k].text);
        if (FindColumn(SplitCells(lines[k].text, separator), "", {"well"}) >= 0) {
            header = k;
            return true;
        }
    }
    return false;
}

}  // namespace

// RoleNamed reads each of these words back as the same role, so a layout written by
// WriteLayoutFile keeps its roles; a word changed here has to be known there too.
const char* RoleName(WellRole role)
{
    switch (role) {
    case WellRole::Sample:
        return "sample";
    case WellRole::Negative:
        return "neg";
    case WellRole::Positive:
        return "pos";
    case WellRole::Empty:
        return "empty";
    case WellRole::Other:
        return "other";
    }
    return "other";
}

// Rules are appended to `rules` in file order, which ResolveLayout relies on. After a failure the
// rules of the lines before the flaw are still in it.
bool ReadLayoutRules(std::string_view text, std::string_view fileName, std::vector<LayoutRule>& rules,
                     std::string& error)
{
    const std::vector<TextLine> lines = SplitLines(text);
    size_t header = 0;
    char separator = ',';
    if (!FindHeader(lines, header, separator)) {
        error = Format("The layout %s has no header row naming the columns plate, well and role.", fileName);
        return false;
    }
    // Rows are cut one line at a time below, so a quoted cell running on to the next line has to
    // be refused before any row is read.
    if (!QuotedCellsEndOnTheirLine(lines, fileName, separator, error))
        return false;
    const std::vector<std::string> names = SplitCells(lines[header].text, separator);
    const int plateColumn = FindColumn(names, "", {"plate"});
    const int wellColumn = FindColumn(names, "", {"well"});
    const int roleColumn = FindColumn(names, "", {"role", "content"});
    // The well column needs no check here, because FindHeader accepts a line only when it has one.
    if (plateColumn < 0 || roleColumn < 0) {
        error = Format("%s: the header must name the columns plate, well and role.",
                       At(fileName, lines[header].number));
        return false;
    }
    for (size_t k = header + 1; k < lines.size(); ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, separator);
        auto cell = [&cells](int index) { return CellAt(cells, index); };
        LayoutRule rule;
        rule.line = lines[k].number;
        const std::string_view plate = cell(plateColumn);
        // A '*' skips ParseCount and leaves the plate at its default; ResolveLayout takes plate 0
        // as every plate.
        if (plate != "*" && !ParseCount(plate, rule.plate)) {
            error = Format("%s: the plate \"%s\" is neither a plate number nor *.", At(fileName, rule.line),
                           plate.substr(0, 40));
            return false;
        }
        rule.well = std::string(cell(wellColumn));
        int row = 0, column = 0;
        std::string wellError;
        // Only the form of a plain name is checked here and the row and column are dropped;
        // ResolveLayout parses it again against the size of the plate.
        if (!HasWildcard(rule.well) && !ParseWellName(rule.well, row, column, wellError)) {
            error = Format("%s: %s", At(fileName, rule.line), wellError);
            return false;
        }
        const std::optional<WellRole> role = RoleNamed(cell(roleColumn));
        if (!role) {
            error = Format("%s: the role is missing (sample, neg, pos, empty or other).",
                           At(fileName, rule.line));
            return false;
        }
        rule.role = *role;
        rules.push_back(std::move(rule));
    }
    return true;
}

// Every well starts as a sample and the rules are applied in order, so a later rule overrides an
// earlier one on the wells they share: a general '*' rule belongs before its exceptions. On
// failure `roles` keeps what the rules before the flaw had set.
bool ResolveLayout(const std::vector<LayoutRule>& rules, std::string_view fileName, int P, int R, int C,
                   WellRoles& roles, std::string& error)
{
    roles.P = P;
    roles.R = R;
    roles.C = C;
    roles.roles.assign(size_t(P) * size_t(R) * size_t(C), WellRole::Sample);
    const size_t wells = size_t(R) * size_t(C);
    // The names the patterns are matched against, once for all rules.
    std::vector<std::string> names;
    names.reserve(wells);
    // Filled column by column because the pattern loop looks names up by WellNumber: with R = 8,
    // row 2 of column 3 goes to index 2 * 8 + 1 = 17.
    for (int c = 1; c <= C; ++c)
        for (int r = 1; r <= R; ++r)
            names.push_back(WellName(r, c));
    for (const LayoutRule& rule : rules) {
        if (rule.plate > P) {
            error = Format("%s: plate %d is beyond the %d plates of the assay.", At(fileName, rule.line),
                           rule.plate, P);
            return false;
        }
        // Plate 0 spans 1 to P, whereas plate 3 gives the single plate 3 to 3.
        const int first = rule.plate == 0 ? 1 : rule.plate;
        const int last = rule.plate == 0 ? P : rule.plate;
        // Each plate holds a run of `wells` roles, plate p starting at (p - 1) * wells: with 8 x
        // 12 wells, plate 2 starts at index 96.
        auto set = [&](int r, int c) {
            for (int p = first; p <= last; ++p)
                roles.roles[size_t(p - 1) * wells + size_t(WellNumber(r, c, R) - 1)] = rule.role;
        };
        if (!HasWildcard(rule.well)) {
            int r = 0, c = 0;
            std::string wellError;
            if (!ParseWellName(rule.well, R, C, r, c, wellError)) {
                error = Format("%s: %s", At(fileName, rule.line), wellError);
                return false;
            }
            set(r, c);
            continue;
        }
        // A pattern that matches no well is an error, as otherwise a mistyped one would leave its
        // wells as samples without a word.
        bool any = false;
        for (int c = 1; c <= C; ++c)
            for (int r = 1; r <= R; ++r)
                if (Matches(rule.well, names[size_t(WellNumber(r, c, R) - 1)])) {
                    set(r, c);
                    any = true;
                }
        if (!any) {
            error = Format("%s: the pattern %s names no well of a plate of %d x %d wells.",
                           At(fileName, rule.line), std::string_view(rule.well).substr(0, 40), R, C);
            return false;
        }
    }
    return true;
}

bool ReadLayoutFile(const std::string& path, int P, int R, int C, WellRoles& roles, std::string& error)
{
    const std::optional<std::string> text = ReadTextFile(path, error);
    if (!text)
        return false;
    std::vector<LayoutRule> rules;
    const std::string name = FileNameOf(path);
    // ResolveLayout runs only when the whole text was parsed, so a flaw on any line is reported
    // before `roles` is touched.
    return ReadLayoutRules(*text, name, rules, error) && ResolveLayout(rules, name, P, R, C, roles, error);
}

bool WriteLayoutFile(const std::string& path, const WellRoles& roles, std::string& error)
{
    const size_t wells = size_t(roles.R) * size_t(roles.C);
    // When every plate has the roles of the first, one set of rows under '*' stands for them all.
    // Each later plate is compared with plate 1, up to the first that differs; a single plate
    // counts as shared.
    bool shared = true;
    for (int p = 2; p <= roles.P && shared; ++p)
        shared = std::equal(roles.roles.begin(), roles.roles.begin() + std::ptrdiff_t(wells),
                            roles.roles.begin() + std::ptrdiff_t(size_t(p - 1) * wells));
    ResultFile output;
    if (!output.Open(path)) {
        error = Format("The layout %s cannot be written.", path);
        return false;
    }
    OutputFile& file = output.File();
    file.Write("plate,well,role\n");
    for (int p = 1; p <= (shared ? 1 : roles.P); ++p)
        for (int c = 1; c <= roles.C; ++c)
            for (int r = 1; r <= roles.R; ++r) {
                // The '*' is read back as a rule for all plates, so the short form also fits an
                // assay with another number of plates of the same size.
                std::string line = shared ? std::string("*") : std::string();
                if (!shared)
                    AppendInt(line, p);
                line += ',';
                line += WellName(r, c);
                line += ',';
                line += RoleName(roles.at(p, WellNumber(r, c, roles.R)));
                line += '\n';
                file.Write(line);
            }
    // Success is what Commit answers, once all rows have been handed over.
    return output.Commit(error);
}

// Only the last extension is cut, and a dot in a folder name is none: "run/a.b.mtr" gives
// "run/a.b.layout.csv", and "v1.2/a" gives "v1.2/a.layout.csv".
std::string LayoutPathOf(const std::string& assayPath)
{
    const size_t slash = assayPath.find_last_of('/');
    const size_t dot = assayPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? assayPath.substr(0, dot) : assayPath) + ".layout.csv";
}

// Three outcomes are kept apart: a default WellRoles when no layout is found beside the assay, the
// roles when it is read, and nullopt with a message when it is there but cannot be used.
std::optional<WellRoles> LayoutOfAssay(const std::string& assayPath, int P, int R, int C, std::string& error)
{
    const std::string path = LayoutPathOf(assayPath);
    struct stat info {};
    if (::stat(StagedPath(path).c_str(), &info) != 0)
        return WellRoles{};
    WellRoles roles;
    if (!ReadLayoutFile(path, P, R, C, roles, error))
        return std::nullopt;
    return roles;
}

bool ReadFlags(std::string_view text, std::string_view fileName, std::vector<FlagEntry>& flags,
               std::string& error)
{
    const std::vector<TextLine> lines = SplitLines(text);
    size_t header = 0;
    char separator = ',';
    if (!FindHeader(lines, header, separator)) {
        error = Format("The flag file %s has no header row naming the columns plate and well.", fileName);
        return false;
    }
    if (!QuotedCellsEndOnTheirLine(lines, fileName, separator, error))
        return false;
    const std::vector<std::string> names = SplitCells(lines[header].text, separator);
    const int plateColumn = FindColumn(names, "", {"plate"});
    const int barcodeColumn = FindColumn(names, "", {"barcode"});
    const int wellColumn = FindColumn(names, "", {"well"});
    const int replicateColumn = FindColumn(names, "", {"replicate", "sample"});
    const int channelColumn = FindColumn(names, "", {"channel"});
    // Either column can name the plate, so a table with only barcodes is accepted.
    if (plateColumn < 0 && barcodeColumn < 0) {
        error = Format("%s: the header must name the columns plate and well.",
                       At(fileName, lines[header].number));
        return false;
    }
    for (size_t k = header + 1; k < lines.size(); ++k) {
        const std::vector<std::string> cells = SplitCells(lines[k].text, separator);
        auto cell = [&cells](int index) { return CellAt(cells, index); };
        FlagEntry flag;
        flag.line = lines[k].number;
        if (barcodeColumn >= 0)
            flag.barcode = std::string(cell(barcodeColumn));
        // A plate cell that is no number is taken as a barcode, unless the barcode column already
        // gave one: "P-17" in the plate column leaves plate 0 and barcode "P-17". Plate 0 thus
        // means that the barcode alone names the plate.
        if (plateColumn >= 0 && !ParseCount(cell(plateColumn), flag.plate)) {
            flag.plate = 0;
            if (flag.barcode.empty())
                flag.barcode = std::string(cell(plateColumn));
        }
        if (flag.plate == 0 && flag.barcode.empty()) {
            error = Format("%s: the plate is not given.", At(fileName, flag.line));
            return false;
        }
        // Replicate and channel follow one rule: a missing column, an empty cell or '*' leaves the
        // default of FlagEntry, and anything else must be a count.
        for (auto [column, value, what] : {std::tuple{replicateColumn, &flag.replicate, "replicate"},
                                           std::tuple{channelColumn, &flag.channel, "channel"}}) {
            if (column < 0 || cell(column).empty() || cell(column) == "*")
                continue;
            if (!ParseCount(cell(column), *value)) {
                error = Format("%s: the %s \"%s\" is not a positive whole number.", At(fileName, flag.line),
                               what, cell(column).substr(0, 40));
                return false;
            }
        }
        std::string wellError;
        // Flags take no patterns, so each row names one well; no plate size is known here, and
        // whether the well lies on the plate stays unchecked.
        if (!ParseWellName(cell(wellColumn), flag.row, flag.column, wellError)) {
            error = Format("%s: %s", At(fileName, flag.line), wellError);
            return false;
        }
        flags.push_back(std::move(flag));
    }
    return true;
}

}  // namespace orvelle
