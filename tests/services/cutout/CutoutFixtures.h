#pragma once

#include "platform/imagekit/Image.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <algorithm>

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

// A product drawn with side shading (dark rim, lit face), so a learned finder sees a solid.
inline void shadedProduct(QPainter &p, const QPainterPath &shape, QColor body)
{
    const QRectF box = shape.boundingRect();
    QLinearGradient shade(box.left(), 0, box.right(), 0);
    shade.setColorAt(0, body.darker(190));
    shade.setColorAt(0.35, body.lighter(125));
    shade.setColorAt(0.8, body.darker(140));
    shade.setColorAt(1, body.darker(220));
    p.fillPath(shape, shade);
}

// A light studio sweep: wall fading into the floor.
inline QImage sweep(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(236, 236, 238));
    g.setColorAt(0.6, QColor(222, 222, 226));
    g.setColorAt(1, QColor(206, 206, 210));
    p.fillRect(image.rect(), g);
    return image;
}

inline QImage maskOf(QSize size, const QPainterPath &shape)
{
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape, Qt::white);
    return mask;
}

// Share of the true mask's pixels (over 127) that the mask (any size, grey or RGBA) covers.
inline double coverOf(const QImage &mask, const QImage &truth)
{
    const QImage m = mask.convertToFormat(QImage::Format_Grayscale8).scaled(truth.size());
    long long in = 0, covered = 0;
    for (int y = 0; y < truth.height(); ++y)
        for (int x = 0; x < truth.width(); ++x)
            if (truth.constScanLine(y)[x] > 127) {
                ++in;
                covered += m.constScanLine(y)[x] > 127;
            }
    return double(covered) / double(std::max(in, 1LL));
}

} // namespace CutoutFixtures
