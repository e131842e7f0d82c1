/*
 * Records video through CameraService with a fake camera, microphone, clock, folders and photo
 * library, and checks what comes out. A typical test starts a camera, toggles recording on, waits
 * for the video queue, feeds frames and sound, toggles off and waits for the report with the first
 * frame and the movie. Real movies are read back and run through ffprobe, while failures and
 * timestamps are tested with a scripted writer. Other tests drive the FFmpeg writer and the frame
 * scaler directly. init() installs the fakes for the whole process before each test and cleanup()
 * takes them out again.
 */
#include "support/RudiruTest.h"
#include "platform/AppPaths.h"
#include "support/CameraFixture.h"
#include "platform/CameraDevice.h"
#include "platform/Clock.h"
#include "platform/MicrophoneSource.h"
#include "platform/PhotoLibrary.h"
#include "platform/VideoFrameScaler.h"
#include "platform/VideoWriter.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/CameraService.h"
#include "services/GradedVideoRecorder.h"

#include "support/MovieReadBack.h"

#include <QDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

// Lets these enums serve as columns in Qt Test's data tables.
Q_DECLARE_METATYPE(CameraAuthorization)
Q_DECLARE_METATYPE(CameraPixelFormat)
Q_DECLARE_METATYPE(VideoCodec)

namespace {

// One finished recording as the callback saw it. With nothing recorded the image is null and the
// movie is empty; after a failed write the image can be there without a movie.
struct Report
{
    QImage firstFrame;
    std::optional<QUrl> movie;
};

// Lists the movies still in the temporary folder: one while recording, none once the movie has
// been moved to the library or given up.
QStringList temporaryMovies(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("rudiru_filtered_*")}, QDir::Files);
}

// What ffprobe says while decoding every frame; empty when the movie plays cleanly.
QString ffprobeErrors(const QString &file)
{
    // Counting frames makes ffprobe decode the streams to their end, so damage in the middle shows
    // up too. The counts go to standard output and are not looked at; the error channel is what
    // matters.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                            QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                                            QStringLiteral("-of"), QStringLiteral("csv"), file});
    // Also false when ffprobe could not be started, so a machine without it fails with this text
    // and does not pass with an empty one.
    if (!probe.waitForFinished(60000))
        return QStringLiteral("ffprobe did not finish");
    if (probe.exitCode() != 0)
        return QStringLiteral("ffprobe exit %1: %2").arg(probe.exitCode()).arg(QString::fromUtf8(probe.readAllStandardError()));
    return QString::fromUtf8(probe.readAllStandardError()).trimmed();
}

} // namespace

class TestVideoRecording : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    // The fixture owns the fakes, while the setCurrent functions get plain pointers to them. A
    // fake must therefore outlive its time as the current one, which fixes the order in cleanup().
    std::unique_ptr<FakeAppPaths> paths;
    std::unique_ptr<FolderPhotoLibrary> library;
    std::unique_ptr<FakeCameraDevice> device;
    std::unique_ptr<FakeMicrophoneSource> microphone;
    std::unique_ptr<FakeClock> clock;
    // Filled by the callbacks from recordReports() and emptied in init(), so a test sees its own
    // recordings and nothing from the one before.
    QList<Report> reports;

    QString temporaryFolder() const { return paths->temporaryDirectory(); }

    // Tests set up the fake camera and microphone before calling this. The returned camera is a
    // local of the test, so it is gone before cleanup() removes the fakes.
    std::unique_ptr<CameraService> started()
    {
        return CameraFixture::started();
    }
    CameraService::VideoRecordingFinished recordReports()
    {
        // Captures the fixture itself, so the callback can be called long after the recording was
        // stopped. The outcome of saving is ignored; tests look into the library instead.
        return [this](const QImage &firstFrame, const std::optional<QUrl> &movie, const PhotoSaveOutcome &) {
            reports.append({firstFrame, movie});
        };
    }
    // Frames at 30 fps on the fake clock, with the microphone's sound in between.
    void record(CameraService &camera, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            device->deliverFrames(1);
            // Waits until the frame has been handled before the clock moves on; otherwise a frame
            // could be stamped with the time of a later one.
            camera.waitForVideoQueue();
            // Steps of 33, 33 and 34 ms keep whole milliseconds without drifting: 60 frames take
            // exactly 2000 ms. The sound delivered covers the same step.
            const int step = i % 3 == 2 ? 34 : 33; // three frames a tenth of a second
            clock->advance(step);
            microphone->deliver(step);
        }
    }

