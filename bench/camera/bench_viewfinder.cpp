// The viewfinder's sample render in the camera fallback: one render after a change, and a
// slider drag that changes the look every frame.
#include "platform/CameraDevice.h"
#include "services/CameraService.h"
#include "store/StoreFixture.h"
#include "views/LiveViewfinderModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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
        QSignalSpy first(model.get(), &LiveViewfinderModel::sampleRendered);
        model->setActive(true);
        first.wait(5000);
    }
    ~Fallback()
    {
        model->waitForRenders();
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
        QSignalSpy rendered(f.model.get(), &LiveViewfinderModel::sampleRendered);
        f.setStrength(20 + (step++ % 60));
        if (!rendered.wait(5000))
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
        QSignalSpy rendered(f.model.get(), &LiveViewfinderModel::sampleRendered);
        QElapsedTimer frame;
        for (int i = 0; i < 60; ++i) {
            frame.start();
            f.setStrength(10 + i);
            while (frame.elapsed() < 16)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        QElapsedTimer release;
        release.start();
        f.setStrength(95);
        const QString wanted = f.model->renderFingerprint();
        rendered.clear();
        while (rendered.isEmpty() && release.elapsed() < 5000)
            rendered.wait(1000);
        lastMs = double(release.nsecsElapsed()) / 1e6;
        if (f.model->renderFingerprint() != wanted)
            state.SkipWithError("look changed");
        state.SetIterationTime(lastMs / 1000);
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
