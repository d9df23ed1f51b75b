// Delimited text of plate-reader exports.
#include "io/TableText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"

namespace orvelle {

namespace {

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
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

char DetectSeparator(std::string_view line)
{
    if (line.find('\t') != std::string_view::npos)
        return '\t';
    if (line.find(';') != std::string_view::npos)
        return ';';
    return ',';
}

bool LineCells::Split(std::string_view line, char separator)
{
    cells_.clear();
    flawed_ = 0;
    open_ = false;
    // Cells that held "" are unquoted here; never more than the line, so
    // the views into it stay valid.
    unquoted_.clear();
    unquoted_.reserve(line.size());
    size_t i = 0;
    for (;;) {
        // Blanks before a quoted cell do not count.
        size_t j = i;
        while (j < line.size() && line[j] == ' ')
            ++j;
        std::string_view cell;
        if (j < line.size() && line[j] == '"') {
            const size_t start = ++j;
            size_t from = std::string::npos;  // where the cell starts in unquoted_, once it needs it
            size_t close = line.size();       // its closing quote; none: the line's end
            while (j < line.size()) {
                const size_t quote = std::min(line.find('"', j), line.size());
                if (from != std::string::npos)
                    unquoted_.append(line.substr(j, quote - j));
                j = quote;
                if (j == line.size())
                    break;
                if (j + 1 < line.size() && line[j + 1] == '"') {
                    if (from == std::string::npos) {
                        from = unquoted_.size();
                        unquoted_.append(line.substr(start, j - start));
                    }
                    unquoted_ += '"';
                    j += 2;
                    continue;
                }
                close = j++;
                break;
            }
            if (close == line.size())
                open_ = true;
            cell = from != std::string::npos ? std::string_view(unquoted_).substr(from)
                                             : line.substr(start, close - start);
            const size_t end = std::min(line.find(separator, j), line.size());
            if (flawed_ == 0 && !Trim(line.substr(j, end - j), separator).empty())
                flawed_ = cells_.size() + 1;
            j = end;
        } else {
            const size_t end = std::min(line.find(separator, i), line.size());
            cell = Trim(line.substr(i, end - i), separator);
            j = end;
        }
        cells_.push_back(cell);
        if (j >= line.size())
            break;
        i = j + 1;
    }
    return flawed_ == 0 && !open_;
}

std::vector<std::string> SplitCells(std::string_view line, char separator)
{
    LineCells cells;
    cells.Split(line, separator);
    std::vector<std::string> copied;
    copied.reserve(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        copied.emplace_back(cells[i]);
    return copied;
}

bool HoldsControlCharacter(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool SplitLine(LineCells& cells, const TextLine& line, char separator, std::string_view fileName,
               std::string& error)
{
    if (cells.Split(line.text, separator))
        return true;
    const long long number = static_cast<long long>(line.number);
    if (cells.OpenQuote())
        error = Format("%s, line %d: a quoted cell holds a line break; each cell must end on its line.",
                       fileName, number);
    else
        error = Format("%s, line %d: text follows the closing quote of cell %d.", fileName, number,
                       static_cast<long long>(cells.FlawedCell()));
    return false;
}

bool SplitLineWithin(LineCells& cells, const TextLine& line, char separator, size_t headerCells,
                     std::string_view fileName, std::string& error)
{
    if (!SplitLine(cells, line, separator, fileName, error))
        return false;
    if (cells.size() <= headerCells)
        return true;
    error = Format("%s: the line holds %d cells, the header %d.", FileLine(fileName, line.number),
                   static_cast<long long>(cells.size()), static_cast<long long>(headerCells));
    return false;
}

std::string FileLine(std::string_view fileName, size_t line)
{
    return Format("%s, line %d", fileName, static_cast<long long>(line));
}

std::string_view CellAt(const std::vector<std::string>& cells, int index)
{
    return index >= 0 && size_t(index) < cells.size() ? std::string_view(cells[size_t(index)])
                                                      : std::string_view();
}

bool NamesColumn(std::string_view cell, std::string_view wanted, std::initializer_list<const char*> usual)
{
    const std::string name = LowerCase(cell);
    if (!wanted.empty())
        return name == LowerCase(wanted);
    for (const char* candidate : usual)
        if (name == candidate)
            return true;
    return false;
}

bool IsMissingText(std::string_view cell)
{
    auto is = [&cell](size_t i, char lower) { return cell[i] == lower || cell[i] == lower - 'a' + 'A'; };
    switch (cell.size()) {
    case 0:
        return true;
    case 2:
        return is(0, 'n') && is(1, 'a');
    case 3:
        return is(0, 'n') && is(1, 'a') && is(2, 'n');
    default:
        return false;
    }
}

bool ParseMeasurement(std::string_view cell, bool decimalComma, double& value)
{
    if (IsMissingText(cell)) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // A decimal comma is read as a point, in a copy; no number is longer
    // than kLongestNumber.
    char copy[kLongestNumber + 1];
    if (decimalComma && cell.find(',') != std::string_view::npos) {
        while (!cell.empty() && IsBlank(cell.front()))
            cell.remove_prefix(1);
        while (!cell.empty() && IsBlank(cell.back()))
            cell.remove_suffix(1);
        if (cell.size() > sizeof copy)
            return false;
        for (size_t i = 0; i < cell.size(); ++i)
            copy[i] = cell[i] == ',' ? '.' : cell[i];
        cell = std::string_view(copy, cell.size());
    }
    // The one number reader also takes "inf" and "nan" spelled otherwise;
    // neither is a measurement here.
    double parsed = 0.0;
    if (!ParseNumber(cell, parsed) || !std::isfinite(parsed) || std::fabs(parsed) > 1e150)
        return false;
    value = parsed;
    return true;
}

bool ParseCount(std::string_view cell, int& value)
{
    long long parsed = 0;
    if (!ParseInteger(cell, parsed) || parsed < 1 || parsed > 100000000)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

namespace {

// Opens a regular file for reading, not blocking on a FIFO that has no
// writer (such a file is refused). -1, with a message naming the file in
// `error`, when it cannot be read.
int OpenRegularFile(const std::string& path, std::string& error)
{
    const std::string name = FileNameOf(path);
    // Not blocking on a FIFO that has no writer: such a file is refused below.
    // A result gathered into a set that is not yet in place is read from its
    // temporary file.
    const int fd = ::open(StagedPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = Format("The file %s cannot be opened for reading: %s.", path, UnreadableCause(path));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = Format("The file %s is not a regular file.", path);
        return -1;
    }
    if (info.st_size > kLargestText) {
        ::close(fd);
        error = Format("The file %s is too large to import.", path);
        return -1;
    }
    return fd;
}

constexpr size_t kBlock = kLongestLine;

}  // namespace

std::string LineTooLongMessage(std::string_view fileName, size_t line)
{
    return Format("%s, line %d: the line is longer than 1 MiB; no plate-reader export writes such lines.",
                  fileName, static_cast<long long>(line));
}

std::optional<std::string> ReadTextFile(const std::string& path, std::string& error)
{
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    ::fstat(fd, &info);
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = Format("The file %s cannot be read: %s.", path, std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    // A file that shrank while it was read holds what was read.
    text.resize(done);
    return text;
}

TextLines::TextLines(std::string_view text, std::string_view fileName)
    : fileName_(fileName), text_(text), atEnd_(true)
{
}

TextLines::TextLines(int fd, std::string_view fileName) : fd_(fd), fileName_(fileName), atEnd_(false) {}

TextLines::TextLines(TextLines&& other) noexcept
    : fd_(other.fd_),
      fileName_(std::move(other.fileName_)),
      atEnd_(other.atEnd_),
      started_(other.started_),
      number_(other.number_),
      error_(std::move(other.error_)),
      stamp_(other.stamp_),
      digest_(other.digest_),
      tail_(other.tail_),
      read_(other.read_)
{
    // A file's lines are read into the buffer, which moves with them; a
    // text's lines stay in the caller's text.
    if (fd_ >= 0 && !other.text_.empty()) {
        const size_t offset = size_t(other.text_.data() - other.buffer_.data());
        const size_t size = other.text_.size();
        buffer_ = std::move(other.buffer_);
        spare_ = std::move(other.spare_);
        text_ = std::string_view(buffer_).substr(offset, size);
    } else if (fd_ < 0) {
        text_ = other.text_;
    }
    other.fd_ = -1;
}

TextLines::~TextLines()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<TextLines> TextLines::OpenFile(const std::string& path, std::string_view fileName,
                                             std::string& error)
{
    const int fd = OpenRegularFile(path, error);
    if (fd < 0)
        return std::nullopt;
    TextLines lines(fd, fileName);
    struct stat info {};
    ::fstat(fd, &info);
    lines.stamp_ = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
                    std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                    std::int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    return lines;
}

namespace {

std::uint64_t MixWord(std::uint64_t digest, std::uint64_t word)
{
    digest = (digest ^ word) * 0x9E3779B97F4A7C15ull;
    return digest ^ (digest >> 32);
}

}  // namespace

std::uint64_t TextLines::Digest() const
{
    std::uint64_t digest = digest_[0];
    for (size_t lane = 1; lane < kDigestLanes; ++lane)
        digest = MixWord(digest, digest_[lane]);
    return MixWord(MixWord(digest, tail_), read_);
}

void TextLines::AddToDigest(std::string_view bytes)
{
    // Eight bytes at a time, in the order read, the n-th word into lane
    // n % kDigestLanes, so that the lanes mix at the same time; a word cut
    // by the end of a read is finished by the next.
    auto word = [&bytes](size_t i) {
        std::uint64_t w = 0;
        for (int k = 7; k >= 0; --k)
            w = w << 8 | static_cast<unsigned char>(bytes[i + size_t(k)]);
        return w;
    };
    auto lane = [this] { return (read_ / 8) % kDigestLanes; };
    size_t i = 0;
    for (; i < bytes.size() && read_ % 8 != 0; ++i, ++read_) {
        tail_ |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * (read_ % 8));
        if (read_ % 8 == 7) {
            digest_[lane()] = MixWord(digest_[lane()], tail_);
            tail_ = 0;
        }
    }
    if (read_ % 8 != 0)
        return;
    for (; i + 8 <= bytes.size() && lane() != 0; i += 8, read_ += 8)
        digest_[lane()] = MixWord(digest_[lane()], word(i));
    for (; i + 8 * kDigestLanes <= bytes.size(); i += 8 * kDigestLanes, read_ += 8 * kDigestLanes)
        for (size_t l = 0; l < kDigestLanes; ++l)
            digest_[l] = MixWord(digest_[l], word(i + 8 * l));
    for (; i + 8 <= bytes.size(); i += 8, read_ += 8)
        digest_[lane()] = MixWord(digest_[lane()], word(i));
    for (; i < bytes.size(); ++i, ++read_)
        tail_ |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * (read_ % 8));
}

bool TextLines::ReadBlock(size_t size)
{
    // Keep the unfinished line, then add the bytes read after it. The
    // buffer only grows, so that a reading of large texts does not clear
    // it anew for every one.
    const size_t kept = text_.size();
    if (kept > 0 && text_.data() != buffer_.data())
        std::memmove(buffer_.data(), text_.data(), kept);
    if (buffer_.size() < kept + size)
        buffer_.resize(kept + size);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + kept, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = Format("The file %s cannot be read: %s.", fileName_, std::strerror(errno));
            text_ = std::string_view(buffer_.data(), kept);
            return false;
        }
        if (got == 0)
            atEnd_ = true;
        AddToDigest(std::string_view(buffer_.data() + kept, static_cast<size_t>(got)));
        text_ = std::string_view(buffer_.data(), kept + static_cast<size_t>(got));
        return true;
    }
}

bool TextLines::Begin()
{
    while (!started_) {
        // The byte-order mark needs the first three bytes.
        if (text_.size() < 3 && !atEnd_) {
            if (!ReadBlock(kBlock))
                return false;
            continue;
        }
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            text_.remove_prefix(3);
        started_ = true;
    }
    return true;
}

bool TextLines::NextText(std::string_view& text, size_t size)
{
    if (!Begin())
        return false;
    if (fd_ >= 0) {
        // What follows the text given last moves to the spare buffer, which
        // becomes the one read into; the text given last stays where it is.
        if (spare_.capacity() < kBlock)
            spare_.reserve(kBlock);
        if (spare_.size() < text_.size())
            spare_.resize(text_.size());
        std::memcpy(spare_.data(), text_.data(), text_.size());
        std::swap(buffer_, spare_);
        text_ = std::string_view(buffer_.data(), text_.size());
    }
    size = std::max<size_t>(size, 1);
    for (;;) {
        if (text_.size() < size && !atEnd_) {
            if (!ReadBlock(size - text_.size()))
                return false;
            continue;
        }
        if (text_.empty())
            return false;  // the end
        size_t cut = 0;
        if (atEnd_ && text_.size() <= size) {
            cut = text_.size();
        } else {
            // After the last line end among the first `size` bytes; a CR
            // ends its line only once the byte after it is read.
            const std::string_view window = text_.substr(0, size);
            const size_t lf = window.rfind('\n');
            if (lf != std::string_view::npos) {
                cut = lf + 1;
            } else {
                const size_t cr = window.rfind('\r');
                if (cr != std::string_view::npos && cr + 1 < text_.size())
                    cut = cr + (text_[cr + 1] == '\n' ? 2 : 1);
                else if (cr != std::string_view::npos && atEnd_)
                    cut = cr + 1;
            }
        }
        if (cut == 0) {
            // No line ends in the window: to the end of the first line,
            // once it is read.
            const size_t end = text_.find_first_of("\r\n");
            if (end != std::string_view::npos && (end + 1 < text_.size() || atEnd_)) {
                cut = end + (text_.substr(end, 2) == "\r\n" ? 2 : 1);
            } else if (atEnd_ || text_.size() > kBlock) {
                cut = text_.size();  // the last line, or one too long, which the reader refuses
            } else {
                size = text_.size() + kBlock;
                continue;
            }
        }
        text = text_.substr(0, cut);
        text_.remove_prefix(cut);
        return true;
    }
}

std::string_view TextLines::Start(size_t size)
{
    if (fd_ < 0)
        return text_.substr(0, size);
    // Read apart from the blocks that Next() reads.
    start_.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd_, start_.data() + done, size - done, off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    start_.resize(done);
    return start_;
}

bool TextLines::Next(TextLine& line)
{
    if (!Begin())
        return false;
    for (;;) {
        size_t end = 0;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r')
            ++end;
        // A CR at the end of what is read may be followed by an LF.
        const bool complete = end < text_.size() && (text_[end] == '\n' || end + 1 < text_.size() || atEnd_);
        if (!complete && !(end == text_.size() && atEnd_)) {
            if (end > kBlock) {
                error_ = LineTooLongMessage(fileName_, number_ + 1);
                return false;
            }
            if (!ReadBlock(kBlock))
                return false;
            continue;
        }
        if (text_.empty())
            return false;  // the end
        const std::string_view found = text_.substr(0, end);
        size_t next = end + 1;
        if (end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n')
            ++next;
        text_.remove_prefix(std::min(next, text_.size()));
        ++number_;
        if (found.size() > kBlock) {
            error_ = LineTooLongMessage(fileName_, number_);
            return false;
        }
        bool blank = true;
        for (char c : found)
            if (!IsBlank(c)) {
                blank = false;
                break;
            }
        if (blank)
            continue;
        line = {number_, found};
        return true;
    }
}

}  // namespace orvelle
