/*
 * Encodes pictures and mono sound into a QuickTime movie on a thread of its own. Starting opens
 * the muxer and the encoders, writes the header and launches the thread; the append calls then put
 * items in a queue under a mutex, and the thread takes them in order, converts, encodes and
 * interleaves the packets. Finishing lets the queue run out, flushes the encoders and writes the
 * trailer, while cancelling drops what is queued. A replaceable factory decides which writer
 * callers get, and a scripted writer records calls instead of encoding.
 */
#include "platform/VideoWriter.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace {

// Guards g_factory, which may be set and used from different threads.
std::mutex g_factoryMutex;
VideoWriter::Factory g_factory;

// Encoders are asked for by name, which settles on these libraries and not on whichever encoder
// FFmpeg lists first for the format.
const char *encoderName(VideoCodec codec)
{
    return codec == VideoCodec::hevc ? "libx265" : "libx264";
}

struct CodecContextDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FormatDeleter
{
    void operator()(AVFormatContext *f) const
    {
        // avformat_free_context() does not close the output file, so that comes first. After
        // complete() or cancel() has closed it, pb is null and this is skipped.
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
struct SwsDeleter
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Ticks of 1/90000 s give common frame rates whole steps: 3000 ticks at 30 frames a second, 1500
// at 60.
constexpr AVRational kVideoTimeBase{1, 90'000};
// Sound further than this from where its timestamp says is padded or trimmed back into place.
constexpr double kAudioResyncSeconds = 0.03;

} // namespace

// The state of one recording. open() fills the codec and muxer members before the thread starts;
// from then on the encoder thread works with them, and callers talk to it through the members
// guarded by the mutex.
struct FFmpegVideoWriter::Impl
{
    struct VideoItem
    {
        imagekit::Image frame;
        qint64 ptsUs;
    };
    struct AudioItem
    {
        std::vector<float> samples;
        qint64 ptsUs;
    };
    using Item = std::variant<VideoItem, AudioItem>;

    VideoWriterSettings settings;
    std::unique_ptr<AVFormatContext, FormatDeleter> format;
    CodecContextPtr video;
    CodecContextPtr audio;
    // Both streams belong to the format context and are freed with it.
    AVStream *videoStream = nullptr;
    AVStream *audioStream = nullptr;
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    FramePtr yuv;
    FramePtr rgba;
    FramePtr audioFrame;
    PacketPtr packet;

    // Encoder thread only.
    int64_t lastVideoPts = AV_NOPTS_VALUE;
    int64_t nextAudioSample = 0; // position of the next sample that will be encoded
    // Samples that follow nextAudioSample but do not yet fill an encoder frame.
    std::vector<float> audioPending;
    // Set by the first error and not cleared: nothing more is encoded, and the movie is reported
    // as failed.
    bool failed = false;

    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> queue;      // guarded by mutex
    // Counts pictures alone, so queued sound takes no room from queueCapacity.
    int queuedFrames = 0;        // guarded by mutex
    qint64 lastQueuedPts = -1;   // guarded by mutex
    bool ending = false;         // guarded by mutex: no more input
    bool cancelled = false;      // guarded by mutex
    std::function<void(bool)> done; // guarded by mutex

    bool open(const VideoWriterSettings &s);
    bool openVideo();
    bool openAudio();
    void run();
    void encodeVideo(VideoItem &item);
    void encodeAudio(AudioItem &item);
    void sendAudioFrame(const float *samples, int count);
    bool drain(AVCodecContext *codec, AVStream *stream);
    bool complete();
};

bool FFmpegVideoWriter::Impl::open(const VideoWriterSettings &s)
{
    settings = s;
    AVFormatContext *raw = nullptr;
    const QByteArray path = QFile::encodeName(s.filePath);
    if (avformat_alloc_output_context2(&raw, nullptr, "mov", path.constData()) < 0 || !raw)
        return false;
    format.reset(raw);
    // The encoders come before the file, so a missing encoder does not create or truncate anything
    // on disk. The header comes last because it describes the streams that the encoders' setup
    // adds.
    if (!openVideo() || (s.audio && !openAudio()))
        return false;
    if (avio_open(&format->pb, path.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(format.get(), nullptr) < 0)
        return false;
    packet.reset(av_packet_alloc());
    return bool(packet);
}

bool FFmpegVideoWriter::Impl::openVideo()
{
    const AVCodec *codec = avcodec_find_encoder_by_name(encoderName(settings.codec));
    if (!codec)
        return false;
    video.reset(avcodec_alloc_context3(codec));
    if (!video)
        return false;
    AVCodecContext *c = video.get();
    c->width = settings.width;
    c->height = settings.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = kVideoTimeBase;
    c->framerate = AVRational{settings.framesPerSecond, 1};
    c->bit_rate = settings.videoBitRate;
    // A key frame at least once a second, which bounds how far a player has to decode after a
    // seek.
    c->gop_size = settings.framesPerSecond;
    // These tags tell players how to turn the picture back into RGB. They have to agree with the
    // matrix and range given to the scaler below, or the colours shift.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->sample_aspect_ratio = AVRational{1, 1};
    // Such a container keeps the codec's parameter sets in its header instead of in the packets.
    // The encoder must know before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary *options = nullptr;
    if (settings.codec == VideoCodec::h264) {
        av_dict_set(&options, "preset", "veryfast", 0);
    } else {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "x265-params", "log-level=none", 0);
        c->codec_tag = MKTAG('h', 'v', 'c', '1'); // what players expect of HEVC in a movie
    }
    const int opened = avcodec_open2(c, codec, &options);
    // avcodec_open2() leaves the options it did not use in the dictionary, so it is freed whether
    // or not opening worked.
    av_dict_free(&options);
    if (opened < 0)
        return false;
    videoStream = avformat_new_stream(format.get(), nullptr);
    // Copied after opening, when the encoder has filled in its header data.
    if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, c) < 0)
        return false;
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;

