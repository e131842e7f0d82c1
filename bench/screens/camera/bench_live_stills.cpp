// The live preview at the viewfinder's size and the still road, over the fake camera.
#include "models/TextArtLayer.h"
#include "platform/AppPaths.h"
#include "platform/CameraDevice.h"
#include "platform/PhotoLibrary.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/CameraService.h"
#include "data/FilterPresetCatalog.h"
#include "screens/camera/LivePreviewItem.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include "support/PeakMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <map>
#include <string>

// Calls the still pipeline directly on the calling thread, so stillBench needs no CameraService
// object and no capture. The optional comes back unchanged, and an empty one is what stillBench
// reports as an error.
struct CameraServiceProbe
{
    static std::optional<CapturedPhotoResult> process(const QByteArray &jpeg, const CameraService::PendingCapture &r)
    {
        return CameraService::processCapturedPhotoDataOffMain(jpeg, r, false, true, nullptr);
    }
};

namespace {

// Shared by the preset ranking and both live benches, so the look picked as heaviest was measured
// at the size it is later drawn at.
const QSize kViewfinder(600, 750);


// CPU time of the calling thread in milliseconds: 2 s and 500,000,000 ns give 2500. Sleep and work
// on other threads are not counted, so two readings can only be subtracted when both come from the
// same thread.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The grading engine and imagekit keep separate thread counts, so both are set together. The
// setting outlasts the call, which is why each bench states its own count before it measures.
void useThreads(int threads)
{
    AutoCrispGradingEngine::shared().setThreadCount(threads);
    imagekit::setThreadCount(threads);
}

// Every preset with every Auto Crisp step pushed, timed once at the viewfinder's size; the
// slowest one is the live view's worst case.
DloRecipe heaviestRecipe()
{
    // The ranking runs once per process, on the first call, with the thread count set at that
    // moment. Callers set the count first and call this before their timed loop.
    static const DloRecipe heaviest = [] {
        const QVideoFrame frame = FakeCameraDevice::sceneFrame(0);
        DloRecipe best;
        // Starts below any possible reading, so the first preset is always taken.
        double slowest = -1;
        for (const DloFilterPreset &preset : FilterPresetCatalog::allPresets()) {
            DloRecipe r = DloRecipe::defaultProductRecipe();
            r.presetId = preset.id;
            r.strength = 88;
            r.autoCrispEnabled = true;
            r.backdropBright = 60;
            r.crispClarity = 60;
            r.smoothPolish = 60;
            r.deYellow = 60;
            r.shadowErase = 60;
            const LiveRenderSnapshot look{r, std::nullopt};
            LivePreviewItem::gradeFrame(frame, kViewfinder, look, 1); // cube built
            QElapsedTimer timer;
            timer.start();
            // The sum of three grades with seeds 0, 1 and 2 is compared, which evens out a single
            // odd reading.
            for (int i = 0; i < 3; ++i)
                LivePreviewItem::gradeFrame(frame, kViewfinder, look, float(i));
            if (timer.nsecsElapsed() > slowest) {
                slowest = double(timer.nsecsElapsed());
                best = r;
            }
        }
        return best;
    }();
    return heaviest;
}

// Frames at `fps` into the item for `seconds`; what reached the screen and what it cost the UI
// thread. Halfway the look changes, and the time until a frame of the new look shows is taken.
void BM_LivePreview(benchmark::State &state)
{
    const int fps = int(state.range(0));
    useThreads(8);
    const DloRecipe heavy = heaviestRecipe();
    DloRecipe changed = heavy;
    // The changed look must have another preset id, because the id is how a shown frame is matched
    // to its look. If the heaviest preset is already food_dlo_fresh, the other one is used.
    changed.presetId = heavy.presetId == QLatin1String("food_dlo_fresh") ? "shop_pure_flagship" : "food_dlo_fresh";

    FakeCameraDevice device;
    CameraDevice::setCurrent(&device);
    auto camera = std::make_unique<CameraService>();
    camera->configureAndStart(false);
    // Events are processed on both sides of the wait, so calls queued to this thread before or
    // during the session work are delivered before the look is set.
    QCoreApplication::processEvents();
    camera->waitForSessionQueue();
    QCoreApplication::processEvents();
    camera->updateLiveRenderState(heavy, std::nullopt);

    QQuickWindow window;
    window.resize(kViewfinder);
    auto *item = new LivePreviewItem(window.contentItem());
    item->setSize(kViewfinder);
    // Atomic because grading can run on pool threads while this thread reads the count.
    std::atomic<int> grades{0};
    // Wraps the real grader to count its calls and to write the preset id into the image, which
    // lets the frameShown handler tell which look reached the screen.
    item->setFrameGrader([&grades](const QVideoFrame &f, QSize size, const LiveRenderSnapshot &look, float seed) {
        ++grades;
        QImage image = LivePreviewItem::gradeFrame(f, size, look, seed);
        image.setText(QStringLiteral("look"), look.recipe.presetId);
        return image;
    });
    item->setCamera(camera.get());
    window.show();

    QList<QVideoFrame> frames;
    // The frames are built ahead, so the feed timer only hands over finished ones and their making
    // stays out of the UI thread's cost.
    for (int i = 0; i < 8; ++i)
        frames.append(FakeCameraDevice::sceneFrame(i));
    // LIVE_SECONDS overrides the run length only when it parses as a positive whole number;
    // otherwise the run lasts 4 seconds.
    const double seconds = qEnvironmentVariableIntValue("LIVE_SECONDS") > 0 ? qEnvironmentVariableIntValue("LIVE_SECONDS") : 4;

    double shownPerSecond = 0, p95Ms = 0, uiMsPerFrame = 0, lookChangeMs = -1, rssGrowthMb = 0;
    int suspendedGrades = 0;
    for (auto _ : state) {
        const int shownBefore = item->stats().shown;
        QList<double> latencies;
        QElapsedTimer clock;
        // -1 stands for "not yet" in both values. If no frame of the new look is shown,
        // look_change_visible_ms reports -1.
        qint64 changeAt = -1;
        double changeVisible = -1;
        // Declared after the locals that the handlers capture, so it is destroyed before them and
        // its connections end while those locals still exist.
        QObject context;
        QObject::connect(item, &LivePreviewItem::frameShown, &context, [&] {
            latencies.append(item->stats().lastShownLatencyUs / 1000.0);
            if (changeAt >= 0 && changeVisible < 0
                && item->shownImage().text(QStringLiteral("look")) == changed.presetId)
                changeVisible = (clock.nsecsElapsed() - changeAt) / 1e6;
        });
        int next = 0;
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, &context, [&] { device.deliverFrame(frames[next++ % 8]); });
        // Half the run in milliseconds: 4 seconds give 2000. The clock is read after both calls,
        // so the look-change time starts once the request is made.
        QTimer::singleShot(int(seconds * 500), &context, [&] {
            camera->updateLiveRenderState(changed, std::nullopt);
            item->requestRedrawIfNeeded(); // as the viewfinder does after a look change
            changeAt = clock.nsecsElapsed();
        });
        const long rssBefore = readStatusKb("VmRSS");
        const double cpuBefore = threadCpuMs();
        clock.start();
        // Integer division sets the interval: 30 fps gives 33 ms and 60 gives 16 ms, so frames are
        // offered at about 30.3 and 62.5 per second.
        feed.start(1000 / fps);
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        feed.stop();
        const double cpu = threadCpuMs() - cpuBefore;
        // The item's count keeps running across iterations, hence the difference.
        const int shown = item->stats().shown - shownBefore;
        rssGrowthMb = (readStatusKb("VmRSS") - rssBefore) / 1024.0;
        shownPerSecond = shown / seconds;
        uiMsPerFrame = shown > 0 ? cpu / shown : 0;
        std::sort(latencies.begin(), latencies.end());
        // The index stays in range for any non-empty list: 120 latencies give index 114, a single
        // one gives 0.
        p95Ms = latencies.isEmpty() ? 0 : latencies[int(latencies.size() * 0.95)];
        lookChangeMs = changeVisible;

        // Suspended: frames keep coming, nothing is graded.
        camera->setPreviewSuspended(true);
        // Session queue, event loop and thread pool are drained before the count is read, so
        // grades begun before the suspension are not charged to it.
        camera->waitForSessionQueue();
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        const int gradesBefore = grades;
        for (int i = 0; i < 30; ++i) {
            camera->handleVideoFrame(frames[i % 8]);
            QCoreApplication::processEvents();
        }
        item->requestRedrawIfNeeded();
        QCoreApplication::processEvents();
        suspendedGrades = grades - gradesBefore;
        // Resumes the preview and restores the heavy look, so that a further iteration would start
        // like the first.
        camera->setPreviewSuspended(false);
        camera->waitForSessionQueue();
        camera->updateLiveRenderState(heavy, std::nullopt);
    }
    state.counters["shown_fps"] = shownPerSecond;
    state.counters["p95_frame_to_screen_ms"] = p95Ms;
    state.counters["ui_ms_per_frame"] = uiMsPerFrame;
    state.counters["look_change_visible_ms"] = lookChangeMs;
    state.counters["graded_while_suspended"] = suspendedGrades;
    state.counters["rss_growth_MB"] = rssGrowthMb;
    state.SetLabel(heavy.presetId.toStdString());
    // Frames in flight still use the grader and its local counter, so they must finish first. The
    // item goes before the camera it points to, and the camera before the fake device is
    // unregistered.
    while (item->framesInFlight() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    delete item;
    camera.reset();
    CameraDevice::setCurrent(nullptr);
}
// One iteration is enough, since a single pass already runs for the whole feed time.
BENCHMARK(BM_LivePreview)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One viewfinder frame fitted and graded with the heaviest look, on 8 threads.
void BM_LiveFrameGrade(benchmark::State &state)
{
    useThreads(8);
    const LiveRenderSnapshot look{heaviestRecipe(), std::nullopt};
    const QVideoFrame frame = FakeCameraDevice::sceneFrame(0);
    float seed = 0;
    for (auto _ : state) {
        QImage image = LivePreviewItem::gradeFrame(frame, kViewfinder, look, seed);
        benchmark::DoNotOptimize(image.constBits());
        // The seed changes with each frame and wraps from 999 to 0.
        seed = std::fmod(seed + 1, 1000.0f);
    }
}
BENCHMARK(BM_LiveFrameGrade)->Unit(benchmark::kMillisecond)->UseRealTime();

// A camera JPEG of the sample enlarged to `size`, made once per size.
const QByteArray &cameraJPEG(QSize size)
{
    // Keyed by width and height. Map nodes do not move on insertion, so a returned reference stays
    // valid when another size is added.
    static std::map<std::pair<int, int>, QByteArray> cache;
    auto it = cache.find({size.width(), size.height()});
    if (it == cache.end()) {
        QImage sample(QStringLiteral(":/assets/samples/SampleHandbag.jpg"));
        // Without the sample resource a flat 640x480 picture takes its place, so the bench can
        // still run.
        if (sample.isNull()) {
            sample = QImage(640, 480, QImage::Format_RGB32);
            sample.fill(QColor(200, 190, 170));
        }
        const QImage big = imagekit::resize(imagekit::Image(sample), size).bitmap().convertToFormat(QImage::Format_RGB888);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "jpeg", 92);
        it = cache.emplace(std::make_pair(size.width(), size.height()), bytes).first;
    }
    return it->second;
}

