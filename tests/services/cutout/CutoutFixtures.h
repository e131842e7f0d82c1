#pragma once

#include "platform/imagekit/Image.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

// Small pictures for the cut-out tests.
namespace CutoutFixtures {

inline imagekit::Image solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return imagekit::Image(image);
}

// A filled rectangle (or ellipse) on a plain background.
inline imagekit::Image shapeOn(int w, int h, QColor background, QColor shape, QRectF rect, bool ellipse = false)
{
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(shape);
    if (ellipse)
        p.drawEllipse(rect);
    else
        p.drawRect(rect);
    return imagekit::Image(image);
}

// 8-bit grey mask: 255 inside the rectangle.
inline QImage rectMask(int w, int h, QRect rect)
{
    QImage mask(w, h, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (x >= 0 && y >= 0 && x < w && y < h)
                mask.scanLine(y)[x] = 255;
    return mask;
}

inline int grayAt(const QImage &mask, int x, int y)
{
    if (mask.format() == QImage::Format_Grayscale8)
        return mask.constScanLine(y)[x];
    return qRed(mask.pixel(x, y));
}

// Unpremultiplied RGBA of one pixel of an engine image.
inline QColor colourAt(const imagekit::Image &image, int x, int y)
{
    return image.bitmap().pixelColor(x, y);
}

} // namespace CutoutFixtures
