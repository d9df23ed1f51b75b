// K-means on 10,000 plates of 384 wells, K = 100, on three screens: plates
// of 40 families of plate patterns ("clustered"), plates that each have
// their own pattern ("unclustered") and plates of noise alone ("noise"),
// where the bounds rarely pass over a group and the full distance pass
// dominates.
//
//   bench_kmeans                         one Lloyd iteration with every
//                                        distance (plain, and accelerated in
//                                        each instruction set the processor
//                                        has); complete fits at K = 100 from
//                                        the equal-ranges start, with and
//                                        without passing over distances, on
//                                        one thread and on all, on both
//                                        screens; the cascade RunKMeans
//                                        K = 100 -> 2 likewise
//   bench_kmeans --with-plain-run        also the plain RunKMeans (tens of
//                                        seconds), and checks that it gives
//                                        the bits of the accelerated run
//   bench_kmeans --export-data DIR       writes both screens and their start
//                                        centroids for kmeans_sklearn.py
//
// Other arguments go to Google Benchmark (--benchmark_filter=... etc.).
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kmeans/KMeans.h"
#include "kmeans/KMeansParallel.h"

namespace orvelle {
namespace {

constexpr int kPlates = 10000;
constexpr int kWells = 384;  // 16 x 24
constexpr int kGroups = 100;

// Drops the text of messages and keeps only the number of warnings, which Cascade reports as its
// no_convergence counter.
class QuietMessages final : public Messages {
public:
    void Warning(std::string_view) override { ++warnings; }
    void Information(std::string_view) override {}
    int warnings = 0;
};

// A fixed, portable generator so every machine gets the same data.
struct SplitMix {
    std::uint64_t state;
    double Uniform()  // [-1, 1)
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The shift keeps the top 53 bits, which a double holds exactly. Dividing by 2^52 gives
        // [0, 2) and subtracting 1 gives [-1, 1): a shifted value of 0 becomes -1, and 2^52
        // becomes 0.
        return double(z >> 11) / double(1ull << 52) - 1.0;
    }
};

enum class Screen { Clustered, Unclustered, Noise };

const char* ScreenName(Screen screen)
{
    return screen == Screen::Clustered     ? "clustered"
           : screen == Screen::Unclustered ? "unclustered"
                                           : "noise";
}

// A smooth plate pattern: row, column and edge effects.
void PlatePattern(SplitMix& random, double* pattern)
{
    const double row = random.Uniform(), column = random.Uniform(), edge = 2.0 * random.Uniform();
    for (int w = 0; w < kWells; ++w) {
        const int r = w % 16, c = w / 16;
        const bool outer = r == 0 || r == 15 || c == 0 || c == 23;
        pattern[w] = row * r / 4.0 + column * c / 6.0 + (outer ? edge : 0.0);
    }
}

// Clustered: plates of 40 families, each family with its own pattern, plus
// well-to-well noise; families are interleaved so that equal ranges start
// from mixed groups. Unclustered: every plate draws its own pattern, so the
// plates spread evenly over the patterns and no grouping stands out. Noise:
// the well-to-well noise alone, where every plate is about as far from
// every centre and the bounds hardly ever pass over a group.
const KMeansData& Data(Screen screen)
{
    auto make = [](Screen kind) {
        SplitMix random{12345};
        const int patternCount = kind == Screen::Clustered ? 40 : kPlates;
        std::vector<double> patterns(size_t(patternCount) * kWells);
        if (kind != Screen::Noise)
            for (int f = 0; f < patternCount; ++f)
                PlatePattern(random, patterns.data() + size_t(f) * kWells);
        DataMatrix x = DataMatrix::Unfilled(kPlates, kWells);
        for (int i = 0; i < kPlates; ++i) {
            const double* pattern = patterns.data() + size_t(i % patternCount) * kWells;
            for (int w = 0; w < kWells; ++w)
                x.cells()[size_t(i) * kWells + size_t(w)] = pattern[w] + 0.8 * random.Uniform();
        }
        std::vector<double> weights(kWells, 1.0);
        return PrepareSearch(x, weights, KeptVariables(weights));
    };
    static const KMeansData clustered = make(Screen::Clustered);
    static const KMeansData unclustered = make(Screen::Unclustered);
    static const KMeansData noise = make(Screen::Noise);
    return screen == Screen::Clustered ? clustered : screen == Screen::Unclustered ? unclustered : noise;
}

Partition EqualRanges()
{
    Partition partition;
    // A new generator is made on each call, so no random state carries over from one benchmark to
    // the next.
    KMeansRandom random;
    QuietMessages messages;
    Assign(1, kPlates, kGroups, kEqualRanges, partition, random, {}, messages);
    return partition;
}

void LloydIteration(benchmark::State& state, bool accelerated, SimdLevel simd)
{
    if (accelerated && BestSimdLevel() < simd) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    const KMeansData& data = Data(Screen::Clustered);
    const Partition start = EqualRanges();
    KMeansAccelerator accelerator(ThreadPool::Shared(), simd);
    std::vector<double> centroids;
    double sse = 0;
    for (auto _ : state) {
        Partition partition = start;
        accelerator.ForgetBounds();  // every pass computes all distances
        if (accelerated) {
            accelerator.ComputeCentroids(data, kGroups, partition, centroids);
            sse = accelerator.AssignToNearest(data, centroids, kGroups, partition);
        } else {
            ComputeCentroids(data, kGroups, partition, centroids);
            sse = AssignToNearest(data, centroids, kGroups, partition);
        }
        benchmark::DoNotOptimize(sse);
    }
    state.counters["threads"] = accelerated ? ThreadPool::Shared().Threads() : 1;
}

void BM_LloydIterationPlain(benchmark::State& state)
{
    LloydIteration(state, false, SimdLevel::Generic);
}
void BM_LloydIterationGeneric(benchmark::State& state)
{
    LloydIteration(state, true, SimdLevel::Generic);
}
void BM_LloydIterationAvx2(benchmark::State& state)
{
    LloydIteration(state, true, SimdLevel::Avx2);
}
void BM_LloydIterationAvx512(benchmark::State& state)
{
    LloydIteration(state, true, SimdLevel::Avx512);
}

// Filled by Cascade for runs down to K = 2 and compared in main after all benchmarks have
// finished.
std::vector<KMeansResult> plainResults, parallelResults;

ThreadPool& OneThread()
{
    // The pool is kept between calls, so that starting it is not part of the timed loop.
    static ThreadPool pool(1);
    return pool;
}

// RunKMeans from K = k1 down to 2 (k2 = k1 = 100: one complete fit from the
// equal-ranges start, the start that kmeans_sklearn.py is given).
void Cascade(benchmark::State& state, KMeansExecution execution, int k2, ThreadPool& pool,
             bool pruning = true, Screen screen = Screen::Clustered, std::optional<SimdLevel> simd = {})
{
    if (simd && BestSimdLevel() < *simd) {
        state.SkipWithError("this processor lacks the instruction set");
        return;
    }
    const KMeansData& data = Data(screen);
    std::vector<KMeansResult> results;
    int warnings = 0;
    for (auto _ : state) {
        KMeansSearch search;
        search.k1 = kGroups;
        search.k2 = k2;
        search.iassign = kEqualRanges;
        search.randomStarts = 1;
        search.execution = execution;
        search.pool = &pool;
        search.pruning = pruning;
        search.simd = simd;
        KMeansRandom random;
        QuietMessages messages;
        results = RunKMeans(data, search, random, messages);
        warnings = messages.warnings;
    }
    int iterations = 0;
    for (int K = k2; K <= kGroups; ++K)
        iterations += results[size_t(K)].iterations;
    state.counters["lloyd_iterations"] = iterations;
    state.counters["no_convergence"] = warnings;
    state.counters["threads"] = execution == KMeansExecution::Plain ? 1 : pool.Threads();
    if (k2 == 2)
        (execution == KMeansExecution::Plain ? plainResults : parallelResults) = std::move(results);
}

void BM_FitK100(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, ThreadPool::Shared());
}
void BM_FitK100OneThread(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread());
}
void BM_FitK100Unpruned(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, ThreadPool::Shared(), false);
}
void BM_FitK100UnprunedOneThread(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), false);
}
void BM_FitK100Unclustered(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, ThreadPool::Shared(), true, Screen::Unclustered);
}
void BM_FitK100UnclusteredOneThread(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), true, Screen::Unclustered);
}
void BM_FitK100Noise(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, ThreadPool::Shared(), true, Screen::Noise);
}
void BM_FitK100NoiseOneThread(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), true, Screen::Noise);
}
void BM_FitK100NoiseOneThreadAvx2(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), true, Screen::Noise, SimdLevel::Avx2);
}
// The same fit in the narrower kernels, for the gain of the wider ones.
void BM_FitK100UnclusteredOneThreadAvx2(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), true, Screen::Unclustered,
            SimdLevel::Avx2);
}
void BM_FitK100UnclusteredOneThreadGeneric(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, kGroups, OneThread(), true, Screen::Unclustered,
            SimdLevel::Generic);
}
void BM_RunKMeans(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, 2, ThreadPool::Shared());
}
void BM_RunKMeansOneThread(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, 2, OneThread());
}
void BM_RunKMeansUnpruned(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Parallel, 2, ThreadPool::Shared(), false);
}
void BM_RunKMeansPlain(benchmark::State& state)
{
    Cascade(state, KMeansExecution::Plain, 2, OneThread());
}

