#include "platform/imagekit/SpatialFilters.h"

#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>

#include <algorithm>
#include <cmath>

namespace imagekit {

namespace {

cv::Mat discKernel(int radius)
{
    cv::Mat k = cv::Mat::zeros(2 * radius + 1, 2 * radius + 1, CV_8U);
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius)
                k.at<uchar>(y + radius, x + radius) = 1;
    return k;
}

FloatImage morphology(FloatImage image, double radius, int op)
{
    if (image.isNull() || !(radius > 0))
        return image;
    radius = std::min(radius, 64.0);
    const int whole = int(std::floor(radius));
    const float frac = float(radius - whole);
    const auto run = [&](int r) {
        cv::Mat out;
        cv::morphologyEx(image.mat(), out, op, discKernel(r), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        return out;
    };
    cv::Mat lower = whole > 0 ? run(whole) : image.mat();
    if (frac < 1e-6f)
        return FloatImage::fromMat(whole > 0 ? lower : image.mat().clone());
    cv::Mat upper = run(whole + 1);
    cv::Mat out;
    cv::addWeighted(lower, 1.0 - frac, upper, frac, 0.0, out);
    return FloatImage::fromMat(out);
}

cv::Mat lumaOf(const FloatImage& image)
{
    cv::Mat luma(image.height(), image.width(), CV_32F);
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* p = image.row(y);
            float* l = luma.ptr<float>(y);
            for (int x = 0; x < image.width(); ++x, p += 4)
                l[x] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        }
    });
    return luma;
}

} // namespace

FloatImage gaussianBlur(FloatImage image, double sigma)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    const int half = int(std::ceil(3.0 * sigma));
    cv::Mat out;
    cv::GaussianBlur(image.mat(), out, cv::Size(2 * half + 1, 2 * half + 1), sigma, sigma, cv::BORDER_REPLICATE);
    return FloatImage::fromMat(out);
}

FloatImage morphologyMinimum(FloatImage image, double radius)
{
    return morphology(std::move(image), radius, cv::MORPH_ERODE);
}

FloatImage morphologyMaximum(FloatImage image, double radius)
{
    return morphology(std::move(image), radius, cv::MORPH_DILATE);
}

FloatImage noiseReduction(FloatImage image, double noiseLevel, double sharpness)
{
    if (image.channels() != 4)
        return image;
    const int w = image.width(), h = image.height();
    if (noiseLevel > 0) {
        const cv::Mat luma = lumaOf(image);
        const float inv = float(1.0 / noiseLevel);
        FloatImage smooth(w, h, 4);
        forEachRowBand(h, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, h - 1)};
                float* out = smooth.row(y);
                for (int x = 0; x < w; ++x) {
                    const int cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
                    const float centre = luma.ptr<float>(y)[x];
                    float sum[4] = {0, 0, 0, 0};
                    float total = 0;
                    for (int j = 0; j < 3; ++j) {
                        const float* lr = luma.ptr<float>(rows[j]);
                        for (int i = 0; i < 3; ++i) {
                            const float wgt = std::max(1.0f - std::abs(lr[cols[i]] - centre) * inv, 0.0f);
                            if (wgt <= 0.0f)
                                continue;
                            const float* p = image.pixel(cols[i], rows[j]);
                            for (int c = 0; c < 4; ++c)
                                sum[c] += p[c] * wgt;
                            total += wgt;
                        }
                    }
                    // The centre always has weight 1, so total >= 1.
                    for (int c = 0; c < 4; ++c)
                        out[4 * x + c] = sum[c] / total;
                }
            }
        });
        image = std::move(smooth);
    }
    if (sharpness > 0) {
        cv::Mat box;
        cv::blur(image.mat(), box, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::Mat out;
        cv::addWeighted(image.mat(), 1.0 + sharpness, box, -sharpness, 0.0, out);
        image = FloatImage::fromMat(out);
    }
    return image;
}

FloatImage edgePreservingUpsample(const FloatImage& guide, const FloatImage& small, double spatialSigma,
                                  double lumaSigma)
{
    if (small.isNull())
        return {};
    if (guide.channels() != 4)
        return small;
    const FloatImage up = resize(small, QSize(guide.width(), guide.height()));
    const double enlargement = double(guide.width()) / std::max(small.width(), 1);
    const int radius = std::max(1, int(std::lround(std::max(spatialSigma, 0.0) * enlargement)));
    const double eps = std::max(lumaSigma * lumaSigma, 1e-6);
    cv::Mat out;
    cv::ximgproc::guidedFilter(lumaOf(guide), up.mat(), out, radius, eps, CV_32F);
    return FloatImage::fromMat(out);
}

} // namespace imagekit
