// Plate layouts and flagged wells.
#include "io/Layout.h"

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "io/PlateList.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "io/WellNames.h"

namespace orvelle {

namespace {

// Decides which way a rule's well is resolved: with one of these characters it goes through
// Matches, otherwise through ParseWellName. A lone ']' does not make a pattern.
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
    size_t starP = std::string_view::npos, starN = 0;
    // Walks the name once and falls back to the latest `*` on a mismatch. starP is that star's
    // place in the pattern, starN the place in the name up to which it has swallowed characters.
    // For "*01" on "A01" the star first takes nothing, '0' fails against 'A', the star then takes
    // 'A', and "01" matches the rest.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
            continue;
        }
        bool step = false;
        size_t next = p + 1;
        // The first ']' after the '[' closes the set. Without one, step stays false, so an
        // unclosed '[' matches no character, not even itself.
        if (p < pattern.size() && pattern[p] == '[') {
            size_t close = pattern.find(']', p + 1);
            if (close != std::string_view::npos) {
                const std::string_view set = pattern.substr(p + 1, close - p - 1);
                const char c = upper(name[n]);
                for (size_t i = 0; i < set.size(); ++i) {
                    // A range needs a character on both sides of the dash: "1-2" accepts '1' to
                    // '2', while in "1-" the dash falls to the branch below and stands for itself.
                    // Skipping two here, plus the loop's own step, moves past the whole range.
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
            // Lets the star take one more character and tries the pattern behind it again from
            // there. Going back to the latest star is enough, because an earlier one could only
            // swallow what this one can swallow too.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which match nothing
    // at all. Any other remainder means the name was too short.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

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
    // An empty cell gives no role, which ReadLayoutRules reports as missing. Any other unknown
    // word is accepted as Other, so a misspelt role word becomes a control of that name rather
    // than an error.
    if (word.empty())
        return std::nullopt;
    return WellRole::Other;
}

// Reads the lines of a layout or flag file up to its header; "Key: value"
// lines before the header are skipped. False when there is no header with
// a Well column among its first lines (`error` holds the lines' own flaw
// then, if any).
bool FindHeader(TextLines& lines, TextLine& header, char& separator, std::vector<std::string>& names,
                std::string& error)
{
    LineCells cells;
    // The count is tested before Next, so no seventeenth line is consumed. On success `lines`
    // stands just behind the header, where the callers go on reading the data rows.
    for (int k = 0; k < 16 && lines.Next(header); ++k) {
        // The separator is determined afresh for each line, so the one handed back belongs to the
        // header itself and not to a "Key: value" line above it.
        separator = DetectSeparator(header.text);
        cells.Split(header.text, separator);
        if (FindColumn(cells, "", {"well"}) >= 0) {
            names.clear();
            for (size_t i = 0; i < cells.size(); ++i)
                names.emplace_back(cells[i]);
            return true;
        }
    }
    error = lines.Error();
    return false;
}

}  // namespace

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

bool ReadLayoutRules(std::string_view text, std::string_view fileName, std::vector<LayoutRule>& rules,
                     std::string& error)
{
    TextLines lines(text, fileName);
    return ReadLayoutRules(lines, fileName, rules, error);
}

bool ReadLayoutRules(TextLines& lines, std::string_view fileName, std::vector<LayoutRule>& rules,
                     std::string& error)
{
    TextLine header;
    char separator = ',';
    std::vector<std::string> names;
    if (!FindHeader(lines, header, separator, names, error)) {
        // A message already set by FindHeader tells of a flaw in the lines themselves and is kept;
        // the general one is used only when no header was found.
        if (error.empty())
            error =
                Format("The layout %s has no header row naming the columns plate, well and role.", fileName);
        return false;
    }
    const int plateColumn = FindColumn(names, "", {"plate"});
    const int wellColumn = FindColumn(names, "", {"well"});
    const int roleColumn = FindColumn(names, "", {"role", "content"});
    // The well column needs no test here, since FindHeader accepts a line as header only when it
    // has one.
    if (plateColumn < 0 || roleColumn < 0) {
        error = Format("%s: the header must name the columns plate, well and role.",
                       FileLine(fileName, header.number));
        return false;
    }
    LineCells cells;
    TextLine line;
    while (lines.Next(line)) {
        // A cell beyond the header is a role or a well cut in two by the
        // separator, or a column the reader would silently drop.
        if (!SplitLineWithin(cells, line, separator, names.size(), fileName, error))
            return false;
        auto cell = [&cells](int index) { return cells.At(index); };
        LayoutRule rule;
        rule.line = line.number;
        const std::string_view plate = cell(plateColumn);
        // A `*` skips ParseCount and leaves rule.plate at 0, the value ResolveLayout takes as
        // every plate.
        if (plate != "*" && !ParseCount(plate, rule.plate)) {
            error = Format("%s: the plate \"%s\" is neither a plate number nor *.",
                           FileLine(fileName, rule.line), plate.substr(0, 40));
            return false;
        }
        rule.well = std::string(cell(wellColumn));
        int row = 0, column = 0;
        std::string wellError;
        // The plate size is not known yet, so only the form of a plain name is checked and row and
        // column are thrown away. ResolveLayout checks the name against R and C, and is also the
        // first to test a pattern.
        if (!HasWildcard(rule.well) && !ParseWellName(rule.well, row, column, wellError)) {
            error = Format("%s: %s", FileLine(fileName, rule.line), wellError);
            return false;
        }
        const std::optional<WellRole> role = RoleNamed(cell(roleColumn));
        if (!role) {
            error = Format("%s: the role is missing (sample, neg, pos, empty or other).",
                           FileLine(fileName, rule.line));
            return false;
        }
        rule.role = *role;
        // A content that is no role word is a control named after what it
        // holds: the name stays with the well.
        if (*role == WellRole::Other && LowerCase(cell(roleColumn)) != "other")
            rule.name = std::string(cell(roleColumn));
        // Rules are appended in file order, which ResolveLayout relies on to let later ones win.
        // The vector is not cleared first, and after a failure it still holds the rules read
        // before the bad line.
        rules.push_back(std::move(rule));
    }
    // Next returns false at the end of the text as well as on a flaw, so the error text is what
    // tells the two apart.
    error = lines.Error();
    return error.empty();
}

bool ResolveLayout(const std::vector<LayoutRule>& rules, std::string_view fileName, int P, int R, int C,
                   WellRoles& roles, std::string& error, const std::vector<int>& numbers, ControlNames* names)
{
    if (names != nullptr) {
        *names = ControlNames();
        // The index is sized only when some rule carries a name. ControlNames::empty() looks at
        // the index, so the tests further down skip all name keeping for a layout of plain role
        // words.
        if (std::any_of(rules.begin(), rules.end(),
                        [](const LayoutRule& rule) { return !rule.name.empty(); }))
            names->index.assign(size_t(P) * size_t(R) * size_t(C), 0);
    }
    // The positions of the plates by their numbers, when they have numbers
    // of their own.
    bool numbered = false;
    // Numbers count only when there is one for each plate and at least one differs from its
    // position: {1, 2, 3} leaves numbered false, {3, 1, 2} sets it. In the first case, or with a
    // list of another length, rules go by position.
    if (numbers.size() == size_t(P))
        for (int p = 1; p <= P; ++p)
            numbered = numbered || numbers[size_t(p - 1)] != p;
    std::unordered_map<int, int> positionOf;
    if (numbered)
        for (int p = 1; p <= P; ++p)
            positionOf.emplace(numbers[size_t(p - 1)], p);
    roles.P = P;
    roles.R = R;
    roles.C = C;
    // Every cell starts as a sample before the rules overwrite it in order. A false return further
    // down can therefore leave `roles` partly filled, and it must not be used then.
    roles.roles.assign(size_t(P) * size_t(R) * size_t(C), WellRole::Sample);
    const size_t wells = size_t(R) * size_t(C);
    // The names the patterns are matched against, once for all rules.
    std::vector<std::string> wellNames;
    wellNames.reserve(wells);
    // Columns outer and rows inner put each name at WellNumber(r, c, R) - 1, the index the pattern
    // loop reads. On plates of 8 rows, row 1 of column 2 is well 9 and stands at index 8.
    for (int c = 1; c <= C; ++c)
        for (int r = 1; r <= R; ++r)
            wellNames.push_back(WellName(r, c));
    std::unordered_map<std::string, std::uint32_t> nameIndex;
    for (const LayoutRule& rule : rules) {
        int position = rule.plate;
        // Translates a plate number into its position in the assay: with numbers {3, 1, 2} a rule
        // for plate 3 reaches the first plate. A rule for every plate has number 0 and passes both
        // tests.
        if (numbered && rule.plate > 0) {
            const auto found = positionOf.find(rule.plate);
            if (found == positionOf.end()) {
                error = Format("%s: the assay holds no plate %d.", FileLine(fileName, rule.line), rule.plate);
                return false;
            }
            position = found->second;
        } else if (rule.plate > P) {
            error = Format("%s: plate %d is beyond the %d plates of the assay.",
                           FileLine(fileName, rule.line), rule.plate, P);
            return false;
        }
        const int first = rule.plate == 0 ? 1 : position;
        const int last = rule.plate == 0 ? P : position;
        // A later rule of a role word takes the name away with the role.
        std::uint32_t name = 0;
        if (names != nullptr && !names->empty() && !rule.name.empty()) {
            // The next free index is offered, and emplace keeps the old one when the name is
            // known. As names[0] is the empty name, "geneA" gets 1 and "geneB" 2; a second "geneA"
            // finds 1 again. Names differing in case stay apart.
            const auto known =
                nameIndex.emplace(rule.name, static_cast<std::uint32_t>(names->names.size())).first;
            name = known->second;
            // Equal only for a name just added, because the index of a known one is below the
            // size. The push must follow at once to keep index and list in step.
            if (name == names->names.size())
                names->names.push_back(rule.name);
        }
        // Applies the rule to one well on each plate from first to last. With 8 x 12 plates, row 1
        // of column 2 on plate 2 is cell 96 + 8 = 104.
        auto set = [&](int r, int c) {
            for (int p = first; p <= last; ++p) {
                const size_t cell = size_t(p - 1) * wells + size_t(WellNumber(r, c, R) - 1);
                roles.roles[cell] = rule.role;
                if (names != nullptr && !names->empty())
                    names->index[cell] = name;
            }
        };
        if (!HasWildcard(rule.well)) {
            int r = 0, c = 0;
            std::string wellError;
            // This overload also takes the plate size, so a well-formed name outside the plate is
            // refused here.
            if (!ParseWellName(rule.well, R, C, r, c, wellError)) {
                error = Format("%s: %s", FileLine(fileName, rule.line), wellError);
                return false;
            }
            set(r, c);
            continue;
        }
        bool any = false;
        for (int c = 1; c <= C; ++c)
            for (int r = 1; r <= R; ++r)
                if (Matches(rule.well, wellNames[size_t(WellNumber(r, c, R) - 1)])) {
                    set(r, c);
                    any = true;
                }
        // A pattern without a hit is an error rather than a rule without effect: "P*" means row
        // 16, so on a plate of 8 rows it is refused.
        if (!any) {
            error = Format("%s: the pattern %s names no well of a plate of %d x %d wells.",
                           FileLine(fileName, rule.line), std::string_view(rule.well).substr(0, 40), R, C);
            return false;
        }
    }
    return true;
}

bool ReadLayoutFile(const std::string& path, int P, int R, int C, WellRoles& roles, std::string& error,
                    const std::vector<int>& numbers, ControlNames* names)
{
    const std::string name = FileNameOf(path);
    std::optional<TextLines> lines = TextLines::OpenFile(path, name, error);
    if (!lines)
        return false;
    std::vector<LayoutRule> rules;
    // The rules are resolved only after the whole file has been read, so a flaw in any line stops
    // the layout before `roles` is touched.
    return ReadLayoutRules(*lines, name, rules, error)
           && ResolveLayout(rules, name, P, R, C, roles, error, numbers, names);
}

std::vector<int> PlateNumbersOf(const std::string& assayPath, int P)
{
    std::vector<int> numbers;
    for (const PlateInfo& plate : ReadPlateInfo(assayPath))
        numbers.push_back(plate.plate);
    // A list of another length cannot be matched to the plates, so it is dropped whole. The empty
    // result makes ResolveLayout and WriteLayoutFile fall back to positions.
    if (numbers.size() != size_t(P))
        numbers.clear();
    return numbers;
}

bool WriteLayoutFile(const std::string& path, const WellRoles& roles, std::string& error,
                     const std::vector<int>& numbers)
{
    const bool numbered = numbers.size() == size_t(roles.P);
    const size_t wells = size_t(roles.R) * size_t(roles.C);
    bool shared = true;
    // Compares each plate with the first and stops at the first difference. A single plate counts
    // as shared and is written with `*`. The roles must hold P * R * C entries, plate after plate.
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
    // When the layout is shared one pass is enough, and the roles of plate 1 stand for all plates.
    for (int p = 1; p <= (shared ? 1 : roles.P); ++p)
        for (int c = 1; c <= roles.C; ++c)
            for (int r = 1; r <= roles.R; ++r) {
                std::string line = shared ? std::string("*") : std::string();
                if (!shared)
                    AppendInt(line, numbered ? numbers[size_t(p - 1)] : p);
                line += ',';
                line += WellName(r, c);
                line += ',';
                // Only the role word is written. The name of a named control lives in
                // ControlNames, which is not passed here, so such a well goes out as "other".
                line += RoleName(roles.at(p, WellNumber(r, c, roles.R)));
                line += '\n';
                file.Write(line);
            }
    // The single writes above are not checked; success is what Commit reports.
    return output.Commit(error);
}

std::string LayoutPathOf(const std::string& assayPath)
{
    const size_t slash = assayPath.find_last_of('/');
    const size_t dot = assayPath.find_last_of('.');
    // The dot must belong to the file name and not start it: "a.b/run" and "data/.run" have no
    // extension and get the suffix appended, while "run.1.mtr" loses only its last part and gives
    // "run.1.layout.csv".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? assayPath.substr(0, dot) : assayPath) + ".layout.csv";
}

std::string AnnotationPathOf(const std::string& assayPath)
{
    const std::string layout = LayoutPathOf(assayPath);
    // Cuts the suffix off the layout path again, so the rule for extensions stays in LayoutPathOf
    // alone. If the suffix changes there, it must change here and in DescriptionPathOf too.
    return layout.substr(0, layout.size() - std::string_view(".layout.csv").size()) + ".annotation.tsv";
}

std::string DescriptionPathOf(const std::string& assayPath)
{
    const std::string layout = LayoutPathOf(assayPath);
    return layout.substr(0, layout.size() - std::string_view(".layout.csv").size()) + ".description.txt";
}

std::optional<WellRoles> LayoutOfAssay(const std::string& assayPath, int P, int R, int C, std::string& error)
{
    const std::string path = LayoutPathOf(assayPath);
    struct stat info {};
    // No layout is a valid answer: the default roles come back inside the optional, which callers
    // must tell apart from nullopt, the sign of a failure.
    if (::stat(StagedPath(path).c_str(), &info) != 0)
        return WellRoles{};
    WellRoles roles;
    // The plate numbers go along so that rules naming a plate find it by its number. No
    // ControlNames are asked for, so only the roles come back.
    if (!ReadLayoutFile(path, P, R, C, roles, error, PlateNumbersOf(assayPath, P)))
        return std::nullopt;
    return roles;
}

bool ReadFlags(std::string_view text, std::string_view fileName, std::vector<FlagEntry>& flags,
               std::string& error)
{
    TextLines lines(text, fileName);
    return ReadFlags(lines, fileName, flags, error);
}

bool ReadFlags(TextLines& lines, std::string_view fileName, std::vector<FlagEntry>& flags, std::string& error)
{
    TextLine header;
    char separator = ',';
    std::vector<std::string> names;
    if (!FindHeader(lines, header, separator, names, error)) {
        if (error.empty())
            error = Format("The flag file %s has no header row naming the columns plate and well.", fileName);
        return false;
    }
    const int plateColumn = FindColumn(names, "", {"plate"});
    const int barcodeColumn = FindColumn(names, "", {"barcode"});
    const int wellColumn = FindColumn(names, "", {"well"});
    // "sample" is here another heading for the replicate number and has nothing to do with the
    // role of that name.
    const int replicateColumn = FindColumn(names, "", {"replicate", "sample"});
    const int channelColumn = FindColumn(names, "", {"channel"});
    // Either column can identify the plate, so one of them is enough.
    if (plateColumn < 0 && barcodeColumn < 0) {
        error =
            Format("%s: the header must name the columns plate and well.", FileLine(fileName, header.number));
        return false;
    }
    LineCells cells;
    TextLine line;
    while (lines.Next(line)) {
        if (!SplitLine(cells, line, separator, fileName, error))
            return false;
        auto cell = [&cells](int index) { return cells.At(index); };
        FlagEntry flag;
        flag.line = line.number;
        if (barcodeColumn >= 0)
            flag.barcode = std::string(cell(barcodeColumn));
        // The plate cell may hold a number or a barcode: "7" gives plate 7, "BC17" fails
        // ParseCount and becomes the barcode, and "1.0" is refused below. The reset to 0 keeps the
        // mark for an entry without a plate number.
        if (plateColumn >= 0 && !ParseCount(cell(plateColumn), flag.plate)) {
            flag.plate = 0;
            // A number that is no plate number (1.0, 0) is no barcode either.
            double number = 0.0;
            if (ParseNumber(cell(plateColumn), number) && std::isfinite(number)) {
                error = Format(
                    "%s: the plate \"%s\" is a number but no plate number (a positive whole "
                    "number).",
                    FileLine(fileName, flag.line), cell(plateColumn).substr(0, 40));
                return false;
            }
            // A barcode from its own column takes precedence over text found in the plate cell.
            if (flag.barcode.empty())
                flag.barcode = std::string(cell(plateColumn));
        }
        if (flag.plate == 0 && flag.barcode.empty()) {
            error = Format("%s: the plate is not given.", FileLine(fileName, flag.line));
            return false;
        }
        // Each tuple carries a pointer into `flag`, so both optional numbers share one check and
        // are stored directly. A missing column, an empty cell or `*` leaves 0, which stands for
        // every replicate or channel.
        for (auto [column, value, what] : {std::tuple{replicateColumn, &flag.replicate, "replicate"},
                                           std::tuple{channelColumn, &flag.channel, "channel"}}) {
            if (column < 0 || cell(column).empty() || cell(column) == "*")
                continue;
            if (!ParseCount(cell(column), *value)) {
                error = Format("%s: the %s \"%s\" is not a positive whole number.",
                               FileLine(fileName, flag.line), what, cell(column).substr(0, 40));
                return false;
            }
        }
        std::string wellError;
        // No plate size is known here, so the name is checked for its form only; whoever applies
        // the flags must compare row and column with the plate.
        if (!ParseWellName(cell(wellColumn), flag.row, flag.column, wellError)) {
            error = Format("%s: %s", FileLine(fileName, flag.line), wellError);
            return false;
        }
        flags.push_back(std::move(flag));
    }
    // As in ReadLayoutRules, an empty text means the end was reached; the entries read before a
    // flaw stay in `flags`.
    error = lines.Error();
    return error.empty();
}

}  // namespace orvelle
