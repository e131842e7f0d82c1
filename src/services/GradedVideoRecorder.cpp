#include "services/GradedVideoRecorder.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MicrophoneSource.h"
#include "platform/PhotoLibrary.h"
#include "services/AutoCrispGradingEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <cmath>

GradedVideoRecorder::GradedVideoRecorder()
{
    m_lanes.setMaxThreadCount(kGradingLanes);
    m_lanes.setExpiryTimeout(-1);
}

GradedVideoRecorder::~GradedVideoRecorder()
{
    {
        QMutexLocker lock(&m_lock);
        m_isWriterActive = false;
    }
    m_lanes.waitForDone();
    std::shared_ptr<VideoWriter> writer;
    QString file;
    bool withSound = false;
    {
        QMutexLocker lock(&m_lock);
        writer = std::move(m_writer);
        file = m_outputFile;
        withSound = m_withSound;
        m_isWriterActive = false;
    }
    if (!writer)
        return;
    if (withSound)
        MicrophoneSource::current().stop();
    writer->cancel();
    QFile::remove(file);
}

VideoCodec GradedVideoRecorder::defaultCodec()
{
    return VideoWriter::isEncoderAvailable(VideoCodec::h264) ? VideoCodec::h264 : VideoCodec::hevc;
}

qint64 GradedVideoRecorder::bitRate(VideoCodec codec)
{
    return codec == VideoCodec::hevc ? kHevcBitRate : kH264BitRate;
}

QString GradedVideoRecorder::reserveMovieFile(const QString &folder, const QDateTime &start)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString stem = QStringLiteral("rudiru_filtered_") + QString::number(start.toSecsSinceEpoch());
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".mov")
                                    : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".mov");
        QFile file(QDir(folder).filePath(name));
        // Creating it claims the name, also against a recording still being finished under it.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
    }
    return {};
}

bool GradedVideoRecorder::begin(bool withSound, Report report)
{
    if (isWriterActive())
        return false;
    const QString file = reserveMovieFile(AppPaths::current().temporaryDirectory(), Clock::current().now());
    if (file.isEmpty())
        return false;

    VideoWriterSettings settings;
    settings.filePath = file;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.codec = defaultCodec();
    settings.videoBitRate = bitRate(settings.codec);
    settings.audioSampleRate = MicrophoneSource::kSampleRate;
    settings.audioBitRate = kAudioBitRate;
    // The microphone first: whether it starts decides whether the movie has a sound track.
    settings.audio = withSound && MicrophoneSource::current().start(
        [this](const float *samples, int count, qint64 heardAtUs) { handleAudio(samples, count, heardAtUs); });

    std::shared_ptr<VideoWriter> writer = VideoWriter::create();
    if (!writer->start(settings)) {
        if (settings.audio)
            MicrophoneSource::current().stop();
        writer.reset();
        QFile::remove(file);
        return false;
    }
    QMutexLocker lock(&m_lock);
    m_writer = std::move(writer);
    m_outputFile = file;
    m_withSound = settings.audio;
    m_sessionStarted = false;
    m_sessionStartUs = 0;
    m_firstFrame = QImage();
    m_frameSeed = 0;
    m_report = std::move(report);
    m_grading = 0;
    m_graded.clear();
    m_nextToWrite = 0;
    m_nextSequence = 0;
    m_isWriterActive = true;
    return true;
}

void GradedVideoRecorder::handleVideoFrame(const QVideoFrame &frame, const DloRecipe &recipe)
{
    const qint64 now = Clock::current().monotonicMicroseconds();
    std::shared_ptr<VideoWriter> writer;
    qint64 startUs = 0;
    float seed = 0;
    {
        QMutexLocker lock(&m_lock);
        m_frameSeed = std::fmod(m_frameSeed + 1.0f, 1000.0f);
        seed = m_frameSeed;
        if (!m_isWriterActive || !m_writer || m_grading >= kFramesInGrading)
            return;
        writer = m_writer;
    }
    // Not ready: the frame is dropped rather than queued.
    if (!writer->isReadyForMoreMediaData())
        return;
    {
        QMutexLocker lock(&m_lock);
        if (!m_sessionStarted) {
            m_sessionStarted = true;
            m_sessionStartUs = now;
        }
        startUs = m_sessionStartUs;
    }

    imagekit::Image filled = m_scaler.aspectFill(frame, QSize(kWidth, kHeight));
    if (filled.isNull())
        return;
    const qint64 sequence = m_nextSequence++;
    {
        QMutexLocker lock(&m_lock);
        ++m_grading;
    }
    m_lanes.start([this, sequence, writer, recipe, seed, pts = now - startUs, filled = std::move(filled)] {
        // The live before/after split is never recorded.
        Graded graded{AutoCrispGradingEngine::shared().gradeImage(filled, recipe, DloRenderQuality::video, {},
                                                                  std::nullopt, seed, kP95Luminance),
                      pts};
        deliverGraded(sequence, std::move(graded), writer);
    });
}

