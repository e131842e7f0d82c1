#pragma once

#include <QRect>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace imagekit {

// A non-owning, strided window onto interleaved pixels: crops, rows handed to
// OpenCV or a QR reader, and per-pixel kernels use it without copying. T is the
// channel type (std::uint8_t or float, const for read-only views).
template <typename T, int Channels>
struct PixelView {
    T* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t strideBytes = 0; // bytes from one row to the next

    static constexpr int channels = Channels;

    bool isNull() const { return data == nullptr || width <= 0 || height <= 0; }

    T* row(int y) const
    {
        using Byte = std::conditional_t<std::is_const_v<T>, const std::uint8_t, std::uint8_t>;
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data) + y * strideBytes);
    }

    T* pixel(int x, int y) const { return row(y) + x * Channels; }

    // The part of this view inside rect (clipped to the view).
    PixelView sub(const QRect& rect) const
    {
        const QRect r = rect.intersected(QRect(0, 0, width, height));
        if (r.isEmpty())
            return {};
        return {pixel(r.x(), r.y()), r.width(), r.height(), strideBytes};
    }

    operator PixelView<const T, Channels>() const { return {data, width, height, strideBytes}; }
};

using Rgba8View = PixelView<std::uint8_t, 4>;
using ConstRgba8View = PixelView<const std::uint8_t, 4>;
using Gray8View = PixelView<std::uint8_t, 1>;
using ConstGray8View = PixelView<const std::uint8_t, 1>;
using RgbaFView = PixelView<float, 4>;
using ConstRgbaFView = PixelView<const float, 4>;

} // namespace imagekit
