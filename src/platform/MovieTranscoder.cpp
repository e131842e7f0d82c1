/*
 * Re-encodes a movie on the calling thread, with only the picture filter running on a thread pool.
 * transcode() drives one Transcode through openInput(), openOutput() and run(), in that order.
 * Pictures go from decoder to upright RGBA, through the filter queue, then to the video encoder in
 * arrival order; sound is either passed on as packets or goes through decoder, resampler and
 * sample queue to the AAC encoder. The output file and its header wait for the first picture,
 * whose size they need. At the end the stages are emptied from front to back before the trailer is
 * written, and a failure goes to abandon().
 */
#include "platform/MovieTranscoder.h"

#include "platform/FFmpegStream.h"

#include <QFile>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

using namespace FFmpegStream;

// The file handle must be closed before the context that points to it is freed. It is null until
// openVideoOutput() opens the file, so a context given up earlier has nothing to close. Freeing
// the context frees its streams as well.
struct OutputFreer
{
    void operator()(AVFormatContext *c) const
    {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct ResamplerFreer { void operator()(SwrContext *s) const { swr_free(&s); } };
struct FifoFreer { void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); } };

// Returns an empty pointer when no decoder exists for the codec or any set-up step fails; the
// caller decides whether that matters. For video it ends the job, for sound it only drops the
// sound.
CodecPtr openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    // Zero lets FFmpeg pick the number of threads. Frame threading can hold pictures back for
    // several packets, one reason the decoder has to be drained at the end.
    decoder->thread_count = 0;
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    return decoder;
}

// A picture on its way through the filter lanes.
struct Pending
{
    // In the input video stream's time base, with the movie's start already taken off and made to
    // increase strictly.
    int64_t pts = 0;
    // Kept beside the future so that encodeOldest() still has a picture to encode when the filter
    // gives a null one.
    imagekit::Image source;
    QFuture<imagekit::Image> filtered;
};

// Holds the state of one job and is used once. The FFmpeg contexts, the queue and the counters are
// touched only by the thread that calls run(); pool tasks work on their own copies, so no member
// needs a lock.
class Transcode
{
public:
    Transcode(const MovieTranscoder::FrameFilter &filter, const MovieTranscoder::Settings &settings)
        : m_filter(filter), m_settings(settings)
    {
        // A setting of zero or less still leaves one lane, so the filter tasks can run.
        m_lanes.setMaxThreadCount(std::max(1, settings.filterLanes));
    }

    ~Transcode()
    {
        m_lanes.waitForDone();
        for (AVPacket *held : m_heldAudio)
            av_packet_free(&held);
    }

