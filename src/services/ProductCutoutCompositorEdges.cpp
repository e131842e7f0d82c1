// Cut-out extraction: mask refinement and cleaning the old background out of edge colours.
#include "services/ProductCutoutCompositor.h"

#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/RowBands.h"
#include "platform/imagekit/SpatialFilters.h"
#include "services/CutoutMaskBitmaps.h"
#include "services/ImageHelpers.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using imagekit::FloatImage;
using imagekit::Image;

namespace {

inline float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

FloatImage toExtent(FloatImage mask, QSize extent)
{
    if (mask.width() != extent.width() || mask.height() != extent.height())
        mask = imagekit::resize(mask, extent);
    return mask;
}

} // namespace

FloatImage ProductCutoutCompositor::refineMask(FloatImage mask, double shrink, double feather, QSize extent)
{
    if (mask.isNull() || extent.isEmpty())
        return mask;
    mask = toExtent(std::move(mask), extent);
    if (std::abs(shrink) > 0.05) {
        const double radius = std::min(std::abs(shrink), 8.0);
        mask = shrink > 0 ? imagekit::morphologyMinimum(std::move(mask), radius)
                          : imagekit::morphologyMaximum(std::move(mask), radius);
    }
    if (feather > 0.05)
        mask = imagekit::gaussianBlur(std::move(mask), std::min(feather, 10.0));
    return imagekit::colorClamp(std::move(mask));
}

std::optional<Image> ProductCutoutCompositor::applyGPUCoreImageDecontamination(const Image &sourceCG,
                                                                               const FloatImage &origMaskCI,
                                                                               const FloatImage &refinedMaskCI,
                                                                               QSize extent, double scale) const
{
    if (!m_edgeKernels || sourceCG.isNull() || origMaskCI.isNull() || refinedMaskCI.isNull())
        return std::nullopt;
    const int W = extent.width(), H = extent.height();
    if (sourceCG.width() != W || sourceCG.height() != H)
        return std::nullopt;
    const FloatImage orig = toExtent(origMaskCI, extent);
    const FloatImage refined = toExtent(refinedMaskCI, extent);
    const imagekit::ConstRgba8View src = sourceCG.view();

    // Colours of the confidently interior pixels, premultiplied by their confidence.
    FloatImage interior(W, H, 4);
    imagekit::forEachRowBand(H, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t *s = src.row(y);
            const float *m = orig.row(y);
            float *out = interior.row(y);
            for (int x = 0; x < W; ++x, s += 4, out += 4) {
                const float a = s[3] / 255.0f;
                const float w = a >= 0.01f ? smoothstep(0.72f, 0.94f, m[x]) : 0.0f;
                const float inv = 1.0f / std::max(a, 0.0001f);
                for (int c = 0; c < 3; ++c)
                    out[c] = std::min(s[c] / 255.0f * inv, 1.0f) * w;
                out[3] = w;
            }
        }
    });
    const double radius = std::clamp(std::max(W, H) / 520.0, 2.2, 5.0);
    FloatImage blurred;
    if (W >= 64 && H >= 64) {
        // The blur is wide and smooth, so a half-size copy carries it at a quarter of the cost.
        cv::Mat half, full;
        cv::resize(interior.mat(), half, cv::Size((W + 1) / 2, (H + 1) / 2), 0, 0, cv::INTER_AREA);
        const FloatImage small = imagekit::gaussianBlur(FloatImage::fromMat(half), radius / 2);
        cv::resize(small.mat(), full, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
        blurred = FloatImage::fromMat(full);
    } else {
        blurred = imagekit::gaussianBlur(std::move(interior), radius);
    }

    // Near the edge, the colour is pulled towards the nearby interior colour the less the
    // unrefined mask trusts the pixel.
    Image out(W, H);
    imagekit::Rgba8View dst = out.view();
    imagekit::forEachRowBand(H, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const std::uint8_t *s = src.row(y);
            const float *b = blurred.row(y);
            const float *m = orig.row(y);
            const float *r = refined.row(y);
            std::uint8_t *d = dst.row(y);
            for (int x = 0; x < W; ++x, s += 4, b += 4, d += 4) {
                const float a = s[3] / 255.0f;
                const float finalA = std::clamp(r[x], 0.0f, 1.0f) * std::clamp(a, 0.0f, 1.0f);
                if (finalA <= 0.008f) {
                    d[0] = d[1] = d[2] = d[3] = 0;
                    continue;
                }
                const float inv = 1.0f / std::max(a, 0.0001f);
                const float trust = smoothstep(0.38f, 0.94f, m[x]);
                const bool haveInterior = b[3] > 0.012f;
                for (int c = 0; c < 3; ++c) {
                    const float unp = std::min(s[c] / 255.0f * inv, 1.0f);
                    const float fgEst = haveInterior ? std::clamp(b[c] / b[3], 0.0f, 1.0f) : unp;
                    const float clean = fgEst + (unp - fgEst) * trust;
                    d[c] = std::uint8_t(std::lround(std::clamp(clean * finalA, 0.0f, 1.0f) * 255.0f));
                }
                d[3] = std::uint8_t(std::lround(finalA * 255.0f));
            }
        }
    });
    return out.withScale(scale);
}

