#pragma once

#include "models/DloRecipe.h"
#include "platform/VideoFrameScaler.h"
#include "platform/VideoWriter.h"
#include "services/PhotoExporter.h"

#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QVideoFrame>

#include <functional>
#include <map>
#include <memory>

// Writes camera frames, graded at video quality and aspect-filled to 1080x1920, with the
// microphone's sound into a temporary movie, then moves the movie into the photo library.
//
// Threads and data flow:
// 1. The capture service's video thread begins and ends a movie and hands in every frame, which
//    it stamps and scales. A frame finding the grading lanes full (both busy and one waiting) or
//    the writer's queue full is dropped, never waited for.
// 2. Two grading lanes grade frames side by side (one grade alone leaves cores idle); whichever
//    lane finishes hands the graded frames to the writer in the order they came. The writer's own
//    thread encodes them.
// 3. The microphone's thread hands in sound, which is kept only once the first frame has started
//    the movie. Both are stamped on the one monotonic clock, relative to that first frame.
// 4. Ending waits for the lanes, then hands the movie to the writer to finish; a pool thread then
//    adds it to the library, deletes the temporary file and calls the report.
// The recorder's lock guards the movie state only, and is never held while grading, appending,
// writing or calling out.
class GradedVideoRecorder
{
public:
    static constexpr int kWidth = 1080;
    static constexpr int kHeight = 1920;
    static constexpr qint64 kHevcBitRate = 14'000'000;
    static constexpr qint64 kH264BitRate = 20'000'000;
    static constexpr int kAudioBitRate = 128'000;
    static constexpr double kP95Luminance = 0.72;
    static constexpr int kGradingLanes = 2;
    // Frames in the lanes at once: one may wait for a lane, which absorbs a late frame's jitter.
    static constexpr int kFramesInGrading = 3;

    // The first graded frame (null when none was made), the finished movie's file (empty when
    // there is none: the library's copy once added, else the temporary movie, which then stays as
    // the one copy) and what the library did with it. Runs on a thread of its own.
    using Report = std::function<void(const QImage &firstFrame, const QString &movieFile, const PhotoSaveOutcome &library)>;

    GradedVideoRecorder();
    ~GradedVideoRecorder();
    GradedVideoRecorder(const GradedVideoRecorder &) = delete;
    GradedVideoRecorder &operator=(const GradedVideoRecorder &) = delete;

    // H.264 where its encoder is present, else HEVC: on a processor x264 (veryfast) encodes
    // 1080x1920 about 1.5 to 2.7 times as fast as x265 even at its fastest preset, and the grading
    // needs those cores.
    static VideoCodec defaultCodec();
    static qint64 bitRate(VideoCodec codec);
    // A new empty file "rudiru_filtered_<seconds since 1970>.mov" in `folder`, or, when that name
    // is taken (two starts in one second), the first free "…_<n>.mov". Empty when none can be made.
    static QString reserveMovieFile(const QString &folder, const QDateTime &start);

    // Video thread. Opens a new movie in the temporary folder, with the microphone's sound when
    // `withSound` and a microphone starts. False when no movie could be started; nothing is left
    // behind and `report` is dropped.
    bool begin(bool withSound, Report report);
    // Video thread: every camera frame, recording or not (the grain seed moves with each).
    void handleVideoFrame(const QVideoFrame &frame, const DloRecipe &recipe);
    // Video thread. Ends the movie: finished and reported when a frame started it, else removed
    // and reported with nothing. False when no movie was open.
    bool end();

    bool isWriterActive() const;
    // A movie is open and a frame handed in now would be taken (a lane free, room in the writer).
    bool isReadyForMoreFrames() const;
    // Blocks until the frames handed in so far are graded and appended, and the encoder has room.
    void waitForGrading();

private:
    struct Graded
    {
        imagekit::Image image;
        qint64 ptsUs = 0;
    };
    void handleAudio(const float *samples, int count, qint64 heardAtUs);
    // A lane's finished frame: appended in order, by whichever lane finds the next one ready.
    void deliverGraded(qint64 sequence, Graded graded, const std::shared_ptr<VideoWriter> &writer);
    static void deliver(bool ok, const QString &file, const QImage &firstFrame, const Report &report);

    mutable QMutex m_lock;
    std::shared_ptr<VideoWriter> m_writer; // guarded by m_lock
    bool m_isWriterActive = false;         // guarded by m_lock
    bool m_sessionStarted = false;         // guarded by m_lock
    qint64 m_sessionStartUs = 0;           // guarded by m_lock
    bool m_withSound = false;              // guarded by m_lock
    QString m_outputFile;                  // guarded by m_lock
    QImage m_firstFrame;                   // guarded by m_lock
    float m_frameSeed = 0;                 // guarded by m_lock
    Report m_report;                       // guarded by m_lock
    int m_grading = 0;                     // guarded by m_lock: frames in the lanes
    std::map<qint64, Graded> m_graded;     // guarded by m_lock: finished, waiting for their turn
    qint64 m_nextToWrite = 0;              // guarded by m_lock
    bool m_appending = false;              // guarded by m_lock: a lane is appending in order

    // Video thread only.
    VideoFrameScaler m_scaler;
    qint64 m_nextSequence = 0;
    QThreadPool m_lanes;
};
