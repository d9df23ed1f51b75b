// Delimited text of plate-reader exports.
#include "plates/TableText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "compute/OutputGuard.h"
#include "compute/TextFiles.h"
#include "core/TextFormat.h"

namespace orvelle {

namespace {

// Turns a plate-reader export into lines, cells and numbers. ReadTextFile loads the whole file,
// SplitLines cuts it into numbered views, and DetectSeparator and SplitCells part a line into
// cells, which FindColumn and CellAt then look up and the Parse functions convert. The lines are
// views into the loaded text, so that text must outlive them. QuotedCellsEndOnTheirLine walks a
// line by the same quoting rules as SplitCells, so a change to one must be made in the other.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text, char separator)
{
    // A tab that parts cells is no blank inside them.
    auto blank = [separator](char c) { return c == ' ' || (c == '\t' && separator != '\t'); };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// An import holds the text of its files in memory; a file beyond this is
// no plate-reader export.
constexpr off_t kLargestText = off_t(1) << 32;

}  // namespace

std::vector<TextLine> SplitLines(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<TextLine> lines;
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        // Counted before the blank test, so messages give the number an editor shows: in "a\n\nb"
        // the line "b" is number 3 though it is the second one returned.
        ++number;
        const std::string_view line = text.substr(start, end - start);
        bool blank = true;
        for (char c : line)
            if (!IsBlank(c)) {
                blank = false;
                break;
            }
        if (!blank)
            lines.push_back({number, line});
        // Steps over the CR of a CRLF so that the pair ends one line, not two; otherwise each CRLF
        // would add one to the numbers after it.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// The order matters where decimal commas occur: "1,5;2,5" holds both marks and must be parted at
// the ';'. A line with none of the three gets ',' and so becomes a single cell.
char DetectSeparator(std::string_view line)
{
    if (line.find('\t') != std::string_view::npos)
        return '\t';
    if (line.find(';') != std::string_view::npos)
        return ';';
    return ',';
}

// Gives at least one cell, an empty one for an empty line. Blanks inside quotes are kept, while
// unquoted cells are trimmed.
std::vector<std::string> SplitCells(std::string_view line, char separator)
{
    std::vector<std::string> cells;
    size_t i = 0;
    for (;;) {
        // Blanks before a quoted cell do not count.
        size_t j = i;
        while (j < line.size() && line[j] == ' ')
            ++j;
        std::string cell;
        if (j < line.size() && line[j] == '"') {
            ++j;
            while (j < line.size()) {
                if (line[j] == '"') {
                    // A doubled quote stands for one and does not close the cell: "a""b" in quotes
                    // reads as a"b.
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        cell += '"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                cell += line[j++];
            }
            // Whatever stands between the closing quote and the next separator is dropped, so the
            // next cell starts in the right place.
            while (j < line.size() && line[j] != separator)
                ++j;
        } else {
            // With no separator left, find gives npos, and the minimum turns that into the end of
            // the line.
            const size_t end = std::min(line.find(separator, i), line.size());
            cell = std::string(Trim(line.substr(i, end - i), separator));
            j = end;
        }
        cells.push_back(std::move(cell));
        if (j >= line.size())
            break;
        // A separator at the very end leaves i at the line's size, and one more round adds the
        // empty last cell: "a," gives "a" and "".
        i = j + 1;
    }
    return cells;
}

namespace {

// True when the line ends inside a quoted cell, read as SplitCells reads it.
bool EndsInsideQuotes(std::string_view line, char separator)
{
    size_t i = 0;
    while (i < line.size()) {
        size_t j = i;
        while (j < line.size() && line[j] == ' ')
            ++j;
        if (j < line.size() && line[j] == '"') {
            ++j;
            for (;;) {
                if (j >= line.size())
                    return true;
                if (line[j] == '"') {
                    if (j + 1 < line.size() && line[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        }
        // Searches from j, past any quoted part, so a separator inside quotes does not start a new
        // cell.
        const size_t end = line.find(separator, j);
        if (end == std::string_view::npos)
            return false;
        i = end + 1;
    }
    return false;
}

}  // namespace

bool QuotedCellsEndOnTheirLine(const std::vector<TextLine>& lines, std::string_view fileName, char separator,
                               std::string& error)
{
    for (const TextLine& line : lines)
        if (EndsInsideQuotes(line.text, separator != 0 ? separator : DetectSeparator(line.text))) {
            error = Format("%s, line %d: a quoted cell holds a line break; each cell must end on its line.",
                           fileName, static_cast<long long>(line.number));
            return false;
        }
    return true;
}

std::string_view CellAt(const std::vector<std::string>& cells, int index)
{
    // The view points into `cells` and holds only while that vector is unchanged. The sign is
    // tested before the cast, which would turn -1 into a huge index.
    return index >= 0 && size_t(index) < cells.size() ? std::string_view(cells[size_t(index)])
                                                      : std::string_view();
}

int FindColumn(const std::vector<std::string>& header, std::string_view wanted,
               std::initializer_list<const char*> usual)
{
    const std::string lowerWanted = LowerCase(wanted);
    for (size_t i = 0; i < header.size(); ++i) {
        const std::string name = LowerCase(header[i]);
        if (!wanted.empty()) {
            if (name == lowerWanted)
                return static_cast<int>(i);
            // A column asked for by name is never replaced by a usual one; without a match the
            // result is -1.
            continue;
        }
        // Header order decides, not the order of `usual`: the leftmost column bearing any of the
        // names wins.
        for (const char* candidate : usual)
            if (name == candidate)
                return static_cast<int>(i);
    }
    return -1;
}

bool IsMissingText(std::string_view cell)
{
    const std::string lower = LowerCase(cell);
    return lower.empty() || lower == "na" || lower == "nan";
}

bool ParseMeasurement(std::string_view cell, bool decimalComma, double& value)
{
    if (IsMissingText(cell)) {
        // A missing cell is a success, so callers must test the value for nan to tell it from a
        // number. On false, `value` keeps what it held.
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    std::string text(cell);
    if (decimalComma)
        for (char& c : text)
            if (c == ',')
                c = '.';
    // The one number reader also takes "inf" and "nan" spelled otherwise;
    // neither is a measurement here.
    double parsed = 0.0;
    // A value at the limit squares to 1e300, which leaves room below the double's maximum of about
    // 1.8e308 for sums of many squares.
    if (!ParseNumber(text, parsed) || !std::isfinite(parsed) || std::fabs(parsed) > 1e150)
        return false;
    value = parsed;
    return true;
}

bool ParseCount(std::string_view cell, int& value)
{
    long long parsed = 0;
    // The upper bound also keeps the narrowing to int below exact; 0 and negative numbers are
    // refused.
    if (!ParseInteger(cell, parsed) || parsed < 1 || parsed > 100000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    // Only ASCII letters change, whatever the locale, so the bytes of UTF-8 letters pass through
    // untouched and match only in the same case.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string& error)
{
    const std::string name = FileNameOf(path);
    // Not blocking on a FIFO that has no writer: such a file is refused below.
    // A result gathered into a set that is not yet in place is read from its
    // temporary file.
    const int fd = ::open(StagedPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = Format("The file %s cannot be opened: %s.", path, std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the very one that is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = Format("The file %s is not a regular file.", path);
        return std::nullopt;
    }
    if (info.st_size > kLargestText) {
        ::close(fd);
        error = Format("The file %s is too large to import.", path);
        return std::nullopt;
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is made before the close, which may itself change errno.
            error = Format("The file %s cannot be read: %s.", path, std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        // End of file before the expected size. Bytes appended after the size was taken are not
        // read, as the loop stops at that size.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // A file that shrank while it was read holds what was read.
    text.resize(done);
    return text;
}

}  // namespace orvelle
