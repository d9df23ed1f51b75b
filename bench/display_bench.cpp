// Time to paint the display windows, offscreen: a 32 x 48 matrix window
// (1536 wells, square size 20, every square and header on screen), a 16 x 24
// table (384 wells) and a row histogram of 32 bars. Each benchmark paints
// its window 100 times; the time per iteration is the time of one paint.
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindows.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"
#include "platform/Messages.h"

namespace {

using namespace orvelle;

// A plate with an edge effect: the outer rows and columns read high.
std::string WritePlate(const std::string& name, int rows, int columns)
{
    // The text starts with the row and column counts, each padded to two places, and each plate
    // row follows on a line of its own.
    std::string text = Format("%2d %2d", rows, columns);
    for (int r = 0; r < rows; ++r) {
        text += "\n";
        for (int c = 0; c < columns; ++c) {
            const bool edge = r == 0 || c == 0 || r == rows - 1 || c == columns - 1;
            // The remainder runs from 0 to 49, so an inner well lies between -0.25 and 0.24 and an
            // edge well between 1.25 and 1.74. Well (0, 0) gives 1.5 + 0 - 0.25 = 1.25; well (1,
            // 1) gives 0.01 * 20 - 0.25 = -0.05. The values are the same on every run, so runs
            // paint the same picture.
            text += Format("%lf  ", (edge ? 1.5 : 0.0) + 0.01 * ((r * 7 + c * 13) % 50) - 0.25);
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size())
        std::abort();
    std::fclose(file);
    return path;
}

// Opens the three windows once in one shared work area, so that no benchmark times the loading.
// The window pointers are borrowed and nothing here deletes them. Members are destroyed in reverse
// order, so the area goes before the settings.
struct Scene {
    ApplicationSettings settings;
    QMdiArea area;
    display::CNewWindow* matrix = nullptr;
    display::CTableWindow* table = nullptr;
    display::CHistogram* histogram = nullptr;

    Scene()
    {
        AssignDefaults(settings);
        area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        area.resize(1600, 900);
        area.show();
        const std::string wide = WritePlate("orvelle-bench-1536.bgr", 32, 48);
        const std::string plate = WritePlate("orvelle-bench-384.bgr", 16, 24);
        matrix = display::OpenMatrixWindow(&area, settings, {wide, "1536.bgr"});
        display::ShowTables(&area, settings, {{plate, "384.bgr"}});
        table = orvelle::display::OpenWindows<display::CTableWindow>(&area).front();
        display::ShowHistograms(&area, settings, {{wide, "1536.bgr"}});
        histogram = display::DisplayWindows::Of(&area).ActiveHistogramWindow;
        // Stops here rather than let a benchmark dereference a missing window.
        if (matrix == nullptr || table == nullptr || histogram == nullptr)
            std::abort();
    }
};

// Benchmark functions receive only their State, so they reach the windows through this pointer. It
// is valid only while main runs the benchmarks.
Scene* scene = nullptr;

// The image is allocated once at the client's size, outside the timed loop, so an iteration holds
// just the rendering. It is not cleared in between: each paint goes over the one before.
void Paint(benchmark::State& state, const display::DisplayWindow& window)
{
    QWidget* client = window.client();
    QImage image(client->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        client->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["width"] = client->width();
    state.counters["height"] = client->height();
}

void BM_PaintMatrixWindow1536(benchmark::State& state)
{
    Paint(state, *scene->matrix);
}

void BM_PaintTableWindow384(benchmark::State& state)
{
    Paint(state, *scene->table);
}

void BM_PaintHistogramWindow(benchmark::State& state)
{
    Paint(state, *scene->histogram);
}

BENCHMARK(BM_PaintMatrixWindow1536)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTableWindow384)->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintHistogramWindow)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On Unix the QApplication constructor adopts the user's locale, so this must follow it. With
    // a decimal comma, the plate files written by the Scene could read 1,25 instead of 1.25.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    orvelle::platform::MessageRecorder quiet;
    // Declared after the application and the recorder, so its widgets are destroyed before either
    // of them.
    Scene theScene;
    scene = &theScene;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scene = nullptr;
    return 0;
}