    yuv.reset(av_frame_alloc());
    rgba.reset(av_frame_alloc());
    if (!yuv || !rgba)
        return false;
    // This frame gets no buffer of its own; encodeVideo() lends it each picture's bytes.
    rgba->format = AV_PIX_FMT_RGBA;
    rgba->width = c->width;
    rgba->height = c->height;

    // Converting 2 MP a frame on one thread would take a third of the frame's time.
    SwsContext *scale = sws_alloc_context();
    if (!scale)
        return false;
    sws.reset(scale);
    av_opt_set_int(scale, "srcw", c->width, 0);
    av_opt_set_int(scale, "srch", c->height, 0);
    av_opt_set_int(scale, "src_format", AV_PIX_FMT_RGBA, 0);
    av_opt_set_int(scale, "dstw", c->width, 0);
    av_opt_set_int(scale, "dsth", c->height, 0);
    av_opt_set_int(scale, "dst_format", c->pix_fmt, 0);
    av_opt_set_int(scale, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(scale, "threads", 4, 0);
    if (sws_init_context(scale, nullptr, nullptr) < 0)
        return false;
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in (1), limited-range YUV out (0), both by BT.709: white at 255 becomes luma
    // 235.
    sws_setColorspaceDetails(scale, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return true;
}

bool FFmpegVideoWriter::Impl::openAudio()
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return false;
    audio.reset(avcodec_alloc_context3(codec));
    if (!audio)
        return false;
    AVCodecContext *c = audio.get();
    // Planar float is the layout sendAudioFrame() relies on: with one channel, the whole frame is
    // a plain run of floats in plane 0.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = settings.audioSampleRate;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = settings.audioBitRate;
    // One tick is one sample, so a frame's timestamp is simply the count of samples before it.
    c->time_base = AVRational{1, settings.audioSampleRate};
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return false;
    audioStream = avformat_new_stream(format.get(), nullptr);
    if (!audioStream || avcodec_parameters_from_context(audioStream->codecpar, c) < 0)
        return false;
    audioStream->time_base = c->time_base;
    audioFrame.reset(av_frame_alloc());
    return bool(audioFrame);
}

// The encoder thread's loop. The mutex is held only while an item is taken, so callers can append
// while a picture is being encoded.
void FFmpegVideoWriter::Impl::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return cancelled || ending || !queue.empty(); });
            // Checked before the queue: a cancelled recording leaves its remaining items, writes
            // no trailer and reports to no one.
            if (cancelled)
                return;
            if (queue.empty()) // ending, and everything written
                break;
            item = std::move(queue.front());
            queue.pop_front();
            // The slot is free as soon as the picture leaves the queue, so the picture being
            // encoded comes on top of queueCapacity.
            if (std::holds_alternative<VideoItem>(item))
                --queuedFrames;
        }
        // After an error the items are still taken out, so the queue empties and finish() gets its
        // answer.
        if (failed)
            continue;
        if (auto *v = std::get_if<VideoItem>(&item))
            encodeVideo(*v);
        else
            encodeAudio(std::get<AudioItem>(item));
    }
    const bool ok = complete();
    std::function<void(bool)> report;
    {
        std::lock_guard lock(mutex);
        // Moved out so that it runs without the lock. It may then call back into the writer, whose
        // methods take this same non-recursive mutex. It is empty when cancel() came first.
        report = std::move(done);
    }
    if (report)
        report(ok);
}

