// The small statistics the quality figures share: mean, sample standard
// deviation, median and median absolute deviation of the values that are
// measured (a nan is a missing measurement and is left out), and the
// p-values of the chi-square and Student t distributions.
#pragma once

#include <cstddef>
#include <vector>

namespace orvelle {

// The scale factor that makes the median absolute deviation of normally
// distributed values an estimate of their standard deviation.
inline constexpr double kMadScale = 1.4826;

struct Summary {
    size_t n = 0;       // the values that are not nan
    double mean = 0.0;  // nan when n is 0
    double sd = 0.0;    // sample standard deviation (divisor n - 1); nan when n < 2
};

// Mean and sample standard deviation, summed in the order given.
Summary Summarize(const std::vector<double>& values);

// The median of the values that are not nan (the mean of the two middle
// ones for an even count); nan when there are none. Reorders `values`.
double MedianOf(std::vector<double>& values);
// The median absolute deviation from `centre` (not scaled).
double MedianAbsoluteDeviation(const std::vector<double>& values, double centre);

// P(X >= x) for X chi-square distributed with `df` degrees of freedom.
double ChiSquareUpperTail(double x, double df);
// P(|T| >= |t|) for T Student t distributed with `df` degrees of freedom.
double StudentTwoSided(double t, double df);
// P(Z <= z) for Z standard normal.
double NormalLowerTail(double z);
// The exact two-sided p-value of k successes in n Bernoulli trials of
// probability `share`: twice the smaller tail, at most 1. nan when n is 0 or
// the share is not inside (0, 1).
double BinomialTwoSided(int k, int n, double share);

// The Kruskal-Wallis rank test of values in groups (group[i] in 0..groups-1
// for values[i]; nan values are left out): H with ties corrected, compared
// with chi-square on (groups with values - 1) degrees of freedom.
struct RankTest {
    double h = 0.0;
    double df = 0.0;
    double p = 1.0;  // nan with fewer than two groups holding values
};
RankTest KruskalWallis(const std::vector<double>& values, const std::vector<int>& group, int groups);

}  // namespace orvelle
