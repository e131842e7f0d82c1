/*
 * Opens a container, takes the stream facts from its headers, then makes one pass over the packets
 * and returns the result by value. Sound is decoded whenever a decoder opens, because its length
 * and peak come from the samples; pictures are decoded only when marks are asked for. The pass
 * empties a decoder right after feeding it, so both streams can share one frame, and a final flush
 * brings out what the decoders still hold.
 */
#pragma once

// Reads a movie back with libavformat for the tests and the benchmarks: its streams, how many
// pictures it holds, how long it and its sound last, and (decoded) when pictures flash and when
// the sound starts a beep.

#include <QFile>
#include <QSize>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include <cmath>
#include <vector>

struct MovieReadBack
{
    // Stays false when the container can't be opened or its streams can't be read; the other
    // fields then keep their defaults.
    bool opened = false;
    QString videoCodec;
    QSize frameSize;
    // Counts packets of the video stream, so it is filled without a decoder.
    int videoFrames = 0;
    double durationSeconds = 0;
    // True as soon as a sound stream exists; if no decoder opens for it, the length and peak below
    // stay 0.
    bool hasAudio = false;
    QString audioCodec;
    int audioSampleRate = 0;
    int audioChannels = 0;
    double audioSeconds = 0; // where the decoded sound ends
    double audioPeak = 0;
    // With `decodeMarks`: the times of frames whose mean luma crosses 128 upwards, and of the
    // samples where the sound rises over 0.1 after 50 ms of quiet.
    std::vector<double> flashTimes;
    std::vector<double> beepTimes;

    static MovieReadBack read(const QString &path, bool decodeMarks = false)
    {
        MovieReadBack probe;
        AVFormatContext *format = nullptr;
        const QByteArray file = QFile::encodeName(path);
        // A failed open leaves no context behind, so there is nothing to close here, unlike the
        // failure after it.
        if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0)
            return probe;
        if (avformat_find_stream_info(format, nullptr) < 0) {
            avformat_close_input(&format);
            return probe;
        }
        probe.opened = true;
        // The container's duration is in microseconds, so 2500000 gives 2.5; an unknown one is
        // negative and becomes 0.
        probe.durationSeconds = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
        const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        AVCodecContext *video = nullptr;
        AVCodecContext *audio = nullptr;
        if (videoIndex >= 0) {
            const AVCodecParameters *par = format->streams[videoIndex]->codecpar;
            probe.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            probe.frameSize = QSize(par->width, par->height);
            if (decodeMarks)
                video = openDecoder(par);
        }
        if (audioIndex >= 0) {
            const AVCodecParameters *par = format->streams[audioIndex]->codecpar;
            probe.hasAudio = true;
            probe.audioCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
            probe.audioSampleRate = par->sample_rate;
            probe.audioChannels = par->ch_layout.nb_channels;
            audio = openDecoder(par);
        }
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        qint64 samples = 0;
        bool lit = false;
        auto takeVideo = [&] {
            // Runs until the decoder has no more frames to give, which also leaves it ready to
            // accept the next packet.
            while (avcodec_receive_frame(video, frame) >= 0) {
                double sum = 0;
                // Every fourth pixel of every fourth row is enough for a mean. The divisor below
                // rounds up to match: a height of 10 reads rows 0, 4 and 8, and (10 + 3) / 4 is 3.
                for (int y = 0; y < frame->height; y += 4)
                    for (int x = 0; x < frame->width; x += 4)
                        sum += frame->data[0][y * frame->linesize[0] + x];
                const double mean = sum / (((frame->height + 3) / 4) * ((frame->width + 3) / 4));
                const double t = double(frame->best_effort_timestamp) * av_q2d(format->streams[videoIndex]->time_base);
                // Only the change from dark to bright is noted, so a flash lasting several frames
                // gives one time, its first frame's.
                if (mean > 128 && !lit)
                    probe.flashTimes.push_back(t);
                lit = mean > 128;
                av_frame_unref(frame);
            }
        };
        // Far enough before sample 0 that a sound starting loud at once still counts as a beep.
        qint64 lastLoud = -1'000'000;
        double audioEnd = 0;
        auto takeAudio = [&] {
            const double timeBase = av_q2d(format->streams[audioIndex]->time_base);
            while (avcodec_receive_frame(audio, frame) >= 0) {
                // Without a timestamp the frame is placed by the number of samples decoded before
                // it.
                const double start = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                         ? double(frame->best_effort_timestamp) * timeBase
                                         : double(samples) / probe.audioSampleRate;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    const double level = std::abs(firstChannelSample(frame, i));
                    probe.audioPeak = std::max(probe.audioPeak, level);
                    // A beep starts where the level rises after 50 ms of quiet.
                    if (decodeMarks && level > 0.1) {
                        // At 48000 Hz the gap must exceed 2400 samples. The zero crossings within
                        // a tone are much shorter, and each loud sample moves the mark on, so one
                        // tone gives one beep.
                        if (samples + i - lastLoud > probe.audioSampleRate / 20)
                            probe.beepTimes.push_back(start + double(i) / probe.audioSampleRate);
                        lastLoud = samples + i;
                    }
                }
                samples += frame->nb_samples;
                audioEnd = start + double(frame->nb_samples) / probe.audioSampleRate;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            // A missing stream has a negative index, which no packet carries.
            if (packet->stream_index == videoIndex) {
                ++probe.videoFrames;
                if (video && avcodec_send_packet(video, packet) >= 0)
                    takeVideo();
            } else if (packet->stream_index == audioIndex && audio) {
                if (avcodec_send_packet(audio, packet) >= 0)
                    takeAudio();
            }
            av_packet_unref(packet);
        }
        // A null packet starts the flush: decoders may hold frames back, and without this the last
        // ones would be lost.
        if (video && avcodec_send_packet(video, nullptr) >= 0)
            takeVideo();
        if (audio && avcodec_send_packet(audio, nullptr) >= 0)
            takeAudio();
        probe.audioSeconds = audioEnd; // where the sound track ends
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
        return probe;
    }

