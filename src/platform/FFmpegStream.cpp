#include "platform/FFmpegStream.h"

#include <QFile>

#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

namespace FFmpegStream {

void InputCloser::operator()(AVFormatContext *c) const { avformat_close_input(&c); }
void CodecFreer::operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
void FrameFreer::operator()(AVFrame *f) const { av_frame_free(&f); }
void PacketFreer::operator()(AVPacket *p) const { av_packet_free(&p); }
void ScalerFreer::operator()(SwsContext *s) const { sws_freeContext(s); }

InputPtr openInput(const QString &path)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    InputPtr movie(raw);
    if (avformat_find_stream_info(movie.get(), nullptr) < 0)
        return {};
    return movie;
}

int quarterTurns(const AVStream *stream)
{
    const AVPacketSideData *side = nullptr;
    for (int i = 0; i < stream->nb_side_data; ++i)
        if (stream->side_data[i].type == AV_PKT_DATA_DISPLAYMATRIX && stream->side_data[i].size >= 9 * 4)
            side = &stream->side_data[i];
    if (!side)
        return 0;
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t *>(side->data));
    if (!std::isfinite(degrees))
        return 0;
    // The matrix turns counter-clockwise; the picture is shown turned the other way.
    return ((int(std::lround(-degrees / 90.0)) % 4) + 4) % 4;
}

} // namespace FFmpegStream
