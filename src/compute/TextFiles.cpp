// Reading whole text files and scanning their numbers; buffered output.
#include "compute/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace orvelle {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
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

std::string_view NumberScanner::Token()
{
    size_t i = position_;
    while (i < text_.size() && IsSpace(text_[i]))
        ++i;
    size_t end = i;
    while (end < text_.size() && !IsSpace(text_[end]))
        ++end;
    tokenStart_ = i;
    tokenEnd_ = end;
    return text_.substr(i, end - i);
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
    std::string token(text_.substr(tokenStart_, std::min(tokenEnd_ - tokenStart_, kShown)));
    if (tokenEnd_ - tokenStart_ > kShown)
        token += "...";
    // Keep control bytes of a binary file out of the message.
    for (char& c : token)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F)
            c = '?';
    return token;
}

void NumberScanner::Rewind()
{
    position_ = 0;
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
    InputText input;
    try {
        input.content_.resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return std::nullopt;
    }
    size_t done = 0;
    while (done < input.content_.size()) {
        const ssize_t n = ::read(fd, input.content_.data() + done, input.content_.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;  // the file shrank while it was read
        done += static_cast<size_t>(n);
    }
    input.content_.resize(done);
    ::close(fd);
    return input;
}

std::string_view InputText::Body() const
{
    std::string_view body(content_);
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    return body;
}

OutputFile::~OutputFile()
{
    if (file_ != nullptr)
        Close();
}

bool OutputFile::Open(const std::string& path)
{
    if (file_ != nullptr)
        Close();
    file_ = std::fopen(path.c_str(), "w");
    failed_ = false;
    buffer_.clear();
    return file_ != nullptr;
}

void OutputFile::Flush()
{
    if (file_ == nullptr || buffer_.empty())
        return;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        failed_ = true;
    buffer_.clear();
}

bool OutputFile::Close()
{
    if (file_ == nullptr)
        return !failed_;
    Flush();
    if (std::fclose(file_) != 0)
        failed_ = true;
    file_ = nullptr;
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
