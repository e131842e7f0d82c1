#pragma once

// Shared by the recording benchmarks and the ffmpeg comparison tool: the camera frames, and the
// scale + grade + encode path of a recording, timed the same way in both.

#include "platform/CameraDevice.h"
#include "platform/PhotoLibrary.h"
#include "platform/VideoFrameScaler.h"
#include "platform/VideoWriter.h"
#include "platform/imagekit/RowBands.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/GradedVideoRecorder.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <vector>

namespace benchvideo {

// One second of the fake camera's moving scene (1280x720 NV12, as a webcam delivers).
inline const std::vector<QVideoFrame> &cameraSecond()
{
    static const std::vector<QVideoFrame> frames = [] {
        std::vector<QVideoFrame> made;
        for (int i = 0; i < 30; ++i)
            made.push_back(FakeCameraDevice::sceneFrame(i));
        return made;
    }();
    return frames;
}

inline void useThreads(int threads)
{
    AutoCrispGradingEngine::shared().setThreadCount(threads);
    imagekit::setThreadCount(threads);
}

// `count` camera frames through the recorder (scaled, graded at video quality on its lanes,
// written at 1080x1920 by the default codec), handed in as soon as it can take each, on the
// calling thread as the video thread. Returns seconds from the first frame to the report;
// negative when no movie came. Needs AppPaths and PhotoLibrary installed.
inline double recordFrames(int count, QString *movieFile = nullptr)
{
    GradedVideoRecorder recorder;
    std::atomic<bool> reported{false};
    QString movie;
    if (!recorder.begin(false, [&](const QImage &, const QString &file, const PhotoSaveOutcome &) {
            movie = file;
            reported = true;
        }))
        return -1;
    const DloRecipe &recipe = DloRecipe::defaultProductRecipe();
    const std::vector<QVideoFrame> &frames = cameraSecond();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        while (!recorder.isReadyForMoreFrames())
            QThread::usleep(200);
        recorder.handleVideoFrame(frames[size_t(i) % frames.size()], recipe);
    }
    recorder.end();
    while (!reported)
        QThread::usleep(200);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (movieFile)
        *movieFile = movie;
    return movie.isEmpty() ? -1 : seconds;
}

} // namespace benchvideo
