// Locale-independent C-style number formatting: fixed point by exact integer
// arithmetic on the binary value, everything else on top of std::to_chars;
// and the number parser on top of std::from_chars.
#include "core/TextFormat.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPowersOfTen[20] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};
constexpr int kMostFastDecimals = 19;

// "00" "01" .. "99": two digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The magnitude of a finite `value` times 10^decimals, rounded to the nearest
// integer with ties to even, as the C library rounds the exact binary value:
// the value is m x 2^e with an integer m below 2^53, so m x 10^decimals is
// exact in 128 bits and the rounding looks at the bits shifted out. False
// when the result does not fit in 64 bits (magnitudes of about 1.8e19 /
// 10^decimals and more), which the general path prints.
bool ScaledMagnitude(double value, int decimals, std::uint64_t& scaled)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    int e = -1074;  // subnormal: no hidden bit
    if (biased != 0) {
        m |= std::uint64_t(1) << 52;
        e = biased - 1075;
    }
    if (m == 0) {
        scaled = 0;
        return true;
    }
    const Wide product = Wide(m) * kPowersOfTen[decimals];  // below 2^117
    if (e >= 0) {
        if (e >= 64 || (product >> (64 - e)) != 0)
            return false;
        scaled = std::uint64_t(product << e);
        return true;
    }
    const int shift = -e;
    if (shift >= 128) {
        scaled = 0;  // below 2^-11
        return true;
    }
    Wide quotient = product >> shift;
    const Wide remainder = product - (quotient << shift);
    const Wide half = Wide(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0))
        ++quotient;
    if ((quotient >> 64) != 0)
        return false;
    scaled = std::uint64_t(quotient);
    return true;
}

// Writes the digits of `v` so that they end just before `end`; returns where
// they begin.
inline char* DigitsBefore(char* end, std::uint64_t v)
{
    char* p = end;
    while (v >= 100) {
        const std::uint64_t pair = v % 100;
        v /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (v >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * v, 2);
    } else {
        *--p = char('0' + v);
    }
    return p;
}

// Writes exactly `digits` digits of `v` (below 10^digits, zeros in front) so
// that they end just before `end`; returns where they begin.
inline char* DecimalsBefore(char* end, std::uint64_t v, int digits)
{
    char* p = end;
    // Six decimals ("%lf") in three independent pairs rather than a chain
    // of divisions.
    if (digits == 6) {
        const std::uint32_t f = std::uint32_t(v);
        p -= 6;
        std::memcpy(p, kDigitPairs + 2 * (f / 10000), 2);
        std::memcpy(p + 2, kDigitPairs + 2 * (f / 100 % 100), 2);
        std::memcpy(p + 4, kDigitPairs + 2 * (f % 100), 2);
        return p;
    }
    for (; digits >= 2; digits -= 2) {
        const std::uint64_t pair = v % 100;
        v /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (digits == 1)
        *--p = char('0' + v);
    return p;
}

// The text of a rounded `scaled` = |value| x 10^decimals: its integer part,
// and a point and exactly `decimals` decimals when there are any. A number of
// decimals known at compile time (`known`, the six of "%lf" and the others
// the result files use) unrolls the decimals and turns the divisions into
// multiplications; -1 takes `decimals` as it comes.
template <int known>
void AppendScaled(std::string& out, bool negative, std::uint64_t scaled, int decimals)
{
    const int d = known >= 0 ? known : decimals;
    char buffer[48];
    char* const end = buffer + sizeof buffer;
    char* begin = end;
    if (d == 0) {
        begin = DigitsBefore(end, scaled);
    } else {
        const std::uint64_t unit = kPowersOfTen[d];
        const std::uint64_t whole = scaled / unit;
        begin = DecimalsBefore(end, scaled - whole * unit, d);
        *--begin = '.';
        begin = DigitsBefore(begin, whole);
    }
    if (negative)
        *--begin = '-';
    out.append(begin, size_t(end - begin));
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        AppendNonFinite(out, value);
        return;
    }
    std::uint64_t scaled = 0;
    if (decimals >= 0 && decimals <= kMostFastDecimals && ScaledMagnitude(value, decimals, scaled)) {
        // The sign stays on a negative value that rounds to zero, and on -0.0.
        const bool negative = std::signbit(value);
        switch (decimals) {
        case 6:
            AppendScaled<6>(out, negative, scaled, 6);
            break;
        case 12:
            AppendScaled<12>(out, negative, scaled, 12);
            break;
        case 4:
            AppendScaled<4>(out, negative, scaled, 4);
            break;
        case 3:
            AppendScaled<3>(out, negative, scaled, 3);
            break;
        default:
            AppendScaled<-1>(out, negative, scaled, decimals);
            break;
        }
        return;
    }
    char buffer[kBufferSize];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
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
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                   precision == 0 ? 1 : precision);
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
        case 'g': {
            if (arg.kind == FormatArg::Kind::Text)
                throw std::invalid_argument("%f and %g need a number");
            const double value = arg.kind == FormatArg::Kind::Real ? arg.real : double(arg.integer);
            if (format[i] == 'f')
                AppendFixed(piece, value, precision < 0 ? 6 : precision);
            else
                AppendGeneral(piece, value, precision < 0 ? 6 : precision);
            break;
        }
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

