// Plain-text input and output files of the computations.
//
// An input file is scanned number by number, read in blocks so that only a
// small part of its text is in memory at a time; numbers are separated by any
// white space and line structure carries no meaning, as for the C library's
// formatted input. An output file collects
// its text in a buffer, writes it out as it grows and reports, when it is
// closed, whether everything reached the disk.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace orvelle {

// Scans white-space separated numbers from a text, or from a file block by
// block.
class NumberScanner {
public:
    enum class Status { Ok, End, NotANumber };

    explicit NumberScanner(std::string_view text = {});
    // Reads the open file `fd` of `size` bytes from its start, skipping a
    // UTF-8 byte-order mark. The file must stay open while the scanner is used.
    NumberScanner(int fd, std::uint64_t size);

    // Each reads the next token as a whole; a token that is not entirely a
    // number of the asked kind (or is longer than any number) gives
    // NotANumber and is left unread.
    Status NextInt(long long& value);
    Status NextDouble(double& value);
    Status NextFloat(float& value);

    // The token that the last NotANumber refused, cut to a readable length.
    std::string LastToken() const;
    // Starts again at the beginning of the text or file.
    void Rewind();
    // Where the next token would be looked for: a byte offset from the start
    // of the text or file (the byte-order mark counts), and the size of the
    // whole. The block reader of assay values reads from there on by itself.
    std::uint64_t Offset() const;
    std::uint64_t Size() const;
    // Up to `length` bytes from `offset` on (fewer at the end): a view of the
    // text, or of `storage` filled from the file. Safe to call from several
    // threads at once, since it leaves the scanner as it is.
    std::string_view Bytes(std::uint64_t offset, size_t length, std::string& storage) const;
    // Goes on scanning from `offset`, as if everything before it was read.
    void SkipTo(std::uint64_t offset);
    // The bytes not yet scanned. Every number takes at least one of them and
    // is parted from the next by at least one more, so they hold at most
    // (Remaining() + 1) / 2 numbers.
    std::uint64_t Remaining() const;

private:
    static constexpr size_t kBlock = 1 << 20;
    // A number shorter than this never needs a refill in the middle.
    static constexpr size_t kLookahead = 64;

    bool Streaming() const { return fd_ >= 0; }
    std::string_view View() const { return Streaming() ? std::string_view(buffer_) : text_; }
    // Drops the bytes before `keep`, appends the next block of the file.
    // False when the file has no more.
    bool Refill(size_t keep);
    std::string_view Token();
    // Reads the next token whole with `parse`; the common tail of the Next calls.
    template <class T, class Parse>
    Status NextToken(T& value, Parse parse);

    std::string_view text_;
    size_t position_ = 0;
    size_t tokenStart_ = 0;
    size_t tokenEnd_ = 0;

    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::uint64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    std::uint64_t readOffset_ = 0;    // file offset of the next block
    bool atEnd_ = true;
    std::string buffer_;
};

// An input file, open for reading.
class InputText {
public:
    // Nothing when the file cannot be opened for reading (missing, a
    // directory, no permission).
    static std::optional<InputText> Open(const std::string& path);

    InputText(InputText&& other) noexcept;
    InputText& operator=(InputText&& other) noexcept;
    InputText(const InputText&) = delete;
    InputText& operator=(const InputText&) = delete;
    ~InputText();

    // A scanner from the start of the file; several may read it at once.
    NumberScanner Scanner() const { return NumberScanner(fd_, size_); }

private:
    InputText(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// An output text file on a descriptor that it owns (the one writer of
// result files, OutputGuard.h, creates the file and hands it over). Text is
// collected in a buffer that goes to the disk whenever it has grown large
// and when the file is closed, so writing a result takes little memory
// whatever its size.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Takes over `fd`, open for writing.
    void Open(int fd);
    bool IsOpen() const { return fd_ >= 0; }

    void Write(std::string_view text)
    {
        buffer_ += text;
        FlushIfLarge();
    }
    void Write(char c)
    {
        buffer_ += c;
        FlushIfLarge();
    }
    // "%*d": the integer right-aligned in at least `width` characters.
    void WriteInt(long long value, int width = 0);
    // "%.*f": fixed point with `decimals` decimals.
    void WriteFixed(double value, int decimals = 6);

    // Writes what is left and closes. False when any write failed.
    bool Close();
    // The system's error code of the first write or close that failed (such
    // as ENOSPC), 0 when none failed or the system gave none. A failure in
    // an early write is followed by calls that may succeed or fail for
    // another reason, so errno after Close need not tell why.
    int Error() const { return error_; }

private:
    static constexpr size_t kFlushSize = 1 << 20;
    void FlushIfLarge()
    {
        if (buffer_.size() >= kFlushSize)
            Flush();
    }
    void Flush();
    void Failed(int code);

    int fd_ = -1;
    std::string buffer_;
    bool failed_ = false;
    int error_ = 0;
};

// A token as a message shows it: cut to a readable length, bytes that are
// not printable ASCII as '?'.
std::string ShownToken(std::string_view token);

// The file-name part of a path.
std::string FileNameOf(std::string_view path);

}  // namespace orvelle
