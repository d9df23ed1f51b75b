// Reading whole text files and scanning their numbers; buffered output.
#include "io/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "core/TextFormat.h"
#include "io/OutputGuard.h"

namespace orvelle {

namespace {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

NumberScanner::NumberScanner(std::string_view text) : text_(text) {}

NumberScanner::NumberScanner(int fd, std::uint64_t size) : fd_(fd), fileSize_(size)
{
    Rewind();
}

bool NumberScanner::Refill(size_t keep)
{
    buffer_.erase(0, keep);
    bufferOffset_ += keep;
    position_ -= keep;
    tokenStart_ = tokenStart_ >= keep ? tokenStart_ - keep : 0;
    tokenEnd_ = tokenEnd_ >= keep ? tokenEnd_ - keep : 0;
    if (atEnd_)
        return false;
    const size_t old = buffer_.size();
    buffer_.resize(old + kBlock);
    ssize_t n;
    do
        n = ::pread(fd_, buffer_.data() + old, kBlock, static_cast<off_t>(readOffset_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        // The end of the file, or a read error: the text ends here, and a
        // reader that expected more says the file is incomplete.
        buffer_.resize(old);
        atEnd_ = true;
        return false;
    }
    buffer_.resize(old + static_cast<size_t>(n));
    readOffset_ += static_cast<std::uint64_t>(n);
    return true;
}

std::string_view NumberScanner::Token()
{
    for (;;) {
        const std::string_view view = View();
        size_t i = position_;
        while (i < view.size() && IsSpace(view[i]))
            ++i;
        // A token longer than any number is cut one byte past the longest,
        // so that it is refused without being read to its end.
        const size_t limit = std::min(view.size(), i + size_t(kLongestNumber) + 1);
        size_t end = i;
        while (end < limit && !IsSpace(view[end]))
            ++end;
        if (end == view.size() && Streaming() && !atEnd_) {
            // The token (or the white space before one) may go on in the
            // next block.
            position_ = i;
            Refill(i);
            continue;
        }
        tokenStart_ = i;
        tokenEnd_ = end;
        return view.substr(i, end - i);
    }
}

template <class T, class Parse>
NumberScanner::Status NumberScanner::NextToken(T& value, Parse parse)
{
    std::string_view token = Token();
    if (token.empty())
        return Status::End;
    if (!parse(token, value))
        return Status::NotANumber;
    position_ = tokenEnd_;
    return Status::Ok;
}

NumberScanner::Status NumberScanner::NextInt(long long& value)
{
    return NextToken(value, [](std::string_view token, long long& v) { return ParseWhole(token, v); });
}

NumberScanner::Status NumberScanner::NextDouble(double& value)
{
    std::string_view view = View();
    size_t i = position_;
    while (i < view.size() && IsSpace(view[i]))
        ++i;
    if (Streaming() && !atEnd_ && view.size() - i < kLookahead) {
        position_ = i;
        Refill(i);
        view = View();
        i = position_;
    }
    const char* const begin = view.data();
    const char* const end = begin + view.size();
    if (i < view.size()) {
        const char* after = ScanReal(begin + i, end, value);
        // A number that reaches the end of a block may go on in the next.
        if (after != nullptr && (after < end || !Streaming() || atEnd_)) {
            position_ = static_cast<size_t>(after - begin);
            return Status::Ok;
        }
    }
    return NextToken(value, [](std::string_view token, double& v) { return ParseReal(token, v); });
}

NumberScanner::Status NumberScanner::NextFloat(float& value)
{
    return NextToken(value, [](std::string_view token, float& v) { return ParseReal(token, v); });
}

std::string NumberScanner::LastToken() const
{
    return ShownToken(View().substr(tokenStart_, tokenEnd_ - tokenStart_));
}

std::string ShownToken(std::string_view token)
{
    constexpr size_t kShown = 20;
    std::string shown(token.substr(0, kShown));
    if (token.size() > kShown)
        shown += "...";
    // Keep the bytes of a binary file out of the message: only printable
    // ASCII is shown as it stands.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return shown;
}

void NumberScanner::Rewind()
{
    position_ = tokenStart_ = tokenEnd_ = 0;
    if (!Streaming())
        return;
    buffer_.clear();
    bufferOffset_ = readOffset_ = 0;
    atEnd_ = false;
    Refill(0);
    if (std::string_view(buffer_).substr(0, 3) == "\xEF\xBB\xBF")
        position_ = 3;
}

std::uint64_t NumberScanner::Offset() const
{
    return Streaming() ? bufferOffset_ + position_ : position_;
}

std::uint64_t NumberScanner::Size() const
{
    return Streaming() ? fileSize_ : text_.size();
}

std::string_view NumberScanner::Bytes(std::uint64_t offset, size_t length, std::string& storage) const
{
    if (!Streaming()) {
        if (offset >= text_.size())
            return {};
        return text_.substr(static_cast<size_t>(offset), length);
    }
    storage.resize(length);
    size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd_, storage.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the end of the file, or a read error: the text ends here
        got += static_cast<size_t>(n);
    }
    storage.resize(got);
    return storage;
}

void NumberScanner::SkipTo(std::uint64_t offset)
{
    tokenStart_ = tokenEnd_ = 0;
    if (!Streaming()) {
        position_ = static_cast<size_t>(std::min<std::uint64_t>(offset, text_.size()));
        return;
    }
    buffer_.clear();
    position_ = 0;
    bufferOffset_ = readOffset_ = offset;
    atEnd_ = false;
    Refill(0);
}

std::uint64_t NumberScanner::Remaining() const
{
    if (!Streaming())
        return text_.size() - position_;
    const std::uint64_t scanned = bufferOffset_ + position_;
    return scanned < fileSize_ ? fileSize_ - scanned : 0;
}

std::optional<InputText> InputText::Open(const std::string& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; with it the open returns at once and the check below refuses
    // whatever is not a regular file (a FIFO, a device, a socket). Reading a
    // regular file never blocks either way. A result gathered into a set
    // that is not yet in place is read from its temporary file.
    const int fd = ::open(StagedPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return InputText(fd, static_cast<std::uint64_t>(info.st_size));
}

InputText::InputText(InputText&& other) noexcept : fd_(other.fd_), size_(other.size_)
{
    other.fd_ = -1;
}

InputText& InputText::operator=(InputText&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        size_ = other.size_;
        other.fd_ = -1;
    }
    return *this;
}

InputText::~InputText()
{
    if (fd_ >= 0)
        ::close(fd_);
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        Close();
}

void OutputFile::Open(int fd)
{
    if (fd_ >= 0)
        Close();
    fd_ = fd;
    failed_ = false;
    error_ = 0;
    buffer_.clear();
}

void OutputFile::WriteInt(long long value, int width)
{
    AppendInt(buffer_, value, width);
    FlushIfLarge();
}

void OutputFile::WriteFixed(double value, int decimals)
{
    AppendFixed(buffer_, value, decimals);
    FlushIfLarge();
}

void OutputFile::Failed(int code)
{
    if (!failed_)
        error_ = code;
    failed_ = true;
}

void OutputFile::Flush()
{
    if (fd_ < 0 || buffer_.empty())
        return;
    // After a failed write nothing more is tried: the file is incomplete
    // whatever follows.
    const char* data = buffer_.data();
    size_t left = failed_ ? 0 : buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Failed(n < 0 ? errno : 0);
            break;
        }
        data += n;
        left -= size_t(n);
    }
    buffer_.clear();
}

bool OutputFile::Close()
{
    if (fd_ < 0)
        return !failed_;
    Flush();
    if (::close(fd_) != 0 && errno != EINTR)
        Failed(errno);
    fd_ = -1;
    buffer_.clear();
    buffer_.shrink_to_fit();
    return !failed_;
}

std::string FileNameOf(std::string_view path)
{
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace orvelle