    bool openInput(const QString &path)
    {
        m_input = FFmpegStream::openInput(path);
        if (!m_input)
            return false;
        m_videoIndex = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_videoIndex < 0)
            return false;
        m_videoIn = m_input->streams[m_videoIndex];
        m_videoDecoder = openDecoder(m_videoIn);
        if (!m_videoDecoder)
            return false;
        m_turns = FFmpegStream::quarterTurns(m_videoIn);
        // Passing the video index makes FFmpeg prefer sound that belongs with that video. Having
        // no sound is no failure: m_audioIn stays null and run() passes over other packets.
        const int audio = av_find_best_stream(m_input.get(), AVMEDIA_TYPE_AUDIO, -1, m_videoIndex, nullptr, 0);
        if (audio >= 0) {
            m_audioIndex = audio;
            m_audioIn = m_input->streams[audio];
        }
        // The container's start is in microseconds, unlike stream timestamps, so it is rescaled to
        // a stream's time base wherever it is subtracted.
        const int64_t start = m_input->start_time == AV_NOPTS_VALUE ? 0 : m_input->start_time;
        m_startUs = start;
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        return m_packet && m_frame;
    }

    // Makes the muxer context and, if possible, the sound stream, but does not create the file
    // yet. The sound stream has to be added here or at least before the header, since a header
    // lists the streams of the movie.
    bool openOutput(const QString &path)
    {
        AVFormatContext *raw = nullptr;
        m_outputPath = QFile::encodeName(path);
        // Naming the format fixes the container as QuickTime whatever extension the path has.
        if (avformat_alloc_output_context2(&raw, nullptr, "mov", m_outputPath.constData()) < 0 || !raw)
            return false;
        m_output.reset(raw);
        if (m_audioIn)
            openAudioOutput();
        return true;
    }

    bool run()
    {
        while (av_read_frame(m_input.get(), m_packet.get()) >= 0) {
            bool ok = true;
            if (m_packet->stream_index == m_videoIndex)
                ok = decodeVideo(m_packet.get());
            else if (m_audioIn && m_packet->stream_index == m_audioIndex)
                ok = handleAudio(m_packet.get());
            av_packet_unref(m_packet.get());
            if (!ok)
                return false;
        }
        // A null packet tells the decoder that the input is over, so it hands out the pictures it
        // still holds. These join the queue, which is why the queue is emptied only afterwards.
        if (!decodeVideo(nullptr))
            return false;
        while (!m_pending.empty())
            if (!encodeOldest())
                return false;
        if (!m_headerWritten)
            return false; // no picture came out of the decoder
        // The null frame ends the video encoder's input, and it takes no picture after that. The
        // queue must be empty by now.
        if (!encodeVideo(nullptr))
            return false;
        // A decoder is kept only for sound that is re-encoded; copied packets have no stage left
        // to flush.
        if (m_audioDecoder && !finishAudio())
            return false;
        return av_write_trailer(m_output.get()) >= 0;
    }

    // Waits for running filters, closes the file and only then removes it. It also works when
    // openOutput() failed before a context was made.
    void abandon()
    {
        m_lanes.waitForDone();
        m_pending.clear();
        if (m_output && m_output->pb)
            avio_closep(&m_output->pb);
        m_output.reset();
        QFile::remove(QFile::decodeName(m_outputPath));
    }

    MovieTranscoder::Result result() const
    {
        MovieTranscoder::Result r;
        r.frames = m_framesEncoded;
        r.audioCopied = m_audioOut && !m_audioDecoder;
        r.audioEncoded = m_audioOut && m_audioDecoder;
        return r;
    }