// Camera data to result: decode, crop, clean copy, mask, grade, stamps, thumbnail, index record.
void stillBench(benchmark::State &state, QSize size)
{
    useThreads(8);
    QTemporaryDir dir;
    // The fakes are installed before any processing and cleared at the end, while the objects and
    // the temporary folder still exist.
    FakeAppPaths paths(dir.path());
    AppPaths::setCurrent(&paths);
    FakePhotoLibrary library;
    PhotoLibrary::setCurrent(&library);
    CameraService::PendingCapture request;
    request.recipe = DloRecipe::defaultProductRecipe();
    request.recipe.autoCrispEnabled = true;
    request.recipe.shadowErase = 30;
    request.aspect = DloAspectRatio::fourToFive;
    request.productCode = AssignedProductCode{QStringLiteral("SKU: 0042"), QStringLiteral("0042")};
    TextArtLayer layer;
    layer.text = QStringLiteral("New in");
    request.textLayers = {layer};
    const QByteArray &jpeg = cameraJPEG(size);
    CameraServiceProbe::process(jpeg, request); // cube and caches warm
    long peakExtraKb = 0;
    for (auto _ : state) {
        // The peak mark is reset before each run; otherwise the JPEG encoding or the warm-up could
        // hide this run's peak. With 300,000 kB resident before and a peak of 812,000 kB, the
        // extra is 512,000 kB, shown as 500 MB. The largest run counts.
        resetPeakMemory();
        const long before = readStatusKb("VmRSS");
        std::optional<CapturedPhotoResult> result = CameraServiceProbe::process(jpeg, request);
        benchmark::DoNotOptimize(result);
        peakExtraKb = std::max(peakExtraKb, readStatusKb("VmHWM") - before);
        if (!result)
            state.SkipWithError("no result");
    }
    state.counters["peak_extra_MB"] = peakExtraKb / 1024.0;
    // Work left in the global pool must end while the fake paths and library are still installed.
    QThreadPool::globalInstance()->waitForDone();
    PhotoLibrary::setCurrent(nullptr);
    AppPaths::setCurrent(nullptr);
}
// 3024 x 4032 is about 12.2 million pixels; doubling both sides below gives four times that, about
// 48.8 million.
void BM_Still12MP(benchmark::State &s) { stillBench(s, QSize(3024, 4032)); }
void BM_Still48MP(benchmark::State &s) { stillBench(s, QSize(6048, 8064)); }
BENCHMARK(BM_Still12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Still48MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Created before the benchmark flags are parsed, so Qt takes its own arguments out of argv
    // first. The window in BM_LivePreview needs it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
