#include "services/ColorCubeMath.h"

#include <algorithm>
#include <cmath>

namespace ColorCubeMath {

double evalFivePointCurve(double x, const std::array<double, 5>& levels)
{
    std::array<double, 5> y{};
    for (int i = 0; i < 5; ++i) {
        y[i] = std::clamp(levels[i], 0.0, 1.0);
        if (i > 0)
            y[i] = std::max(y[i], y[i - 1]);
    }
    std::array<double, 4> d{};
    for (int k = 0; k < 4; ++k)
        d[k] = y[k + 1] - y[k];
    std::array<double, 5> m{};
    m[0] = d[0];
    m[4] = d[3];
    for (int k = 1; k <= 3; ++k)
        m[k] = (d[k - 1] > 0 && d[k] > 0) ? (d[k - 1] + d[k]) / 2 : 0.0;
    for (int k = 0; k < 4; ++k) {
        if (d[k] <= 1e-6) {
            m[k] = 0;
            m[k + 1] = 0;
            continue;
        }
        const double alpha = m[k] / d[k];
        const double beta = m[k + 1] / d[k];
        const double sum = alpha * alpha + beta * beta;
        if (sum > 9) {
            const double tau = 3 / std::sqrt(sum);
            m[k] *= tau;
            m[k + 1] *= tau;
        }
    }
    if (x < 0)
        x = 0;
    const double u = x < 1 ? 4 * x : 4.0;
    const int k = std::clamp(int(std::floor(u)), 0, 3);
    const double t = u - k;
    const double t2 = t * t, t3 = t2 * t;
    const double h00 = 2 * t3 - 3 * t2 + 1;
    const double h10 = t3 - 2 * t2 + t;
    const double h01 = 3 * t2 - 2 * t3;
    const double h11 = t3 - t2;
    return std::clamp(h00 * y[k] + h10 * m[k] + h01 * y[k + 1] + h11 * m[k + 1], 0.0, 1.0);
}

Rgb linearSRGBToOKLab(double r, double g, double b)
{
    const double l = std::max(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b, 0.0);
    const double m = std::max(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b, 0.0);
    const double s = std::max(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b, 0.0);
    const double l_ = std::cbrt(l), m_ = std::cbrt(m), s_ = std::cbrt(s);
    return {0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_,
            1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_,
            0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_};
}

Rgb okLabToLinearSRGB(double L, double a, double b)
{
    const double l_ = L + 0.3963377774 * a + 0.2158037573 * b;
    const double m_ = L - 0.1055613458 * a - 0.0638541728 * b;
    const double s_ = L - 0.0894841775 * a - 1.2914855480 * b;
    const double l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

Rgb compressToLinearSRGBGamut(double r, double g, double b)
{
    const Rgb lab = linearSRGBToOKLab(std::max(r, 0.0), std::max(g, 0.0), std::max(b, 0.0));
    const double L = std::clamp(lab[0], 0.0, 1.0);
    Rgb kept = okLabToLinearSRGB(L, 0, 0);
    double low = 0, high = 1;
    for (int round = 0; round < 5; ++round) {
        const double mid = (low + high) / 2;
        const Rgb c = okLabToLinearSRGB(L, lab[1] * mid, lab[2] * mid);
        const bool inside = std::all_of(c.begin(), c.end(), [](double v) { return v >= -0.001 && v <= 1.001; });
        if (inside) {
            kept = c;
            low = mid;
        } else {
            high = mid;
        }
    }
    for (double& v : kept)
        v = std::clamp(v, 0.0, 1.0);
    return kept;
}

Rgb rgbToHSL(double r, double g, double b)
{
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d < 1e-4)
        return {0, 0, l};
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    return {h * 60, s, l};
}

namespace {
double hue2rgb(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}
} // namespace

Rgb hslToRGB(double h, double s, double l)
{
    if (s <= 1e-4)
        return {l, l, l};
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double hk = h / 360;
    return {hue2rgb(p, q, hk + 1.0 / 3), hue2rgb(p, q, hk), hue2rgb(p, q, hk - 1.0 / 3)};
}

double wrapDegrees(double angle)
{
    double a = std::fmod(angle + 180.0, 360.0);
    if (a < 0)
        a += 360.0;
    return a - 180.0;
}

} // namespace ColorCubeMath