private:
    // Sample i of the first channel as -1…1, whatever the decoder's sample format.
    static double firstChannelSample(const AVFrame *frame, int i)
    {
        const auto format = AVSampleFormat(frame->format);
        // Planar data keeps the first channel alone in plane 0; interleaved data mixes the
        // channels, so in stereo sample 3 is at index 6.
        const int step = av_sample_fmt_is_planar(format) ? 1 : frame->ch_layout.nb_channels;
        const uint8_t *data = frame->data[0];
        const qsizetype at = qsizetype(i) * step;
        // Mapping planar formats to their packed twins leaves one case per number type.
        switch (av_get_packed_sample_fmt(format)) {
        // Unsigned bytes are silent at 128, so 0 becomes -1 and 192 becomes 0.5.
        case AV_SAMPLE_FMT_U8: return (double(data[at]) - 128) / 128;
        case AV_SAMPLE_FMT_S16: return double(reinterpret_cast<const int16_t *>(data)[at]) / 32768;
        case AV_SAMPLE_FMT_S32: return double(reinterpret_cast<const int32_t *>(data)[at]) / 2147483648.0;
        case AV_SAMPLE_FMT_FLT: return double(reinterpret_cast<const float *>(data)[at]);
        case AV_SAMPLE_FMT_DBL: return reinterpret_cast<const double *>(data)[at];
        default: return 0;
        }
    }

    // Returns an opened decoder that the caller must free, or null when none exists or a setup
    // step fails.
    static AVCodecContext *openDecoder(const AVCodecParameters *par)
    {
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec)
            return nullptr;
        AVCodecContext *context = avcodec_alloc_context3(codec);
        if (!context || avcodec_parameters_to_context(context, par) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return nullptr;
        }
        return context;
    }
};
