// Locale-independent C-style number formatting on top of std::to_chars.
#include "core/TextFormat.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace orvelle {

namespace {

// Fixed notation of a double with 308 integer digits and the decimals fits.
constexpr int kBufferSize = 512;

void AppendNonFinite(std::string& out, double value)
{
    if (std::isnan(value))
        out += std::signbit(value) ? "-nan" : "nan";
    else
        out += value < 0 ? "-inf" : "inf";
}

}  // namespace

void AppendInt(std::string& out, long long value, int width)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    const int length = static_cast<int>(end - buffer);
    if (width > length)
        out.append(static_cast<size_t>(width - length), ' ');
    out.append(buffer, end);
}

void AppendFixed(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return;
    }
    char buffer[kBufferSize];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::fixed, decimals);
    if (ec != std::errc())
        throw std::runtime_error("number too long to format");
    out.append(buffer, end);
}

void AppendGeneral(std::string& out, double value, int precision)
{
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return;
    }
    char buffer[kBufferSize];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   std::chars_format::general, precision == 0 ? 1 : precision);
    if (ec != std::errc())
        throw std::runtime_error("number too long to format");
    out.append(buffer, end);
}

std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args)
{
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    auto next = args.begin();
    auto take = [&]() -> const FormatArg& {
        if (next == args.end())
            throw std::invalid_argument("too few arguments for format");
        return *next++;
    };

    for (size_t i = 0; i < format.size(); ++i) {
        const char ch = format[i];
        if (ch != '%') {
            out += ch;
            continue;
        }
        if (++i >= format.size())
            throw std::invalid_argument("format ends inside a conversion");
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // Flags we accept: a '0' before the precision as in "%0.3f" (it pads
        // nothing without a width).
        while (i < format.size() && format[i] == '0')
            ++i;
        int width = 0;
        while (i < format.size() && format[i] >= '1' && format[i] <= '9') {
            width = width * 10 + (format[i] - '0');
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                width = width * 10 + (format[i] - '0');
                ++i;
            }
        }
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                const FormatArg& p = take();
                if (p.kind != FormatArg::Kind::Integer)
                    throw std::invalid_argument("%.* needs an integer precision");
                precision = static_cast<int>(p.integer);
                ++i;
            } else {
                precision = 0;
                while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
                    precision = precision * 10 + (format[i] - '0');
                    ++i;
                }
            }
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size())
            throw std::invalid_argument("format ends inside a conversion");
        const FormatArg& arg = take();
        std::string piece;
        switch (format[i]) {
        case 'd':
            if (arg.kind != FormatArg::Kind::Integer)
                throw std::invalid_argument("%d needs an integer");
            AppendInt(piece, arg.integer);
            break;
        case 'f':
            if (arg.kind == FormatArg::Kind::Text)
                throw std::invalid_argument("%f needs a number");
            AppendFixed(piece, arg.kind == FormatArg::Kind::Real ? arg.real : double(arg.integer),
                        precision < 0 ? 6 : precision);
            break;
        case 'g':
            if (arg.kind == FormatArg::Kind::Text)
                throw std::invalid_argument("%g needs a number");
            AppendGeneral(piece, arg.kind == FormatArg::Kind::Real ? arg.real : double(arg.integer),
                          precision < 0 ? 6 : precision);
            break;
        case 's':
            if (arg.kind != FormatArg::Kind::Text)
                throw std::invalid_argument("%s needs a text");
            piece.assign(arg.text);
            break;
        default:
            throw std::invalid_argument("unsupported conversion in format");
        }
        if (width > static_cast<int>(piece.size()))
            out.append(static_cast<size_t>(width) - piece.size(), ' ');
        out += piece;
    }
    if (next != args.end())
        throw std::invalid_argument("too many arguments for format");
    return out;
}

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// from_chars takes no '+' sign; the C library does. Returns false for an
// empty text or a doubled sign.
bool StripPlus(std::string_view& text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    return !text.empty();
}

}  // namespace

void AppendShortest(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

bool ParseNumber(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    if (!StripPlus(text))
        return false;
    double parsed = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (end != text.data() + text.size())
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as strtod gives.
        parsed = std::strtod(std::string(text).c_str(), nullptr);
    } else if (ec != std::errc()) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseInteger(std::string_view text, long long& value)
{
    text = TrimBlanks(text);
    if (!StripPlus(text))
        return false;
    long long parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

}  // namespace orvelle
