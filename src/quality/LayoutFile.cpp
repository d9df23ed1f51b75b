// Interim layout reader of the quality commands (see LayoutFile.h).
#include "quality/LayoutFile.h"

#include <cctype>
#include <fstream>

#include "compute/AssayFile.h"
#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"

namespace orvelle {

namespace {

// Turns the text of a layout file into one role per well, checked against the assay's dimensions.
// ReadLayoutOption starts with all wells as samples, then splits each line into plate, well and
// role and overwrites the wells it names, so a later line wins over an earlier one. The dimensions
// come from the assay's header, which LayoutForAssay reads first. The first bad line ends the
// reading with a message.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string Lower(std::string text)
{
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// "B07" gives row 2, column 7; false for anything that is not a well name.
bool ParseWell(const std::string& name, int& row, int& column)
{
    size_t i = 0;
    long long r = 0;
    while (i < name.size() && std::isalpha(static_cast<unsigned char>(name[i]))) {
        // Letters count in base 26 without a zero: B is 2, Z is 26, AA is 1 * 26 + 1 = 27. The
        // limit, tested after each letter, keeps a long name from overflowing and the result
        // within int.
        r = r * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
        if (r > 1000000)
            return false;
        ++i;
    }
    long long c = 0;
    if (i == 0 || !ParseInteger(name.substr(i), c) || c < 1 || c > 1000000)
        return false;
    row = int(r);
    column = int(c);
    return true;
}

// The comparison is exact, so the caller passes lower-case text; `role` is untouched when nothing
// matches.
bool ParseRole(const std::string& text, WellRole& role)
{
    static const std::pair<const char*, WellRole> kRoles[] = {
        {"sample", WellRole::Sample}, {"neg", WellRole::Negative}, {"pos", WellRole::Positive},
        {"empty", WellRole::Empty}, {"other", WellRole::Other}};
    for (const auto& [name, value] : kRoles)
        if (text == name) {
            role = value;
            return true;
        }
    return false;
}

}  // namespace

bool ReadLayoutOption(const std::string& path, int P, int R, int C, WellRoles& roles, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = Format("The layout file %s cannot be opened", path);
        return false;
    }
    roles = WellRoles{P, R, C, std::vector<WellRole>(size_t(P) * size_t(R) * size_t(C), WellRole::Sample)};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // A spreadsheet may save the file with a byte-order mark.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        line = Trim(line);
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        // Runs once more after the last comma, so a trailing comma yields an empty field and the
        // line is refused for having four.
        for (size_t start = 0;;) {
            const size_t comma = line.find(',', start);
            fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        auto refuse = [&](const std::string& why) {
            error = Format("The layout file %s, line %d: %s", path, number, why);
            return false;
        };
        if (fields.size() != 3)
            return refuse("a line holds plate,well,role");
        if (number == 1 && Lower(fields[0]) == "plate")
            continue;
        // 0 stands for "*" from here on. A written 0 cannot be confused with it, because the range
        // check refuses it.
        long long plate = 0;
        if (fields[0] != "*" && (!ParseInteger(fields[0], plate) || plate < 1 || plate > P))
            return refuse(Format("\"%s\" is no plate of the assay (1 to %d, or * for every plate)", fields[0], P));
        int row = 0, column = 0;
        if (!ParseWell(fields[1], row, column) || row > R || column > C)
            return refuse(Format("\"%s\" is no well of a plate of %d x %d wells", fields[1], R, C));
        WellRole role;
        if (!ParseRole(Lower(fields[2]), role))
            return refuse(Format("\"%s\" is no role (sample, neg, pos, empty or other)", fields[2]));
        // Wells are numbered down the columns, from 1: with 8 rows, B07 is (7 - 1) * 8 + 2 = 50.
        // On plate 2 of 8 x 12 wells its role is at index 96 + 49 = 145.
        const int well = (column - 1) * R + row;
        for (int p = plate == 0 ? 1 : int(plate); p <= (plate == 0 ? P : int(plate)); ++p)
            roles.roles[size_t(p - 1) * size_t(R) * size_t(C) + size_t(well - 1)] = role;
    }
    return true;
}

// Without a layout path this succeeds with empty roles before the assay is even opened, so a
// missing assay is not reported here.
bool LayoutForAssay(const std::string& layoutPath, const std::string& assayPath, WellRoles& roles,
                    std::string& error)
{
    roles = {};
    if (layoutPath.empty())
        return true;
    std::optional<InputText> input = InputText::Open(assayPath);
    if (!input) {
        error = Format("%s: %s", assayPath, kNoInputFile);
        return false;
    }
    NumberScanner scanner = input->Scanner();
    Assay assay;
    if (!ReadAssayHeader(scanner, FileNameOf(assayPath), assay, error))
        return false;
    return ReadLayoutOption(layoutPath, assay.P, assay.R, assay.C, roles, error);
}

std::string LayoutPathBeside(const std::string& assayPath)
{
    const size_t slash = assayPath.find_last_of('/');
    const size_t dot = assayPath.find_last_of('.');
    // A dot counts only inside the file name and not as its first character after a slash:
    // "runs.v1/a" and "runs/.a" keep their whole path, while "runs/a.b.mtr" gives
    // "runs/a.b.layout.csv".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? assayPath.substr(0, dot) : assayPath) + ".layout.csv";
}

}  // namespace orvelle
