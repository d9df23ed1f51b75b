// Select hits through the main frame's menu command, the computation run
// directly on the user-interface thread or on a worker thread. Run it on a
// real X server (xvfb-run ... bench_desktop -platform xcb): there every
// repaint of the progress bar costs what it costs a user.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "compute/SyntheticAssay.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"

namespace {

using namespace orvelle;
using namespace orvelle::app;

const std::filesystem::path& Directory()
{
    static const std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() / "orvelle-bench-desktop";
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        SyntheticAssayParameters q;
        q.plates = 2000;
        q.rows = 16;
        q.columns = 24;
        q.edgeEffect = 8;
        std::ofstream(path / "screen.mtr") << SyntheticAssayText(MakeSyntheticAssay(q));
        return path;
    }();
    return directory;
}

void SelectHits(benchmark::State& state, ComputationRunner runner)
{
    ApplicationSettings settings;
    CMainFrame frame(settings, std::move(runner));
    frame.show();
    QApplication::processEvents();
    settings.WorkingDirectory = Directory().string();
    Workspace& workspace = frame.leftView()->workspace();
    workspace.ToggleCheck(
        workspace.AddFile(FileCategory::Assay, (Directory() / "screen.mtr").string(), "screen.mtr").index);
    platform::MessageRecorder messages;
    for (auto _ : state) {
        platform::FileDialogScript script;
        script.answers = {std::nullopt};  // no hit list
        frame.Execute(kSelectHits);
        // Each run numbers a new result; the older ones go.
        std::filesystem::remove(settings.OutputPath);
    }
    if (!messages.entries.empty())
        state.SkipWithError(messages.entries.front().text.c_str());
}

void BM_SelectHitsOnTheUserInterfaceThread(benchmark::State& state)
{
    SelectHits(state, RunDirectly);
}

void BM_SelectHitsOnAWorker(benchmark::State& state)
{
    SelectHits(state, RunOnWorkerThread);
}

BENCHMARK(BM_SelectHitsOnTheUserInterfaceThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectHitsOnAWorker)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
