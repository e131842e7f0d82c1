#include "services/ColorCubeBuilder.h"

#include "platform/imagekit/RowBands.h"
#include "platform/imagekit/Srgb.h"
#include "services/ColorCubeMath.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace ColorCubeMath;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Band {
    double centre, hue, saturation, luminance;
};

// Everything that depends on the preset only, computed once per cube.
struct Prepared {
    double gr, gg, gb;
    bool mono;
    double sigma;
    double contrastA, lift;
    double knee, shoulder;
    double shadowA, shadowB, highlightA, highlightB, split;
    std::array<double, 5> curve;
    std::vector<Band> bands;
    double tau;
    DloFilterCategory category;
};

double decode(double v) { return imagekit::srgbDecode(v); }
double encode(double y) { return imagekit::srgbEncode(y); }

Prepared prepare(const DloFilterPreset& preset, bool lock, const QMap<HSLChannel, HSLAdjustment>& activeHSL)
{
    Prepared p{};
    p.category = preset.category;
    const double d = lock ? std::max(1 - 0.48 * preset.trueColorWeight, 0.38) : 1.0;
    p.gr = 1 + (preset.rGain - 1) * d * 0.85;
    p.gg = 1 + (preset.gGain - 1) * d * 0.85;
    p.gb = 1 + (preset.bGain - 1) * d * 0.85;
    const double delta = std::max(0.2126 * p.gr + 0.7152 * p.gg + 0.0722 * p.gb, 0.5) - 1;
    const double norm = 1 + 0.65 * delta;
    p.gr /= norm;
    p.gg /= norm;
    p.gb /= norm;

    p.mono = preset.saturation < 0.05;
    if (!p.mono) {
        if (lock) {
            p.sigma = std::clamp(1 + 0.48 * (preset.saturation - 1), 0.94, 1.08);
        } else {
            switch (preset.category) {
            case DloFilterCategory::shopCrisp:
                p.sigma = std::clamp(1 + 0.65 * (preset.saturation - 1), 0.90, 1.12);
                break;
            case DloFilterCategory::dloFood:
                p.sigma = std::clamp(1 + 0.46 * (preset.saturation - 1), 0.96, 1.14);
                break;
            case DloFilterCategory::cafeSkin:
                p.sigma = std::clamp(1 + 0.62 * (preset.saturation - 1), 0.86, 1.08);
                break;
            case DloFilterCategory::filmDigicam:
                p.sigma = std::clamp(1 + 0.72 * (preset.saturation - 1), 0.72, 1.24);
                break;
            }
        }
    }
    p.contrastA = (std::clamp(preset.contrast, 0.88, 1.32) - 1) * 0.095;
    p.lift = 1.6 * std::clamp(preset.shadowLift, 0.0, 0.22);
    p.knee = std::clamp(0.91 - 0.78 * preset.highlightSoftness, 0.68, 0.92);
    p.shoulder = std::max(1 - p.knee, 0.04);

    const ToneProfile& tone = preset.toneProfile;
    const auto rgb3 = [](const QList<double>& v) {
        return v.size() == 3 ? std::array<double, 3>{v[0], v[1], v[2]} : std::array<double, 3>{0, 0, 0};
    };
    const auto s = rgb3(tone.shadowRGB);
    const auto h = rgb3(tone.highlightRGB);
    p.shadowA = (s[0] - s[1]) * 0.42;
    p.shadowB = ((s[0] + s[1]) / 2 - s[2]) * 0.36;
    p.highlightA = (h[0] - h[1]) * 0.42;
    p.highlightB = ((h[0] + h[1]) / 2 - h[2]) * 0.36;
    p.split = tone.splitAmount * (lock ? 0.38 : 0.85);

    p.curve = {0, 0.25, 0.5, 0.75, 1};
    if (tone.curve.size() == 5)
        std::copy(tone.curve.begin(), tone.curve.end(), p.curve.begin());

    for (auto it = activeHSL.begin(); it != activeHSL.end(); ++it)
        p.bands.push_back({ColorCubeBuilder::hueCentre(it.key()), it->hue, it->saturation, it->luminance});

    switch (preset.category) {
    case DloFilterCategory::shopCrisp:
        p.tau = -0.92;
        break;
    case DloFilterCategory::dloFood:
    case DloFilterCategory::cafeSkin:
        p.tau = -0.78;
        break;
    case DloFilterCategory::filmDigicam:
        p.tau = -0.45;
        break;
    }
    return p;
}