private slots:
    void init()
    {
        // A new folder for each test, so files left by one cannot be counted by another.
        root = std::make_unique<QTemporaryDir>();
        paths = std::make_unique<FakeAppPaths>(root->path());
        library = std::make_unique<FolderPhotoLibrary>(root->filePath(QStringLiteral("library")));
        device = std::make_unique<FakeCameraDevice>();
        microphone = std::make_unique<FakeMicrophoneSource>();
        clock = std::make_unique<FakeClock>();
        // The fakes are installed once all of them exist and before a test creates a
        // CameraService.
        AppPaths::setCurrent(paths.get());
        PhotoLibrary::setCurrent(library.get());
        CameraDevice::setCurrent(device.get());
        MicrophoneSource::setCurrent(microphone.get());
        Clock::setCurrent(clock.get());
        reports.clear();
    }
    void cleanup()
    {
        // Work still running in the thread pool may use the fakes, so it has to end before they
        // are removed.
        QThreadPool::globalInstance()->waitForDone();
        // Scripted writers are installed by single tests; without this the next test would write
        // through them and not to a real file.
        VideoWriter::setFactory(nullptr);
        // Every fake is uninstalled before the first is destroyed, so no current pointer is left
        // dangling. The temporary folder goes last, after the objects whose paths lie inside it.
        Clock::setCurrent(nullptr);
        MicrophoneSource::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
        PhotoLibrary::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
        clock.reset();
        microphone.reset();
        device.reset();
        library.reset();
        paths.reset();
        root.reset();
    }

    // ---- the movie ------------------------------------------------------------------------------

    void recordedMovieReadsBack_data()
    {
        QTest::addColumn<CameraPixelFormat>("pixelFormat");
        QTest::addColumn<bool>("hasMicrophone");
        QTest::addColumn<CameraAuthorization>("microphoneAccess");
        QTest::addColumn<bool>("sound");
        QTest::newRow("NV12 camera with a microphone")
            << CameraPixelFormat::YCbCr420BiPlanarFullRange << true << CameraAuthorization::Authorized << true;
        // Sound needs both a microphone and permission. This row lacks the first and the next
        // lacks the second, and in both the movie has to come out without an audio track.
        QTest::newRow("BGRA camera, no microphone: silent")
            << CameraPixelFormat::BGRA32 << false << CameraAuthorization::Authorized << false;
        QTest::newRow("microphone refused: silent")
            << CameraPixelFormat::YCbCr420BiPlanarFullRange << true << CameraAuthorization::Denied << false;
    }
    void recordedMovieReadsBack()
    {
        QFETCH(CameraPixelFormat, pixelFormat);
        QFETCH(bool, hasMicrophone);
        QFETCH(CameraAuthorization, microphoneAccess);
        QFETCH(bool, sound);
        // Offering a single format makes the camera deliver in it, so the rows cover both ways of
        // reading a frame.
        device->setAvailablePixelFormats({pixelFormat});
        microphone->setHasMicrophone(hasMicrophone);
        microphone->setAuthorization(microphoneAccess);
        auto camera = started();

        camera->toggleVideoRecording(recordReports());
        QVERIFY(camera->isRecording());
        // The file and the microphone are started on the video queue, after toggleVideoRecording
        // has returned. Without the wait the next two checks would race with it.
        camera->waitForVideoQueue();
        QCOMPARE(temporaryMovies(temporaryFolder()).size(), 1);
        QCOMPARE(microphone->isRunning(), sound);
        constexpr int frames = 60;
        record(*camera, frames);
        camera->toggleVideoRecording();
        QVERIFY(!camera->isRecording());
        // Finishing the file and adding it to the library go on after the stop, so the report is
        // awaited with a time limit.
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, RudiruTest::kWaitLimitMs);

        const Report &report = reports.first();
        QCOMPARE(report.firstFrame.size(), QSize(1080, 1920));
        QVERIFY(report.movie.has_value());
        // The reported address has to be the copy in the library; the temporary one is gone by
        // now, as checked below.
        const QString movie = report.movie->toLocalFile();
        QVERIFY2(movie.startsWith(library->directory()), qPrintable(movie));
        QCOMPARE(library->fetchNewestAssets(0).size(), 1);
        QVERIFY(!microphone->isRunning());
        QCOMPARE(temporaryMovies(temporaryFolder()), QStringList());

        const MovieReadBack probe = MovieReadBack::read(movie);
        QVERIFY(probe.opened);
        QCOMPARE(probe.videoCodec, QStringLiteral("h264"));
        QCOMPARE(probe.frameSize, QSize(1080, 1920));
        // One frame more or less is allowed at the ends. The length must be within 0.1 s of 60 /
        // 30 = 2 s.
        QVERIFY2(std::abs(probe.videoFrames - frames) <= 1, qPrintable(QString::number(probe.videoFrames)));
        QVERIFY2(std::abs(probe.durationSeconds - frames / 30.0) < 0.1, qPrintable(QString::number(probe.durationSeconds)));
        QCOMPARE(probe.hasAudio, sound);
        if (sound) {
            QCOMPARE(probe.audioCodec, QStringLiteral("aac"));
            QCOMPARE(probe.audioSampleRate, 48000);
            QCOMPARE(probe.audioChannels, 1);
            QVERIFY2(std::abs(probe.audioSeconds - frames / 30.0) < 0.1, qPrintable(QString::number(probe.audioSeconds)));
            // The track could exist and have the right length yet be empty, so its loudness is
            // checked as well.
            QVERIFY(probe.audioPeak > 0.3); // the tone, not silence
        }
        QCOMPARE(ffprobeErrors(movie), QString());
    }

    void recordedFramesAreGradedWithoutTheSplit()
    {
        // The first frame reported is the recorded picture: the scene filled to portrait, graded
        // with the live recipe and the first frame's grain seed, without the live split.
        auto camera = started();
        // A split of 0.5 is set for the live picture; it must not show up in the recorded one.
        camera->updateLiveRenderState(DloRecipe::defaultFoodRecipe(), 0.5);
        camera->toggleVideoRecording(recordReports());
        camera->waitForVideoQueue();
        record(*camera, 3);
        camera->toggleVideoRecording();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, RudiruTest::kWaitLimitMs);

        VideoFrameScaler scaler;
        // Rebuilds the expected picture from the same camera frame with the same scaler and
        // grading engine, so the comparison below can be exact.
        const imagekit::Image filled = scaler.aspectFill(FakeCameraDevice::sceneFrame(0), QSize(1080, 1920));
        const imagekit::Image expected = AutoCrispGradingEngine::shared().gradeImage(
            filled, DloRecipe::defaultFoodRecipe(), DloRenderQuality::video, {}, std::nullopt, 1.0f, 0.72);
        // Guards the test itself: if the recipe changed nothing, an ungraded recording would pass
        // too.
        QVERIFY(expected.bitmap() != filled.bitmap());
        QCOMPARE(reports.first().firstFrame, expected.bitmap());
    }

    void codecsReadBack_data()
    {
        QTest::addColumn<VideoCodec>("codec");
        QTest::addColumn<QString>("name");
        QTest::newRow("H.264") << VideoCodec::h264 << QStringLiteral("h264");
        QTest::newRow("HEVC") << VideoCodec::hevc << QStringLiteral("hevc");
    }
    void codecsReadBack()
    {
        QFETCH(VideoCodec, codec);
        QFETCH(QString, name);
        // Encoders depend on how FFmpeg was built, so a missing one skips the row.
        if (!VideoWriter::isEncoderAvailable(codec))
            QSKIP("encoder not installed");
        VideoWriterSettings settings;
        settings.filePath = root->filePath(QStringLiteral("direct.mov"));
        settings.width = 360;
        settings.height = 640;
        settings.codec = codec;
        settings.videoBitRate = GradedVideoRecorder::bitRate(codec);
        settings.audio = true;
        FFmpegVideoWriter writer;
        QVERIFY(writer.start(settings));
        // 1600 samples are one video frame of sound at 48000 per second, so 30 rounds give 48000
        // samples, the one second expected below.
        std::vector<float> tone(1600, 0.25f);
        for (int i = 0; i < 30; ++i) {
            imagekit::Image frame(QImage(360, 640, QImage::Format_RGB32));
            frame.view(); // detach
            QImage picture(360, 640, QImage::Format_RGB32);
            picture.fill(QColor(20 + 7 * i, 90, 160));
            // Waits for room, so that all 30 frames are taken and the count can be checked
            // exactly.
            while (!writer.isReadyForMoreMediaData())
                QThread::msleep(1);
            // Times are in microseconds: frame 1 is at 33333 and frame 29 at 966666.
            QVERIFY(writer.appendVideoFrame(imagekit::Image(picture), qint64(i) * 1'000'000 / 30));
            writer.appendAudio(tone.data(), int(tone.size()), qint64(i) * 1'000'000 / 30);
        }
        // Holds -1 until the writer answers, then 0 or 1. It is atomic because the answer may come
        // from another thread, and the lambda refers to it, so the test has to wait before it
        // leaves.
        std::atomic<int> outcome{-1};
        writer.finish([&](bool ok) { outcome = ok ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.load() >= 0, RudiruTest::kWaitLimitMs);
        QCOMPARE(outcome.load(), 1);
        const MovieReadBack probe = MovieReadBack::read(settings.filePath);
        QCOMPARE(probe.videoCodec, name);
        QCOMPARE(probe.frameSize, QSize(360, 640));
        QCOMPARE(probe.videoFrames, 30);
        QVERIFY(probe.hasAudio);
        QVERIFY2(std::abs(probe.audioSeconds - 1.0) < 0.05, qPrintable(QString::number(probe.audioSeconds)));
        QCOMPARE(ffprobeErrors(settings.filePath), QString());
    }

    void soundStaysInPlaceAcrossGapsAndOverlaps()
    {
        // A microphone that loses 200 ms, then repeats 100 ms: the gap is filled and the overlap
        // trimmed, so the sound ends where its last batch was heard, not 100 ms early or late.
        VideoWriterSettings settings;
        settings.filePath = root->filePath(QStringLiteral("gaps.mov"));
        settings.width = 64;
        settings.height = 64;
        settings.audio = true;
        FFmpegVideoWriter writer;
        QVERIFY(writer.start(settings));
        // 4800 samples are 100 ms at 48000 per second.
        const std::vector<float> tenth(4800, 0.25f);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        qint64 heard = 0;
        for (int i = 0; i < 20; ++i) { // two seconds
            QVERIFY(writer.appendVideoFrame(imagekit::Image(picture), qint64(i) * 100'000));
            // Batch 5 comes at 700 ms and not at 500, leaving a hole of 200 ms. Batch 12 then
            // comes at 1300 ms, the time batch 11 already filled. The last one starts at 1900 +
            // 200 - 100 = 2000 ms and ends at 2100, hence the 2.1 s expected below.
            if (i == 5)
                heard += 200'000;
            if (i == 12)
                heard -= 100'000;
            writer.appendAudio(tenth.data(), int(tenth.size()), heard);
            heard += 100'000;
            while (!writer.isReadyForMoreMediaData())
                QThread::msleep(1);
        }
        std::atomic<int> outcome{-1};
        writer.finish([&](bool ok) { outcome = ok ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.load() >= 0, RudiruTest::kWaitLimitMs);
        QCOMPARE(outcome.load(), 1);
        const MovieReadBack probe = MovieReadBack::read(settings.filePath);
        QVERIFY2(std::abs(probe.audioSeconds - 2.1) < 0.05, qPrintable(QString::number(probe.audioSeconds)));
    }

    // ---- starting and stopping ------------------------------------------------------------------

    void stopBeforeTheFirstFrameLeavesNothing()
    {
        auto camera = started();
        camera->toggleVideoRecording(recordReports());
        camera->waitForVideoQueue();
        // The file is already there before any frame has come, so the stop has something to
        // remove.
        QCOMPARE(temporaryMovies(temporaryFolder()).size(), 1);
        camera->toggleVideoRecording();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, RudiruTest::kWaitLimitMs);
        // A recording without frames is still reported once, with a null picture and no movie, so
        // a caller waiting for the end is not left hanging.
        QVERIFY(reports.first().firstFrame.isNull());
        QVERIFY(!reports.first().movie);
        QCOMPARE(temporaryMovies(temporaryFolder()), QStringList());
        QVERIFY(library->fetchNewestAssets(0).isEmpty());
        QVERIFY(!microphone->isRunning());
    }

    void writerFailures_data()
    {
        QTest::addColumn<bool>("failStart");
        QTest::addColumn<bool>("failFinish");
        QTest::newRow("cannot start") << true << false;
        QTest::newRow("writing fails") << false << true;
    }
    void writerFailures()
    {
        QFETCH(bool, failStart);
        QFETCH(bool, failFinish);
        // Shared with the fake writers made by the factory: the test sets what should fail and can
        // read later what was written.
        auto script = std::make_shared<FakeVideoWriter::Script>();
        script->failStart = failStart;
        script->failFinish = failFinish;
        VideoWriter::setFactory(FakeVideoWriter::factory(script));
        auto camera = started();
        QSignalSpy recording(camera.get(), &CameraService::isRecordingChanged);
        camera->toggleVideoRecording(recordReports());
        camera->waitForVideoQueue();
        // The failed start is found on the video queue and gets back to this thread as an event,
        // which has to be processed before the checks.
        QCoreApplication::processEvents();
        if (failStart) {
            // Shown as started, then gone again, unreported.
            QCOMPARE(recording.size(), 2);
            QVERIFY(!camera->isRecording());
            QVERIFY(!microphone->isRunning());
            QCoreApplication::processEvents();
            QVERIFY(reports.isEmpty());
        } else {
            record(*camera, 3);
            camera->toggleVideoRecording();
            QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, RudiruTest::kWaitLimitMs);
            QVERIFY(!reports.first().firstFrame.isNull()); // the first frame still comes back
            QVERIFY(!reports.first().movie);
        }
        QCOMPARE(temporaryMovies(temporaryFolder()), QStringList());
        QVERIFY(library->fetchNewestAssets(0).isEmpty());
    }

    void framesTheWriterHasNoRoomForAreDropped()
    {
        auto script = std::make_shared<FakeVideoWriter::Script>();
        // The writer reports no room, as a slow encoder would, so the first three frames must be
        // dropped and not queued.
        script->ready = false;
        VideoWriter::setFactory(FakeVideoWriter::factory(script));
        auto camera = started();
        camera->toggleVideoRecording(recordReports());
        camera->waitForVideoQueue();
        record(*camera, 3);
        {
            // The script is written from the video side too, hence the lock. The braces release it
            // before recording goes on, as the fake writer needs it as well.
            QMutexLocker lock(&script->mutex);
            QVERIFY(script->framePts.empty());
            QCOMPARE(script->audioSamples, 0); // no sound before the first frame
            script->ready = true;
        }
        record(*camera, 4);
        camera->toggleVideoRecording();
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 1, RudiruTest::kWaitLimitMs);
        QMutexLocker lock(&script->mutex);
        // The movie starts at the first frame written.
        QCOMPARE(script->framePts, (std::vector<qint64>{0, 33'000, 66'000, 100'000}));
        QCOMPARE(script->frameSizes.first(), QSize(1080, 1920));
        QCOMPARE(script->started.first().codec, GradedVideoRecorder::defaultCodec());
        QCOMPARE(script->started.first().videoBitRate, GradedVideoRecorder::bitRate(GradedVideoRecorder::defaultCodec()));
        QVERIFY(script->audioSamples > 0);
    }

    void undeterminedMicrophoneAsksFirst_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted: with sound") << true;
        QTest::newRow("refused: silent") << false;
    }
    void undeterminedMicrophoneAsksFirst()
    {
        QFETCH(bool, granted);
        auto script = std::make_shared<FakeVideoWriter::Script>();
        VideoWriter::setFactory(FakeVideoWriter::factory(script));
        microphone->setAuthorization(CameraAuthorization::NotDetermined);
        // Keeps the permission request open, so the test can look at the state between question
        // and answer.
        microphone->setHoldRequests(true);
        auto camera = started();
        camera->toggleVideoRecording(recordReports());
        QVERIFY(!camera->isRecording()); // this call records nothing
        QCOMPARE(microphone->accessRequests(), 1);
        microphone->answerPendingRequest(granted);
        // The answer alone starts the recording, without a second toggle. A refusal starts it as
        // well, just without an audio track.
        QTRY_VERIFY(camera->isRecording());
        camera->waitForVideoQueue();
        QMutexLocker lock(&script->mutex);
        QCOMPARE(script->started.size(), 1);
        QCOMPARE(script->started.first().audio, granted);
    }

    void movieNamesStayUnique()
    {
        // Ends in 700 ms to show that the name uses whole seconds cut off, not rounded: 1718000000
        // and not 1718000001.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'718'000'000'700, Qt::UTC);
        const QString folder = temporaryFolder();
        const QString first = GradedVideoRecorder::reserveMovieFile(folder, start);
        // The same time gives the same name, but the first call has already created its file, so
        // this one must move on to the suffix _2.
        const QString second = GradedVideoRecorder::reserveMovieFile(folder, start);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("rudiru_filtered_1718000000.mov"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("rudiru_filtered_1718000000_2.mov"));
        QVERIFY(QFileInfo::exists(first) && QFileInfo::exists(second));

        // Two recordings in the same second both reach the library.
        auto camera = started();
        // The second run starts without waiting for the first report, so both movies can be in
        // progress at once and must not share a file.
        for (int run = 0; run < 2; ++run) {
            camera->toggleVideoRecording(recordReports());
            camera->waitForVideoQueue();
            record(*camera, 2);
            camera->toggleVideoRecording();
        }
        QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, RudiruTest::kWaitLimitMs);
        QVERIFY(reports[0].movie && reports[1].movie);
        QVERIFY(*reports[0].movie != *reports[1].movie);
        QCOMPARE(library->fetchNewestAssets(0).size(), 2);
    }

    // ---- the counter and the simulated recording ------------------------------------------------

    void durationCounter_data()
    {
        QTest::addColumn<bool>("hasCamera");
        QTest::newRow("camera") << true;
        QTest::newRow("simulated") << false;
    }
    void durationCounter()
    {
        QFETCH(bool, hasCamera);
        device->setHasCamera(hasCamera);
        auto camera = started();
        QCOMPARE(camera->isSimulatorFallback(), !hasCamera);
        camera->toggleVideoRecording(recordReports());
        QList<double> seen;
        connect(camera.get(), &CameraService::recordingDurationChanged, this,
                [&] { seen.append(camera->recordingDuration()); });
        // The counter moves every 250 ms, so 12 s give 48 changes, from 0.25 up to 12.0. Quarters
        // are exact in binary, so the values compare without rounding trouble.
        clock->advance(12'000);
        QCOMPARE(camera->recordingDuration(), 12.0);
        QCOMPARE(seen.size(), 48);
        for (int i = 0; i < seen.size(); ++i)
            QCOMPARE(seen[i], 0.25 * (i + 1));
        camera->toggleVideoRecording();
        clock->advance(1000);
        QCOMPARE(camera->recordingDuration(), 12.0); // kept after stopping
        // A new recording sets the counter back to 0; stopping does not, so the length stays
        // readable in between.
        camera->toggleVideoRecording(recordReports());
        QCOMPARE(camera->recordingDuration(), 0.0);
        camera->toggleVideoRecording();
    }

    void simulatedRecordingReportsTheSamplePhoto()
    {
        device->setHasCamera(false);
        auto camera = started();
        QVERIFY(camera->isSimulatorFallback());
        camera->toggleVideoRecording();
        QVERIFY(camera->isRecording());
        clock->advance(1000);
        // The callback is handed over with the stop here, whereas the other tests pass it at the
        // start. For a simulated recording it is called before the toggle returns, so no waiting
        // is needed.
        camera->toggleVideoRecording(recordReports());
        QVERIFY(!camera->isRecording());
        QCOMPARE(reports.size(), 1); // at once
        QCOMPARE(reports.first().firstFrame, CameraService::loadSimulatorSamplePhoto());
        QVERIFY(!reports.first().movie);
        QCOMPARE(temporaryMovies(temporaryFolder()), QStringList());
        QVERIFY(library->fetchNewestAssets(0).isEmpty());
    }

    void realMicrophoneWithoutAnInputRecordsSilently()
    {
        // These machines have no audio input: the Qt source refuses to start, from the video
        // thread as the recorder calls it, and nothing breaks.
        if (!QMediaDevices::defaultAudioInput().isNull())
            QSKIP("this machine has a microphone");
        QtMicrophoneSource source;
        // Starts as true, so the test passes only if start() itself returned false. It is read
        // after join(), when the thread can no longer write it.
        bool started = true;
        std::thread video([&] { started = source.start([](const float *, int, qint64) {}); });
        video.join();
        QVERIFY(!started);
        // Stopping a source that never started must be harmless too.
        source.stop();
    }

    // ---- scaling --------------------------------------------------------------------------------

    void visibleRect_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("even");
        QTest::addColumn<QRect>("expected");
        // A 9:16 cut from 720 rows is 720 * 1080 / 1920 = 405 wide. Chroma is stored for pairs of
        // pixels, so the even variant takes 404. Both start at 438, which is (1280 - 404) / 2
        // exactly and 437.5 rounded up.
        QTest::newRow("landscape 720p, chroma") << QSize(1280, 720) << true << QRect(438, 0, 404, 720);
        QTest::newRow("landscape 720p, RGB") << QSize(1280, 720) << false << QRect(438, 0, 405, 720);
        QTest::newRow("portrait 1080p") << QSize(1080, 1920) << true << QRect(0, 0, 1080, 1920);
        QTest::newRow("tall 4:3 portrait") << QSize(1200, 1600) << false << QRect(150, 0, 900, 1600);
        // Too tall for 9:16, so rows are cut instead: 1920 of 2400 stay, with 240 dropped at the
        // top and at the bottom.
        QTest::newRow("very tall") << QSize(1080, 2400) << false << QRect(0, 240, 1080, 1920);
    }
    void visibleRect()
    {
        QFETCH(QSize, source);
        QFETCH(bool, even);
        QFETCH(QRect, expected);
        QCOMPARE(VideoFrameScaler::visibleRect(source, QSize(1080, 1920), even), expected);
    }

    void aspectFillKeepsTheCentre_data()
    {
        QTest::addColumn<QVideoFrameFormat::PixelFormat>("format");
        QTest::newRow("BGRA") << QVideoFrameFormat::Format_BGRA8888;
        QTest::newRow("NV12") << QVideoFrameFormat::Format_NV12;
        QTest::newRow("YUYV") << QVideoFrameFormat::Format_YUYV;
    }
    void aspectFillKeepsTheCentre()
    {
        // A landscape frame: red outside, a green band in the middle third of the kept centre.
        QFETCH(QVideoFrameFormat::PixelFormat, format);
        QImage picture(1280, 720, QImage::Format_RGBA8888);
        picture.fill(QColor(220, 30, 30));
        // The band covers columns 575 to 704, centred in the kept cut that starts at 438. Output x
        // = 540 comes from about 438 + 540 * 0.375 = 640, inside the band, and x = 20 from about
        // 445, in the red.
        for (int y = 0; y < 720; ++y)
            for (int x = 575; x < 705; ++x)
                picture.setPixelColor(x, y, QColor(30, 200, 40));
        QVideoFrame frame(QVideoFrameFormat(picture.size(), format));
        if (format == QVideoFrameFormat::Format_BGRA8888) {
            frame.map(QVideoFrame::WriteOnly);
            const QImage bgra = picture.convertToFormat(QImage::Format_ARGB32);
            // Copied row by row because the frame may pad its lines. On a little-endian machine
            // ARGB32 lies in memory as B, G, R, A, which is what the frame format wants.
            for (int y = 0; y < 720; ++y)
                std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), bgra.constScanLine(y), 1280 * 4);
            frame.unmap();
        } else {
            frame = yuvFrame(picture, format);
        }
        VideoFrameScaler scaler;
        const QImage out = scaler.aspectFill(frame, QSize(1080, 1920)).bitmap();
        QCOMPARE(out.size(), QSize(1080, 1920));
        const QColor centre = out.pixelColor(540, 960);
        const QColor edge = out.pixelColor(20, 960);
        // Wide limits, since colour conversion and scaling shift the values a little. A wrong
        // colour order or a shifted cut still fails.
        QVERIFY2(centre.green() > 150 && centre.red() < 90, qPrintable(centre.name()));
        QVERIFY2(edge.red() > 150 && edge.green() < 90, qPrintable(edge.name()));
        QCOMPARE(out.pixelColor(540, 960).alpha(), 255);
    }

