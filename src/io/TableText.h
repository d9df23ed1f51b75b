// Delimited text as plate readers and LIMS export it: lines of cells.
//
// The import, layout and flag readers share these: lines end in LF, CRLF or
// CR; cells are parted by a tab, a ';' or a ','; a cell may be quoted with
// '"' ("" inside stands for one quote); blanks around a cell do not count.
// When ';' parts the cells, a decimal comma is accepted in numbers, as
// spreadsheets write them in much of Europe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CsvCells.h"

namespace orvelle {

struct TextLine {
    size_t number = 0;  // 1-based, for messages
    std::string_view text;
};

// The lines of a text (a UTF-8 byte-order mark at its start is skipped);
// lines holding only blanks are left out.
std::vector<TextLine> SplitLines(std::string_view text);

// What tells a file apart from the same path written anew: the file it
// is, its size and its times of change, as they stood when it was opened.
struct FileStamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// The lines of a text in memory or of a file, one at a time, as SplitLines
// gives them. A file is read block by block, so that a reader holds one
// block and the line it is at, never the whole file; a line longer than a
// block (1 MiB) is refused, for no plate-reader export writes one.
constexpr size_t kLongestLine = size_t(1) << 20;
// The message refusing such a line.
std::string LineTooLongMessage(std::string_view fileName, size_t line);

class TextLines {
public:
    // The lines of `text`, which must outlive the reader; `fileName` names
    // it in messages.
    TextLines(std::string_view text, std::string_view fileName);
    // The lines of the regular file at `path`. Nothing, with a message
    // naming the file in `error`, as ReadTextFile refuses it.
    static std::optional<TextLines> OpenFile(const std::string& path, std::string_view fileName,
                                             std::string& error);
    TextLines(TextLines&& other) noexcept;
    TextLines& operator=(TextLines&&) = delete;
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;
    ~TextLines();

    // The next line holding more than blanks; its text stays valid until
    // the next call. False at the end and on a flaw, which `Error()` then
    // names (empty at the end).
    bool Next(TextLine& line);
    const std::string& Error() const { return error_; }
    // The complete lines ahead as one text, for a reader that cuts it into
    // blocks of its own: about `size` bytes (fewer at the end, more when a
    // line runs past it), ending at a line end; blank lines are kept in it.
    // A line longer than kLongestLine may come cut short, for the reader to
    // refuse. The text stays valid while the next one is read, so that a
    // reader may read one while it works on the other: until the second
    // call after. Its first line is line LinesGiven() + 1 (the lines before
    // it are counted with CountLines). False at the end and on a read
    // error, which Error() then names.
    bool NextText(std::string_view& text, size_t size);
    void CountLines(size_t count) { number_ += count; }
    size_t LinesGiven() const { return number_; }
    // The first `size` bytes of the text, before the first Next(); a file's
    // are read apart, so Next() still starts at the beginning.
    std::string_view Start(size_t size);
    // A file's stamp when it was opened.
    const FileStamp& Stamp() const { return stamp_; }
    // A digest of the bytes read so far, however the reads cut them: two
    // readings of a file to its end give the same digest only when they
    // read the same bytes, but for a chance of one in 2^64.
    std::uint64_t Digest() const;

private:
    TextLines(int fd, std::string_view fileName);
    // Reads up to `size` more bytes after what is not yet given out.
    bool ReadBlock(size_t size);
    // Skips a byte-order mark at the start; false on a read error.
    bool Begin();
    void AddToDigest(std::string_view bytes);