// For a number that from_chars found out of range: whether it lies above
// one in magnitude (it overflows) rather than below (it underflows). Digits
// count in the number's base, the exponent in powers of ten or, for
// hexadecimal, of two; only the side of one matters, far beyond either end.
bool BeyondOne(std::string_view digits, bool hex)
{
    const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    size_t i = 0;
    long long magnitude = 0;  // digits before the point, or minus the zeros after it
    while (i < digits.size() && digits[i] == '0')
        ++i;
    bool seen = false;
    for (; i < digits.size() && isDigit(digits[i]); ++i, seen = true)
        magnitude += hex ? 4 : 1;
    if (i < digits.size() && digits[i] == '.') {
        ++i;
        if (!seen)
            for (; i < digits.size() && digits[i] == '0'; ++i)
                magnitude -= hex ? 4 : 1;
        while (i < digits.size() && isDigit(digits[i]))
            ++i;
    }
    long long exponent = 0;
    if (i < digits.size()) {
        ++i;  // 'e' or 'p'
        bool negative = false;
        if (i < digits.size() && (digits[i] == '-' || digits[i] == '+'))
            negative = digits[i++] == '-';
        for (; i < digits.size() && exponent < (1LL << 40); ++i)
            exponent = exponent * 10 + (digits[i] - '0');
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

template <class T>
bool ParseRealText(std::string_view text, T& value)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes no sign before the digits here and no "0x" prefix;
    // both are handled above and below.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
        text.remove_prefix(2);
    T parsed{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                     hex ? std::chars_format::hex : std::chars_format::general);
    if (end != text.data() + text.size() || text.empty())
        return false;
    if (ec == std::errc::result_out_of_range)
        parsed = BeyondOne(text, hex) ? std::numeric_limits<T>::infinity() : T(0);
    else if (ec != std::errc())
        return false;
    value = negative ? -parsed : parsed;
    return true;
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

const char* ScanReal(const char* begin, const char* end, double& value)
{
    double parsed = 0.0;
    if (const char* after = FastDecimal(begin, end, parsed)) {
        if (after - begin > kLongestNumber)
            return nullptr;
        value = parsed;
        return after;
    }
    const char* stop = begin;
    const char* const limit = end - begin > kLongestNumber ? begin + kLongestNumber + 1 : end;
    while (stop < limit && !IsSpace(*stop))
        ++stop;
    if (stop - begin > kLongestNumber)
        return nullptr;
    if (!ParseRealText(std::string_view(begin, static_cast<size_t>(stop - begin)), value))
        return nullptr;
    return stop;
}

bool ParseReal(std::string_view text, double& value)
{
    double parsed = 0.0;
    const char* const end = text.data() + text.size();
    if (text.empty() || ScanReal(text.data(), end, parsed) != end)
        return false;
    value = parsed;
    return true;
}

bool ParseReal(std::string_view text, float& value)
{
    return text.size() <= size_t(kLongestNumber) && ParseRealText(text, value);
}

bool ParseWhole(std::string_view text, long long& value)
{
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return false;
    long long parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool ParseNumber(std::string_view text, double& value)
{
    return ParseReal(TrimBlanks(text), value);
}

bool ParseInteger(std::string_view text, long long& value)
{
    return ParseWhole(TrimBlanks(text), value);
}

}  // namespace orvelle