private:
    // The sound is copied when the movie can hold it as it is; otherwise decoded for AAC. Sound
    // that can be neither is left out rather than failing the whole movie.
    void openAudioOutput()
    {
        // Only a clear yes, 1, leads to copying. Both a no and FFmpeg's negative answer for not
        // knowing go on to re-encoding.
        const AVCodecID id = m_audioIn->codecpar->codec_id;
        if (avformat_query_codec(m_output->oformat, id, FF_COMPLIANCE_NORMAL) == 1) {
            m_audioOut = avformat_new_stream(m_output.get(), nullptr);
            if (!m_audioOut || avcodec_parameters_copy(m_audioOut->codecpar, m_audioIn->codecpar) < 0) {
                m_audioOut = nullptr;
                return;
            }
            // The tag belongs to the input's container and may mean nothing in QuickTime. Zero
            // lets the muxer choose its own.
            m_audioOut->codecpar->codec_tag = 0;
            m_audioOut->time_base = m_audioIn->time_base;
            return;
        }
        m_audioDecoder = openDecoder(m_audioIn);
        const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!m_audioDecoder || !aac)
            return dropAudio();
        m_audioEncoder.reset(avcodec_alloc_context3(aac));
        if (!m_audioEncoder)
            return dropAudio();
        AVCodecContext *c = m_audioEncoder.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = m_audioDecoder->sample_rate > 0 ? m_audioDecoder->sample_rate : 48'000;
        // Mono stays mono; any other layout becomes stereo, so six channels are mixed down to two
        // by the resampler.
        if (m_audioDecoder->ch_layout.nb_channels == 1)
            av_channel_layout_default(&c->ch_layout, 1);
        else
            av_channel_layout_default(&c->ch_layout, 2);
        c->bit_rate = m_settings.audioBitRate;
        c->time_base = AVRational{1, c->sample_rate};
        // Containers with this flag keep the codec's set-up data in the header instead of in the
        // packets. It must be set before the encoder is opened, because the stream's parameters
        // are copied from the opened encoder.
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(c, aac, nullptr) < 0)
            return dropAudio();
        SwrContext *swr = nullptr;
        if (swr_alloc_set_opts2(&swr, &c->ch_layout, c->sample_fmt, c->sample_rate, &m_audioDecoder->ch_layout,
                                m_audioDecoder->sample_fmt, m_audioDecoder->sample_rate, 0, nullptr) < 0
            || !swr)
            return dropAudio();
        m_resampler.reset(swr);
        if (swr_init(swr) < 0)
            return dropAudio();
        // The queue turns the uneven blocks from the resampler into the fixed blocks the encoder
        // wants. 4096 samples is only its first size: it grows when more is written.
        m_fifo.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, 4096));
        m_audioFrame.reset(av_frame_alloc());
        m_audioOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_fifo || !m_audioFrame || !m_audioOut || avcodec_parameters_from_context(m_audioOut->codecpar, c) < 0)
            return dropAudio();
        m_audioOut->time_base = c->time_base;
    }

    void dropAudio()
    {
        // Losing the decoder also keeps run() from calling finishAudio(), and the null m_audioIn
        // makes it skip sound packets.
        m_audioDecoder.reset();
        m_audioEncoder.reset();
        m_resampler.reset();
        m_fifo.reset();
        m_audioIn = nullptr;
        m_audioOut = nullptr; // an unused stream added to the movie would be empty: none was kept
    }

    // The video encoder needs the picture size, known with the first decoded frame; the header
    // waits for it, and sound read before then waits too.
    bool openVideoOutput(QSize size)
    {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            return false;
        m_videoEncoder.reset(avcodec_alloc_context3(codec));
        if (!m_videoEncoder)
            return false;
        AVCodecContext *c = m_videoEncoder.get();
        // YUV420P stores colour at half size each way, so both sides are made even: 853x480
        // becomes 852x480. The floor of 2 keeps a one-pixel side from becoming zero.
        m_size = QSize(std::max(2, size.width() & ~1), std::max(2, size.height() & ~1));
        c->width = m_size.width();
        c->height = m_size.height();
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // The same time base as the input's, so picture timestamps reach the encoder without
        // conversion.
        c->time_base = m_videoIn->time_base;
        const AVRational rate = av_guess_frame_rate(m_input.get(), m_videoIn, nullptr);
        c->framerate = rate.num > 0 ? rate : AVRational{30, 1};
        // One key frame about every second: 30000/1001 frames a second rounds to 30. It cannot
        // fall below 1 for very slow movies.
        c->gop_size = std::max(1, int(std::lround(av_q2d(c->framerate))));
        c->color_range = AVCOL_RANGE_MPEG;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->sample_aspect_ratio = AVRational{1, 1};
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *options = nullptr;
        av_dict_set(&options, "preset", m_settings.preset, 0);
        av_dict_set_int(&options, "crf", m_settings.crf, 0);
        const int opened = avcodec_open2(c, codec, &options);
        // The encoder takes out the options it knows and leaves the rest, so the dictionary is
        // freed whether or not opening worked.
        av_dict_free(&options);
        if (opened < 0)
            return false;
        m_videoOut = avformat_new_stream(m_output.get(), nullptr);
        if (!m_videoOut || avcodec_parameters_from_context(m_videoOut->codecpar, c) < 0)
            return false;
        m_videoOut->time_base = c->time_base;
        m_videoOut->avg_frame_rate = c->framerate;
        // The file is created only once a picture has been decoded and the encoder has opened.
        if (avio_open(&m_output->pb, m_outputPath.constData(), AVIO_FLAG_WRITE) < 0)
            return false;
        AVDictionary *muxing = nullptr;
        av_dict_set(&muxing, "movflags", "+faststart", 0);
        // Both streams must have been added by now. The muxer may replace a stream's time base
        // here, which is why drainEncoder() rescales with the value it finds later.
        const int written = avformat_write_header(m_output.get(), &muxing);
        av_dict_free(&muxing);
        if (written < 0)
            return false;
        m_headerWritten = true;
        m_yuv.reset(av_frame_alloc());
        if (!m_yuv)
            return false;
        m_yuv->format = c->pix_fmt;
        m_yuv->width = c->width;
        m_yuv->height = c->height;
        if (av_frame_get_buffer(m_yuv.get(), 0) < 0)
            return false;
        for (AVPacket *held : m_heldAudio) {
            const bool ok = writeAudioPacket(held);
            av_packet_free(&held);
            if (!ok)
                return false;
        }
        m_heldAudio.clear();
        return true;
    }

    bool decodeVideo(const AVPacket *packet)
    {
        // A null packet starts the draining; an error from that call is passed over, and the loop
        // below collects what is left.
        if (avcodec_send_packet(m_videoDecoder.get(), packet) < 0 && packet)
            return true; // a damaged packet: the decoder goes on with the next one
        for (;;) {
            const int got = avcodec_receive_frame(m_videoDecoder.get(), m_frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            // A decoding error ends only this packet's work. False is kept for failures in
            // takeFrame(), which stop the whole job.
            if (got < 0)
                return true;
            const bool ok = takeFrame(m_frame.get());
            av_frame_unref(m_frame.get());
            if (!ok)
                return false;
        }
    }

    imagekit::Image upright(const AVFrame *frame)
    {
        // The call either reuses the old scaler or frees it and makes another, as when the frame
        // size changes midway. Ownership is released first so that the pointer is not freed twice.
        m_toRgba.reset(sws_getCachedContext(m_toRgba.release(), frame->width, frame->height,
                                            AVPixelFormat(frame->format), frame->width, frame->height,
                                            AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_toRgba)
            return {};
        QImage image(frame->width, frame->height, QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull())
            return {};
        uint8_t *planes[1] = {image.bits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(m_toRgba.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        if (m_turns) {
            // Both matrices only wrap the images' memory, with Qt's line length as the step. The
            // target must already have the turned size: cv::rotate would otherwise allocate a
            // buffer of its own and leave the image unwritten.
            const cv::Mat source(image.height(), image.width(), CV_8UC4, image.bits(), image.bytesPerLine());
            const QSize turned = m_turns % 2 ? QSize(image.height(), image.width()) : image.size();
            QImage rotated(turned, QImage::Format_RGBA8888_Premultiplied);
            if (rotated.isNull())
                return {};
            cv::Mat target(rotated.height(), rotated.width(), CV_8UC4, rotated.bits(), rotated.bytesPerLine());
            const int code = m_turns == 1 ? cv::ROTATE_90_CLOCKWISE
                                          : (m_turns == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE);
            cv::rotate(source, target, code);
            image = rotated;
        }
        return imagekit::Image(image);
    }

    bool takeFrame(const AVFrame *frame)
    {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = m_lastPts == AV_NOPTS_VALUE ? 0 : m_lastPts + 1;
        // With a start of 500000 microseconds and a time base of 1/600, 300 is taken off: a
        // timestamp of 900 becomes 600, one second into the movie.
        pts -= av_rescale_q(m_startUs, AV_TIME_BASE_Q, m_videoIn->time_base);
        // The encoder needs timestamps that rise. If the last one was 100 and this is 100 or less,
        // it becomes 101.
        if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts)
            pts = m_lastPts + 1;
        m_lastPts = pts;
        imagekit::Image picture = upright(frame);
        if (picture.isNull())
            return false;
        // The size is taken after turning, so a sideways phone movie gets an upright output. Only
        // the first picture gets here, as the header is written from then on.
        if (!m_headerWritten && !openVideoOutput(picture.pixelSize()))
            return false;
        const double seconds = std::max(0.0, double(pts) * av_q2d(m_videoIn->time_base));
        Pending pending{pts, picture, {}};
        // The task holds its own copies of the filter and picture. With more than one lane, calls
        // overlap, so anything the filter reaches by pointer or reference must bear use from
        // several threads.
        pending.filtered = QtConcurrent::run(&m_lanes, [filter = m_filter, picture, seconds] {
            return filter ? filter(picture, seconds) : imagekit::Image();
        });
        // With three lanes, the fourth picture makes the queue longer than three, so the oldest is
        // encoded and three remain. This also bounds how many decoded pictures are in memory.
        m_pending.push_back(std::move(pending));
        // One frame more than lanes keeps every lane busy while the oldest is encoded.
        while (int(m_pending.size()) > m_lanes.maxThreadCount())
            if (!encodeOldest())
                return false;
        return true;
    }

    bool encodeOldest()
    {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        // Blocks until this picture's filter is done. Taking from the front keeps the movie's
        // order even when later pictures finish first.
        imagekit::Image picture = pending.filtered.result();
        if (picture.isNull())
            picture = pending.source; // a frame is never lost to a failed filter
        const QImage &bitmap = picture.bitmap();
        // Scales to the encoder's fixed size, so neither a filter that returns another size nor a
        // change of size in the input reaches the encoder.
        m_fromRgba.reset(sws_getCachedContext(m_fromRgba.release(), bitmap.width(), bitmap.height(),
                                              AV_PIX_FMT_RGBA, m_size.width(), m_size.height(), AV_PIX_FMT_YUV420P,
                                              SWS_BILINEAR, nullptr, nullptr, nullptr));
        // The encoder may still refer to the buffer of an earlier picture. Writing into it would
        // alter a picture not yet encoded, so a shared buffer is replaced first.
        if (!m_fromRgba || av_frame_make_writable(m_yuv.get()) < 0)
            return false;
        const uint8_t *planes[1] = {bitmap.constBits()};
        const int strides[1] = {int(bitmap.bytesPerLine())};
        sws_scale(m_fromRgba.get(), planes, strides, 0, bitmap.height(), m_yuv->data, m_yuv->linesize);
        m_yuv->pts = pending.pts;
        ++m_framesEncoded;
        return encodeVideo(m_yuv.get());
    }

    bool encodeVideo(const AVFrame *frame)
    {
        if (avcodec_send_frame(m_videoEncoder.get(), frame) < 0)
            return false;
        return drainEncoder(m_videoEncoder.get(), m_videoOut);
    }

    bool drainEncoder(AVCodecContext *encoder, AVStream *stream)
    {
        // Run after each frame sent, so the encoder's output does not pile up and block the next
        // one. Wanting more input and having reached the end both count as success.
        for (;;) {
            const int got = avcodec_receive_packet(encoder, m_packetOut.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return true;
            if (got < 0)
                return false;
            // A timestamp of 1 in 1/30 becomes 512 if the stream uses 1/15360.
            av_packet_rescale_ts(m_packetOut.get(), encoder->time_base, stream->time_base);
            m_packetOut->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves it blank, ready for the next
            // round.
            if (av_interleaved_write_frame(m_output.get(), m_packetOut.get()) < 0)
                return false;
        }
    }

    bool handleAudio(AVPacket *packet)
    {
        if (!m_audioOut)
            return true;
        if (m_audioDecoder)
            return decodeAudio(packet);
        const int64_t offset = av_rescale_q(m_startUs, AV_TIME_BASE_Q, m_audioIn->time_base);
        // A missing timestamp is a special value; subtracting from it would turn it into an
        // ordinary, wrong time.
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= offset;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= offset;
        av_packet_rescale_ts(packet, m_audioIn->time_base, m_audioOut->time_base);
        packet->stream_index = m_audioOut->index;
        packet->pos = -1;
        if (!m_headerWritten) {
            m_heldAudio.push_back(av_packet_clone(packet));
            return true;
        }
        return writeAudioPacket(packet);
    }

    bool writeAudioPacket(AVPacket *packet)
    {
        return av_interleaved_write_frame(m_output.get(), packet) >= 0;
    }

    bool decodeAudio(const AVPacket *packet)
    {
        if (avcodec_send_packet(m_audioDecoder.get(), packet) < 0 && packet)
            return true;
        for (;;) {
            const int got = avcodec_receive_frame(m_audioDecoder.get(), m_frame.get());
            // Wanting more input, the end and a decoding error all finish this packet quietly.
            // m_frame can be shared with the video side because each user clears it before
            // returning.
            if (got < 0)
                return true;
            const bool ok = resample(m_frame.get());
            av_frame_unref(m_frame.get());
            if (!ok)
                return false;
        }
    }

    // A null frame asks for the samples the resampler still holds back. The capacity is an upper
    // limit, so only the number actually made goes into the queue; a failed conversion adds
    // nothing and is not fatal.
    bool resample(const AVFrame *frame)
    {
        AVCodecContext *c = m_audioEncoder.get();
        const int capacity = swr_get_out_samples(m_resampler.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return true;
        uint8_t **converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, c->ch_layout.nb_channels, capacity,
                                               c->sample_fmt, 0) < 0)
            return false;
        const int made = swr_convert(m_resampler.get(), converted, capacity,
                                     frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                     frame ? frame->nb_samples : 0);
        const bool ok = made < 0 || av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(converted), made) >= 0;
        // The first pointer owns the one block that holds the channels' samples; the array of
        // pointers is freed separately.
        av_freep(&converted[0]);
        av_freep(&converted);
        return ok && encodeQueuedAudio(false);
    }

    bool encodeQueuedAudio(bool flush)
    {
        AVCodecContext *c = m_audioEncoder.get();
        const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
        if (!m_headerWritten)
            return true; // sound before the first picture waits in the queue for the header
        // With frames of 1024, a queue of 2500 samples gives two frames and leaves 452. Those wait
        // for more sound, or go out as a short last frame when flushing.
        while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (flush && av_audio_fifo_size(m_fifo.get()) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
            AVFrame *out = m_audioFrame.get();
            // Drops the last buffer, which the encoder may still be using, and resets the fields,
            // so they are set again for each frame.
            av_frame_unref(out);
            out->nb_samples = count;
            out->format = c->sample_fmt;
            out->sample_rate = c->sample_rate;
            if (av_channel_layout_copy(&out->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(out, 0) < 0)
                return false;
            if (av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(out->data), count) < count)
                return false;
            // The encoder's time base is one sample, so the running count of samples is the
            // timestamp: 0, 1024, 2048.
            out->pts = m_audioSamples;
            m_audioSamples += count;
            if (avcodec_send_frame(c, out) < 0 || !drainEncoder(c, m_audioOut))
                return false;
        }
        return true;
    }

    bool finishAudio()
    {
        // The order follows the sound's path: decoder first, then resampler, then queue, and last
        // the encoder itself. Flushing a later stage early would miss what an earlier one still
        // holds.
        if (!decodeAudio(nullptr) || !resample(nullptr) || !encodeQueuedAudio(true))
            return false;
        return avcodec_send_frame(m_audioEncoder.get(), nullptr) >= 0
            && drainEncoder(m_audioEncoder.get(), m_audioOut);
    }

    MovieTranscoder::FrameFilter m_filter;
    MovieTranscoder::Settings m_settings;
    QThreadPool m_lanes;
    InputPtr m_input;
    std::unique_ptr<AVFormatContext, OutputFreer> m_output;
    QByteArray m_outputPath;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    // The stream pointers are borrowed: the input and output contexts own them.
    AVStream *m_videoIn = nullptr;
    AVStream *m_audioIn = nullptr;
    AVStream *m_videoOut = nullptr;
    AVStream *m_audioOut = nullptr;
    CodecPtr m_videoDecoder;
    CodecPtr m_videoEncoder;
    CodecPtr m_audioDecoder;
    CodecPtr m_audioEncoder;
    std::unique_ptr<SwsContext, ScalerFreer> m_toRgba;
    std::unique_ptr<SwsContext, ScalerFreer> m_fromRgba;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    std::unique_ptr<AVAudioFifo, FifoFreer> m_fifo;
    FramePtr m_frame;
    FramePtr m_yuv;
    FramePtr m_audioFrame;
    PacketPtr m_packet;
    PacketPtr m_packetOut{av_packet_alloc()};
    std::vector<AVPacket *> m_heldAudio;
    std::deque<Pending> m_pending;
    QSize m_size;
    // Clockwise quarter turns needed to show the picture upright.
    int m_turns = 0;
    int64_t m_startUs = 0;
    int64_t m_lastPts = AV_NOPTS_VALUE;
    int64_t m_audioSamples = 0;
    int m_framesEncoded = 0;
    // Guards the single opening of the video output and holds back sound until the muxer can take
    // it.
    bool m_headerWritten = false;
};

} // namespace

namespace MovieTranscoder {

Result transcode(const QString &input, const QString &output, const FrameFilter &filter, const Settings &settings)
{
    Transcode job(filter, settings);
    if (!job.openInput(input))
        return {};
    // Done only after the input has opened, so an input that cannot be used leaves an earlier file
    // in place.
    QFile::remove(output);
    if (!job.openOutput(output) || !job.run()) {
        job.abandon();
        return {};
    }
    Result result = job.result();
    // Set only after the trailer has been written; the failure paths return a default result, with
    // ok false.
    result.ok = true;
    return result;
}

} // namespace MovieTranscoder