// Compares ch and sse by bit pattern, which is stricter than ==: 0.0 and -0.0 count as different,
// while identical NaNs count as equal. Both vectors must reach index kGroups; Cascade ensures this
// by saving only runs with k2 = 2.
bool SameBits(const std::vector<KMeansResult>& a, const std::vector<KMeansResult>& b)
{
    for (int K = 2; K <= kGroups; ++K) {
        const KMeansResult& x = a[size_t(K)];
        const KMeansResult& y = b[size_t(K)];
        if (std::bit_cast<std::uint64_t>(x.ch) != std::bit_cast<std::uint64_t>(y.ch)
            || std::bit_cast<std::uint64_t>(x.sse) != std::bit_cast<std::uint64_t>(y.sse)
            || x.iterations != y.iterations || x.labels != y.labels || x.sizes != y.sizes)
            return false;
    }
    return true;
}

bool WriteDoubles(const std::string& path, const std::vector<double>& values)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(values.data(), sizeof(double), values.size(), file) == values.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail to reach the disk only at this point.
    return std::fclose(file) == 0 && ok;
}

// For each screen the data (n x p, row after row, little-endian doubles) and
// the centroids of the equal-ranges start (K x p), named after the screen;
// and the shape, for the scikit-learn script.
int Export(const std::string& directory)
{
    for (Screen screen : {Screen::Clustered, Screen::Unclustered, Screen::Noise}) {
        const KMeansData& data = Data(screen);
        std::vector<double> centroids;
        ComputeCentroids(data, kGroups, EqualRanges(), centroids);
        const std::string stem = directory + "/kmeans_" + ScreenName(screen);
        if (!WriteDoubles(stem + "_x.f64", std::vector<double>(data.x.begin(), data.x.end()))
            || !WriteDoubles(stem + "_centroids.f64", centroids)) {
            std::fprintf(stderr, "bench_kmeans: cannot write into %s\n", directory.c_str());
            return 1;
        }
    }
    std::FILE* shape = std::fopen((directory + "/kmeans_shape.txt").c_str(), "w");
    if (shape == nullptr) {
        std::fprintf(stderr, "bench_kmeans: cannot write into %s\n", directory.c_str());
        return 1;
    }
    std::fprintf(shape, "%d %d %d\n", kPlates, kWells, kGroups);
    std::fclose(shape);
    return 0;
}

}  // namespace
}  // namespace orvelle

