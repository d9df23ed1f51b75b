// Plain-text input and output files of the computations.
//
// An input file is read whole into memory once and then scanned number by
// number; numbers are separated by any white space and line structure carries
// no meaning, as for the C library's formatted input. An output file collects
// its text in a buffer and reports, when it is closed, whether everything
// reached the disk.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace orvelle {

// Scans white-space separated numbers from a text.
class NumberScanner {
public:
    enum class Status { Ok, End, NotANumber };

    explicit NumberScanner(std::string_view text = {});

    // Each reads the next token as a whole; a token that is not entirely a
    // number of the asked kind gives NotANumber and is left unread.
    Status NextInt(long long& value);
    Status NextDouble(double& value);
    Status NextFloat(float& value);

    // The token that the last NotANumber refused, cut to a readable length.
    std::string LastToken() const;
    void Rewind();
    // The bytes not yet scanned. Every number takes at least one of them and
    // is parted from the next by at least one more, so they hold at most
    // (Remaining() + 1) / 2 numbers.
    size_t Remaining() const { return text_.size() - position_; }

private:
    std::string_view Token();

    std::string_view text_;
    size_t position_ = 0;
    size_t tokenStart_ = 0;
    size_t tokenEnd_ = 0;
};

// A whole input file in memory.
class InputText {
public:
    // Nothing when the file cannot be opened and read (missing, a directory,
    // no permission).
    static std::optional<InputText> Open(const std::string& path);

    NumberScanner Scanner() const { return NumberScanner(Body()); }
    // The text after a UTF-8 byte-order mark, if the file starts with one.
    std::string_view Body() const;

private:
    std::string content_;
};

// An output text file, created (or emptied) when it is opened.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }

    // The buffer that callers append formatted text to; it is written out as
    // it grows.
    std::string& Buffer() { return buffer_; }
    void Write(std::string_view text) { buffer_ += text; FlushIfLarge(); }
    void FlushIfLarge() { if (buffer_.size() >= kFlushSize) Flush(); }

    // Writes what is left and closes. False when any write failed.
    bool Close();
    // The system's error code of the first write or close that failed (such
    // as ENOSPC), 0 when none failed or the system gave none. A failure in
    // an early write is followed by calls that may succeed or fail for
    // another reason, so errno after Close need not tell why.
    int Error() const { return error_; }

private:
    static constexpr size_t kFlushSize = 1 << 20;
    void Flush();
    void Failed();

    std::FILE* file_ = nullptr;
    std::string buffer_;
    bool failed_ = false;
    int error_ = 0;
};

// The file-name part of a path.
std::string FileNameOf(std::string_view path);

}  // namespace orvelle
