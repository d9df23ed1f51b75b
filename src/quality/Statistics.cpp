// Summaries of measured values and the p-values, from Boost.Math's
// incomplete gamma and beta functions.
#include "quality/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace orvelle {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

Summary Summarize(const std::vector<double>& values)
{
    Summary s;
    double sum = 0.0;
    for (double v : values)
        if (!std::isnan(v)) {
            sum += v;
            ++s.n;
        }
    // With no measured value both figures are nan, because 0 / 0 has no meaning here; n stays 0 so
    // callers can test it.
    if (s.n == 0) {
        s.mean = s.sd = kNaN;
        return s;
    }
    s.mean = sum / static_cast<double>(s.n);
    // A single value has a mean but no spread: the divisor n - 1 would be 0.
    if (s.n < 2) {
        s.sd = kNaN;
        return s;
    }
    double squares = 0.0;
    for (double v : values)
        if (!std::isnan(v)) {
            const double d = v - s.mean;
            squares += d * d;
        }
    s.sd = std::sqrt(squares / static_cast<double>(s.n - 1));
    return s;
}

double MedianOf(std::vector<double>& values)
{
    // The nans must go first, since they have no order and would upset nth_element; what lies from
    // `end` on is not read again.
    const auto end = std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    const size_t n = size_t(end - values.begin());
    if (n == 0)
        return kNaN;
    const size_t half = n / 2;
    // This puts the upper middle value at `half` with nothing larger before it, so for an even
    // count the lower middle is the largest of the first half. For 4, 1, 3, 2 the upper is 3, the
    // lower 2 and the median 2.5.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(half), end);
    const double upper = values[half];
    if (n % 2 == 1)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(half));
    return (lower + upper) / 2.0;
}

double MedianAbsoluteDeviation(const std::vector<double>& values, double centre)
{
    // MedianOf reorders its argument, so the deviations go into a vector of their own. A nan
    // centre makes them all nan, and so the result.
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values)
        if (!std::isnan(v))
            deviations.push_back(std::fabs(v - centre));
    return MedianOf(deviations);
}

double ChiSquareUpperTail(double x, double df)
{
    // Written as a negation so that a nan df is refused along with zero and negative ones.
    if (!(df > 0.0) || std::isnan(x))
        return kNaN;
    if (x <= 0.0)
        return 1.0;
    if (std::isinf(x))
        return 0.0;
    return boost::math::gamma_q(df / 2.0, x / 2.0);
}

double StudentTwoSided(double t, double df)
{
    if (!(df > 0.0) || std::isnan(t))
        return kNaN;
    if (std::isinf(t))
        return 0.0;
    // P(|T| >= |t|) = I_{df / (df + t^2)}(df / 2, 1 / 2).
    return boost::math::ibeta(df / 2.0, 0.5, df / (df + t * t));
}

}  // namespace orvelle
