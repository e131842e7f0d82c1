#include "platform/imagekit/ColorFilters.h"

#include "platform/imagekit/RowBands.h"

#include <algorithm>
#include <cmath>

namespace imagekit {

namespace {

using Mat3 = std::array<double, 9>;

Mat3 multiply(const Mat3& a, const Mat3& b)
{
    Mat3 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    return m;
}

Mat3 inverse(const Mat3& m)
{
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6])
        + m[2] * (m[3] * m[7] - m[4] * m[6]);
    const double k = 1.0 / det;
    return {(m[4] * m[8] - m[5] * m[7]) * k, (m[2] * m[7] - m[1] * m[8]) * k, (m[1] * m[5] - m[2] * m[4]) * k,
            (m[5] * m[6] - m[3] * m[8]) * k, (m[0] * m[8] - m[2] * m[6]) * k, (m[2] * m[3] - m[0] * m[5]) * k,
            (m[3] * m[7] - m[4] * m[6]) * k, (m[1] * m[6] - m[0] * m[7]) * k, (m[0] * m[4] - m[1] * m[3]) * k};
}

std::array<double, 3> transform3(const Mat3& m, const std::array<double, 3>& v)
{
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

constexpr Mat3 kSrgbToXyz = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                             0.0721750, 0.0193339, 0.1191920, 0.9503041};
constexpr Mat3 kBradford = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// CIE 1960 uv of the Planckian locus (Krystek's approximation).
std::array<double, 2> planckianUv(double kelvin)
{
    const double t = kelvin;
    const double u = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t)
        / (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
    const double v = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t)
        / (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    return {u, v};
}

// XYZ (Y = 1) of a white given by temperature and tint.
std::array<double, 3> whiteXyz(double kelvin, double tint)
{
    const double t = std::clamp(kelvin, 1000.0, 25000.0);
    auto [u, v] = planckianUv(t);
    // Normal to the locus, pointing to the green side (higher v).
    const auto [u1, v1] = planckianUv(t + 1.0);
    double nu = v1 - v;
    double nv = -(u1 - u);
    if (nv < 0) {
        nu = -nu;
        nv = -nv;
    }
    const double len = std::hypot(nu, nv);
    if (len > 0) {
        u += nu / len * tint / 3000.0;
        v += nv / len * tint / 3000.0;
    }
    const double d = 2.0 * u - 8.0 * v + 4.0;
    const double x = 3.0 * u / d;
    const double y = 2.0 * v / d;
    return {x / y, 1.0, (1.0 - x - y) / y};
}

template <typename Fn>
void forEachPixel(FloatImage& image, Fn&& fn)
{
    const int w = image.width();
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* p = image.row(y);
            for (int x = 0; x < w; ++x, p += 4)
                fn(p);
        }
    });
}

} // namespace

std::array<double, 9> temperatureAndTintMatrix(double neutralKelvin, double neutralTint, double targetKelvin,
                                               double targetTint)
{
    const auto source = transform3(kBradford, whiteXyz(neutralKelvin, neutralTint));
    const auto target = transform3(kBradford, whiteXyz(targetKelvin, targetTint));
    const Mat3 gains = {target[0] / source[0], 0, 0, 0, target[1] / source[1], 0, 0, 0, target[2] / source[2]};
    const Mat3 adapt = multiply(inverse(kBradford), multiply(gains, kBradford));
    return multiply(inverse(kSrgbToXyz), multiply(adapt, kSrgbToXyz));
}

FloatImage temperatureAndTint(FloatImage image, double neutralKelvin, double neutralTint, double targetKelvin,
                              double targetTint)
{
    if (image.channels() != 4)
        return image;
    const Mat3 md = temperatureAndTintMatrix(neutralKelvin, neutralTint, targetKelvin, targetTint);
    std::array<float, 9> m{};
    std::transform(md.begin(), md.end(), m.begin(), [](double v) { return float(v); });
    // A linear map commutes with premultiplication, so no unpremultiply is needed.
    forEachPixel(image, [&](float* p) {
        const float r = p[0], g = p[1], b = p[2];
        p[0] = m[0] * r + m[1] * g + m[2] * b;
        p[1] = m[3] * r + m[4] * g + m[5] * b;
        p[2] = m[6] * r + m[7] * g + m[8] * b;
    });
    return image;
}

FloatImage exposureAdjust(FloatImage image, double ev)
{
    if (image.channels() != 4)
        return image;
    const float k = float(std::exp2(ev));
    forEachPixel(image, [&](float* p) {
        p[0] *= k;
        p[1] *= k;
        p[2] *= k;
    });
    return image;
}

FloatImage colorClamp(FloatImage image, Vec4 min, Vec4 max)
{
    if (image.isNull())
        return image;
    if (image.channels() == 1) {
        cv::Mat& m = image.mat();
        m = cv::min(m, double(max[0]));
        m = cv::max(m, double(min[0]));
        return image;
    }
    forEachPixel(image, [&](float* p) {
        for (int c = 0; c < 4; ++c)
            p[c] = std::clamp(p[c], min[c], max[c]);
    });
    return image;
}

FloatImage colorMatrix(FloatImage image, Vec4 rVector, Vec4 gVector, Vec4 bVector, Vec4 aVector, Vec4 bias)
{
    if (image.channels() != 4)
        return image;
    const auto dot = [](const Vec4& v, const float* c) { return v[0] * c[0] + v[1] * c[1] + v[2] * c[2] + v[3] * c[3]; };
    forEachPixel(image, [&](float* p) {
        const float a = p[3];
        float c[4] = {0, 0, 0, a};
        if (a > 0) {
            const float inv = 1.0f / a;
            c[0] = p[0] * inv;
            c[1] = p[1] * inv;
            c[2] = p[2] * inv;
        }
        const float na = dot(aVector, c) + bias[3];
        const float pa = std::clamp(na, 0.0f, 1.0f);
        p[0] = (dot(rVector, c) + bias[0]) * pa;
        p[1] = (dot(gVector, c) + bias[1]) * pa;
        p[2] = (dot(bVector, c) + bias[2]) * pa;
        p[3] = na;
    });
    return image;
}

FloatImage dissolve(FloatImage from, const FloatImage& to, double t)
{
    if (from.isNull() || from.width() != to.width() || from.height() != to.height()
        || from.channels() != to.channels())
        return from;
    const float k = float(std::clamp(t, 0.0, 1.0));
    const int n = from.width() * from.channels();
    forEachRowBand(from.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* a = from.row(y);
            const float* b = to.row(y);
            for (int i = 0; i < n; ++i)
                a[i] += (b[i] - a[i]) * k;
        }
    });
    return from;
}

} // namespace imagekit