BENCHMARK(orvelle::BM_LloydIterationPlain)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(orvelle::BM_LloydIterationGeneric)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(orvelle::BM_LloydIterationAvx2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(orvelle::BM_LloydIterationAvx512)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(orvelle::BM_FitK100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(orvelle::BM_FitK100OneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(orvelle::BM_FitK100Unpruned)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(orvelle::BM_FitK100UnprunedOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(orvelle::BM_FitK100Unclustered)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(orvelle::BM_FitK100UnclusteredOneThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(orvelle::BM_FitK100Noise)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(orvelle::BM_FitK100NoiseOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(orvelle::BM_FitK100NoiseOneThreadAvx2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(orvelle::BM_FitK100UnclusteredOneThreadAvx2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(orvelle::BM_FitK100UnclusteredOneThreadGeneric)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(orvelle::BM_RunKMeans)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(orvelle::BM_RunKMeansOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(orvelle::BM_RunKMeansUnpruned)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    bool withPlainRun = false;
    std::vector<char*> args;
    for (int k = 0; k < argc; ++k) {
        // Exporting returns at once, without running any benchmark. If no directory follows, the
        // option is handed on with the other arguments.
        if (std::strcmp(argv[k], "--export-data") == 0 && k + 1 < argc)
            return orvelle::Export(argv[k + 1]);
        // This option is kept out of args, since Google Benchmark does not know it. The program
        // name at k = 0 stays in, as Initialize expects it first.
        if (std::strcmp(argv[k], "--with-plain-run") == 0)
            withPlainRun = true;
        else
            args.push_back(argv[k]);
    }
    // Registered at run time, so the slow plain run takes place only on request. It must be
    // registered before RunSpecifiedBenchmarks to be included.
    if (withPlainRun)
        benchmark::RegisterBenchmark("BM_RunKMeansPlain", orvelle::BM_RunKMeansPlain)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The comparison needs a plain and an accelerated cascade. If a filter leaves either out, its
    // vector stays empty, nothing is compared and the exit status is 0.
    if (!orvelle::plainResults.empty() && !orvelle::parallelResults.empty()) {
        const bool same = orvelle::SameBits(orvelle::plainResults, orvelle::parallelResults);
        std::printf("RunKMeans accelerated and plain: %s\n", same ? "the same bits" : "DIFFERENT RESULTS");
        return same ? 0 : 1;
    }
    return 0;
}
