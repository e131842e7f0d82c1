#pragma once

#include "platform/imagekit/FloatImage.h"

#include <QImage>

// Masks arrive as 8-bit grey or as opaque grey RGBA; the cut-out reads them as one or the other.
namespace CutoutMaskBitmaps {

// A grey bitmap as it is, anything else by its red channel.
inline QImage grayOf(const QImage &mask)
{
    if (mask.isNull() || mask.format() == QImage::Format_Grayscale8)
        return mask;
    const QImage rgba = mask.convertToFormat(QImage::Format_RGBA8888);
    QImage out(rgba.width(), rgba.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *src = rgba.constScanLine(y);
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            dst[x] = src[4 * x];
    }
    return out;
}

// 0...1, one channel.
inline imagekit::FloatImage floatMask(const QImage &mask)
{
    const QImage gray = grayOf(mask);
    if (gray.isNull())
        return {};
    return imagekit::FloatImage::fromGray({gray.constBits(), gray.width(), gray.height(), gray.bytesPerLine()});
}

} // namespace CutoutMaskBitmaps