void GradedVideoRecorder::deliverGraded(qint64 sequence, Graded graded, const std::shared_ptr<VideoWriter> &writer)
{
    {
        QMutexLocker lock(&m_lock);
        --m_grading;
        m_graded.emplace(sequence, std::move(graded));
        if (m_appending)
            return; // the lane appending now takes this one too, in its turn
        m_appending = true;
    }
    std::vector<Graded> turn;
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            for (auto next = m_graded.find(m_nextToWrite); next != m_graded.end(); next = m_graded.find(m_nextToWrite)) {
                if (m_nextToWrite == 0)
                    m_firstFrame = next->second.image.bitmap();
                turn.push_back(std::move(next->second));
                m_graded.erase(next);
                ++m_nextToWrite;
            }
            if (turn.empty()) {
                m_appending = false;
                return;
            }
        }
        for (const Graded &frame : turn)
            writer->appendVideoFrame(frame.image, frame.ptsUs);
        turn.clear();
    }
}

void GradedVideoRecorder::handleAudio(const float *samples, int count, qint64 heardAtUs)
{
    std::shared_ptr<VideoWriter> writer;
    qint64 startUs = 0;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isWriterActive || !m_sessionStarted || !m_writer)
            return;
        writer = m_writer;
        startUs = m_sessionStartUs;
    }
    qint64 offset = heardAtUs - startUs;
    if (offset < 0) {
        // Sound from before the first frame is dropped.
        const qint64 early = (-offset * MicrophoneSource::kSampleRate + 999'999) / 1'000'000;
        if (early >= count)
            return;
        samples += early;
        count -= int(early);
        offset = 0;
    }
    writer->appendAudio(samples, count, offset);
}

bool GradedVideoRecorder::end()
{
    std::shared_ptr<VideoWriter> writer;
    QString file;
    bool started = false;
    bool withSound = false;
    QImage firstFrame;
    Report report;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isWriterActive || !m_writer)
            return false;
        m_isWriterActive = false; // no more frames or sound
    }
    // Frames still being graded go into the movie.
    m_lanes.waitForDone();
    {
        QMutexLocker lock(&m_lock);
        writer = std::move(m_writer);
        file = std::exchange(m_outputFile, {});
        started = std::exchange(m_sessionStarted, false);
        withSound = std::exchange(m_withSound, false);
        firstFrame = std::exchange(m_firstFrame, {});
        report = std::exchange(m_report, {});
    }
    if (withSound)
        MicrophoneSource::current().stop(); // no sound arrives after this
    if (!started) {
        writer->cancel();
        writer.reset();
        QFile::remove(file);
        if (report)
            report(QImage(), QString(), {});
        return true;
    }
    // `done` runs on the writer's thread, which must not destroy its writer: the rest goes to the
    // pool, taking the writer along.
    writer->finish([writer, file, firstFrame, report](bool ok) mutable {
        QThreadPool::globalInstance()->start([writer = std::move(writer), file, firstFrame, report, ok]() mutable {
            writer.reset();
            deliver(ok, file, firstFrame, report);
        });
    });
    return true;
}

void GradedVideoRecorder::deliver(bool ok, const QString &file, const QImage &firstFrame, const Report &report)
{
    QString reported;
    PhotoSaveOutcome outcome;
    if (!ok) {
        QFile::remove(file);
    } else {
        reported = file;
        PhotoLibrary &library = PhotoLibrary::current();
        if (PhotoLibrary::allowsReading(library.requestAuthorization(PhotoAccessLevel::AddOnly))) {
            const PhotoLibraryAddition added = library.addVideo(file);
            if (added.succeeded())
                outcome.assetID = added.localIdentifier;
            else
                outcome.errorDetail = added.errorDetail;
            const QString kept = added.succeeded() ? library.videoFilePath(added.localIdentifier) : QString();
            // The library has its own copy: the temporary one goes, and the caller gets the kept one.
            if (!kept.isEmpty() && kept != file && QFile::remove(file))
                reported = kept;
        } else {
            outcome.permissionDenied = true;
        }
    }
    if (report)
        report(firstFrame, reported, outcome);
}

bool GradedVideoRecorder::isWriterActive() const
{
    QMutexLocker lock(&m_lock);
    return m_isWriterActive;
}

void GradedVideoRecorder::waitForGrading()
{
    m_lanes.waitForDone();
    // Then until the encoder has room again, so the next frame is not dropped on a busy machine;
    // a writer with nothing queued will not make room by being waited for.
    std::shared_ptr<VideoWriter> writer;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isWriterActive || !m_writer)
            return;
        writer = m_writer;
    }
    QDeadlineTimer deadline(10000);
    while (!writer->isReadyForMoreMediaData() && writer->queuedFrames() > 0 && !deadline.hasExpired())
        QThread::msleep(1);
}

bool GradedVideoRecorder::isReadyForMoreFrames() const
{
    std::shared_ptr<VideoWriter> writer;
    {
        QMutexLocker lock(&m_lock);
        if (!m_isWriterActive || !m_writer || m_grading >= kFramesInGrading)
            return false;
        writer = m_writer;
    }
    return writer->isReadyForMoreMediaData();
}