double hueWeight(double centre, double h, double width)
{
    const double w = wrapDegrees(centre - h);
    return std::exp(-w * w / width);
}

Rgb evaluate(const Prepared& p, double ri, double gi, double bi)
{
    // 1. Gains on linear light.
    double R = p.gr * decode(ri), G = p.gg * decode(gi), B = p.gb * decode(bi);
    // 2.-6. Tone work on luminance.
    const double Y = std::max(0.2126 * R + 0.7152 * G + 0.0722 * B, 0.0);
    double e = Y > 0 ? encode(Y) : 0.0;
    const double F = std::clamp(e, 0.0, 1.0);
    e += p.lift * F * std::pow(1 - F, 3);
    double t = e <= 1 ? evalFivePointCurve(e, p.curve) : evalFivePointCurve(1, p.curve) + 0.65 * (e - 1);
    t -= p.contrastA * std::sin(2 * kPi * std::clamp(t, 0.0, 1.0));
    const double Y2 = t <= 0 ? 0.0 : decode(t);
    if (Y > 1e-5) {
        const double k = Y2 / Y;
        R = std::max(R * k, 0.0);
        G = std::max(G * k, 0.0);
        B = std::max(B * k, 0.0);
    } else {
        R = std::max(R, 0.0);
        G = std::max(G, 0.0);
        B = std::max(B, 0.0);
    }
    // 7. OKLab.
    Rgb lab = linearSRGBToOKLab(R, G, B);
    double L = lab[0];
    double a = lab[1], b = lab[2];
    double h = std::atan2(b, a) * 180 / kPi;
    if (h < 0)
        h += 360;
    const double C = std::sqrt(a * a + b * b);
    // 8. Near-white, near-grey highlights keep almost no split tint.
    const double N = smoothstep((L - 0.68) / 0.22) * (1 - smoothstep((C - 0.01) / 0.032));
    const double D = 1 + p.tau * N;
    // 9. Chroma.
    double C2 = 0;
    if (!p.mono) {
        double beta = 1 + (p.sigma - 1) * (1 - 0.45 * smoothstep((C - 0.14) / 0.14));
        switch (p.category) {
        case DloFilterCategory::shopCrisp:
            if (N > 0.1) {
                beta *= 1 - 0.18 * N;
                L = std::min(L + 0.018 * N, 1.0);
            }
            C2 = C * beta;
            break;
        case DloFilterCategory::dloFood: {
            const double w28 = hueWeight(28, h, 968), w62 = hueWeight(62, h, 1152);
            const double w142 = hueWeight(142, h, 1152), w98 = hueWeight(98, h, 512);
            beta *= 1 + 0.11 * w28 + 0.14 * w62 + 0.1 * w142 - 0.05 * w98;
            L = std::min(L + smoothstep((C - 0.025) / 0.075) * (0.014 * w62 + 0.008 * w28), 1.0);
            C2 = C * beta;
            break;
        }
        case DloFilterCategory::cafeSkin: {
            const double P = hueWeight(54, h, 648) * smoothstep((L - 0.32) / 0.2)
                * (1 - smoothstep((L - 0.86) / 0.1)) * smoothstep((C - 0.018) / 0.027)
                * (1 - smoothstep((C - 0.095) / 0.065));
            if (P > 0.01) {
                h += std::clamp(wrapDegrees(50 - h) * 0.22 * P, -2.8, 2.8);
                h = std::fmod(h, 360.0);
                if (h < 0)
                    h += 360;
                L = std::min(L + 0.018 * P, 1.0);
                C2 = C * std::min(beta, 1.02);
            } else {
                C2 = C * beta;
            }
            break;
        }
        case DloFilterCategory::filmDigicam:
            C2 = C * beta;
            break;
        }
    }
    C2 = std::max(C2, 0.0);
    a = C2 * std::cos(h * kPi / 180);
    b = C2 * std::sin(h * kPi / 180);
    // 10. Split tone.
    if (p.split > 0.005) {
        const double hw = D * p.split * smoothstep((L - 0.52) / 0.38);
        const double sw = D * p.split * (1 - smoothstep((L - 0.18) / 0.38));
        double da = p.highlightA * hw + p.shadowA * sw;
        double db = p.highlightB * hw + p.shadowB * sw;
        if (p.mono) {
            da *= 0.35;
            db *= 0.35;
        }
        a += da;
        b += db;
    }
    // 11. Back to linear sRGB.
    Rgb c = okLabToLinearSRGB(L, a, b);
    // 12. Highlight shoulder.
    const double Y3 = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    if (Y3 >= 0 && Y3 > p.knee) {
        const double k = (p.knee + p.shoulder * (1 - std::exp(-(Y3 - p.knee) / p.shoulder))) / std::max(Y3, 1e-5);
        for (double& v : c)
            v *= k;
    }
    // 13.-14. Into the gamut, then encode.
    if (std::any_of(c.begin(), c.end(), [](double v) { return v < 0 || v > 1; }))
        c = compressToLinearSRGBGamut(c[0], c[1], c[2]);
    for (double& v : c)
        v = encode(std::clamp(v, 0.0, 1.0));
    // 15. Hue bands on the encoded colour; greys are never shifted.
    if (!p.bands.empty()) {
        const Rgb hsl = rgbToHSL(c[0], c[1], c[2]);
        if (hsl[1] >= 0.04) {
            double sh = 0, ss = 0, sl = 0;
            for (const Band& band : p.bands) {
                double dist = std::abs(hsl[0] - band.centre);
                if (dist > 180)
                    dist = 360 - dist;
                if (dist >= 48)
                    continue;
                const double w = (1 + std::cos(kPi * dist / 48)) / 2;
                sh += w * band.hue;
                ss += w * band.saturation / 100;
                sl += w * band.luminance / 100 * 0.55;
            }
            if (std::abs(sh) > 0.01 || std::abs(ss) > 0.001 || std::abs(sl) > 0.001) {
                double nh = std::fmod(hsl[0] + sh, 360.0);
                if (nh < 0)
                    nh += 360;
                c = hslToRGB(nh, std::clamp(hsl[1] + ss, 0.0, 1.0), std::clamp(hsl[2] + sl, 0.0, 1.0));
            }
        }
    }
    return c;
}

} // namespace

