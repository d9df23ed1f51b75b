// How fast the one number formatter writes the fixed-point numbers of the
// result files, beside the two ways it could be done instead, in one
// process on the same values: the C library's snprintf("%lf") (what the
// result formats are defined by) and std::to_chars with fixed precision
// (the formatter's own earlier path). Values: standardised scores (as in
// NormMatrix.out and the corrected assays), raw readings around 100 with
// four decimals, and well-line coefficients at 12 decimals.
// Run with --benchmark_repetitions=N for min and median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/TextFormat.h"

namespace {

const std::vector<double>& Values(int kind)
{
    static std::vector<double> sets[3];
    std::vector<double>& v = sets[kind];
    if (v.empty()) {
        std::mt19937_64 random(17 + kind);
        std::normal_distribution<double> normal(0.0, 1.0);
        for (int i = 0; i < 1 << 16; ++i) {
            const double z = normal(random);
            v.push_back(kind == 0 ? z : kind == 1 ? 100.0 + 10.0 * z : z * 1e-3);
        }
    }
    return v;
}

int DecimalsOf(int kind)
{
    return kind == 2 ? 12 : 6;
}

// Formats every value of the set by `append(out, value, decimals)`.
template <class Append>
void FormatAll(benchmark::State& state, Append append)
{
    const std::vector<double>& values = Values(int(state.range(0)));
    const int decimals = DecimalsOf(int(state.range(0)));
    std::string out;
    for (auto _ : state) {
        out.clear();
        for (double v : values)
            append(out, v, decimals);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_Snprintf(benchmark::State& state)
{
    FormatAll(state, [](std::string& out, double v, int decimals) {
        char buffer[512];
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        out.append(buffer, size_t(n));
    });
}

void BM_ToChars(benchmark::State& state)
{
    FormatAll(state, [](std::string& out, double v, int decimals) {
        char buffer[512];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
        (void)ec;
        out.append(buffer, end);
    });
}

void BM_AppendFixed(benchmark::State& state)
{
    FormatAll(state,
              [](std::string& out, double v, int decimals) { orvelle::AppendFixed(out, v, decimals); });
}

// 0: scores at %lf, 1: readings at %lf, 2: coefficients at %.12lf.
void Kinds(benchmark::internal::Benchmark* b)
{
    b->ArgName("values")->DenseRange(0, 2);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}
BENCHMARK(BM_Snprintf)->Apply(Kinds);
BENCHMARK(BM_ToChars)->Apply(Kinds);
BENCHMARK(BM_AppendFixed)->Apply(Kinds);

}  // namespace

BENCHMARK_MAIN();
