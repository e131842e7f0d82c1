#pragma once

#include "platform/imagekit/Orientation.h"
#include "platform/imagekit/PixelView.h"

#include <QImage>
#include <QSizeF>

namespace imagekit {

// The engine's 8-bit image: RGBA bytes in that order, sRGB-encoded, alpha
// premultiplied (QImage::Format_RGBA8888_Premultiplied), plus the display scale
// and orientation a photo carries until it is normalised. Copies share the
// bitmap (QImage's implicit sharing); writing through view() detaches.
class Image {
public:
    Image() = default;
    // A transparent black bitmap of width x height pixels (null when either is < 1).
    Image(int width, int height);
    // Any QImage, converted to the engine's format; a bitmap tagged with another
    // colour space (a photo's embedded profile) has its colours converted to sRGB.
    explicit Image(const QImage& bitmap, double scale = 1.0, Orientation orientation = Orientation::Up);
    // A width x height bitmap whose pixels are left as they are (for a filter that writes every
    // one), in a buffer from the BufferPool that goes back when the last copy of the bitmap does.
    static Image uninitialized(int width, int height);

    bool isNull() const { return m_bitmap.isNull(); }
    // Size of the stored bitmap in pixels, before orientation.
    int width() const { return m_bitmap.width(); }
    int height() const { return m_bitmap.height(); }
    double scale() const { return m_scale; }
    Orientation orientation() const { return m_orientation; }

    // Displayed size in pixels: the stored size with the axes swapped for the
    // orientations that turn by 90 degrees.
    QSize pixelSize() const;
    // Displayed size in points: pixelSize() / scale().
    QSizeF pointSize() const;

    const QImage& bitmap() const { return m_bitmap; }

    Image withScale(double scale) const;
    Image withOrientation(Orientation orientation) const;

    ConstRgba8View view() const;
    Rgba8View view(); // detaches a shared bitmap first

private:
    QImage m_bitmap;
    double m_scale = 1.0;
    Orientation m_orientation = Orientation::Up;
};

} // namespace imagekit
