/*
 * Crops a camera frame to the output's proportions, scales it and converts it to RGBA in one
 * libswscale pass. The frame is mapped, the centred crop is applied by moving the plane pointers,
 * and the converter writes straight into the result's memory. The converter is kept between calls
 * and rebuilt when layout, crop, size, matrix or range changes. A layout libswscale is not given
 * directly is first turned into an RGBA frame, which then takes the same path.
 */
#include "platform/VideoFrameScaler.h"

#include <QRect>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace {

// AV_PIX_FMT_NONE is what sends aspectFill() through Qt's conversion, so a layout added here skips
// that detour. Its plane order has to match libav's, because the planes are passed on by index.
AVPixelFormat avFormat(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_NV12: return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21: return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_YUV420P: return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P: return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_YUYV: return AV_PIX_FMT_YUYV422;
    case QVideoFrameFormat::Format_UYVY: return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied: return AV_PIX_FMT_BGRA;
    case QVideoFrameFormat::Format_BGRX8888: return AV_PIX_FMT_BGR0;
    case QVideoFrameFormat::Format_RGBA8888: return AV_PIX_FMT_RGBA;
    case QVideoFrameFormat::Format_RGBX8888: return AV_PIX_FMT_RGB0;
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied: return AV_PIX_FMT_ARGB;
    case QVideoFrameFormat::Format_XRGB8888: return AV_PIX_FMT_0RGB;
    case QVideoFrameFormat::Format_ABGR8888: return AV_PIX_FMT_ABGR;
    case QVideoFrameFormat::Format_XBGR8888: return AV_PIX_FMT_0BGR;
    default: return AV_PIX_FMT_NONE;
    }
}

// A frame that names no colour space, or one not listed here, is read with the BT.601 matrix.
int swsColorSpace(QVideoFrameFormat::ColorSpace space)
{
    switch (space) {
    case QVideoFrameFormat::ColorSpace_BT709: return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT2020: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
    }
}

struct SwsDeleter
{
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

// A counted buffer over memory someone else owns and frees.
AVBufferRef *borrowed(uint8_t *data)
{
    return av_buffer_create(data, 1, [](void *, uint8_t *) {}, nullptr, 0);
}

} // namespace

// The libswscale context together with the settings it was built for, which serve as the key for
// using it again.
struct VideoFrameScaler::Converter
{
    std::unique_ptr<SwsContext, SwsDeleter> sws;
    AVPixelFormat format = AV_PIX_FMT_NONE;
    QRect crop;
    QSize output;
    int colorSpace = -1;
    bool fullRange = false;

