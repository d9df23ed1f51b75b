// How fast screen-sized assay files are read and evaluated.
//
// Two generated assays: 10,000 plates of 16 x 24 wells and 2,000 plates of
// 32 x 48. Each is read by the program's reader and, in the same run, by a
// plain fscanf("%lf") loop over the same file, and evaluated end to end as
// `orvelle-batch background` does. Throughput is reported in bytes per second
// of the file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "compute/AssayFile.h"
#include "compute/EvaluateBackground.h"
#include "compute/SyntheticAssay.h"

namespace {

using namespace orvelle;

struct Screen {
    int plates, rows, columns;
};

// Writes each assay once per process into the temporary directory.
const std::string& AssayPath(const Screen& s)
{
    static std::map<int, std::string> paths;
    const int key = s.plates * 100000 + s.rows * 100 + s.columns;
    auto it = paths.find(key);
    if (it != paths.end())
        return it->second;
    SyntheticAssayParameters q;
    q.plates = s.plates;
    q.rows = s.rows;
    q.columns = s.columns;
    q.edgeEffect = 10;
    q.hitRate = 0.01;
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("orvelle-bench-" + std::to_string(getpid()) + "-" + std::to_string(key) + ".mtr"))
                                 .string();
    std::ofstream(path, std::ios::binary) << SyntheticAssayText(MakeSyntheticAssay(q));
    return paths.emplace(key, path).first->second;
}

Screen ScreenOf(const benchmark::State& state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
}

void SetBytes(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations())
                            * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void OrvelleReader(benchmark::State& state)
{
    const std::string& path = AssayPath(ScreenOf(state));
    for (auto _ : state) {
        std::optional<InputText> input = InputText::Open(path);
        NumberScanner scanner = input->Scanner();
        Assay assay;
        std::string error;
        if (!ReadAssayHeader(scanner, "bench", assay, error) || !ReadAssayValues(scanner, "bench", assay, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(assay.values.data());
    }
    SetBytes(state, path);
}

void FscanfReader(benchmark::State& state)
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

void Screens(benchmark::internal::Benchmark* b)
{
    b->Args({10000, 16, 24})->Args({2000, 32, 48})->Unit(benchmark::kMillisecond);
}

BENCHMARK(OrvelleReader)->Apply(Screens);
BENCHMARK(FscanfReader)->Apply(Screens);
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
