#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// A camera service over the fake backend with a consumer like the live preview's: it keeps the
// newest frame and notes that a draw is due.
struct FramePath
{
    FramePath()
    {
        CameraDevice::setCurrent(&device);
        camera = std::make_unique<CameraService>();
        camera->setLivePreviewFrameHandler(QUuid::createUuid(), [this](const QVideoFrame &f) {
            QMutexLocker lock(&mutex);
            newest = f;
            drawPending = true;
        });
    }
    ~FramePath()
    {
        camera.reset();
        CameraDevice::setCurrent(nullptr);
    }

    FakeCameraDevice device;
    std::unique_ptr<CameraService> camera;
    const QVideoFrame frame = FakeCameraDevice::sceneFrame(0);
    QMutex mutex;
    QVideoFrame newest;
    bool drawPending = false;
};

// One 1280x720 NV12 frame through the video output's callback into the consumer. The consumer
// must end up holding the very buffer it was given.
void BM_FrameCallback(benchmark::State &state)
{
    FramePath path;
    for (auto _ : state)
        path.camera->handleVideoFrame(path.frame);
    if (!(path.newest == path.frame))
        state.SkipWithError("the consumer got a copy");
}
BENCHMARK(BM_FrameCallback);

// The same while another thread pushes a new look as fast as it can (the split knob dragged).
void BM_FrameCallbackUnderLookUpdates(benchmark::State &state)
{
    FramePath path;
    std::atomic_bool stop{false};
    std::thread pusher([&] {
        double split = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            path.camera->updateLiveRenderState(DloRecipe::defaultFoodRecipe(), split);
            split = split > 1 ? 0 : split + 0.01;
        }
    });
    for (auto _ : state)
        path.camera->handleVideoFrame(path.frame);
    stop = true;
    pusher.join();
}
BENCHMARK(BM_FrameCallbackUnderLookUpdates)->UseRealTime();

// One sensor sample: the angles on the sensor queue, then the main-thread update.
void BM_MotionUpdate(benchmark::State &state)
{
    NoDeviceMotion none;
    DeviceMotion::setCurrent(&none);
    {
        MotionLevelService motion;
        double t = 0;
        for (auto _ : state) {
            const MotionGravity gravity{0.05 * std::sin(t), -0.98, -0.2};
            const MotionLevelService::Angles angles = MotionLevelService::anglesFromGravity(gravity);
            motion.applySample(angles, gravity.x, gravity.y);
            t += 0.01;
        }
        benchmark::DoNotOptimize(motion.rollDegrees());
    }
    DeviceMotion::setCurrent(nullptr);
}
BENCHMARK(BM_MotionUpdate);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