void FFmpegVideoWriter::Impl::encodeVideo(VideoItem &item)
{
    const QImage &bitmap = item.frame.bitmap();
    // The scaler was built for exactly this size. A picture of another size, a null one included,
    // is left out without failing the movie.
    if (bitmap.width() != settings.width || bitmap.height() != settings.height)
        return;
    // A fresh buffer each time: the encoder may still hold the last one. Unref cleared the fields.
    yuv->format = video->pix_fmt;
    yuv->width = video->width;
    yuv->height = video->height;
    yuv->color_range = video->color_range;
    yuv->colorspace = video->colorspace;
    yuv->color_primaries = video->color_primaries;
    yuv->color_trc = video->color_trc;
    if (av_frame_get_buffer(yuv.get(), 0) < 0) {
        failed = true;
        return;
    }
    // The picture's own bytes as a counted buffer, so the converter takes them without a copy.
    rgba->data[0] = const_cast<uint8_t *>(bitmap.constBits());
    rgba->linesize[0] = int(bitmap.bytesPerLine());
    rgba->buf[0] = av_buffer_create(rgba->data[0], int(bitmap.sizeInBytes()), [](void *, uint8_t *) {}, nullptr,
                                    AV_BUFFER_FLAG_READONLY);
    const bool converted = rgba->buf[0] && sws_scale_frame(sws.get(), yuv.get(), rgba.get()) >= 0;
    // Drops only the counted wrapper, whose free function does nothing; the bytes stay with the
    // picture. The pointer is cleared because the picture is released further down.
    av_buffer_unref(&rgba->buf[0]);
    rgba->data[0] = nullptr;
    if (!converted) {
        av_frame_unref(yuv.get());
        failed = true;
        return;
    }
    int64_t pts = av_rescale_q(item.ptsUs, AVRational{1, 1'000'000}, kVideoTimeBase);
    // The encoder and the muxer need rising timestamps. 33,333 us becomes tick 3000; a second
    // picture with that time, or an earlier one, gets 3001.
    if (lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts)
        pts = lastVideoPts + 1;
    lastVideoPts = pts;
    yuv->pts = pts;
    item.frame = {}; // the picture can go before encoding finishes
    const int sent = avcodec_send_frame(video.get(), yuv.get());
    // The encoder keeps its own reference to the buffer, so this frame can be emptied for the next
    // picture.
    av_frame_unref(yuv.get());
    if (sent < 0 || !drain(video.get(), videoStream))
        failed = true;
}

