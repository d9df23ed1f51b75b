// Checks the fixed-point formatter against the C library's snprintf on many
// millions of values: outside the test suite, since a run of a few hundred
// million values takes minutes.
//
//   format_soak [MILLIONS [THREADS [SEED]]]
//
// Each value is checked at a number of decimals drawn from 0 .. 20 (half of
// them at 6, the "%lf" of the result files, and at 12, 4 and 3 often too).
// The values come from five families in turn: any bit pattern (subnormals,
// huge, nan and infinity included), standardised scores, magnitudes from
// 1e-25 to 1e25, exact ties (an odd integer times a power of two), and the
// doubles nearest to a decimal tie at the chosen number of decimals with
// their neighbours. Prints the count per family and the first mismatches;
// the exit status is 1 when any value printed differently.
#include <atomic>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/TextFormat.h"

namespace {

constexpr int kFamilies = 5;
const char* const kFamilyNames[kFamilies] = {"bit patterns", "scores", "magnitudes", "binary ties",
                                             "near decimal ties"};

int Decimals(std::mt19937_64& random)
{
    const int pick = int(random() % 16);
    if (pick < 8)
        return 6;
    if (pick < 10)
        return 12;
    if (pick < 11)
        return 4;
    if (pick < 12)
        return 3;
    return int(random() % 21);
}

double Value(int family, int decimals, std::mt19937_64& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double sign = (random() & 1) ? -1.0 : 1.0;
    switch (family) {
    case 0:
        return std::bit_cast<double>(std::uint64_t(random()));
    case 1: {
        std::normal_distribution<double> normal(0.0, 2.0);
        return normal(random);
    }
    case 2:
        return sign * (1.0 + 9.0 * unit(random)) * std::pow(10.0, double(int(random() % 51) - 25));
    case 3: {
        const double odd = double(2 * (random() % (1u << 20)) + 1);
        return sign * std::ldexp(odd, -int(random() % 70));
    }
    default: {
        // (n + 1/2) / 10^decimals for an n of up to 15 digits, then a step
        // or two either way.
        const double n = std::floor(unit(random) * std::pow(10.0, double(random() % 16)));
        double v = (n + 0.5) / std::pow(10.0, decimals);
        const int steps = int(random() % 5) - 2;
        for (int s = 0; s < std::abs(steps); ++s)
            v = std::nextafter(v, steps < 0 ? 0.0 : HUGE_VAL);
        return sign * v;
    }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const double millions = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const unsigned long long seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const long long total = (long long)(millions * 1e6);
    std::atomic<long long> counts[kFamilies] = {};
    std::atomic<long long> mismatches{0};
    std::mutex printing;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937_64 random(seed * 1000003ULL + unsigned(t));
            long long local[kFamilies] = {};
            std::string ours;
            char theirs[512];
            for (long long i = t; i < total; i += threads) {
                const int family = int(i % kFamilies);
                const int decimals = Decimals(random);
                const double v = Value(family, decimals, random);
                ours.clear();
                orvelle::AppendFixed(ours, v, decimals);
                std::snprintf(theirs, sizeof theirs, "%.*f", decimals, v);
                ++local[family];
                if (ours != theirs && mismatches++ < 20) {
                    std::lock_guard<std::mutex> lock(printing);
                    std::printf("MISMATCH %a at %d decimals: ours \"%s\", C library \"%s\"\n", v, decimals,
                                ours.c_str(), theirs);
                }
            }
            for (int f = 0; f < kFamilies; ++f)
                counts[f] += local[f];
        });
    }
    for (std::thread& w : workers)
        w.join();
    long long checked = 0;
    for (int f = 0; f < kFamilies; ++f) {
        std::printf("%-18s %12lld values\n", kFamilyNames[f], counts[f].load());
        checked += counts[f];
    }
    std::printf("checked %lld values with seed %llu: %lld printed differently\n", checked, seed,
                mismatches.load());
    return mismatches == 0 ? 0 : 1;
}
