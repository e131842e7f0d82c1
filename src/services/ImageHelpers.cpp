#include "services/ImageHelpers.h"

#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/PhotoReader.h"
#include "platform/imagekit/RowBands.h"

#include <QFile>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using imagekit::Image;
using imagekit::Orientation;

namespace {

constexpr int kMinTarget = 64;
constexpr int kMinSide = 32;
constexpr int kProbeSide = 96;
constexpr double kNoEstimate = 0.72;

// The picture squeezed into kProbeSide x kProbeSide 8-bit pixels. Large pictures
// are box-averaged in parallel (each source pixel counts once, in its cell),
// small ones interpolated.
cv::Mat probeOf(const Image& image)
{
    const QImage& src = image.bitmap();
    const int W = src.width(), H = src.height();
    const cv::Mat in(H, W, CV_8UC4, const_cast<uchar*>(src.constBits()), size_t(src.bytesPerLine()));
    cv::Mat probe(kProbeSide, kProbeSide, CV_8UC4);
    if (W < kProbeSide || H < kProbeSide) {
        cv::resize(in, probe, probe.size(), 0, 0, cv::INTER_LINEAR);
        return probe;
    }
    std::vector<int> cellOf(W);
    for (int x = 0; x < W; ++x)
        cellOf[x] = int(static_cast<long long>(x) * kProbeSide / W);
    std::vector<int> cellWidth(kProbeSide, 0);
    for (int x = 0; x < W; ++x)
        ++cellWidth[cellOf[x]];
    imagekit::forEachRowBand(kProbeSide, [&](int begin, int end) {
        std::vector<std::uint32_t> sums(kProbeSide * 4);
        for (int cy = begin; cy < end; ++cy) {
            const int y0 = int(static_cast<long long>(cy) * H / kProbeSide);
            const int y1 = int(static_cast<long long>(cy + 1) * H / kProbeSide);
            std::fill(sums.begin(), sums.end(), 0u);
            for (int y = y0; y < y1; ++y) {
                const uchar* p = in.ptr<uchar>(y);
                for (int x = 0; x < W; ++x, p += 4) {
                    std::uint32_t* s = &sums[cellOf[x] * 4];
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += p[3];
                }
            }
            uchar* out = probe.ptr<uchar>(cy);
            for (int cx = 0; cx < kProbeSide; ++cx) {
                const std::uint32_t count = std::uint32_t(cellWidth[cx]) * std::uint32_t(y1 - y0);
                for (int c = 0; c < 4; ++c)
                    out[cx * 4 + c] = uchar((sums[cx * 4 + c] + count / 2) / count);
            }
        }
    }, 1);
    return probe;
}

} // namespace

std::optional<Image> ImageHelpers::decodeDownsampledImage(const QByteArray& data, int maxPixelSize)
{
    imagekit::PhotoReader reader(data);
    if (reader.check() != imagekit::PhotoReader::Problem::None)
        return std::nullopt;
    const int target = std::max(kMinTarget, maxPixelSize);
    const QSize full = reader.size();
    if (full.isValid() && std::max(full.width(), full.height()) > target) {
        // JPEG reduces while decoding (DCT scaling), so the full picture is never held.
        const double k = double(target) / std::max(full.width(), full.height());
        reader.setScaledSize(QSize(std::max(int(std::lround(full.width() * k)), 1),
                                   std::max(int(std::lround(full.height() * k)), 1)));
    }
    QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;
    if (std::max(decoded.width(), decoded.height()) > target) {
        // A reader that cannot scale hands back the full size.
        const double k = double(target) / std::max(decoded.width(), decoded.height());
        return imagekit::resize(Image(decoded), QSize(std::max(int(decoded.width() * k), 1),
                                                      std::max(int(decoded.height() * k), 1)));
    }
    return Image(decoded);
}

QString ImageHelpers::refusalKey(imagekit::PhotoReader::Problem problem)
{
    switch (problem) {
    case imagekit::PhotoReader::Problem::None:
        return {};
    case imagekit::PhotoReader::Problem::NotAPicture:
        return QStringLiteral("picker.refusedNotPhoto");
    case imagekit::PhotoReader::Problem::TooManyPixels:
        return QStringLiteral("picker.refusedTooManyPixels");
    case imagekit::PhotoReader::Problem::Damaged:
        break;
    }
    return QStringLiteral("batch.importDamaged");
}