// Places a run of samples by its timestamp, then encodes as many whole frames as are held. Small
// drift is ignored, and larger gaps or overlaps are evened out so that sound stays in step with
// the pictures.
void FFmpegVideoWriter::Impl::encodeAudio(AudioItem &item)
{
    const int rate = settings.audioSampleRate;
    const int64_t at = av_rescale(item.ptsUs, rate, 1'000'000);
    // The position just after the last sample held, encoded or pending; a run that follows without
    // a gap starts here.
    const int64_t heldUpTo = nextAudioSample + int64_t(audioPending.size());
    const int64_t tolerance = int64_t(kAudioResyncSeconds * rate);
    const float *samples = item.samples.data();
    int64_t count = int64_t(item.samples.size());
    // At 48,000 Hz the tolerance is 1440 samples. With sound held up to 48,000, a run at 50,000
    // gets 2000 zeros before it, while one at 49,000 is simply appended. Before the first sample
    // even a smaller gap is filled, since nothing has been placed yet.
    if (at > heldUpTo + tolerance || (heldUpTo == 0 && at > 0)) {
        // Samples were lost (or sound starts after the pictures): silence keeps the rest in place.
        audioPending.insert(audioPending.end(), size_t(at - heldUpTo), 0.0f);
    } else if (at < heldUpTo - tolerance) {
        // The microphone's clock ran ahead: drop what would overlap.
        const int64_t skip = std::min(count, heldUpTo - at);
        // A run may lie wholly in the overlap: with sound held up to 48,000, a run of 1024 samples
        // at 46,000 has min(1024, 2000) = 1024 skipped and adds nothing.
        samples += skip;
        count -= skip;
    }
    audioPending.insert(audioPending.end(), samples, samples + count);
    const int frameSize = audio->frame_size > 0 ? audio->frame_size : 1024;
    size_t used = 0;
    // The encoder takes frames of a fixed size. What is left over waits for the next run or for
    // complete(), and the used part is erased once after the loop instead of shifting the samples
    // for each frame.
    while (audioPending.size() - used >= size_t(frameSize) && !failed) {
        sendAudioFrame(audioPending.data() + used, frameSize);
        used += size_t(frameSize);
    }
    audioPending.erase(audioPending.begin(), audioPending.begin() + std::ptrdiff_t(used));
}

void FFmpegVideoWriter::Impl::sendAudioFrame(const float *samples, int count)
{
    // Set anew for each frame, because the unref below clears the fields along with the buffer.
    audioFrame->format = audio->sample_fmt;
    audioFrame->sample_rate = audio->sample_rate;
    av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
    audioFrame->nb_samples = count;
    if (av_frame_get_buffer(audioFrame.get(), 0) < 0) {
        failed = true;
        return;
    }
    std::memcpy(audioFrame->data[0], samples, size_t(count) * sizeof(float));
    // Counting samples instead of using the run's timestamp keeps successive frames seamless;
    // encodeAudio() has already turned gaps into silence.
    audioFrame->pts = nextAudioSample;
    nextAudioSample += count;
    const int sent = avcodec_send_frame(audio.get(), audioFrame.get());
    av_frame_unref(audioFrame.get());
    if (sent < 0 || !drain(audio.get(), audioStream))
        failed = true;
}

// Moves the packets an encoder has ready into the movie. It runs after each frame sent, since an
// encoder with a full output refuses further input.
bool FFmpegVideoWriter::Impl::drain(AVCodecContext *codec, AVStream *stream)
{
    for (;;) {
        const int got = avcodec_receive_packet(codec, packet.get());
        // EAGAIN means the encoder wants more input first, EOF that it is flushed; both are a
        // normal end.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got < 0)
            return false;
        // A packet without a duration gets one frame's length, 3000 ticks at 30 frames a second.
        if (codec == video.get() && packet->duration == 0)
            packet->duration = av_rescale_q(1, AVRational{1, settings.framesPerSecond}, codec->time_base);
        // Writing the header may have changed the stream's time base, so it can differ from the
        // encoder's.
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(format.get(), packet.get()) < 0) // takes the packet
            return false;
    }
}

