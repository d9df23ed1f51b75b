// The one number formatter of the program.
//
// Result files, messages and labels use the C formatted-output conventions
// ("%2d", "%lf  ", "%0.3f", "%.*g"). These routines produce exactly what the C
// library prints in the "C" locale, whatever locale the process runs in (the
// desktop toolkit switches to the user's locale, which would put decimal
// commas into result files), and they are fast enough for writing millions
// of values. Non-finite values print as the C library prints them: "nan",
// "-nan", "inf", "-inf".
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvelle {

// "%*d": the integer right-aligned in at least `width` characters.
void AppendInt(std::string& out, long long value, int width = 0);
// "%.*f": fixed point with `decimals` decimals ("%f" and "%lf" are 6).
void AppendFixed(std::string& out, double value, int decimals = 6);
// "%.*g": at most `precision` significant digits.
void AppendGeneral(std::string& out, double value, int precision);

// The shortest text that reads back as the same double, in the C locale
// ("0.1", "2300", "1.2345678901234567e-05"); nan prints as "nan" whatever
// its sign, so a missing measurement always reads the same.
void AppendShortest(std::string& out, double value);

// One argument of Format.
struct FormatArg {
    enum class Kind { Integer, Real, Text } kind;
    long long integer = 0;
    double real = 0.0;
    std::string_view text;

    FormatArg(int v) : kind(Kind::Integer), integer(v) {}
    FormatArg(long v) : kind(Kind::Integer), integer(v) {}
    FormatArg(long long v) : kind(Kind::Integer), integer(v) {}
    FormatArg(unsigned v) : kind(Kind::Integer), integer(v) {}
    FormatArg(double v) : kind(Kind::Real), real(v) {}
    FormatArg(float v) : kind(Kind::Real), real(v) {}
    FormatArg(std::string_view v) : kind(Kind::Text), text(v) {}
    FormatArg(const std::string& v) : kind(Kind::Text), text(v) {}
    FormatArg(const char* v) : kind(Kind::Text), text(v) {}
};

// A printf-style formatter for the conversions the program uses:
// %d %Nd %f %lf %.Nf %.Nlf %0.Nf %.Ng %.*g (precision taken from an integer
// argument) %s %%. Throws std::invalid_argument for anything else, or when the
// arguments do not match the format.
std::string FormatList(std::string_view format, std::initializer_list<FormatArg> args);

namespace format_check {

// The kind of value an argument gives a conversion, as FormatArg takes it.
template <class T>
consteval FormatArg::Kind KindOf()
{
    using U = std::decay_t<T>;
    if constexpr (std::is_floating_point_v<U>)
        return FormatArg::Kind::Real;
    else if constexpr (std::is_integral_v<U>)
        return FormatArg::Kind::Integer;
    else
        return FormatArg::Kind::Text;
}

// Reached only when a format does not fit its arguments; being no constant
// expression, each one stops the build, and the compiler names it in its
// message.
void FormatHasTooFewArguments();
void FormatHasTooManyArguments();
void FormatEndsInsideAConversion();
void FormatHasAnUnknownConversion();
void FormatPrecisionStarNeedsAnInteger();
void FormatDNeedsAnInteger();
void FormatFAndGNeedAFloatingPointNumber();
void FormatSNeedsAText();

// The parse of FormatList, run by the compiler: every conversion is one
// FormatList prints, and each takes an argument of its kind.
consteval void Check(std::string_view format, std::initializer_list<FormatArg::Kind> kinds)
{
    using Kind = FormatArg::Kind;
    const Kind* next = kinds.begin();
    auto take = [&]() {
        if (next == kinds.end())
            FormatHasTooFewArguments();
        return *next++;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (++i >= format.size())
            FormatEndsInsideAConversion();
        if (format[i] == '%')
            continue;
        while (i < format.size() && isDigit(format[i]))
            ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                if (take() != Kind::Integer)
                    FormatPrecisionStarNeedsAnInteger();
                ++i;
            } else {
                while (i < format.size() && isDigit(format[i]))
                    ++i;
            }
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size())
            FormatEndsInsideAConversion();
        switch (format[i]) {
        case 'd':
            if (take() != Kind::Integer)
                FormatDNeedsAnInteger();
            break;
        case 'f':
        case 'g':
            if (take() != Kind::Real)
                FormatFAndGNeedAFloatingPointNumber();
            break;
        case 's':
            if (take() != Kind::Text)
                FormatSNeedsAText();
            break;
        default:
            FormatHasAnUnknownConversion();
        }
    }
    if (next != kinds.end())
        FormatHasTooManyArguments();
}

}  // namespace format_check

// A format written in the code, checked by the compiler against the types of
// the arguments it is given: an unknown conversion, a text for "%d", a count
// for "%f", or one argument too many or too few stops the build.
template <class... Args>
class FormatString {
public:
    template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
    consteval FormatString(const Text& text) : text_(text)
    {
        format_check::Check(text_, {format_check::KindOf<Args>()...});
    }

    constexpr std::string_view text() const { return text_; }

private:
    std::string_view text_;
};

template <class... Args>
std::string Format(FormatString<std::type_identity_t<Args>...> format, const Args&... args)
{
    return FormatList(format.text(), {FormatArg(args)...});
}

// For a format that is chosen while the program runs: the same conversions,
// checked only then (std::invalid_argument when they do not fit).
template <class... Args>
std::string FormatRuntime(std::string_view format, const Args&... args)
{
    return FormatList(format, {FormatArg(args)...});
}

// The one number parser of the program. A token is read as the C library's
// "%lf" (or "%f") reads it when it is the whole token: an optional sign
// ("+" included), decimal or hexadecimal digits with an optional exponent,
// "inf", "infinity" and "nan" in any case. A number too large for the type
// reads as an infinity of its sign and one too small as a zero of its sign,
// as the C library gives them; the decimal point is '.' in every locale.

// No number takes more characters than this, however many zeros pad it; a
// longer token is not one.
inline constexpr int kLongestNumber = 4096;

// Reads the token that starts at `begin` and ends at the first white space
// or at `end`. Returns the end of the token when all of it is a number,
// nullptr when it is not one.
const char* ScanReal(const char* begin, const char* end, double& value);
// Reads a whole text as one number, with nothing before or after it.
bool ParseReal(std::string_view text, double& value);
bool ParseReal(std::string_view text, float& value);
// Reads a whole text as one decimal integer ("+" allowed, within long long).
bool ParseWhole(std::string_view text, long long& value);

// `text` without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// ParseReal and ParseWhole on a text with blanks and tabs around, as the
// dialogs and the command-line options accept numbers.
bool ParseNumber(std::string_view text, double& value);
bool ParseInteger(std::string_view text, long long& value);

}  // namespace orvelle
