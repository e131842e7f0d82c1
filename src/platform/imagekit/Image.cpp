#include "platform/imagekit/Image.h"

#include "platform/imagekit/BufferPool.h"

#include <QColorSpace>

namespace imagekit {

namespace {
constexpr QImage::Format kFormat = QImage::Format_RGBA8888_Premultiplied;
}

Image::Image(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    m_bitmap = QImage(width, height, kFormat);
    m_bitmap.fill(Qt::transparent);
}

Image::Image(const QImage& bitmap, double scale, Orientation orientation)
    : m_bitmap(bitmap.isNull() || bitmap.format() == kFormat ? bitmap : bitmap.convertToFormat(kFormat))
    , m_scale(scale > 0 ? scale : 1.0)
    , m_orientation(orientation)
{
    // Photos from phones often carry a wide-gamut profile (Display P3): their
    // values are turned into sRGB once here. The tag itself is dropped, since Qt
    // would convert again on drawing; the engine treats every bitmap as sRGB.
    if (!m_bitmap.isNull() && m_bitmap.colorSpace().isValid()) {
        if (m_bitmap.colorSpace() != QColorSpace(QColorSpace::SRgb))
            m_bitmap.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        m_bitmap.setColorSpace(QColorSpace());
    }
}

Image Image::uninitialized(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    const qsizetype stride = qsizetype(width) * 4;
    auto* buffer = new BufferPool::Buffer(BufferPool::acquire(std::size_t(stride) * std::size_t(height)));
    const auto giveBack = [](void* info) {
        auto* held = static_cast<BufferPool::Buffer*>(info);
        BufferPool::release(*held);
        delete held;
    };
    Image image;
    image.m_bitmap = QImage(static_cast<uchar*>(buffer->data), width, height, stride, kFormat, giveBack, buffer);
    return image;
}

QSize Image::pixelSize() const
{
    return orientationSwapsAxes(m_orientation) ? QSize(height(), width()) : QSize(width(), height());
}

QSizeF Image::pointSize() const
{
    const QSize px = pixelSize();
    return QSizeF(px.width() / m_scale, px.height() / m_scale);
}

Image Image::withScale(double scale) const
{
    Image copy = *this;
    copy.m_scale = scale > 0 ? scale : 1.0;
    return copy;
}

Image Image::withOrientation(Orientation orientation) const
{
    Image copy = *this;
    copy.m_orientation = orientation;
    return copy;
}

ConstRgba8View Image::view() const
{
    if (m_bitmap.isNull())
        return {};
    return {m_bitmap.constBits(), width(), height(), m_bitmap.bytesPerLine()};
}

Rgba8View Image::view()
{
    if (m_bitmap.isNull())
        return {};
    return {m_bitmap.bits(), width(), height(), m_bitmap.bytesPerLine()};
}

} // namespace imagekit
