#include "platform/imagekit/SpatialFilters.h"

#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc/edge_filter.hpp>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace imagekit {

namespace {

typedef float V4 __attribute__((vector_size(16)));

inline V4 loadV4(const float* p)
{
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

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

void lumaInto(const FloatImage& image, cv::Mat& luma)
{
    luma.create(image.height(), image.width(), CV_32F);
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* p = image.row(y);
            float* l = luma.ptr<float>(y);
            for (int x = 0; x < image.width(); ++x, p += 4)
                l[x] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        }
    });
}

cv::Mat lumaOf(const FloatImage& image)
{
    cv::Mat luma;
    lumaInto(image, luma);
    return luma;
}

} // namespace

namespace {

// Every destination is either empty (allocated here) or a matrix of exactly the right size and
// type (written in place): OpenCV's create() keeps a matching buffer.
void gaussianBlurInto(const FloatImage& image, double sigma, cv::Mat& out)
{
    const int half = int(std::ceil(3.0 * sigma));
    cv::GaussianBlur(image.mat(), out, cv::Size(2 * half + 1, 2 * half + 1), sigma, sigma, cv::BORDER_REPLICATE);
}

} // namespace

FilterScratch::~FilterScratch()
{
    for (Buffer& buffer : m_buffers)
        if (buffer.data)
            munmap(buffer.data, buffer.bytes);
}

cv::Mat FilterScratch::take(int slot, int rows, int cols, int type)
{
    Buffer& buffer = m_buffers[std::size_t(slot)];
    const std::size_t step = std::size_t(cols) * CV_ELEM_SIZE(type);
    const std::size_t bytes = std::max<std::size_t>(step * std::size_t(rows), 1);
    if (buffer.bytes < bytes) { // grown, never shrunk; the old one goes at once
        if (buffer.data)
            munmap(buffer.data, buffer.bytes);
        buffer = {};
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        const std::size_t mapped = (bytes + page - 1) / page * page;
        void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            throw std::bad_alloc();
        // Large pages: a fresh band buffer faults in 2 MB at a time rather than 4 KB.
        madvise(data, mapped, MADV_HUGEPAGE);
        buffer = {data, mapped};
    }
    return cv::Mat(rows, cols, type, buffer.data, step);
}

std::size_t FilterScratch::bytesHeld() const
{
    std::size_t bytes = 0;
    for (const Buffer& buffer : m_buffers)
        bytes += buffer.bytes;
    return bytes;
}

FloatImage gaussianBlur(FloatImage image, double sigma)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    cv::Mat out;
    gaussianBlurInto(image, sigma, out);
    return FloatImage::fromMat(out);
}

FloatImage gaussianBlur(const FloatImage& image, double sigma, FilterScratch& scratch, int slot)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    cv::Mat out = scratch.take(slot, image.height(), image.width(), image.mat().type());
    gaussianBlurInto(image, sigma, out);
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

namespace {

// Buffers as for gaussianBlurInto. `out` may share the input's memory.
void noiseReductionInto(FloatImage image, double noiseLevel, double sharpness, cv::Mat& lumaBuffer,
                        cv::Mat& smoothBuffer, cv::Mat& boxBuffer, cv::Mat& out)
{
    const int w = image.width(), h = image.height();
    if (noiseLevel > 0) {
        lumaInto(image, lumaBuffer);
        const cv::Mat& luma = lumaBuffer;
        const float inv = float(1.0 / noiseLevel);
        smoothBuffer.create(h, w, CV_32FC4);
        FloatImage smooth = FloatImage::fromMat(smoothBuffer);
        forEachRowBand(h, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, h - 1)};
                const float* lr[3];
                const float* pr[3];
                for (int j = 0; j < 3; ++j) {
                    lr[j] = luma.ptr<float>(rows[j]);
                    pr[j] = image.row(rows[j]);
                }
                float* out = smooth.row(y);
                // A neighbour unlike the centre gets weight 0 and adds exactly nothing,
                // so the sum needs no branch.
                const auto smoothAt = [&](int x, int left, int right) {
                    const int cols[3] = {left, x, right};
                    const float centre = lr[1][x];
                    V4 sum{};
                    float total = 0;
                    for (int j = 0; j < 3; ++j)
                        for (int i = 0; i < 3; ++i) {
                            const float wgt = std::max(1.0f - std::abs(lr[j][cols[i]] - centre) * inv, 0.0f);
                            sum += loadV4(pr[j] + 4 * cols[i]) * wgt;
                            total += wgt;
                        }
                    // The centre always has weight 1, so total >= 1.
                    const V4 v = sum / total;
                    __builtin_memcpy(out + 4 * x, &v, sizeof v);
                };
                smoothAt(0, 0, std::min(1, w - 1));
                for (int x = 1; x < w - 1; ++x)
                    smoothAt(x, x - 1, x + 1);
                if (w > 1)
                    smoothAt(w - 1, w - 2, w - 1);
            }
        });
        image = std::move(smooth);
    }
    if (sharpness > 0) {
        cv::blur(image.mat(), boxBuffer, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::addWeighted(image.mat(), 1.0 + sharpness, boxBuffer, -sharpness, 0.0, out);
    } else if (noiseLevel > 0 && out.data != image.mat().data) {
        if (out.empty())
            out = image.mat();
        else
            image.mat().copyTo(out);
    } else if (out.empty()) {
        out = image.mat();
    }
}

} // namespace

FloatImage noiseReduction(FloatImage image, double noiseLevel, double sharpness)
{
    if (image.channels() != 4)
        return image;
    cv::Mat luma, smooth, box, out;
    noiseReductionInto(std::move(image), noiseLevel, sharpness, luma, smooth, box, out);
    return FloatImage::fromMat(out);
}

FloatImage noiseReduction(const FloatImage& image, double noiseLevel, double sharpness, FilterScratch& scratch,
                          int firstSlot, int resultSlot)
{
    if (image.channels() != 4)
        return image;
    const int w = image.width(), h = image.height();
    if (!(noiseLevel > 0) && !(sharpness > 0))
        return image;
    cv::Mat luma = scratch.take(firstSlot, h, w, CV_32F);
    cv::Mat smooth = scratch.take(firstSlot + 1, h, w, CV_32FC4);
    cv::Mat box = scratch.take(firstSlot + 2, h, w, CV_32FC4);
    cv::Mat out = scratch.take(resultSlot, h, w, CV_32FC4);
    noiseReductionInto(image, noiseLevel, sharpness, luma, smooth, box, out);
    return FloatImage::fromMat(out);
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
