/*
 * Reduces the recipe and preset numbers to the thresholds and constants one grade runs on.
 * Percentages become fractions first, and white balance, exposure, shadow, noise and clarity
 * settings are derived from them. The look, halation, grain and mix follow from the strength alone
 * or from the preset. A step whose effect would be too small stays an empty optional, which the
 * renderer takes as skipped.
 */
#include "services/GradingPlan.h"

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

} // namespace

void GradingPlan::grainOffset(float frameSeed, int &dx, int &dy)
{
    // fmod keeps the dividend's sign like an integer remainder, without the
    // undefined cast a huge seed would need.
    const double seed = std::isfinite(frameSeed) ? double(frameSeed) : 0.0;
    // Seed 3 gives dx 291 mod 251 = 40 and dy 159; a negative seed gives negative offsets.
    dx = int(std::fmod(std::trunc(seed * 97.0), 251.0));
    dy = int(std::fmod(std::trunc(seed * 53.0), 197.0));
}

GradingPlan GradingPlan::make(const GradingInputs &in, DloRenderQuality quality, int width, int height,
                              std::optional<double> splitBeforeAfterRatio, float frameSeed,
                              double p95Luminance)
{
    GradingPlan plan;
    // Returns with every optional empty; GradingRenderer::render does not test passThrough, so its
    // caller has to.
    if (width <= 1 || height <= 1) {
        plan.passThrough = true;
        return plan;
    }

    const double s = clamp01(in.strength / 100.0);
    plan.strength = s;
    plan.effectiveTrueColorLock = in.lockablePreset && in.trueColorLock;
    // A weight of 1 damps the preset's warmth and tint bias to 0.52; from about 1.3 the floor of
    // 0.38 holds.
    const double d = plan.effectiveTrueColorLock ? std::max(1.0 - 0.48 * in.trueColorWeight, 0.38) : 1.0;
    plan.trueColorDamping = d;

    // Only the preset's bias scales with strength and damping, so deYellow and warmth still act at
    // strength 0. A deYellow of 50 alone gives 6180.
    const double temperature = std::clamp(WhiteBalance::kTargetTemperature - 6.4 * in.deYellow + 22.0 * d * s * in.warmthBias
                                              + 28.0 * in.warmth,
                                          4400.0, 8800.0);
    const double tint = 0.9 * d * s * in.tintBias;
    if (std::abs(temperature - WhiteBalance::kTargetTemperature) > 12.0 || std::abs(tint) > 0.25)
        plan.whiteBalance = WhiteBalance{temperature, std::clamp(tint, -20.0, 20.0)};

    const double b = clamp01(in.backdropBright / 100.0);
    const double c = clamp01(in.crispClarity / 100.0);
    const double p = clamp01(in.smoothPolish / 100.0);
    const double e = clamp01(in.shadowErase / 100.0);
    const double k = std::clamp(std::min(width, height) / 1080.0, 0.5, 3.0);

    double autoEV = 0;
    if (in.autoCrispEnabled) {
        // Bright scenes are brightened less.
        const double f = p95Luminance <= 0.85 ? 1.0 : std::max(1.0 - 4.5 * (p95Luminance - 0.85), 0.3);
        // Below b = 0.42 this darkens instead. With b = 1 and p95 0.95, f is 0.55 and the result
        // about 0.083 EV.
        autoEV = (b - 0.42) * 0.26 * f;
    }
    const double ev = autoEV + in.exposure;
    if (std::abs(ev) > 0.01)
        plan.exposureEV = std::clamp(ev, -1.5, 1.5);

    double shadowAmount = e;
    // Backdrop brightness alone can switch the lift on: b = 0.6 adds about 0.062, above the 0.03
    // threshold.
    if (in.autoCrispEnabled)
        shadowAmount += std::max(b - 0.38, 0.0) * 0.28;
    shadowAmount = std::min(shadowAmount, 1.0);
    if (shadowAmount > 0.03)
        plan.shadow = Shadow{shadowAmount, quality == DloRenderQuality::preview ? 10.0 : 14.0};

    if (in.autoCrispEnabled) {
        // Setting this also makes the renderer work in separate bands instead of streaming rows.
        if (quality == DloRenderQuality::full && p > 0.1)
            plan.noiseReduction = NoiseReduction{0.005 + 0.009 * p, 0.38 + 0.1 * (1.0 - p)};
        if (c > 0.04) {
            const float a = float(c * (0.28 + 0.72 * ((1.0 - s) * 0.72 + s * in.microClarity)) * 0.85);
            if (a > 0.02f)
                plan.clarity = Clarity{a, float(in.presetSkinProtection),
                                       std::max(std::min(1.35 * k, 3.2), 0.9)};
        }
    }

    // Must stay the complement of the Mix::base test below, so that look and dissolve always have
    // a look to use.
    if (s > 0.005) {
        plan.look = true;
        plan.lookOnBytes = quality != DloRenderQuality::full;
        if (in.halation > 0.01) {
            double radius = 7.2;
            if (quality == DloRenderQuality::full) {
                const double longer = std::max(width, height);
                // Grows with the longer side until the clamp to 18 takes over at 2160 pixels.
                radius = longer >= 1200 ? 10.0 * (longer / 1200.0) : 10.0;
            }
            plan.halation = Halation{in.halation, std::clamp(radius, 5.0, 18.0),
                                     float(std::clamp(in.halation * 0.85, 0.0, 0.18))};
        }
        if (in.grain > 0.002) {
            Grain g{float(std::clamp(in.grain, 0.0, 0.05)), 0, 0};
            grainOffset(frameSeed, g.dx, g.dy);
            plan.grain = g;
        }
    }

    if (s >= 0.995)
        plan.mix = Mix::look;
    else if (s <= 0.005)
        plan.mix = Mix::base;
    else
        plan.mix = Mix::dissolve;

    // NaN passes through the clamp; the renderer checks for it and then draws no split.
    if (splitBeforeAfterRatio)
        plan.splitRatio = std::clamp(*splitBeforeAfterRatio, 0.02, 0.98);
    return plan;
}
