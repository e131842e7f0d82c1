#include "platform/MovieProbe.h"

#include "platform/FFmpegStream.h"

#include <QFile>
#include <QTransform>

#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

struct FormatCloser { void operator()(AVFormatContext *c) const { avformat_close_input(&c); } };
struct CodecFreer { void operator()(AVCodecContext *c) const { avcodec_free_context(&c); } };
struct FrameFreer { void operator()(AVFrame *f) const { av_frame_free(&f); } };
struct PacketFreer { void operator()(AVPacket *p) const { av_packet_free(&p); } };
struct ScalerFreer { void operator()(SwsContext *s) const { sws_freeContext(s); } };
using MoviePtr = std::unique_ptr<AVFormatContext, FormatCloser>;

MoviePtr openMovie(const QString &path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    MoviePtr movie(raw);
    if (avformat_find_stream_info(movie.get(), nullptr) < 0)
        return {};
    return movie;
}

// Scales while converting, so a 4K first frame never becomes a full-size RGBA copy.
QImage toImage(const AVFrame *frame, QSize target)
{
    std::unique_ptr<SwsContext, ScalerFreer> scaler(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), target.width(), target.height(),
                       AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return {};
    QImage image(target, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    uint8_t *planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return image;
}

} // namespace

namespace MovieProbe {

std::optional<double> duration(const QString &path)
{
    const MoviePtr movie = openMovie(path);
    if (!movie || movie->duration == AV_NOPTS_VALUE || movie->duration < 0)
        return std::nullopt;
    const double seconds = double(movie->duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

bool hasVideo(const QString &path)
{
    const MoviePtr movie = openMovie(path);
    const AVCodec *codec = nullptr;
    return movie && av_find_best_stream(movie.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0) >= 0 && codec;
}

QImage posterFrame(const QString &path, QSize maxSize)
{
    const MoviePtr movie = openMovie(path);
    if (!movie)
        return {};
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(movie.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return {};
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), movie->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    const int turns = FFmpegStream::quarterTurns(movie->streams[stream]);
    auto finish = [&]() -> QImage {
        if (frame->width < 1 || frame->height < 1)
            return {};
        QSize shown = turns % 2 ? QSize(frame->height, frame->width) : QSize(frame->width, frame->height);
        if (maxSize.isValid() && (shown.width() > maxSize.width() || shown.height() > maxSize.height()))
            shown = shown.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const QSize stored = turns % 2 ? shown.transposed() : shown;
        QImage image = toImage(frame.get(), stored);
        if (turns && !image.isNull())
            image = image.transformed(QTransform().rotate(90.0 * turns));
        return image;
    };
    while (av_read_frame(movie.get(), packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const bool sent = ours && avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (sent && avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return finish();
    }
    // Decoders that hold pictures back give them up when drained.
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
        return finish();
    return {};
}

} // namespace MovieProbe
