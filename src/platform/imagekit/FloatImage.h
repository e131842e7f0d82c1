#pragma once

#include "platform/imagekit/Image.h"
#include "platform/imagekit/PixelView.h"

#include <QRect>
#include <opencv2/core/mat.hpp>

namespace imagekit {

// A float working buffer with origin (0, 0): 4 channels (RGBA, alpha
// premultiplied) or 1 channel (a mask). Values are in the working space the
// engine's contexts use, sRGB-encoded, and may leave 0...1 between steps (an
// exposure push, a shadow lift); converting to 8 bits clamps.
//
// Copies are deep; moves are cheap. The filters take their input by value, so
// `img = gaussianBlur(std::move(img), 3)` reuses the buffer where it can.
class FloatImage {
public:
    FloatImage() = default;
    // width x height pixels of `channels` (1 or 4), every value 0.
    FloatImage(int width, int height, int channels = 4);

    FloatImage(const FloatImage& other);
    FloatImage& operator=(const FloatImage& other);
    FloatImage(FloatImage&&) noexcept = default;
    FloatImage& operator=(FloatImage&&) noexcept = default;

    // A filled image: every pixel (r, g, b, a), or the value r for 1 channel.
    static FloatImage filled(int width, int height, int channels, float r, float g = 0.0f, float b = 0.0f,
                             float a = 1.0f);
    // Bytes / 255, alpha stays premultiplied; the orientation is not applied.
    static FloatImage fromImage(const Image& image);
    static FloatImage fromView(ConstRgba8View view);
    // An 8-bit grey mask (1 channel) or its first channel of an RGBA view.
    static FloatImage fromGray(ConstGray8View view);
    // Takes a CV_32FC1 or CV_32FC4 matrix (shared, not copied).
    static FloatImage fromMat(cv::Mat mat);

    // Each value clamped to 0...1, times 255, rounded half up. A 1-channel image
    // becomes opaque grey.
    Image toImage(double scale = 1.0) const;
    // 1 channel: the value; 4 channels: the red channel. Clamped and rounded.
    QImage toGray8() const;

    bool isNull() const { return m_mat.empty(); }
    int width() const { return m_mat.cols; }
    int height() const { return m_mat.rows; }
    int channels() const { return m_mat.empty() ? 0 : m_mat.channels(); }
    QRect rect() const { return QRect(0, 0, width(), height()); }

    float* row(int y) { return m_mat.ptr<float>(y); }
    const float* row(int y) const { return m_mat.ptr<float>(y); }
    float* pixel(int x, int y) { return row(y) + x * channels(); }
    const float* pixel(int x, int y) const { return row(y) + x * channels(); }

    // Only for 4-channel images.
    RgbaFView view();
    ConstRgbaFView view() const;

    // The backing matrix (CV_32FC1 / CV_32FC4), for OpenCV calls.
    cv::Mat& mat() { return m_mat; }
    const cv::Mat& mat() const { return m_mat; }

private:
    cv::Mat m_mat;
};

} // namespace imagekit
