// The viewfinder's sample render in the camera fallback: one render after a change, and a
// slider drag that changes the look every frame.
#include "platform/CameraDevice.h"
#include "services/CameraService.h"
#include "support/StoreFixture.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "platform/BackgroundTask.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// Runs the event loop until the model publishes a sample or `ms` pass; true when one came.
bool waitRendered(LiveViewfinderModel &model, int ms)
{
    QEventLoop loop;
    bool rendered = false;
    const auto link = QObject::connect(&model, &LiveViewfinderModel::sampleRendered, &loop, [&] {
        rendered = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(link);
    return rendered;
}

struct Fallback
{
    QTemporaryDir root;
    StoreFixture fixture{root.path()};
    FakeCameraDevice device;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<LiveViewfinderModel> model;
    AppStateStore *store = nullptr;

    Fallback()
    {
        CameraDevice::setCurrent(&device);
        store = &fixture.start();
        camera = std::make_unique<CameraService>();
        device.setHasCamera(false);
        camera->configureAndStart(false);
        QCoreApplication::processEvents();
        camera->waitForSessionQueue();
        QCoreApplication::processEvents();
        model = std::make_unique<LiveViewfinderModel>();
        model->setStore(store);
        model->setCamera(camera.get());
        model->setActive(true);
        waitRendered(*model, 5000);
    }
    ~Fallback()
    {
        BackgroundTask::waitForIdle();
        QCoreApplication::processEvents();
        model.reset();
        camera.reset();
        CameraDevice::setCurrent(nullptr);
    }
    void setStrength(double strength)
    {
        DloRecipe recipe = store->activeRecipe();
        recipe.strength = strength;
        store->setActiveRecipe(recipe);
    }
};

// From a change of the look to the graded sample on the main thread.
void BM_FallbackSampleRender(benchmark::State &state)
{
    Fallback f;
    int step = 0;
    for (auto _ : state) {
        f.setStrength(20 + (step++ % 60));
        if (!waitRendered(*f.model, 5000))
            state.SkipWithError("no render");
    }
}
BENCHMARK(BM_FallbackSampleRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A one-second drag of the strength slider (a change every 16 ms), then the release: the
// renders running at once at most, and the time from the release to the final picture.
void BM_SliderDrag(benchmark::State &state)
{
    Fallback f;
    double lastMs = 0;
    for (auto _ : state) {
        QElapsedTimer frame;
        for (int i = 0; i < 60; ++i) {
            frame.start();
            f.setStrength(10 + i);
            while (frame.elapsed() < 16)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        QElapsedTimer release;
        release.start();
        double publishedMs = -1;
        const auto link = QObject::connect(f.model.get(), &LiveViewfinderModel::sampleRendered, f.model.get(),
                                           [&] { publishedMs = double(release.nsecsElapsed()) / 1e6; });
        f.setStrength(95);
        const QString wanted = f.model->renderFingerprint();
        // Only the newest render may publish, so the last picture after the release is the final one.
        while (release.elapsed() < 3000 && (publishedMs < 0 || f.model->rendersRunning() > 0))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        BackgroundTask::waitForIdle();
        QCoreApplication::processEvents();
        QObject::disconnect(link);
        lastMs = publishedMs;
        if (publishedMs < 0 || f.model->renderFingerprint() != wanted)
            state.SkipWithError("no final picture");
        state.SetIterationTime(std::max(lastMs, 0.0) / 1000);
    }
    state.counters["maxRendersAtOnce"] = f.model->maxRendersSeen();
    state.counters["releaseToFinalMs"] = lastMs;
}
BENCHMARK(BM_SliderDrag)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
