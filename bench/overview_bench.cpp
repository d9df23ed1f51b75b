// The screen overview of 2,000 plates of 32 x 48 wells (1,536), offscreen.
//   BM_OverviewPage        paints one page (1100 x 800 pixels, mid-screen)
//                          from the ready thumbnails: the window's paint.
//   BM_OverviewPageByWell  paints the same page well by well, colouring each
//                          square as it goes: what a paint would cost
//                          without the cache. The ratio of the two is the
//                          figure to watch; the page must stay under 16 ms.
//   BM_OverviewThumbnails  makes all 2,000 thumbnails: the one-time cost when
//                          the window opens or its scale changes.
//   BM_WellTrendFirstClick the first click on the plate x well image: the
//                          plates standardised once, and one well's trend.
//   BM_WellTrendLaterClick every later click: one well's trend.
//   BM_EveryWellsTrend     the trends of all 1,536 wells: what the whole
//                          well correction computes (without its files), the
//                          way to see one well's line without the window.
//   BM_WellTrendPaint      paints the trend of 2,000 plates (a plate a pixel).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "compute/WellCorrection.h"
#include "core/ApplicationSettings.h"
#include "io/AssayFile.h"
#include "io/WellNames.h"
#include "render/FilePictures.h"
#include "render/Overview.h"
#include "render/WellTrend.h"

namespace {

using namespace orvelle;
using namespace orvelle::render;

constexpr int kPlates = 2000, kRows = 32, kColumns = 48;
constexpr int kPageWidth = 1100, kPageHeight = 800;

const Assay& Screen()
{
    static const Assay assay = [] {
        Assay a;
        a.P = kPlates;
        a.R = kRows;
        a.C = kColumns;
        a.values.resize(size_t(a.P) * size_t(a.Wells()));
        for (size_t k = 0; k < a.values.size(); ++k)
            a.values[k] = std::sin(static_cast<double>(k) * 0.37) * 2.0;
        return a;
    }();
    return assay;
}

int Across()
{
    return OverviewLayout::AcrossFor(kPageWidth, kColumns, OverviewPixelsPerWell(kRows, kColumns));
}

std::vector<QImage> Thumbnails()
{
    std::vector<QImage> images;
    images.reserve(kPlates);
    const int k = OverviewPixelsPerWell(kRows, kColumns);
    for (int p = 1; p <= kPlates; ++p)
        images.push_back(ThumbnailImage(Screen(), p, 3.0f, -3.0f, k));
    return images;
}

void BM_OverviewPage(benchmark::State& state)
{
    const OverviewLayout layout(kPlates, kRows, kColumns, OverviewPixelsPerWell(kRows, kColumns), Across());
    const std::vector<QImage> images = Thumbnails();
    OverviewLabels labels;
    for (int p = 1; p <= kPlates; ++p)
        labels.captions.push_back(OverviewCaption(p, "BC" + std::to_string(p)));
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    const long long top = layout.contentHeight() / 2;
    for (auto _ : state) {
        QPainter painter(&page);
        PaintOverview(painter, layout, images, labels, top, kPageWidth, kPageHeight);
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}

void BM_OverviewPageByWell(benchmark::State& state)
{
    const int k = OverviewPixelsPerWell(kRows, kColumns);
    const OverviewLayout layout(kPlates, kRows, kColumns, k, Across());
    const Assay& assay = Screen();
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    const long long top = layout.contentHeight() / 2;
    for (auto _ : state) {
        QPainter painter(&page);
        painter.fillRect(page.rect(), Qt::white);
        for (int p = layout.firstPlateFrom(top); p < layout.endPlateWithin(top, kPageHeight); ++p) {
            const PixelRect t = layout.thumbnailRect(p);
            for (int r = 1; r <= kRows; ++r)
                for (int c = 1; c <= kColumns; ++c) {
                    const Rgb colour =
                        ScaleColour(static_cast<float>(assay.at(p, WellNumber(r, c, kRows))), 3.0f, -3.0f);
                    painter.fillRect(
                        QRect(t.left + (c - 1) * k, t.top - static_cast<int>(top) + (r - 1) * k, k, k),
                        QColor(colour.red, colour.green, colour.blue));
                }
        }
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
    }
}

void BM_OverviewThumbnails(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<QImage> images = Thumbnails();
        benchmark::DoNotOptimize(images.data());
    }
}

ApplicationSettings TrendSettings()
{
    ApplicationSettings settings;
    AssignDefaults(settings);
    settings.UseLogTransform = 0;
    return settings;
}

void BM_WellTrendFirstClick(benchmark::State& state)
{
    const ApplicationSettings settings = TrendSettings();
    for (auto _ : state) {
        const WellTrends trends(Screen(), WellRoles{}, settings);
        WellTrend trend = trends.Of(700);
        benchmark::DoNotOptimize(trend.corrected.data());
    }
}

void BM_WellTrendLaterClick(benchmark::State& state)
{
    const WellTrends trends(Screen(), WellRoles{}, TrendSettings());
    int w = 0;
    for (auto _ : state) {
        WellTrend trend = trends.Of(w++ % (kRows * kColumns) + 1);
        benchmark::DoNotOptimize(trend.corrected.data());
    }
}

void BM_EveryWellsTrend(benchmark::State& state)
{
    const ApplicationSettings settings = TrendSettings();
    for (auto _ : state) {
        const WellTrends trends(Screen(), WellRoles{}, settings);
        for (int w = 1; w <= kRows * kColumns; ++w) {
            WellTrend trend = trends.Of(w);
            benchmark::DoNotOptimize(trend.corrected.data());
        }
    }
}

void BM_WellTrendPaint(benchmark::State& state)
{
    const WellTrends trends(Screen(), WellRoles{}, TrendSettings());
    WellTrendPlot plot{"screen.mtr, well 700", trends.Of(700), {}};
    const WellTrendLayout layout(plot.trend, 1, 300);
    QImage image(layout.width(), layout.height(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintWellTrend(painter, layout, plot);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_OverviewPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewPageByWell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WellTrendFirstClick)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WellTrendLaterClick)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryWellsTrend)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WellTrendPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
