#include "screens/textart/TextArtBadgeImageProvider.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {

const QSizeF kCanvas(430, 573);

// Twenty styled layers spread over the canvas; with `grouped`, the first eight form one group.
QList<TextArtLayer> twentyLayers(bool grouped)
{
    QList<TextArtLayer> layers;
    const QUuid group = QUuid::createUuid();
    for (int i = 0; i < 20; ++i) {
        TextArtLayer layer;
        layer.text = QStringLiteral("Giá %1.000₫").arg(100 + 37 * i);
        layer.fontSizeRatio = 0.05;
        layer.normalizedX = 0.2 + 0.15 * (i % 5);
        layer.normalizedY = 0.12 + 0.2 * (i / 5);
        layer.rotationDegrees = (i % 3) * 12 - 12;
        layer.backgroundStyle = i % 2 ? TextArtBackgroundStyle::roundedPill : TextArtBackgroundStyle::frostedDark;
        layer.isBold = i % 4 == 0;
        if (grouped && i < 8)
            layer.groupId = group;
        layers.append(layer);
    }
    return layers;
}

std::unique_ptr<TextArtCanvasController> canvasWith(bool grouped)
{
    auto canvas = std::make_unique<TextArtCanvasController>();
    canvas->setCanvasSize(kCanvas);
    canvas->setLayers(twentyLayers(grouped));
    return canvas;
}

QString idAt(const TextArtCanvasController &canvas, int index)
{
    return canvas.layers().at(index).id.toString(QUuid::WithoutBraces);
}

// One drag change of a single layer among twenty: move, snap, model rows, marks.
void dragLayer(benchmark::State &state)
{
    auto canvas = canvasWith(false);
    const QString id = idAt(*canvas, 12);
    int step = 0;
    for (auto _ : state)
        canvas->dragLayer(id, (step++ % 40) - 20, 3);
}

// One change of a two-finger turn and pinch of a single layer.
void pinchAndRotateLayer(benchmark::State &state)
{
    auto canvas = canvasWith(false);
    const QString id = idAt(*canvas, 7);
    int step = 0;
    for (auto _ : state) {
        canvas->rotateLayer(id, (step % 60) - 30);
        canvas->pinchLayer(id, 1 + 0.01 * (step++ % 40));
    }
}

// One drag change of an eight-member group: engine transform, group box bounds, eight rows.
void dragGroup(benchmark::State &state)
{
    auto canvas = canvasWith(true);
    canvas->handleTap(canvas->layers().first().id);
    const QString id = idAt(*canvas, 3);
    int step = 0;
    for (auto _ : state)
        canvas->dragLayer(id, (step++ % 40) - 20, 5);
}

// The group scale handle: the same, plus the scale limits.
void scaleGroupHandle(benchmark::State &state)
{
    auto canvas = canvasWith(true);
    canvas->handleTap(canvas->layers().first().id);
    const QPointF pivot = canvas->groupBox().center();
    int step = 0;
    for (auto _ : state)
        canvas->groupScaleHandle(pivot.x() + 40 + (step++ % 30), pivot.y());
}

// A frame of twenty layers on the software scene graph while one of them turns: the changed
// transform is synchronised and the whole canvas rendered.
void renderFrame(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    TextArtBadgeImageProvider::installOn(&engine);
    auto canvas = canvasWith(state.range(0) != 0);
    if (state.range(0) != 0)
        canvas->handleTap(canvas->layers().first().id);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Rudiru\nWindow {\n  id: w\n"
                      "  required property TextArtCanvasController controller\n"
                      "  width: 430; height: 573; color: \"#808080\"; visible: true\n"
                      "  TextArtCanvasOverlay { anchors.fill: parent; controller: w.controller }\n}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(canvas.get())}}));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    window->show();
    for (int i = 0; i < 200 && !window->isExposed(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    // Images decoded and nodes built; the layers must really be on screen.
    const QImage first = window->grabWindow();
    if (qEnvironmentVariableIsSet("BENCH_GRAB"))
        first.save(qEnvironmentVariable("BENCH_GRAB"));
    int drawn = 0;
    for (int y = 0; y < first.height(); y += 4)
        for (int x = 0; x < first.width(); x += 4)
            drawn += first.pixelColor(x, y) != QColor(0x80, 0x80, 0x80) ? 1 : 0;
    if (drawn < 500) {
        state.SkipWithError("layers not drawn");
        return;
    }
    const QString id = idAt(*canvas, 15);
    int step = 0;
    for (auto _ : state) {
        canvas->rotateLayer(id, (step++ % 60) - 30);
        benchmark::DoNotOptimize(window->grabWindow());
    }
}

} // namespace

BENCHMARK(dragLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(pinchAndRotateLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragGroup)->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleGroupHandle)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
