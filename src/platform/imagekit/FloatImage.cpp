#include "platform/imagekit/FloatImage.h"

#include "platform/imagekit/RowBands.h"

#include <algorithm>
#include <cmath>

namespace imagekit {

namespace {

int typeFor(int channels)
{
    return channels == 1 ? CV_32FC1 : CV_32FC4;
}

inline std::uint8_t toByte(float v)
{
    // NaN fails both comparisons and lands on 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

} // namespace

FloatImage::FloatImage(int width, int height, int channels)
{
    if (width < 1 || height < 1)
        return;
    m_mat = cv::Mat::zeros(height, width, typeFor(channels));
}

FloatImage::FloatImage(const FloatImage& other)
    : m_mat(other.m_mat.clone())
{
}

FloatImage& FloatImage::operator=(const FloatImage& other)
{
    if (this != &other)
        m_mat = other.m_mat.clone();
    return *this;
}

FloatImage FloatImage::filled(int width, int height, int channels, float r, float g, float b, float a)
{
    FloatImage image(width, height, channels);
    if (!image.isNull())
        image.m_mat.setTo(channels == 1 ? cv::Scalar(r) : cv::Scalar(r, g, b, a));
    return image;
}

FloatImage FloatImage::fromImage(const Image& image)
{
    return fromView(image.view());
}

FloatImage FloatImage::fromView(ConstRgba8View view)
{
    if (view.isNull())
        return {};
    FloatImage out(view.width, view.height, 4);
    const int n = view.width * 4;
    forEachRowBand(view.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* src = view.row(y);
            float* dst = out.row(y);
            for (int i = 0; i < n; ++i)
                dst[i] = src[i] * (1.0f / 255.0f);
        }
    });
    return out;
}

FloatImage FloatImage::fromGray(ConstGray8View view)
{
    if (view.isNull())
        return {};
    FloatImage out(view.width, view.height, 1);
    forEachRowBand(view.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* src = view.row(y);
            float* dst = out.row(y);
            for (int x = 0; x < view.width; ++x)
                dst[x] = src[x] * (1.0f / 255.0f);
        }
    });
    return out;
}

FloatImage FloatImage::fromMat(cv::Mat mat)
{
    FloatImage out;
    if (mat.type() == CV_32FC1 || mat.type() == CV_32FC4)
        out.m_mat = std::move(mat);
    return out;
}

Image FloatImage::toImage(double scale) const
{
    if (isNull())
        return {};
    Image out(width(), height());
    Rgba8View dst = out.view();
    const int ch = channels();
    forEachRowBand(height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* src = row(y);
            std::uint8_t* d = dst.row(y);
            if (ch == 4) {
                for (int x = 0; x < width(); ++x) {
                    const std::uint8_t a = toByte(src[4 * x + 3]);
                    // Premultiplied bytes must not exceed their alpha.
                    for (int c = 0; c < 3; ++c)
                        d[4 * x + c] = std::min(toByte(src[4 * x + c]), a);
                    d[4 * x + 3] = a;
                }
            } else {
                for (int x = 0; x < width(); ++x) {
                    const std::uint8_t v = toByte(src[x]);
                    d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = v;
                    d[4 * x + 3] = 255;
                }
            }
        }
    });
    return out.withScale(scale);
}

QImage FloatImage::toGray8() const
{
    if (isNull())
        return {};
    QImage out(width(), height(), QImage::Format_Grayscale8);
    const int ch = channels();
    std::uint8_t* base = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    forEachRowBand(height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* src = row(y);
            std::uint8_t* d = base + y * bpl;
            for (int x = 0; x < width(); ++x)
                d[x] = toByte(src[x * ch]);
        }
    });
    return out;
}

RgbaFView FloatImage::view()
{
    if (channels() != 4)
        return {};
    return {m_mat.ptr<float>(0), width(), height(), static_cast<std::ptrdiff_t>(m_mat.step[0])};
}

ConstRgbaFView FloatImage::view() const
{
    if (channels() != 4)
        return {};
    return {m_mat.ptr<float>(0), width(), height(), static_cast<std::ptrdiff_t>(m_mat.step[0])};
}

} // namespace imagekit