private:
    // Turns the picture into a YUYV or NV12 frame by hand. Both sides have to be even, since
    // pixels are read in pairs and NV12 keeps one chroma line for two rows.
    static QVideoFrame yuvFrame(const QImage &picture, QVideoFrameFormat::PixelFormat format)
    {
        QVideoFrameFormat surface(picture.size(), format);
        // Range and colour space tell the scaler how to convert back, so they must match the
        // formulas below: BT.601 with luma starting at 16.
        surface.setColorRange(QVideoFrameFormat::ColorRange_Video);
        surface.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
        QVideoFrame frame(surface);
        frame.map(QVideoFrame::WriteOnly);
        const int w = picture.width();
        // The red used here, (220, 30, 30), becomes Y 90, U 99 and V 211; the casts cut off the
        // fractions.
        auto yOf = [](QColor c) { return uchar(16 + (65.481 * c.redF() + 128.553 * c.greenF() + 24.966 * c.blueF())); };
        auto uOf = [](QColor c) { return uchar(128 + (-37.797 * c.redF() - 74.203 * c.greenF() + 112.0 * c.blueF())); };
        auto vOf = [](QColor c) { return uchar(128 + (112.0 * c.redF() - 93.786 * c.greenF() - 18.214 * c.blueF())); };
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < w; x += 2) {
                const QColor a = picture.pixelColor(x, y), b = picture.pixelColor(x + 1, y);
                if (format == QVideoFrameFormat::Format_YUYV) {
                    // Two pixels share four bytes, Y U Y V, so the pair at column x starts at byte
                    // 2 * x. The chroma is taken from the left pixel.
                    uchar *row = frame.bits(0) + y * frame.bytesPerLine(0) + x * 2;
                    row[0] = yOf(a);
                    row[1] = uOf(a);
                    row[2] = yOf(b);
                    row[3] = vOf(a);
                } else {
                    uchar *luma = frame.bits(0) + y * frame.bytesPerLine(0);
                    luma[x] = yOf(a);
                    luma[x + 1] = yOf(b);
                    if (y % 2 == 0) {
                        // The second plane has half the rows, with U and V side by side. As x
                        // moves in twos, it is also the byte offset of the pair. Odd rows are
                        // skipped and share the chroma of the row above.
                        uchar *chroma = frame.bits(1) + (y / 2) * frame.bytesPerLine(1) + x;
                        chroma[0] = uOf(a);
                        chroma[1] = vOf(a);
                    }
                }
            }
        }
        // Ends the write access before the frame is handed on, so the scaler can map it for
        // reading.
        frame.unmap();
        return frame;
    }
};

QTEST_MAIN(TestVideoRecording)
#include "tst_video_recording.moc"
