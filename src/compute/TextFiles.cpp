// Reading whole text files and scanning their numbers; buffered output.
#include "compute/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include "core/TextFormat.h"

namespace orvelle {

namespace {

// Blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal numbers of real assay files have few digits. For those the
// result is the digits as an exact integer times or divided by an exact power
// of ten: one correctly rounded operation, the same double that the C
// library's conversion gives. Parses from `p` and, when the number ends at
// white space or at the end of the text, stores it and returns the end;
// anything else (more than 2^53 in the digits, large exponents, "inf", "nan",
// hexadecimal, a token that goes on) returns nullptr for the general way.
const char* FastDecimal(const char* p, const char* const end, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits from the first non-zero one on
    int exponent = 0;
    const char* const digitsStart = p;
    while (p < end && *p == '0')
        ++p;
    for (; p < end; ++p) {
        const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
        if (d > 9)
            break;
        mantissa = mantissa * 10 + d;
        ++significant;
    }
    bool anyDigit = p != digitsStart;
    if (p < end && *p == '.') {
        ++p;
        const char* const fractionStart = p;
        if (mantissa == 0)
            for (; p < end && *p == '0'; ++p)
                --exponent;
        for (; p < end; ++p) {
            const unsigned d = static_cast<unsigned char>(*p) - unsigned('0');
            if (d > 9)
                break;
            mantissa = mantissa * 10 + d;
            ++significant;
            --exponent;
        }
        anyDigit = anyDigit || p != fractionStart;
    }
    if (!anyDigit || significant > 19)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        const char* const exponentStart = p;
        int e = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            e = e * 10 + (*p - '0');
            if (e > 1000)
                return nullptr;
        }
        if (p == exponentStart)
            return nullptr;
        exponent += negativeExponent ? -e : e;
    }
    if (p < end && !IsSpace(*p))
        return nullptr;
    constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
    double result;
    if (mantissa == 0)
        result = 0.0;
    else if (mantissa > kExact)
        return nullptr;
    else if (exponent >= 0 && exponent <= 22)
        result = static_cast<double>(mantissa) * kPowers[exponent];
    else if (exponent < 0 && exponent >= -22)
        result = static_cast<double>(mantissa) / kPowers[-exponent];
    else
        return nullptr;
    value = negative ? -result : result;
    return p;
}

// from_chars takes neither a '+' sign nor a hexadecimal float; the C
// library's "%lf" takes both. Returns false when the token cannot be a
// number at all.
template <class T>
bool ParseReal(std::string_view token, T& value)
{
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
            return false;
    }
    if (digits.empty())
        return false;
    const bool hex = digits.size() > 2 && (digits[0] == '0' || digits[0] == '-')
                     && (digits.find("0x") == 0 || digits.find("0X") == 0
                         || digits.find("-0x") == 0 || digits.find("-0X") == 0);
    T parsed{};
    if (!hex) {
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        if (end != digits.data() + digits.size())
            return false;
        if (ec == std::errc()) {
            value = parsed;
            return true;
        }
        if (ec != std::errc::result_out_of_range)
            return false;
    }
    // Rare cases: out of range (the C library gives infinity or a tiny
    // number) and hexadecimal floats.
    std::string copy(digits);
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_same_v<T, float>)
        parsed = std::strtof(copy.c_str(), &end);
    else
        parsed = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size())
        return false;
    value = parsed;
    return true;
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
        size_t end = i;
        while (end < view.size() && !IsSpace(view[end]))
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

NumberScanner::Status NumberScanner::NextInt(long long& value)
{
    std::string_view token = Token();
    if (token.empty())
        return Status::End;
    std::string_view digits = token;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    long long parsed = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || digits.front() == '+' || ec != std::errc()
        || end != digits.data() + digits.size())
        return Status::NotANumber;
    value = parsed;
    position_ = tokenEnd_;
    return Status::Ok;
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
        const char* after = FastDecimal(begin + i, end, value);
        // A number that reaches the end of a block may go on in the next.
        if (after != nullptr && (after < end || !Streaming() || atEnd_)) {
            position_ = static_cast<size_t>(after - begin);
            return Status::Ok;
        }
    }
    std::string_view token = Token();
    if (token.empty())
        return Status::End;
    if (!ParseReal(token, value))
        return Status::NotANumber;
    position_ = tokenEnd_;
    return Status::Ok;
}

NumberScanner::Status NumberScanner::NextFloat(float& value)
{
    std::string_view token = Token();
    if (token.empty())
        return Status::End;
    if (!ParseReal(token, value))
        return Status::NotANumber;
    position_ = tokenEnd_;
    return Status::Ok;
}

std::string NumberScanner::LastToken() const
{
    constexpr size_t kShown = 20;
    const std::string_view view = View();
    std::string token(view.substr(tokenStart_, std::min(tokenEnd_ - tokenStart_, kShown)));
    if (tokenEnd_ - tokenStart_ > kShown)
        token += "...";
    // Keep the bytes of a binary file out of the message: only printable
    // ASCII is shown as it stands.
    for (char& c : token)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            c = '?';
    return token;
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

std::uint64_t NumberScanner::Remaining() const
{
    if (!Streaming())
        return text_.size() - position_;
    const std::uint64_t scanned = bufferOffset_ + position_;
    return scanned < fileSize_ ? fileSize_ - scanned : 0;
}

std::optional<InputText> InputText::Open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
