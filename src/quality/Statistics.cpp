// Summaries of measured values and the p-values, from Boost.Math's
// incomplete gamma and beta functions.
#include "quality/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MeanSd.h"

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace orvelle {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

Summary Summarize(const std::vector<double>& values)
{
    const MeanSd m =
        MeanAndSd(std::span<const double>(values), [&values](size_t i) { return !std::isnan(values[i]); });
    Summary s;
    // An empty or single-value input gets nan, not 0, so a caller's test such as sd > 0.0 fails
    // for it and it cannot pass as values without spread.
    s.n = m.n;
    s.mean = m.n == 0 ? kNaN : m.mean;
    s.sd = m.n < 2 ? kNaN : m.sd;
    return s;
}

// Moves the measured values to the front before selecting, since a nan has no place in the
// ordering nth_element relies on. The vector keeps its size, but its order and the contents of its
// tail are no longer meaningful to the caller. For {4, nan, 1, 3, 2}, n is 4 and half is 2: upper
// is 3, lower is 2 and the median 2.5.
double MedianOf(std::vector<double>& values)
{
    const auto end = std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); });
    const size_t n = size_t(end - values.begin());
    if (n == 0)
        return kNaN;
    const size_t half = n / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(half), end);
    const double upper = values[half];
    if (n % 2 == 1)
        return upper;
    // nth_element leaves nothing greater than upper in front of it, so the largest value there is
    // the lower middle one and no full sort is needed.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(half));
    return (lower + upper) / 2.0;
}

double MedianAbsoluteDeviation(const std::vector<double>& values, double centre)
{
    std::vector<double> deviations;
    deviations.reserve(values.size());
    for (double v : values)
        if (!std::isnan(v))
            deviations.push_back(std::fabs(v - centre));
    return MedianOf(deviations);
}

double ChiSquareUpperTail(double x, double df)
{
    // Written as a negated comparison so that a nan df is refused as well as zero and negative
    // ones.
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

double NormalLowerTail(double z)
{
    // erfc computes the small tail directly, which keeps very small probabilities that 1 minus an
    // upper tail would round away.
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double BinomialTwoSided(int k, int n, double share)
{
    if (n <= 0 || !(share > 0.0 && share < 1.0) || k < 0 || k > n)
        return kNaN;
    // P(X >= k) = I_share(k, n - k + 1); P(X <= k) = 1 - I_share(k + 1, n - k).
    const double upper = k == 0 ? 1.0 : boost::math::ibeta(double(k), double(n - k + 1), share);
    const double lower = k == n ? 1.0 : boost::math::ibetac(double(k + 1), double(n - k), share);
    // Both tails include k itself, so twice the smaller can exceed 1: k = 1 of n = 2 at share 0.5
    // gives tails of 0.75 each, and 1.5 is cut to 1.
    return std::min(1.0, 2.0 * std::min(upper, lower));
}

RankTest KruskalWallis(const std::vector<double>& values, const std::vector<int>& group, int groups)
{
    std::vector<size_t> order;
    for (size_t i = 0; i < values.size(); ++i)
        if (!std::isnan(values[i]))
            order.push_back(i);
    // The sort needs the nan values gone, and the index settles ties so that the order is fully
    // determined.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return values[a] < values[b] || (values[a] == values[b] && a < b); });
    const double n = double(order.size());
    std::vector<double> rankSum(size_t(groups), 0.0), count(size_t(groups), 0.0);
    double ties = 0.0;
    // The loop steps from one run of equal values to the next. For 1, 2, 2, 5 the ranks are 1,
    // 2.5, 2.5, 4, and the pair adds 8 - 2 = 6 to ties, while a value on its own adds 0.
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j < order.size() && values[order[j]] == values[order[i]])
            ++j;
        // Tied values share the mean of their ranks i + 1 .. j.
        const double rank = (double(i + 1) + double(j)) / 2.0, t = double(j - i);
        ties += t * t * t - t;
        for (size_t k = i; k < j; ++k) {
            rankSum[size_t(group[order[k]])] += rank;
            count[size_t(group[order[k]])] += 1.0;
        }
        i = j;
    }
    RankTest test;
    int filled = 0;
    double sum = 0.0;
    for (int g = 0; g < groups; ++g)
        if (count[size_t(g)] > 0.0) {
            ++filled;
            const double d = rankSum[size_t(g)] / count[size_t(g)] - (n + 1.0) / 2.0;
            sum += count[size_t(g)] * d * d;
        }
    // Only groups holding values count, so an empty row or column does not inflate the degrees of
    // freedom.
    test.df = filled - 1;
    if (filled < 2) {
        test.h = test.p = kNaN;
        return test;
    }
    // With at least two filled groups n is 2 or more, so the divisor is positive. The four values
    // above give 1 - 6 / 60 = 0.9; when all are tied, ties equals n^3 - n and the factor is 0,
    // which must not reach the division below.
    const double correction = 1.0 - ties / (n * n * n - n);
    if (!(correction > 0.0)) {
        // Every value the same: nothing tells the groups apart.
        test.h = 0.0;
        test.p = 1.0;
        return test;
    }
    test.h = 12.0 / (n * (n + 1.0)) * sum / correction;
    test.p = ChiSquareUpperTail(test.h, test.df);
    return test;
}

}  // namespace orvelle