Image ProductCutoutCompositor::applyUnpremultipliedDecontamination(const Image &sourceCG, const QImage &originalMaskCG,
                                                                   const QImage &refinedMaskCG, double scale)
{
    if (sourceCG.isNull())
        return sourceCG;
    const int W = sourceCG.width(), H = sourceCG.height();
    if (W < 5 || H < 5)
        return sourceCG.withScale(scale);
    const auto fitted = [&](const QImage &mask) {
        QImage gray = CutoutMaskBitmaps::grayOf(mask);
        if (!gray.isNull() && gray.size() != QSize(W, H))
            gray = gray.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return gray;
    };
    const QImage orig = fitted(originalMaskCG);
    const QImage refined = fitted(refinedMaskCG);
    if (orig.isNull() || refined.isNull())
        return sourceCG.withScale(scale);
    const imagekit::ConstRgba8View src = sourceCG.view();
    Image out(W, H);
    imagekit::Rgba8View dst = out.view();

    const auto unpremultiplied = [](const std::uint8_t *p, float *c) {
        const float a = std::max(p[3] / 255.0f, 1.0f / 255.0f);
        for (int k = 0; k < 3; ++k)
            c[k] = std::min(p[k] / 255.0f / a, 1.0f);
    };
    imagekit::forEachRowBand(H, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const uchar *rRow = refined.constScanLine(y);
            const uchar *mRow = orig.constScanLine(y);
            std::uint8_t *d = dst.row(y);
            for (int x = 0; x < W; ++x, d += 4) {
                const std::uint8_t *s = src.pixel(x, y);
                const int r = rRow[x], a = s[3];
                if (r <= 2 || a == 0) {
                    d[0] = d[1] = d[2] = d[3] = 0;
                    continue;
                }
                const double v = (r / 255.0) * (a / 255.0);
                float c[3];
                unpremultiplied(s, c);
                if (r <= 249 && x >= 2 && y >= 2 && x < W - 2 && y < H - 2) {
                    float fg[3] = {0, 0, 0}, bg[3] = {0, 0, 0};
                    int fgCount = 0, bgCount = 0;
                    for (int j = -2; j <= 2; ++j) {
                        const uchar *mj = orig.constScanLine(y + j);
                        for (int i = -2; i <= 2; ++i) {
                            const std::uint8_t *n = src.pixel(x + i, y + j);
                            if (n[3] == 0)
                                continue;
                            const int m = mj[x + i];
                            if (m <= 243 && m > 10)
                                continue;
                            float nc[3];
                            unpremultiplied(n, nc);
                            float *acc = m > 243 ? fg : bg;
                            for (int k = 0; k < 3; ++k)
                                acc[k] += nc[k];
                            ++(m > 243 ? fgCount : bgCount);
                        }
                    }
                    if (fgCount > 0 && bgCount > 0) {
                        const float m = mRow[x] / 255.0f;
                        const float s2 = smoothstep(0.1f, 0.65f, m);
                        for (int k = 0; k < 3; ++k) {
                            const float F = fg[k] / fgCount, B = bg[k] / bgCount;
                            const float e = std::clamp((c[k] - B * (1 - m)) / std::max(m, 0.18f), 0.0f, 1.0f);
                            c[k] = e * s2 + F * (1 - s2);
                        }
                    } else if (fgCount > 0) {
                        for (int k = 0; k < 3; ++k)
                            c[k] = 0.35f * c[k] + 0.65f * (fg[k] / fgCount);
                    }
                }
                for (int k = 0; k < 3; ++k)
                    d[k] = std::uint8_t(std::clamp(double(c[k]) * v * 255.0, 0.0, 255.0));
                d[3] = std::uint8_t(std::clamp(std::round(v * 255.0), 0.0, 255.0));
            }
        }
    });
    return out.withScale(scale);
}

Image ProductCutoutCompositor::extractForegroundCutout(const Image &photo, double edgeShrink, double edgeFeather,
                                                       const CutoutMaskSession *session) const
{
    std::optional<CutoutMaskSession> made;
    Image source;
    if (session) {
        const Image upright = ImageHelpers::normalizeOrientation(photo);
        const QSize maskSize = session->rawMaskCG.size();
        if (upright.isNull() || maskSize.isEmpty())
            source = session->workingImage;
        else if (upright.width() == maskSize.width() && upright.height() == maskSize.height())
            source = upright;
        else
            source = imagekit::resize(upright, maskSize).withScale(1.0);
        if (source.isNull())
            source = session->workingImage;
        if (source.isNull())
            return photo;
    } else {
        made = createMaskSession(photo, false);
        if (!made)
            return photo;
        session = &*made;
        source = session->workingImage;
        if (source.isNull())
            return photo;
    }

    const int W = source.width(), H = source.height();
    const QSize extent(W, H);
    const double f = std::max(std::max(W, H) / 2400.0, 0.35);
    const FloatImage original = CutoutMaskBitmaps::floatMask(session->rawMaskCG);
    const FloatImage refined = refineMask(original, f * edgeShrink, f * edgeFeather, extent);
    const double scale = session->workingImage.isNull() ? 1.0 : session->workingImage.scale();
    if (auto cleaned = applyGPUCoreImageDecontamination(source, original, refined, extent, scale))
        return *cleaned;
    const QImage refinedGray = refined.toGray8();
    if (refinedGray.isNull())
        return session->workingImage.isNull() ? photo : session->workingImage;
    return applyUnpremultipliedDecontamination(source, session->rawMaskCG, refinedGray, scale);
}