// Ends the movie in the order the format needs: leftover sound, the encoders' delayed packets, the
// trailer, then the file. Each step is skipped after an error, except closing the file.
bool FFmpegVideoWriter::Impl::complete()
{
    if (!failed && audio && !audioPending.empty()) {
        // The last partial frame; the encoder pads it.
        sendAudioFrame(audioPending.data(), int(audioPending.size()));
        audioPending.clear();
    }
    if (!failed) {
        // A null frame tells the encoder that no more input comes, so it gives out the packets it
        // was holding back.
        if (avcodec_send_frame(video.get(), nullptr) < 0 || !drain(video.get(), videoStream))
            failed = true;
        if (audio && (avcodec_send_frame(audio.get(), nullptr) < 0 || !drain(audio.get(), audioStream)))
            failed = true;
    }
    if (!failed && lastVideoPts == AV_NOPTS_VALUE)
        failed = true; // a movie without a picture is no movie
    // The trailer carries the index of the movie; without it players cannot open the file.
    if (!failed && av_write_trailer(format.get()) < 0)
        failed = true;
    // Closing flushes buffered bytes, so a write error may show up only here. It also sets pb to
    // null, which keeps cancel() from closing twice.
    if (format->pb && avio_closep(&format->pb) < 0)
        failed = true;
    return !failed;
}

FFmpegVideoWriter::FFmpegVideoWriter() : m_impl(std::make_unique<Impl>()) {}

FFmpegVideoWriter::~FFmpegVideoWriter()
{
    cancel();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

bool FFmpegVideoWriter::start(const VideoWriterSettings &settings)
{
    av_log_set_level(AV_LOG_QUIET); // the system prints no log; failures come back as results
    // A joinable thread means this writer has been started already.
    if (m_impl->thread.joinable() || !m_impl->open(settings))
        return false;
    // The thread uses the bare Impl pointer, so Impl must outlive it; the destructor joins before
    // letting go.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
    return true;
}

bool FFmpegVideoWriter::isReadyForMoreMediaData() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->thread.joinable() && !m_impl->ending && !m_impl->cancelled
           && m_impl->queuedFrames < m_impl->settings.queueCapacity;
}

int FFmpegVideoWriter::queuedFrames() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->queuedFrames;
}

bool FFmpegVideoWriter::appendVideoFrame(const imagekit::Image &frame, qint64 ptsUs)
{
    {
        std::lock_guard lock(m_impl->mutex);
        // Tested under the same lock as the push, so several callers cannot together exceed the
        // capacity. A caller that gets false still has its frame and may try again later.
        if (!m_impl->thread.joinable() || m_impl->ending || m_impl->cancelled
            || m_impl->queuedFrames >= m_impl->settings.queueCapacity)
            return false;
        m_impl->queue.push_back(Impl::VideoItem{frame, ptsUs});
        ++m_impl->queuedFrames;
    }
    m_impl->wake.notify_one();
    return true;
}

void FFmpegVideoWriter::appendAudio(const float *samples, int count, qint64 ptsUs)
{
    if (count <= 0)
        return;
    {
        std::lock_guard lock(m_impl->mutex);
        if (!m_impl->thread.joinable() || !m_impl->audio || m_impl->ending || m_impl->cancelled)
            return;
        // The samples are copied, so the caller's buffer is free again on return. Sound is not
        // held to queueCapacity.
        m_impl->queue.push_back(Impl::AudioItem{std::vector<float>(samples, samples + count), ptsUs});
    }
    m_impl->wake.notify_one();
}

