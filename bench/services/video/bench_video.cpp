#include "BenchVideoFrames.h"

#include "platform/AppPaths.h"
#include "platform/MicrophoneSource.h"
#include "platform/PhotoLibrary.h"
#include "services/CameraService.h"

#include "support/MovieReadBack.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace {

const QSize kOutput(GradedVideoRecorder::kWidth, GradedVideoRecorder::kHeight);

// A 1280x720 NV12 camera frame filled to 1080x1920 RGBA.
void BM_AspectFill(benchmark::State &state)
{
    VideoFrameScaler scaler;
    const QVideoFrame &frame = benchvideo::cameraSecond().front();
    for (auto _ : state) {
        imagekit::Image out = scaler.aspectFill(frame, kOutput);
        benchmark::DoNotOptimize(out.bitmap().constBits());
    }
}
BENCHMARK(BM_AspectFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// One recorded frame graded at video quality with the default look, on 8 threads.
void BM_GradeRecordedFrame(benchmark::State &state)
{
    benchvideo::useThreads(8);
    VideoFrameScaler scaler;
    const imagekit::Image filled = scaler.aspectFill(benchvideo::cameraSecond().front(), kOutput);
    float seed = 0;
    for (auto _ : state) {
        imagekit::Image out = AutoCrispGradingEngine::shared().gradeImage(
            filled, DloRecipe::defaultProductRecipe(), DloRenderQuality::video, {}, std::nullopt, seed);
        benchmark::DoNotOptimize(out.bitmap().constBits());
        seed = std::fmod(seed + 1, 1000.0f);
    }
}
BENCHMARK(BM_GradeRecordedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Three seconds of camera frames through the recorder (scaled, graded on its two lanes with 8
// grading threads, encoded at 1080x1920) as fast as it takes them; fps counts frames in the
// finished movie per second, up to the report.
void BM_WrittenFramesPerSecond(benchmark::State &state)
{
    benchvideo::useThreads(8);
    QTemporaryDir dir;
    FakeAppPaths paths(dir.path());
    FakePhotoLibrary library;
    AppPaths::setCurrent(&paths);
    PhotoLibrary::setCurrent(&library);
    state.SetLabel(GradedVideoRecorder::defaultCodec() == VideoCodec::h264 ? "libx264 20 Mb/s" : "libx265 14 Mb/s");
    constexpr int frames = 90;
    double best = 1e9;
    int written = 0;
    for (auto _ : state) {
        QString movie;
        const double seconds = benchvideo::recordFrames(frames, &movie);
        if (seconds < 0) {
            state.SkipWithError("writing failed");
            break;
        }
        written = MovieReadBack::read(movie).videoFrames;
        QFile::remove(movie);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.counters["fps"] = written / best;
    PhotoLibrary::setCurrent(nullptr);
    AppPaths::setCurrent(nullptr);
}
BENCHMARK(BM_WrittenFramesPerSecond)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// The writer alone: a second of graded 1080x1920 frames encoded three times over (colour
// conversion and the encoder's own threads), to compare the codecs.
void BM_EncodedFramesPerSecond(benchmark::State &state)
{
    const VideoCodec codec = state.range(0) == 0 ? VideoCodec::h264 : VideoCodec::hevc;
    state.SetLabel(codec == VideoCodec::h264 ? "libx264 20 Mb/s" : "libx265 14 Mb/s");
    benchvideo::useThreads(8);
    VideoFrameScaler scaler;
    std::vector<imagekit::Image> graded;
    for (const QVideoFrame &frame : benchvideo::cameraSecond())
        graded.push_back(AutoCrispGradingEngine::shared().gradeImage(scaler.aspectFill(frame, kOutput),
                                                                     DloRecipe::defaultProductRecipe(),
                                                                     DloRenderQuality::video));
    QTemporaryDir dir;
    constexpr int frames = 90;
    double best = 1e9;
    for (auto _ : state) {
        VideoWriterSettings settings;
        settings.filePath = dir.filePath(QStringLiteral("encode.mov"));
        settings.codec = codec;
        settings.videoBitRate = GradedVideoRecorder::bitRate(codec);
        FFmpegVideoWriter writer;
        if (!writer.start(settings)) {
            state.SkipWithError("writer did not start");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < frames; ++i) {
            while (!writer.isReadyForMoreMediaData())
                QThread::usleep(200);
            writer.appendVideoFrame(graded[size_t(i) % graded.size()], qint64(i) * 1'000'000 / 30);
        }
        std::atomic<int> outcome{-1};
        writer.finish([&](bool ok) { outcome = ok ? 1 : 0; });
        while (outcome.load() < 0)
            QThread::usleep(200);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.counters["fps"] = frames / best;
}
BENCHMARK(BM_EncodedFramesPerSecond)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

// Waits on the main thread's events until `done` holds or `ms` pass.
template<typename Done>
void spin(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// A 10 s recording in real time through the capture service: camera frames at 30 fps and a
// microphone tone in 10 ms batches, on the system clock. Counts the frames written per second,
// the frames dropped (by the camera's one-waiting rule or for want of room in the writer), and
// the time from stop to the report (finishing, the library's copy, removing the temporary file).
void BM_TenSecondRecording(benchmark::State &state)
{
    benchvideo::useThreads(8);
    QTemporaryDir dir;
    FakeAppPaths paths(dir.path());
    FolderPhotoLibrary library(dir.filePath(QStringLiteral("library")));
    FakeCameraDevice device;
    FakeMicrophoneSource microphone;
    AppPaths::setCurrent(&paths);
    PhotoLibrary::setCurrent(&library);
    CameraDevice::setCurrent(&device);
    MicrophoneSource::setCurrent(&microphone);
    for (auto _ : state) {
        CameraService camera;
        camera.configureAndStart(false);
        camera.waitForSessionQueue();
        spin([] { return false; }, 50);
        bool reported = false;
        std::optional<QUrl> movie;
        camera.toggleVideoRecording([&](const QImage &, const std::optional<QUrl> &url, const PhotoSaveOutcome &) {
            reported = true;
            movie = url;
        });
        camera.waitForVideoQueue();

        std::atomic<bool> running{true};
        std::thread sound([&] {
            auto next = std::chrono::steady_clock::now();
            while (running) {
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
                microphone.deliver(10);
            }
        });
        // Like the camera's output, at most one frame waits while one is being worked on; a
        // later one is dropped. A frame reaching the preview handler means the one before is done.
        std::atomic<int> handled{0};
        camera.setLivePreviewFrameHandler(QUuid::createUuid(), [&](const QVideoFrame &) { ++handled; });
        const std::vector<QVideoFrame> &frames = benchvideo::cameraSecond();
        const auto begin = std::chrono::steady_clock::now();
        int sent = 0;
        for (int tick = 0; tick < 300; ++tick) {
            if (sent - handled.load() < 2) {
                device.deliverFrame(frames[size_t(tick) % frames.size()]);
                ++sent;
            }
            std::this_thread::sleep_until(begin + std::chrono::microseconds(qint64(tick + 1) * 1'000'000 / 30));
            QCoreApplication::processEvents();
        }
        const int delivered = 300;
        camera.waitForVideoQueue();
        running = false;
        sound.join();

        QElapsedTimer stop;
        stop.start();
        camera.toggleVideoRecording();
        spin([&] { return reported; }, 20000);
        const double stopToReportMs = stop.nsecsElapsed() / 1e6;
        state.SetIterationTime(stopToReportMs / 1000);
        if (!movie) {
            state.SkipWithError("no movie");
            break;
        }
        const MovieReadBack probe = MovieReadBack::read(movie->toLocalFile());
        state.counters["stop_to_report_ms"] = stopToReportMs;
        state.counters["written_fps"] = probe.videoFrames / 10.0;
        state.counters["dropped"] = delivered - probe.videoFrames;
        state.counters["movie_s"] = probe.durationSeconds;
        state.counters["audio_s"] = probe.audioSeconds;
    }
    MicrophoneSource::setCurrent(nullptr);
    CameraDevice::setCurrent(nullptr);
    PhotoLibrary::setCurrent(nullptr);
    AppPaths::setCurrent(nullptr);
}
BENCHMARK(BM_TenSecondRecording)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sound against pictures over 60 s. Every whole second a bright frame and the start of a beep
// mark the same instant. The microphone's crystal runs `ppm` fast or slow against the host clock,
// its 10 ms batches arrive with up to 4 ms of jitter and are stamped on arrival, as the Qt source
// stamps them. The movie is decoded and each beep's start compared with its frame.
void BM_AudioVideoDrift60s(benchmark::State &state)
{
    const double ppm = double(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drift.mov"));
    constexpr int seconds = 60;
    constexpr int rate = MicrophoneSource::kSampleRate;
    const double trueRate = rate * (1 + ppm / 1e6); // samples per host second
    for (auto _ : state) {
        VideoWriterSettings settings;
        settings.filePath = file;
        settings.width = 96;
        settings.height = 160;
        settings.audio = true;
        FFmpegVideoWriter writer;
        if (!writer.start(settings)) {
            state.SkipWithError("writer did not start");
            return;
        }
        QImage dark(96, 160, QImage::Format_RGB32), bright(96, 160, QImage::Format_RGB32);
        dark.fill(QColor(20, 20, 20));
        bright.fill(QColor(240, 240, 240));
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(0, 0.004);
        const int batch = rate / 100;
        qint64 sample = 0;
        int frame = 0;
        std::vector<float> samples(static_cast<size_t>(batch));
        // Events in host time order: frames every 1/30 s, batches when their last sample is heard.
        while (frame < seconds * 30) {
            const double frameTime = frame / 30.0;
            const double batchArrival = double(sample + batch) / trueRate + jitter(random);
            if (frameTime <= batchArrival) {
                while (!writer.isReadyForMoreMediaData())
                    QThread::usleep(100);
                writer.appendVideoFrame(imagekit::Image(frame % 30 < 3 ? bright : dark), qint64(frameTime * 1e6));
                ++frame;
                continue;
            }
            for (int i = 0; i < batch; ++i) {
                const double heard = double(sample + i) / trueRate;
                const double intoSecond = heard - std::floor(heard);
                samples[size_t(i)] = intoSecond < 0.1 ? float(0.5 * std::sin(2 * std::numbers::pi * 1000 * heard)) : 0.0f;
            }
            writer.appendAudio(samples.data(), batch, qint64((batchArrival - double(batch) / rate) * 1e6));
            sample += batch;
        }
        std::atomic<int> outcome{-1};
        writer.finish([&](bool ok) { outcome = ok ? 1 : 0; });
        while (outcome.load() < 0)
            QThread::usleep(200);
        const MovieReadBack probe = MovieReadBack::read(file, true);
        double worst = 0;
        int pairs = 0;
        for (double flash : probe.flashTimes) {
            double nearest = 1e9;
            for (double beep : probe.beepTimes)
                if (std::abs(beep - flash) < std::abs(nearest))
                    nearest = beep - flash;
            if (std::abs(nearest) < 0.5) {
                worst = std::max(worst, std::abs(nearest));
                ++pairs;
            }
        }
        state.counters["max_drift_ms"] = worst * 1000;
        state.counters["marks"] = pairs;
    }
}
BENCHMARK(BM_AudioVideoDrift60s)->Arg(0)->Arg(1000)->Arg(-1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
