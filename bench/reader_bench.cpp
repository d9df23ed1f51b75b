// How fast screen-sized assay files are read and evaluated, side by side.
//
// Generated assays of 1,000, 10,000 and 100,000 plates of 16 x 24 wells (the
// scaling of reading with the plates) and 2,000 plates of 32 x 48. Each file
// is read in the same process by:
//   OneByOne      the scanner number after number into plate order, as the
//                 reader worked before the block reader (the reference);
//   Blocks/1      the block reader on one thread;
//   Blocks/all    the block reader on the shared pool (every usable processor,
//                 or ORVELLE_THREADS);
//   Fscanf        a plain fscanf("%lf") loop, what a user's own program does;
//   ByteScan      the file read block by block and its blanks counted: the
//                 bound that no parser of this text can pass;
// and evaluated end to end as `orvelle-batch background` does. Throughput is
// in bytes of the file per second. Every benchmark runs several times; the
// min and the median are the figures to compare (the machine may be busy).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "compute/EvaluateBackground.h"
#include "compute/SyntheticAssay.h"
#include "core/ThreadPool.h"
#include "io/AssayFile.h"

namespace {

using namespace orvelle;

struct Screen {
    int plates, rows, columns;
};

// Writes each assay once per process into the temporary directory.
const std::string& AssayPath(const Screen& s)
{
    static std::map<long long, std::string> paths;
    const long long key = s.plates * 100000LL + s.rows * 100 + s.columns;
    auto it = paths.find(key);
    if (it != paths.end())
        return it->second;
    SyntheticAssayParameters q;
    q.plates = s.plates;
    q.rows = s.rows;
    q.columns = s.columns;
    q.edgeEffect = 10;
    q.hitRate = 0.01;
    const std::string path =
        (std::filesystem::temp_directory_path()
         / ("orvelle-bench-" + std::to_string(getpid()) + "-" + std::to_string(key) + ".mtr"))
            .string();
    std::ofstream(path, std::ios::binary) << SyntheticAssayText(MakeSyntheticAssay(q));
    return paths.emplace(key, path).first->second;
}

Screen ScreenOf(const benchmark::State& state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
            static_cast<int>(state.range(2))};
}

void SetBytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void OneByOne(benchmark::State& state)
{
    const std::string& path = AssayPath(ScreenOf(state));
    for (auto _ : state) {
        std::optional<InputText> input = InputText::Open(path);
        NumberScanner scanner = input->Scanner();
        Assay assay;
        std::string error;
        if (!ReadAssayHeader(scanner, "bench", assay, error))
            state.SkipWithError(error.c_str());
        assay.values.assign(size_t(assay.P) * size_t(assay.Wells()), 0.0);
        for (int w = 1; w <= assay.Wells(); ++w)
            for (int p = 1; p <= assay.P; ++p)
                if (scanner.NextDouble(assay.at(p, w)) != NumberScanner::Status::Ok)
                    state.SkipWithError("value");
        benchmark::DoNotOptimize(assay.values.data());
    }
    SetBytes(state, path);
}

void Blocks(benchmark::State& state, ThreadPool& pool)
{
    const std::string& path = AssayPath(ScreenOf(state));
    for (auto _ : state) {
        std::optional<InputText> input = InputText::Open(path);
        NumberScanner scanner = input->Scanner();
        Assay assay;
        std::string error;
        if (!ReadAssayHeader(scanner, "bench", assay, error)
            || !ReadAssayValues(scanner, "bench", assay, error, {&pool, 0}))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(assay.values.data());
    }
    state.counters["threads"] = pool.Threads();
    SetBytes(state, path);
}

void BlocksOneThread(benchmark::State& state)
{
    static ThreadPool one(1);
    Blocks(state, one);
}

void BlocksAllThreads(benchmark::State& state)
{
    Blocks(state, ThreadPool::Shared());
}

void Fscanf(benchmark::State& state)
{
    const std::string& path = AssayPath(ScreenOf(state));
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        int p = 0, r = 0, c = 0;
        if (std::fscanf(file, "%d %d %d", &p, &r, &c) != 3)
            state.SkipWithError("header");
        std::vector<double> values(size_t(p) * size_t(r) * size_t(c));
        for (double& v : values)
            if (std::fscanf(file, "%lf", &v) != 1)
                state.SkipWithError("value");
        std::fclose(file);
        benchmark::DoNotOptimize(values.data());
    }
    SetBytes(state, path);
}

void ByteScan(benchmark::State& state)
{
    const std::string& path = AssayPath(ScreenOf(state));
    std::vector<char> block(size_t(1) << 20);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        size_t blanks = 0;
        for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
            blanks += static_cast<size_t>(std::count_if(block.data(), block.data() + n,
                                                        [](char ch) { return ch == ' ' || ch == '\n'; }));
        ::close(fd);
        benchmark::DoNotOptimize(blanks);
    }
    SetBytes(state, path);
}

class Silent final : public Messages {
public:
    void Warning(std::string_view) override {}
    void Information(std::string_view) override {}
};

void EvaluateBackground(benchmark::State& state)
{
    const std::string& path = AssayPath(ScreenOf(state));
    ApplicationSettings settings;
    AssignDefaults(settings);
    settings.WorkingDirectory = std::filesystem::temp_directory_path().string();
    settings.InputPath = path;
    settings.InputName = "bench-" + std::to_string(getpid()) + ".mtr";
    Silent messages;
    SilentProgressHost progress;
    ComputationContext context{settings, messages, progress};
    for (auto _ : state) {
        settings.BgrCounter = 0;
        CEvaluateBackground computation(context);
        if (computation.Run() != 1)
            state.SkipWithError("evaluation failed");
    }
    std::filesystem::remove(settings.OutputPath);
    SetBytes(state, path);
}

double Smallest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

void Screens(benchmark::internal::Benchmark* b)
{
    b->Args({1000, 16, 24})->Args({10000, 16, 24})->Args({100000, 16, 24})->Args({2000, 32, 48});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ComputeStatistics("min", Smallest);
    b->ReportAggregatesOnly(true);
}

BENCHMARK(OneByOne)->Apply(Screens);
BENCHMARK(BlocksOneThread)->Apply(Screens);
BENCHMARK(BlocksAllThreads)->Apply(Screens);
BENCHMARK(Fscanf)->Apply(Screens);
BENCHMARK(ByteScan)->Apply(Screens);
BENCHMARK(EvaluateBackground)->Apply(Screens);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The generated files are removed with the process's temporary names.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (entry.path().filename().string().rfind("orvelle-bench-" + std::to_string(getpid()), 0) == 0)
            std::filesystem::remove(entry.path());
    return 0;
}
