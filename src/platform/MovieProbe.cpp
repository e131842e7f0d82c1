/*
 * Reads a movie's length and first picture through FFmpeg. Each public call opens the file afresh;
 * the length comes from the container alone, while the picture needs a decoder and as many packets
 * as it takes to yield one frame. posterFrame() goes through summarize(), so both share one path
 * to the poster.
 */
#include "platform/MovieProbe.h"

#include "platform/FFmpegStream.h"

#include <QTransform>

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

using namespace FFmpegStream;

namespace {

// Scales while converting, so a 4K first frame never becomes a full-size RGBA copy.
QImage toImage(const AVFrame *frame, QSize target)
{
    // The target is the size before any turning. The scaler is made for this one call and freed on
    // return.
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

std::optional<double> durationOf(const AVFormatContext *movie)
{
    if (movie->duration == AV_NOPTS_VALUE || movie->duration < 0)
        return std::nullopt;
    // FFmpeg counts this duration in microseconds: 2500000 gives 2.5 seconds.
    const double seconds = double(movie->duration) / AV_TIME_BASE;
    return std::isfinite(seconds) ? std::optional<double>(seconds) : std::nullopt;
}

QImage posterOf(AVFormatContext *movie, int stream, const AVCodec *codec, QSize maxSize)
{
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), movie->streams[stream]->codecpar) < 0
        || avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        return {};
    const int turns = quarterTurns(movie->streams[stream]);
    auto finish = [&]() -> QImage {
        if (frame->width < 1 || frame->height < 1)
            return {};
        // Limits apply to the picture as shown, but scaling happens before turning, so the size is
        // swapped back below. A 1920x1080 frame with one turn shows as 1080x1920; inside 200x200
        // that becomes 112x200, so it is scaled to 200x112 and then rotated.
        QSize shown = turns % 2 ? QSize(frame->height, frame->width) : QSize(frame->width, frame->height);
        // A very flat picture can round to zero height, as 4000x10 does inside 100x100; expandedTo
        // keeps at least one pixel each way.
        if (maxSize.isValid() && (shown.width() > maxSize.width() || shown.height() > maxSize.height()))
            shown = shown.scaled(maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const QSize stored = turns % 2 ? shown.transposed() : shown;
        QImage image = toImage(frame.get(), stored);
        if (turns && !image.isNull())
            image = image.transformed(QTransform().rotate(90.0 * turns));
        return image;
    };
    while (av_read_frame(movie, packet.get()) >= 0) {
        const bool ours = packet->stream_index == stream;
        const bool sent = ours && avcodec_send_packet(decoder.get(), packet.get()) >= 0;
        // Packets of other streams are released here too; the decoder keeps its own reference to
        // what it was sent.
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

} // namespace

namespace MovieProbe {

std::optional<double> duration(const QString &path)
{
    const InputPtr movie = openInput(path);
    return movie ? durationOf(movie.get()) : std::nullopt;
}

QImage posterFrame(const QString &path, QSize maxSize)
{
    return summarize(path, maxSize).poster;
}

Summary summarize(const QString &path, QSize posterMaxSize)
{
    const InputPtr movie = openInput(path);
    if (!movie)
        return {};
    Summary summary;
    summary.duration = durationOf(movie.get());
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(movie.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    // This can be true with a null poster, when a decoder exists but no frame comes out.
    summary.hasVideo = stream >= 0 && codec;
    if (summary.hasVideo)
        summary.poster = posterOf(movie.get(), stream, codec, posterMaxSize);
    return summary;
}

} // namespace MovieProbe
