#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "services/StudioThumbnailCache.h"
#include "views/BackdropThumbnailPreloader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

std::atomic_int g_paints = 0;

QImage countedPaint(const StudioBackdropPreset &preset, QSize size)
{
    ++g_paints;
    return StudioBackdropPainter::renderBackdropImage(preset, size);
}

// From the editor's appear step to the twelfth thumbnail stored on the UI thread.
double openEditorOnce()
{
    QElapsedTimer timer;
    timer.start();
    BackdropThumbnailPreloader preloader(std::make_shared<ThreadPoolTaskRunner>(), countedPaint);
    QEventLoop loop;
    QObject::connect(&preloader, &BackdropThumbnailPreloader::finished, &loop, &QEventLoop::quit);
    preloader.preload();
    if (preloader.running())
        loop.exec();
    if (preloader.thumbnails().size() != FilterPresetCatalog::studioBackdrops().size())
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The first opening in a run: every thumbnail painted, one at a time off the UI thread.
void backdropThumbnailsFirstOpening(benchmark::State &state)
{
    int paints = 0;
    for (auto _ : state) {
        StudioThumbnailCache::shared().backdropCache.removeAllObjects();
        g_paints = 0;
        const double seconds = openEditorOnce();
        if (seconds < 0) {
            state.SkipWithError("not all thumbnails stored");
            return;
        }
        state.SetIterationTime(seconds);
        paints = g_paints;
    }
    state.counters["paints"] = paints;
}

// A later opening in the same run: all twelve from the shared cache.
void backdropThumbnailsSecondOpening(benchmark::State &state)
{
    StudioThumbnailCache::shared().backdropCache.removeAllObjects();
    openEditorOnce();
    int paints = 0;
    for (auto _ : state) {
        g_paints = 0;
        state.SetIterationTime(openEditorOnce());
        paints = g_paints;
    }
    state.counters["paints"] = paints;
}

} // namespace

BENCHMARK(backdropThumbnailsFirstOpening)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(backdropThumbnailsSecondOpening)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ThreadPoolTaskRunner::waitForAll();
    return 0;
}