void FFmpegVideoWriter::finish(std::function<void(bool ok)> done)
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (!m_impl->thread.joinable() || m_impl->ending || m_impl->cancelled) {
            if (done)
                done(false);
            return;
        }
        // From here on appends are refused, while what is queued is still encoded. The result then
        // comes on the encoder thread.
        m_impl->ending = true;
        m_impl->done = std::move(done);
    }
    m_impl->wake.notify_one();
}

// Stops without completing the movie and leaves the partial file on disk. If complete() is already
// running it goes through to its end, as it does not look at the flag, and this call waits for it.
void FFmpegVideoWriter::cancel()
{
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->cancelled = true;
        m_impl->done = nullptr;
    }
    m_impl->wake.notify_one();
    // A call from the completion callback runs on the encoder thread itself, which cannot join
    // itself.
    if (m_impl->thread.joinable() && m_impl->thread.get_id() != std::this_thread::get_id())
        m_impl->thread.join();
    if (m_impl->format && m_impl->format->pb)
        avio_closep(&m_impl->format->pb);
}

// ---- selection --------------------------------------------------------------------------------

bool VideoWriter::isEncoderAvailable(VideoCodec codec)
{
    // Depends on how the installed FFmpeg was built, since both encoders are optional libraries.
    return avcodec_find_encoder_by_name(encoderName(codec)) != nullptr;
}

std::unique_ptr<VideoWriter> VideoWriter::create()
{
    {
        std::lock_guard lock(g_factoryMutex);
        // The factory runs with the mutex held, so it must not call create() or setFactory()
        // itself.
        if (g_factory)
            return g_factory();
    }
    return std::make_unique<FFmpegVideoWriter>();
}

void VideoWriter::setFactory(Factory factory)
{
    std::lock_guard lock(g_factoryMutex);
    // An empty factory brings back the FFmpeg writer.
    g_factory = std::move(factory);
}

// ---- fake -------------------------------------------------------------------------------------

FakeVideoWriter::FakeVideoWriter(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

bool FakeVideoWriter::start(const VideoWriterSettings &settings)
{
    QMutexLocker lock(&m_script->mutex);
    if (m_script->failStart)
        return false;
    QFile file(settings.filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Leaves a real file behind, so callers that look for the movie find one.
    file.write("fake movie");
    m_script->started.append(settings);
    return true;
}

bool FakeVideoWriter::isReadyForMoreMediaData() const
{
    QMutexLocker lock(&m_script->mutex);
    return m_script->ready && !m_ended;
}

bool FakeVideoWriter::appendVideoFrame(const imagekit::Image &frame, qint64 ptsUs)
{
    QMutexLocker lock(&m_script->mutex);
    if (!m_script->ready || m_ended)
        return false;
    m_script->framePts.push_back(ptsUs);
    m_script->frameSizes.append(QSize(frame.width(), frame.height()));
    return true;
}

void FakeVideoWriter::appendAudio(const float *, int count, qint64)
{
    QMutexLocker lock(&m_script->mutex);
    // Sound is counted even while the script says the writer is not ready, as the real one takes
    // it with a full queue.
    if (!m_ended)
        m_script->audioSamples += count;
}

void FakeVideoWriter::finish(std::function<void(bool ok)> done)
{
    bool ok = false;
    {
        QMutexLocker lock(&m_script->mutex);
        m_ended = true;
        ++m_script->finished;
        // Read under the lock before the thread starts. The thread holds only the callback and
        // this result, so the writer may be destroyed before the callback runs.
        ok = !m_script->failFinish;
    }
    // Another thread, as the real writer's completion comes.
    std::thread([done = std::move(done), ok] {
        if (done)
            done(ok);
    }).detach();
}

void FakeVideoWriter::cancel()
{
    QMutexLocker lock(&m_script->mutex);
    m_ended = true;
    ++m_script->cancelled;
}

VideoWriter::Factory FakeVideoWriter::factory(std::shared_ptr<Script> script)
{
    // The writers made here share one script, which outlives them and can still be read
    // afterwards.
    return [script] { return std::make_unique<FakeVideoWriter>(script); };
}
