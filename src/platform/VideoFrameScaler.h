#pragma once

#include "platform/imagekit/Image.h"

#include <QSize>
#include <QVideoFrame>

#include <memory>

// Turns camera frames into the engine's images of one output size, by aspect fill: the frame is
// scaled to cover the size and the centre is kept. NV12, YUV 4:2:0 planar, YUYV/UYVY and the
// 32-bit RGB layouts convert directly (libswscale, frame's own matrix and range); any other layout
// goes through Qt's conversion first.
//
// Threads: one scaler per thread; it keeps its converter between frames of the same layout.
class VideoFrameScaler
{
public:
    VideoFrameScaler();
    ~VideoFrameScaler();
    VideoFrameScaler(const VideoFrameScaler &) = delete;
    VideoFrameScaler &operator=(const VideoFrameScaler &) = delete;

    // Null when the frame cannot be read. A frame flagged mirrored comes out mirrored left to
    // right.
    imagekit::Image aspectFill(const QVideoFrame &frame, QSize output);

    // The part of a `source`-sized picture that aspect fill to `output` keeps, in source pixels,
    // centred; even offsets and sizes where chroma is subsampled (`evenAlign`).
    static QRect visibleRect(QSize source, QSize output, bool evenAlign);

    struct Converter;

private:
    std::unique_ptr<Converter> m_converter;
};
