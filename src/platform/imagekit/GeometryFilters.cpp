#include "platform/imagekit/GeometryFilters.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace imagekit {

namespace {

// Area averaging shrinks without aliasing; bilinear enlarges smoothly. A size
// that shrinks one axis and grows the other is done one axis at a time.
void resizeMat(const cv::Mat& src, cv::Mat& dst, int w, int h)
{
    const bool shrinkX = w < src.cols, shrinkY = h < src.rows;
    const bool growX = w > src.cols, growY = h > src.rows;
    if ((shrinkX && growY) || (growX && shrinkY)) {
        cv::Mat tmp;
        cv::resize(src, tmp, cv::Size(w, src.rows), 0, 0, shrinkX ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::resize(tmp, dst, cv::Size(w, h), 0, 0, shrinkY ? cv::INTER_AREA : cv::INTER_LINEAR);
        return;
    }
    cv::resize(src, dst, cv::Size(w, h), 0, 0, (shrinkX || shrinkY) ? cv::INTER_AREA : cv::INTER_LINEAR);
}

} // namespace

FloatImage crop(const FloatImage& image, const QRect& rect)
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return {};
    return FloatImage::fromMat(image.mat()(cv::Rect(r.x(), r.y(), r.width(), r.height())).clone());
}

Image crop(const Image& image, const QRect& rect)
{
    const QRect r = rect.intersected(QRect(0, 0, image.width(), image.height()));
    if (r.isEmpty())
        return {};
    return Image(image.bitmap().copy(r), image.scale(), image.orientation());
}

FloatImage resize(const FloatImage& image, QSize size)
{
    if (image.isNull())
        return {};
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    if (w == image.width() && h == image.height())
        return image;
    cv::Mat out;
    resizeMat(image.mat(), out, w, h);
    return FloatImage::fromMat(out);
}

Image resize(const Image& image, QSize size)
{
    if (image.isNull())
        return {};
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    if (w == image.width() && h == image.height())
        return image;
    const QImage& src = image.bitmap();
    const cv::Mat in(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                     size_t(src.bytesPerLine()));
    QImage bitmap(w, h, src.format());
    if (bitmap.isNull())
        return {};
    cv::Mat dst(h, w, CV_8UC4, bitmap.bits(), size_t(bitmap.bytesPerLine()));
    resizeMat(in, dst, w, h);
    return Image(bitmap, image.scale(), image.orientation());
}

FloatImage scaleTranslate(const FloatImage& image, double sx, double sy, double tx, double ty, QSize outSize)
{
    if (image.isNull() || !(sx > 0) || !(sy > 0) || outSize.isEmpty())
        return {};
    cv::Mat src = image.mat();
    if (sx < 0.5 || sy < 0.5) {
        const int pw = sx < 0.5 ? std::max(int(std::lround(src.cols * sx)), 1) : src.cols;
        const int ph = sy < 0.5 ? std::max(int(std::lround(src.rows * sy)), 1) : src.rows;
        cv::Mat reduced;
        cv::resize(src, reduced, cv::Size(pw, ph), 0, 0, cv::INTER_AREA);
        sx *= double(src.cols) / pw;
        sy *= double(src.rows) / ph;
        src = reduced;
    }
    // Pixel centres sit at i + 0.5: dst = s (src + 0.5) + t - 0.5.
    const cv::Matx23d m(sx, 0, tx + 0.5 * sx - 0.5, 0, sy, ty + 0.5 * sy - 0.5);
    cv::Mat out;
    cv::warpAffine(src, out, m, cv::Size(outSize.width(), outSize.height()), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
    return FloatImage::fromMat(out);
}

} // namespace imagekit
