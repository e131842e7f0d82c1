#include "platform/FFmpegStream.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace FFmpegStream {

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