Image ImageHelpers::downscaleImageOffMain(const Image& image, int maxPixelSize)
{
    const QSize px = image.pixelSize();
    const int w = px.width(), h = px.height();
    if (w <= 1 || h <= 1)
        return image;
    const int target = std::max(kMinTarget, maxPixelSize);
    const bool upright = image.orientation() == Orientation::Up;
    if (std::max(w, h) <= target && upright)
        return image.scale() == 1.0 ? image : image.withScale(1.0);
    const double k = std::min(double(target) / std::max(w, h), 1.0);
    const QSize size(std::max(int(std::floor(w * k)), kMinSide), std::max(int(std::floor(h * k)), kMinSide));
    const Image up = upright ? image : Image(imagekit::applyOrientation(image.bitmap(), image.orientation()));
    return imagekit::resize(up.withScale(1.0), size).withOrientation(Orientation::Up);
}

Image ImageHelpers::normalizeOrientation(const Image& image)
{
    if (image.isNull())
        return image;
    if (image.orientation() == Orientation::Up)
        return image.scale() == 1.0 ? image : image.withScale(1.0);
    return Image(imagekit::applyOrientation(image.bitmap(), image.orientation()));
}

double ImageHelpers::estimateP95Luminance(const Image& image, const Image&)
{
    if (image.isNull())
        return kNoEstimate;
    const cv::Mat probe = probeOf(image);

    std::array<int, 256> histogram{};
    for (int y = 0; y < kProbeSide; ++y) {
        const uchar* p = probe.ptr<uchar>(y);
        for (int x = 0; x < kProbeSide; ++x, p += 4) {
            // Premultiplied bytes: transparent pixels read as black.
            const double lum = (0.2126 * p[0] + 0.7152 * p[1]) + 0.0722 * p[2];
            histogram[std::clamp(int(lum), 0, 255)] += 1;
        }
    }
    const int wanted = kProbeSide * kProbeSide * 95 / 100;
    int total = 0;
    for (int bin = 0; bin < 256; ++bin) {
        total += histogram[bin];
        if (total >= wanted)
            return bin / 255.0;
    }
    return 0.75;
}

int ImageHelpers::spotRadius(int width, int height)
{
    return std::max(int(std::min(width, height) * 0.024), 6);
}

int ImageHelpers::ringRadius(int width, int height)
{
    return int(spotRadius(width, height) * 1.45);
}

Image ImageHelpers::applySpotCleanHealer(const Image& image, const QList<QPointF>& points)
{
    const int W = image.width(), H = image.height();
    if (image.isNull() || W <= 8 || H <= 8)
        return image;
    Image out(image.bitmap().copy(), image.scale(), Orientation::Up);
    imagekit::Rgba8View px = out.view();
    const int r = spotRadius(W, H);
    const int R = ringRadius(W, H);

    for (const QPointF& point : points) {
        const int cx = int(std::clamp(point.x(), 0.0, 1.0) * (W - 1));
        const int cy = int(std::clamp(point.y(), 0.0, 1.0) * (H - 1));

        double sum[3] = {0, 0, 0};
        int count = 0;
        for (int y = std::max(cy - R, 0); y <= std::min(cy + R, H - 1); ++y) {
            for (int x = std::max(cx - R, 0); x <= std::min(cx + R, W - 1); ++x) {
                const double d = std::hypot(double(x - cx), double(y - cy));
                if (d < r || d > R)
                    continue;
                const std::uint8_t* p = px.pixel(x, y);
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                ++count;
            }
        }
        if (count == 0)
            continue;
        const double avg[3] = {sum[0] / count, sum[1] / count, sum[2] / count};

        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, H - 1); ++y) {
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, W - 1); ++x) {
                const double f = std::hypot(double(x - cx), double(y - cy)) / r;
                if (f > 1)
                    continue;
                const double g = std::pow(1 - f, 1.55);
                std::uint8_t* p = px.pixel(x, y);
                for (int c = 0; c < 3; ++c) {
                    const double v = std::clamp(avg[c] * g + p[c] * (1 - g), 0.0, 255.0);
                    // Premultiplied colour may not exceed alpha, or the pixel is corrupt.
                    p[c] = std::min(std::uint8_t(v), p[3]);
                }
            }
        }
    }
    return out;
}

namespace {
// The encoded sample photo of that name, JPEG or PNG; empty when there is none.
QByteArray sampleBytes(const QString& assetName)
{
    for (const char* suffix : {".jpg", ".png"}) {
        QFile file(QStringLiteral(":/assets/samples/") + assetName + QLatin1String(suffix));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}
} // namespace

QImage ImageHelpers::applicationSample(const QString& assetName)
{
    return QImage::fromData(sampleBytes(assetName));
}

QImage ImageHelpers::applicationSample(const QString& assetName, int maxPixelSize)
{
    const std::optional<Image> image = decodeDownsampledImage(sampleBytes(assetName), maxPixelSize);
    return image ? image->bitmap() : QImage();
}
