// The number formatter must print exactly what the C library prints in the
// "C" locale, since result files are compared byte for byte by other tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/TextFormat.h"

namespace orvelle {
namespace {

// Checks number output and input against the C library, and against written-out texts where the
// expected result is known. AppendFixed and AppendGeneral are compared with snprintf through the
// two CPrintf overloads, ParseReal with strtod and strtof; Format, FormatRuntime and the dialog
// parsers have literal expectations. The references follow the process's C locale, which nothing
// here sets, so the tests rely on the "C" locale a program starts in.
std::string CPrintf(const char* format, double value)
{
    // snprintf cuts what does not fit. The longest text asked for here is 1e300 with 12 decimals:
    // 301 digits, a point and 12 more, 314 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(TextFormat, FixedAndGeneralMatchTheCLibrary)
{
    // A fixed seed, so that a failing value turns up again on the next run.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::vector<double> values = {0.0,   -0.0,    0.5,           1.5, 2.5,   -2.5, 0.0000005, 0.0000015,
                                  1e300, -1e-300, 123456789.125, 3.0, 0.005, 1e21, 99999.95};
    // The exponents from -12 to 12 take %g through both of its forms: with 6 digits it changes to
    // exponent notation below 1e-4 and from 1e6 on.
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (double v : values) {
        std::string out;
        // Without a count of decimals AppendFixed must write six, as %f does.
        AppendFixed(out, v);
        ASSERT_EQ(out, CPrintf("%f", v)) << v;
        // The functions append, so the text of the previous conversion has to go first.
        out.clear();
        AppendFixed(out, v, 12);
        ASSERT_EQ(out, CPrintf("%.12f", v)) << v;
        out.clear();
        AppendGeneral(out, v, 6);
        ASSERT_EQ(out, CPrintf("%.6g", v)) << v;
        out.clear();
        AppendGeneral(out, v, 15);
        ASSERT_EQ(out, CPrintf("%.15g", v)) << v;
    }
}

// Compares texts because a nan is unequal even to itself. The sign of a nan counts too, so -nan is
// a case of its own.
TEST(TextFormat, NonFiniteValuesPrintAsTheCLibraryPrintsThem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {nan, -nan, inf, -inf}) {
        std::string out;
        AppendFixed(out, v);
        EXPECT_EQ(out, CPrintf("%f", v));
    }
}

// Takes the decimals as an argument, for the loops that vary them; the other overload needs a
// format written out for each precision.
std::string CPrintf(int decimals, double value)
{
    // Room for the longest case: the largest double has 309 digits, and a sign, a point and 30
    // decimals make 341 characters.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Formats behind a marker character and cuts it off again. A formatter that overwrote the string
// would lose its own first character here and fail the comparison.
std::string Fixed(double value, int decimals)
{
    std::string out = "x";  // appends, never replaces
    AppendFixed(out, value, decimals);
    return out.substr(1);
}

TEST(TextFormat, FixedEdgeCasesMatchTheCLibrary)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Exact results of a few of them, so that a shared mistake of both sides
    // cannot pass unseen.
    const struct {
        double value;
        int decimals;
        const char* text;
    } known[] = {
        {0.0078125, 6, "0.007812"},  // 7812.5: a tie goes to the even neighbour
        {0.0234375, 6, "0.023438"},  // 23437.5: up to the even one
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {-0.0, 6, "-0.000000"},
        {-1e-7, 6, "-0.000000"},     // the sign of a value that rounds to zero stays
        {0.9999996, 6, "1.000000"},  // the carry reaches the integer part
        {99999.9999996, 6, "100000.000000"},
        {tiny, 6, "0.000000"},
        {1e15, 3, "1000000000000000.000"},
        {123.456, 0, "123"},
        {-nan, 6, "-nan"},
        {inf, 12, "inf"},
    };
    for (const auto& k : known)
        EXPECT_EQ(Fixed(k.value, k.decimals), k.text) << k.value;

    // Besides subnormals and rounding ties, the list holds values near the limits of 64-bit
    // integers. 1.8446744073709552e13 scaled by 10^6 for six decimals lands at about 2^64, and so
    // does 1.8446744073709552e7 scaled by 10^12 for twelve.
    std::vector<double> edges = {0.0,
                                 tiny,
                                 2 * tiny,
                                 std::numeric_limits<double>::min() * (1 - 0x1p-52),
                                 std::numeric_limits<double>::min(),
                                 5e-7,
                                 1.5e-6,
                                 0.5,
                                 1.5,
                                 2.5,
                                 0.05,
                                 0.005,
                                 0.0005,
                                 1.0,
                                 9.9999995,
                                 0.9999999999995,
                                 99999.95,
                                 123456789.125,
                                 0x1p52,
                                 0x1p53,
                                 0x1p53 + 2,
                                 0x1p63,
                                 0x1p64,
                                 1.8446744073709552e13,
                                 1.8446744073709552e7,
                                 1.8446744073709552e19,
                                 1e21,
                                 1e300,
                                 huge,
                                 nan,
                                 inf};
    // Ties of every kind: odd multiples of a power of two, which have a last
    // decimal digit of 5 just beyond some number of decimals.
    for (int j = 1; j <= 64; ++j)
        for (int odd : {1, 3, 5, 7, 11, 13, 99, 125, 625, 3125, 15625, 78125})
            edges.push_back(std::ldexp(double(odd), -j));
    // Each edge is tried with its neighbours on both sides and with both signs, as a value one
    // step off a tie must no longer round to even: 0.125 gives 0.12 with two decimals, the next
    // double above it 0.13. Decimals 19 and 20 straddle the largest power of ten that fits in 64
    // bits.
    for (double v : edges)
        for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, inf)})
            for (double x : {w, -w})
                for (int decimals : {0, 1, 2, 3, 4, 6, 7, 12, 15, 17, 19, 20, 30})
                    ASSERT_EQ(Fixed(x, decimals), CPrintf(decimals, x))
                        << x << " with " << decimals << " decimals";
}