double ColorCubeBuilder::hueCentre(HSLChannel channel)
{
    switch (channel) {
    case HSLChannel::red:
        return 0;
    case HSLChannel::orange:
        return 30;
    case HSLChannel::yellow:
        return 60;
    case HSLChannel::green:
        return 120;
    case HSLChannel::aqua:
        return 180;
    case HSLChannel::blue:
        return 225;
    case HSLChannel::purple:
        return 275;
    case HSLChannel::magenta:
        return 320;
    }
    return 0;
}

QMap<HSLChannel, HSLAdjustment> ColorCubeBuilder::activeBands(const QMap<HSLChannel, HSLAdjustment>& hsl)
{
    QMap<HSLChannel, HSLAdjustment> active;
    for (auto it = hsl.begin(); it != hsl.end(); ++it)
        if (std::abs(it->hue) >= 0.5 || std::abs(it->saturation) >= 0.5 || std::abs(it->luminance) >= 0.5)
            active.insert(it.key(), *it);
    return active;
}

imagekit::ColorCube ColorCubeBuilder::build(const DloFilterPreset& preset, bool effectiveTrueColorLock,
                                            const QMap<HSLChannel, HSLAdjustment>& activeHSL)
{
    const Prepared p = prepare(preset, effectiveTrueColorLock, activeBands(activeHSL));
    constexpr int n = kDimension;
    auto data = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    float* out = data->data();
    // Blue slices are independent; they run in parallel.
    imagekit::forEachRowBand(n, [&](int begin, int end) {
        for (int bi = begin; bi < end; ++bi)
            for (int gi = 0; gi < n; ++gi)
                for (int ri = 0; ri < n; ++ri) {
                    const Rgb c = evaluate(p, ri / double(n - 1), gi / double(n - 1), bi / double(n - 1));
                    float* e = out + ((std::size_t(bi) * n + gi) * n + ri) * 4;
                    e[0] = float(std::clamp(c[0], 0.0, 1.0));
                    e[1] = float(std::clamp(c[1], 0.0, 1.0));
                    e[2] = float(std::clamp(c[2], 0.0, 1.0));
                    e[3] = 1.0f;
                }
    }, 1);
    return imagekit::ColorCube{n, std::move(data)};
}
