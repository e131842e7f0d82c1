#pragma once

#include "platform/imagekit/Image.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

enum class VideoCodec { hevc, h264 };

struct VideoWriterSettings
{
    QString filePath;
    int width = 1080;
    int height = 1920;
    VideoCodec codec = VideoCodec::h264;
    qint64 videoBitRate = 20'000'000;
    // The rate the frames are expected at; timestamps decide where each one shows.
    int framesPerSecond = 30;
    bool audio = false; // mono AAC
    int audioSampleRate = 48'000;
    int audioBitRate = 128'000;
    // Frames that may wait for the encoder; a frame beyond that is dropped.
    int queueCapacity = 6;
};

// A QuickTime movie being written: pictures and (optionally) mono sound, each stamped in
// microseconds from the movie's start on one time line.
//
// Threads:
// 1. start() is called once, before anything else; any thread.
// 2. Frames and sound may be appended from two different threads at once. Appending only queues:
//    colour conversion, encoding and writing happen on the writer's own thread.
// 3. finish() or cancel() ends the movie; `done` runs on the writer's thread once the file is
//    closed. Do not destroy the writer from inside `done`.
class VideoWriter
{
public:
    virtual ~VideoWriter() = default;

    // Opens the encoders and the file; false when either cannot be had.
    virtual bool start(const VideoWriterSettings &settings) = 0;
    // Room for another frame in the encoder's queue.
    virtual bool isReadyForMoreMediaData() const = 0;
    // Frames queued and not yet encoded: while there are none, waiting brings no room.
    virtual int queuedFrames() const = 0;
    // Queues an opaque frame of the settings' size; false (the frame dropped) when the queue is
    // full or the movie has ended. A time at or before the previous frame's is moved just after it.
    virtual bool appendVideoFrame(const imagekit::Image &frame, qint64 ptsUs) = 0;
    // Queues samples in -1...1 whose first one was heard at `ptsUs`. Gaps are filled with
    // silence and overlaps trimmed, so the sound never drifts from the pictures by more than a
    // few hundredths of a second.
    virtual void appendAudio(const float *samples, int count, qint64 ptsUs) = 0;
    // Writes everything queued, then closes the movie; ok is false when any step failed.
    virtual void finish(std::function<void(bool ok)> done) = 0;
    // Stops at once without completing the movie; the file is the caller's to delete.
    virtual void cancel() = 0;

    static bool isEncoderAvailable(VideoCodec codec);

    using Factory = std::function<std::unique_ptr<VideoWriter>()>;
    // A new writer: the FFmpeg one unless a test installed a factory.
    static std::unique_ptr<VideoWriter> create();
    // nullptr restores the FFmpeg writer.
    static void setFactory(Factory factory);
};

// FFmpeg: the mov muxer, libx264 or libx265 (BT.709, limited range, 4:2:0, one key frame a
// second) and the native AAC encoder.
class FFmpegVideoWriter final : public VideoWriter
{
public:
    FFmpegVideoWriter();
    ~FFmpegVideoWriter() override;

    bool start(const VideoWriterSettings &settings) override;
    bool isReadyForMoreMediaData() const override;
    int queuedFrames() const override;
    bool appendVideoFrame(const imagekit::Image &frame, qint64 ptsUs) override;
    void appendAudio(const float *samples, int count, qint64 ptsUs) override;
    void finish(std::function<void(bool ok)> done) override;
    void cancel() override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Records what it is given and writes a small placeholder file at start, so callers' file
// handling can be checked. Outcomes are chosen through the shared script.
class FakeVideoWriter final : public VideoWriter
{
public:
    struct Script
    {
        QMutex mutex;
        bool failStart = false;
        bool failFinish = false;
        bool ready = true;
        // What the writers made by a factory over this script received.
        QList<VideoWriterSettings> started;
        std::vector<qint64> framePts;
        QList<QSize> frameSizes;
        qint64 audioSamples = 0;
        int finished = 0;
        int cancelled = 0;
    };

    explicit FakeVideoWriter(std::shared_ptr<Script> script);

    bool start(const VideoWriterSettings &settings) override;
    bool isReadyForMoreMediaData() const override;
    int queuedFrames() const override { return 0; } // it keeps nothing waiting
    bool appendVideoFrame(const imagekit::Image &frame, qint64 ptsUs) override;
    void appendAudio(const float *samples, int count, qint64 ptsUs) override;
    void finish(std::function<void(bool ok)> done) override;
    void cancel() override;

    // A factory whose writers all report to `script`.
    static Factory factory(std::shared_ptr<Script> script);

private:
    std::shared_ptr<Script> m_script;
    bool m_ended = false;
};
