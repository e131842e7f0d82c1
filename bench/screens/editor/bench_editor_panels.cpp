#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "state/AppStateStore.h"
#include "services/StudioThumbnailCache.h"
#include "screens/editor/BackdropThumbnailPreloader.h"
#include "screens/textart/TextArtCanvasController.h"
#include "screens/editor/TextArtPanelModel.h"
#include "platform/BackgroundTask.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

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

// One step of a text layer dragged on the canvas with the text-art panel built beside it on the
// given sub-tab (0 styles, 2 fonts, 3 colours): the panel's bindings and rows follow the edit.
void textArtPanelDragStep(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    TextArtCanvasController canvas;
    canvas.setCanvasSize(QSizeF(430, 573));
    TextArtPanelModel panel;
    panel.setCanvas(&canvas);
    panel.addText();
    panel.tapSubTab(int(state.range(0)));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Rudiru\nTextArtPanel { width: 430 }\n", QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(&panel)}, {QStringLiteral("language"), 0}}));
    if (!root) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    const QString id = panel.selected().value(QStringLiteral("id")).toString();
    int step = 0;
    for (auto _ : state)
        canvas.dragLayer(id, (step++ % 40) - 20, 3);
}

} // namespace

BENCHMARK(textArtPanelDragStep)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(backdropThumbnailsFirstOpening)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(backdropThumbnailsSecondOpening)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BackgroundTask::waitForIdle();
    return 0;
}