    int fd_ = -1;
    std::string fileName_;
    std::string buffer_;     // a file's block and the unfinished line before it; never shrinks
    std::string spare_;      // the text NextText gave last, while the next is read into buffer_
    std::string_view text_;  // what is read and not yet given out, in buffer_ or the caller's text
    bool atEnd_ = true;      // nothing more to read
    bool started_ = false;   // the byte-order mark is behind
    size_t number_ = 0;
    std::string error_;
    std::string start_;  // a file's start, for Start()
    FileStamp stamp_;
    static constexpr size_t kDigestLanes = 4;
    std::array<std::uint64_t, kDigestLanes> digest_{};
    std::uint64_t tail_ = 0;  // the bytes of an unfinished word of the digest
    size_t read_ = 0;         // bytes read
};

// The cells of one line as views into it, so that a reader of a long
// table copies no cell; valid until the next Split or until the line goes.
class LineCells {
public:
    // Splits `line` as SplitCells does. False when a quoted cell has text
    // after its closing quote (its number, 1-based, is then FlawedCell();
    // the text is dropped) or has no closing quote (OpenQuote()).
    bool Split(std::string_view line, char separator);
    size_t size() const { return cells_.size(); }
    std::string_view operator[](size_t index) const { return cells_[index]; }
    // Cell `index`, empty when the line is shorter (or index is -1).
    std::string_view At(int index) const
    {
        return index >= 0 && size_t(index) < cells_.size() ? cells_[size_t(index)] : std::string_view();
    }
    size_t FlawedCell() const { return flawed_; }
    bool OpenQuote() const { return open_; }

private:
    std::vector<std::string_view> cells_;
    std::string unquoted_;  // the cells that held "" inside, unquoted
    size_t flawed_ = 0;
    bool open_ = false;  // a quoted cell runs to the end of the line
};

// True when `text` holds a control character (below the space, or DEL):
// such a barcode or name would break the pictures and tables it appears in.
bool HoldsControlCharacter(std::string_view text);

// The separator of a header line: a tab when it holds one, else ';' when it
// holds one, else ','.
char DetectSeparator(std::string_view line);

// The cells of a line, trimmed and unquoted.
std::vector<std::string> SplitCells(std::string_view line, char separator);

// Splits a line of a reader's file into `cells`; false, with a message
// naming the file and the line, when a quoted cell has text after its
// closing quote, or runs on past the end of its line (a line break in a
// cell is taken for the end of the row by every reader here, so the cells
// after it would be read wrong).
bool SplitLine(LineCells& cells, const TextLine& line, char separator, std::string_view fileName,
               std::string& error);

// SplitLine, then false with a message naming the file and the line when
// the line holds more cells than the header's `headerCells`: a value or a
// well cut in two by the separator, or a column the reader would drop.
bool SplitLineWithin(LineCells& cells, const TextLine& line, char separator, size_t headerCells,
                     std::string_view fileName, std::string& error);

// "FILE, line N": where a reader's message points.
std::string FileLine(std::string_view fileName, size_t line);

// Cell `index` of a line, empty when the line is shorter (or index is -1).
std::string_view CellAt(const std::vector<std::string>& cells, int index);

// True when a header cell is named `wanted` (any case) or, when `wanted`
// is empty, any of `usual` (lower case).
bool NamesColumn(std::string_view cell, std::string_view wanted, std::initializer_list<const char*> usual);
// The index of the first cell of `header` (a vector of cells or LineCells)
// that NamesColumn; -1 when there is none.
template <class Cells>
int FindColumn(const Cells& header, std::string_view wanted, std::initializer_list<const char*> usual)
{
    for (size_t i = 0; i < header.size(); ++i)
        if (NamesColumn(header[i], wanted, usual))
            return static_cast<int>(i);
    return -1;
}

// True for the texts that stand for a missing measurement: nothing, NA,
// NaN, nan (any case).
bool IsMissingText(std::string_view cell);

// Reads a measurement: a finite decimal number (a decimal comma when
// `decimalComma`), or a missing one as nan. False for anything else and
// for values beyond 1e150 in magnitude, whose squares would overflow the
// plate statistics.
bool ParseMeasurement(std::string_view cell, bool decimalComma, double& value);

// A positive whole number of a cell (plate, replicate, channel numbers).
bool ParseCount(std::string_view cell, int& value);

// The lower-case form of a header cell, for matching column names.
std::string LowerCase(std::string_view text);

// The whole text of a regular file. Nothing, with a message naming the file
// in `error`, when it cannot be read (missing, not a regular file such as a
// FIFO or a device, or larger than an import can hold).
std::optional<std::string> ReadTextFile(const std::string& path, std::string& error);

}  // namespace orvelle