    bool prepare(AVPixelFormat f, QRect c, QSize out, int space, bool full)
    {
        if (sws && f == format && c == crop && out == output && space == colorSpace && full == fullRange)
            return true;
        // Sizes, formats and the thread count have to be set before sws_init_context(), which
        // builds the scaling tables from them.
        sws.reset(sws_alloc_context());
        if (!sws)
            return false;
        SwsContext *s = sws.get();
        av_opt_set_int(s, "srcw", c.width(), 0);
        av_opt_set_int(s, "srch", c.height(), 0);
        av_opt_set_int(s, "src_format", f, 0);
        av_opt_set_int(s, "dstw", out.width(), 0);
        av_opt_set_int(s, "dsth", out.height(), 0);
        av_opt_set_int(s, "dst_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(s, "threads", 4, 0);
        if (sws_init_context(s, nullptr, nullptr) < 0) {
            // With no context left, the next call cannot mistake the old key for a match and
            // builds again.
            sws.reset();
            return false;
        }
        const int *coefficients = sws_getCoefficients(space);
        // The source is read with the frame's own matrix and range, the RGBA result is full range.
        // Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for contrast and saturation leave
        // the picture as it is.
        sws_setColorspaceDetails(s, coefficients, full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        format = f;
        crop = c;
        output = out;
        colorSpace = space;
        fullRange = full;
        return true;
    }
};

VideoFrameScaler::VideoFrameScaler() : m_converter(std::make_unique<Converter>()) {}
VideoFrameScaler::~VideoFrameScaler() = default;

QRect VideoFrameScaler::visibleRect(QSize source, QSize output, bool evenAlign)
{
    const double w = std::max(source.width(), 1), h = std::max(source.height(), 1);
    // The larger ratio makes the scaled picture cover the output on both axes. For 1920 x 1080 to
    // 720 x 720 the ratios are 0.375 and 0.667; dividing 720 by 0.667 keeps 1080 x 1080 source
    // pixels, starting at x = 420, y = 0.
    const double s = std::max(output.width() / w, output.height() / h);
    int cw = std::clamp(int(std::lround(output.width() / s)), 1, int(w));
    int ch = std::clamp(int(std::lround(output.height() / s)), 1, int(h));
    int cx = int(std::lround((w - cw) / 2));
    int cy = int(std::lround((h - ch) / 2));
    // Neighbouring pixels share a chroma sample, so an odd offset would pair luma with the wrong
    // chroma. Offset 141 becomes 140 and width 359 becomes 358.
    if (evenAlign) {
        cx &= ~1;
        cy &= ~1;
        cw = std::max(2, cw & ~1);
        ch = std::max(2, ch & ~1);
    }
    return QRect(cx, cy, cw, ch);
}

imagekit::Image VideoFrameScaler::aspectFill(const QVideoFrame &frame, QSize output)
{
    if (!frame.isValid() || output.isEmpty())
        return {};
    AVPixelFormat format = avFormat(frame.pixelFormat());
    if (format == AV_PIX_FMT_NONE) {
        // An unusual layout: Qt's own conversion, then the same scaling from RGBA.
        QImage image = frame.toImage().convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull())
            return {};
        // RGBA8888 is in avFormat()'s table, so the call below goes one level deep and no further.
        QVideoFrame rgba(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
        if (!rgba.map(QVideoFrame::WriteOnly))
            return {};
        // Copied row by row, since the frame's rows may be padded to another stride than the
        // image's.
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(image.constScanLine(y), image.width() * 4, rgba.bits(0) + y * rgba.bytesPerLine(0));
        rgba.unmap();
        return aspectFill(rgba, output);
    }

    QVideoFrame mapped = frame; // shares the buffer; mapping does not copy it
    if (!mapped.map(QVideoFrame::ReadOnly))
        return {};
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    const bool subsampled = desc->log2_chroma_w > 0 || desc->log2_chroma_h > 0;
    const QRect crop = visibleRect(mapped.size(), output, subsampled);
    const QVideoFrameFormat::ColorRange range = mapped.surfaceFormat().colorRange();
    const bool isRgb = desc->flags & AV_PIX_FMT_FLAG_RGB;
    // RGB has no limited range here; YUV counts as limited unless the frame says full.
    const bool full = isRgb || range == QVideoFrameFormat::ColorRange_Full;
    if (!m_converter->prepare(format, crop, output, swsColorSpace(mapped.surfaceFormat().colorSpace()), full)) {
        mapped.unmap();
        return {};
    }

    // Plane pointers moved to the crop's corner, plane by plane.
    const uint8_t *planes[4] = {};
    int strides[4] = {};
    // Later planes hold chroma, so the crop's offset shrinks by the subsampling. At crop x = 420,
    // NV12's second plane starts 210 chroma pairs of 2 bytes in, which is 420 bytes; packed RGBA
    // starts 420 x 4 = 1680 bytes in.
    for (int p = 0; p < mapped.planeCount() && p < 4; ++p) {
        const int shiftX = p == 0 ? 0 : desc->log2_chroma_w;
        const int shiftY = p == 0 ? 0 : desc->log2_chroma_h;
        // Bytes from one pixel to the next in this plane, as its first component steps (YUYV's
        // luma steps 2 where its chroma steps 4).
        int step = 1;
        // Counting down leaves the plane's lowest component with the last word.
        for (int c = desc->nb_components - 1; c >= 0; --c)
            if (desc->comp[c].plane == p)
                step = desc->comp[c].step;
        strides[p] = mapped.bytesPerLine(p);
        planes[p] = mapped.bits(p) + (crop.y() >> shiftY) * strides[p] + (crop.x() >> shiftX) * step;
    }

    // Frames over the caller's planes and picture, as counted buffers that own nothing, so the
    // converter's slice threads take them without a copy.
    QImage out(output, QImage::Format_RGBA8888_Premultiplied);
    std::unique_ptr<AVFrame, FrameDeleter> src(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> dst(av_frame_alloc());
    bool converted = false;
    if (src && dst) {
        src->format = format;
        src->width = crop.width();
        src->height = crop.height();
        for (int p = 0; p < 4 && planes[p]; ++p) {
            src->data[p] = const_cast<uint8_t *>(planes[p]);
            src->linesize[p] = strides[p];
            src->buf[p] = borrowed(src->data[p]);
        }
        dst->format = AV_PIX_FMT_RGBA;
        dst->width = output.width();
        dst->height = output.height();
        dst->data[0] = out.bits();
        dst->linesize[0] = int(out.bytesPerLine());
        // With a buffer set, the converter writes into the image's memory; without one it would
        // allocate its own and the image would stay unfilled.
        dst->buf[0] = borrowed(dst->data[0]);
        converted = sws_scale_frame(m_converter->sws.get(), dst.get(), src.get()) >= 0;
    }
    // Both frames point into memory they do not own, so they go before the planes are unmapped.
    src.reset();
    dst.reset();
    mapped.unmap();
    if (!converted)
        return {};
    // A front camera's frames are flagged to be shown mirrored; the flag is honoured here, where
    // the preview and the recording both take their pictures.
    if (frame.mirrored())
        out.mirror(true, false);
    return imagekit::Image(out);
}