// The expected texts are written out by hand. They cover padding to a width, %lf as another
// spelling of %f, float arguments, a precision taken from the arguments by .* and the doubled
// percent sign.
TEST(TextFormat, Conversions)
{
    struct Case {
        std::string got, expected;
    } cases[] = {
        {Format("%2d %2d", 8, 12), " 8 12"},
        {Format("%2d  %2d  %2d", 10, 8, 12), "10   8  12"},
        {Format("Plate %4d\n", 7), "Plate    7\n"},
        {Format("%s_%d-LOG.bgr", "run", 4), "run_4-LOG.bgr"},
        {Format("%lf  ", 0.25), "0.250000  "},
        {Format("%0.3f", -1.5f), "-1.500"},
        {Format("%0.4f", 1.2f), "1.2000"},
        {Format("%.*g", 6, 3.0), "3"},
        {Format("%.*g", 15, 0.1), "0.1"},
        {Format("%d\t%.12lf\t%.12lf\n", 3, 0.5, -2.0), "3\t0.500000000000\t-2.000000000000\n"},
        {Format("100%%"), "100%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

// A format written in the code that does not fit its arguments never builds
// (tests/core/FormatCheckTest.cmake); one chosen while the program runs is
// checked then.
TEST(TextFormat, FormatsChosenAtRunTime)
{
    EXPECT_EQ(FormatRuntime(std::string("R:%d     %f"), 3, 0.5), "R:3     0.500000");
    // The refusals in turn: a missing argument, one of the wrong type, a conversion that is not
    // supported, a surplus argument and a percent sign that ends the format.
    EXPECT_THROW(FormatRuntime("%d"), std::invalid_argument);
    EXPECT_THROW(FormatRuntime("%d", "text"), std::invalid_argument);
    EXPECT_THROW(FormatRuntime("%x", 1), std::invalid_argument);
    // C's printf ignores a surplus argument; here it is an error like the others.
    EXPECT_THROW(FormatRuntime("%d", 1, 2), std::invalid_argument);
    EXPECT_THROW(FormatRuntime("50%"), std::invalid_argument);
}

TEST(TextFormat, ParsingDialogNumbers)
{
    double value = 0;
    long long integer = 0;
    EXPECT_TRUE(ParseNumber(" \t2.5 ", value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(ParseNumber("+1e3", value));
    EXPECT_EQ(value, 1000.0);
    // The comma is no decimal point, and a number has one sign at most. Blanks alone are refused
    // like an empty text.
    for (const char* bad : {"", "  ", "2,5", "abc", "1.5x", "+-1", "--1"})
        EXPECT_FALSE(ParseNumber(bad, value)) << bad;
    EXPECT_TRUE(ParseInteger("\t-12 ", integer));
    EXPECT_EQ(integer, -12);
    // The last text is about 1e20, beyond the 9.2e18 a long long can hold: it is refused, not
    // clamped to the limit.
    for (const char* bad : {"", "1.5", "12a", "+-3", "99999999999999999999"})
        EXPECT_FALSE(ParseInteger(bad, integer)) << bad;
}

// The one parser reads a whole token as the C library's conversion does
// (the reference here, in the "C" locale): signs, hexadecimal, infinities and
// nan, overflow to an infinity and underflow to a zero of the token's sign.
TEST(TextFormat, ParsingReadsWhatTheCLibraryReads)
{
    const std::string fiveHundredDigits(500, '9');
    const std::vector<std::string> tokens = {
        "0", "-0", "+0", "2.5", "+2.5", "-2.5", ".5", "5.", "1e3", "1E+3", "1e-3", "+.5e1",
        "123456789012345678901234567890", "0.1", "4.9406564584124654e-324", "2.2250738585072011e-308",
        "1.7976931348623157e308", "1e999", "-1e999", "1e-999", "-1e-999", "2e-324", fiveHundredDigits,
        "0." + std::string(400, '0') + "1", "0x1p3", "-0x1.8p1", "+0X10", "0x1p99999", "-0x1p-99999", "inf",
        "-INF", "+Infinity", "nan", "-nan", "NaN(12)",
        // Not numbers.
        "", "+", "-", "+-1", "-+1", "++1", "--1", "1e", "1e+", "e5", ".", "0x", "0xg", "1.5x", "1,5", "1 2",
        "x7", "in", "nanx", "0x1p", "1..2"};
    for (const std::string& token : tokens) {
        char* end = nullptr;
        const double expected = std::strtod(token.c_str(), &end);
        // strtod also accepts a mere prefix, such as the 1.5 of "1.5x", so a token counts only if
        // the conversion ended at its last character. The empty token needs its own test, because
        // there the end and the start coincide.
        const bool isNumber = !token.empty() && end == token.c_str() + token.size();
        // A value none of the tokens stands for, so that a write by a refused parse can be seen.
        double value = 12345.0;
        ASSERT_EQ(ParseReal(token, value), isNumber) << token;
        if (!isNumber) {
            EXPECT_EQ(value, 12345.0) << token << ": a refused token leaves the value as it was";
            continue;
        }
        // For a nan only the sign is compared, as its other bits may differ. Everything else is
        // compared by bytes, because == would take -0 for 0 and miss a lost sign.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value) && std::signbit(value) == std::signbit(expected)) << token;
        else
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << token << ": " << value;

        // The float reference comes from the text itself, not from the double: rounding twice can
        // end on another float. Range differs as well, so "1.7976931348623157e308" is finite as a
        // double but an infinity as a float.
        const float expectedFloat = std::strtof(token.c_str(), nullptr);
        float single = 0.0f;
        ASSERT_TRUE(ParseReal(token, single)) << token;
        if (std::isnan(expectedFloat))
            EXPECT_TRUE(std::isnan(single)) << token;
        else
            EXPECT_EQ(std::memcmp(&single, &expectedFloat, sizeof single), 0) << token << ": " << single;
    }
}

TEST(TextFormat, NoNumberIsLongerThanTheLongestToken)
{
    double value = 0;
    // Exactly kLongestNumber characters: leading zeros and a 7. One more zero in front would leave
    // the value at 7, so the refusals below can only come from the length.
    const std::string longest = std::string(size_t(kLongestNumber) - 1, '0') + "7";
    EXPECT_TRUE(ParseReal(longest, value));
    EXPECT_EQ(value, 7.0);
    EXPECT_FALSE(ParseReal("0" + longest, value));
    float single = 0;
    EXPECT_FALSE(ParseReal("0" + longest, single));
    // The token before the blank is one character too long. ScanReal must return null for it;
    // stopping at the limit would read 7 out of a token that means 70.
    const std::string text = longest + "0 1";
    EXPECT_EQ(ScanReal(text.data(), text.data() + text.size(), value), nullptr);
    // On success ScanReal returns the position after the last character it read, here the end of
    // the text, with no separator needed.
    EXPECT_EQ(ScanReal(longest.data(), longest.data() + longest.size(), value),
              longest.data() + longest.size());
}

}  // namespace
}  // namespace orvelle
