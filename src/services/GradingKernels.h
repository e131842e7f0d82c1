#pragma once

#include <algorithm>
#include <cmath>

// The grading engine's own colour kernels, one pixel at a time on sRGB-encoded
// floats. Alpha is never touched, so callers pass colour only.
namespace GradingKernels {

// min/max form so the compiler emits branchless min/max instructions; noisy
// images would mispredict the branches of std::clamp.
inline float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

inline float luma(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

inline float smoothstep(float e0, float e1, float x)
{
    // The edges are constants at every call, so the reciprocal folds away.
    const float t = clampf((x - e0) * (1.0f / (e1 - e0)), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Rolls highlights off above the knee, then desaturates toward grey until the
// largest channel fits, so the cube never sees values above 1.
inline void headroomShoulder(float &r, float &g, float &b, float knee)
{
    r = std::max(r, 0.0f);
    g = std::max(g, 0.0f);
    b = std::max(b, 0.0f);
    const float y = luma(r, g, b);
    if (y > knee) {
        const float span = std::max(0.02f, 1.0f - knee);
        const float y2 = knee + span * (1.0f - std::exp(-(y - knee) / span));
        const float f = y2 / std::max(y, 0.0001f);
        r *= f;
        g *= f;
        b *= f;
    }
    const float m = std::max({r, g, b});
    if (m > 1.0f) {
        const float l = luma(r, g, b);
        const float scale = clampf((1.0f - l) / std::max(0.0001f, m - l), 0.0f, 1.0f);
        r = l + (r - l) * scale;
        g = l + (g - l) * scale;
        b = l + (b - l) * scale;
    }
    r = clampf(r, 0.0f, 1.0f);
    g = clampf(g, 0.0f, 1.0f);
    b = clampf(b, 0.0f, 1.0f);
}

// Lifts pixels darker than their blurred surroundings (cast shadows), sparing
// colours that differ from the surroundings. With a mask, mask red is the
// background weight (0 on the product).
inline void illuminationShadowErase(float &r, float &g, float &b, float refR, float refG, float refB,
                                    float maskRed, float eraseAmount, bool hasMask)
{
    const float cr = std::max(r, 0.0f), cg = std::max(g, 0.0f), cb = std::max(b, 0.0f);
    const float rr = std::max(refR, 0.0f), rg = std::max(refG, 0.0f), rb = std::max(refB, 0.0f);
    const float yObs = luma(cr, cg, cb);
    const float yRef = luma(rr, rg, rb);
    r = cr;
    g = cg;
    b = cb;
    if (yRef <= yObs) // not darker than its surroundings: the log below would be <= 0
        return;
    const float deficit = std::max(0.0f, std::log2((yRef + 0.03f) / (yObs + 0.03f))) * 1.55f;
    if (deficit <= 0.005f)
        return;
    const float io = 1.0f / std::max(yObs, 0.04f), ir = 1.0f / std::max(yRef, 0.04f);
    const float dr = cr * io - rr * ir, dg = cg * io - rg * ir, db = cb * io - rb * ir;
    const float chromaDiff = std::sqrt(dr * dr + dg * dg + db * db);
    const float gate = 1.0f - smoothstep(0.22f, 0.62f, chromaDiff);
    float w;
    if (hasMask) {
        w = clampf(maskRed, 0.0f, 1.0f) * (0.35f + 0.65f * gate) * smoothstep(0.03f, 0.14f, yObs);
    } else {
        const float mx = std::max({cr, cg, cb}), mn = std::min({cr, cg, cb});
        const float sat = (mx - mn) / std::max(mx, 0.05f);
        w = gate * smoothstep(0.10f, 0.25f, yObs) * (1.0f - smoothstep(0.55f, 0.84f, yObs))
            * (1.0f - smoothstep(0.14f, 0.34f, sat)) * 0.72f;
    }
    const float ev = std::min(deficit, 0.85f) * clampf(eraseAmount, 0.0f, 1.0f) * w;
    if (ev == 0.0f)
        return;
    // A touch warmer: cast shadows under indoor light read cool.
    const float gain = std::exp2(ev);
    r = cr * gain * (1.0f + 0.028f * ev);
    g = cg * gain * (1.0f + 0.008f * ev);
    b = cb * gain * (1.0f - 0.024f * ev);
}

// Local contrast from the luminance detail against a small blur, kept to the
// midtones and softened on skin.
inline void selectiveMidtoneClarity(float &r, float &g, float &b, float blurR, float blurG, float blurB,
                                    float strength, float skinProtection)
{
    const float cr = std::max(r, 0.0f), cg = std::max(g, 0.0f), cb = std::max(b, 0.0f);
    const float y = luma(cr, cg, cb);
    const float detail = y - luma(std::max(blurR, 0.0f), std::max(blurG, 0.0f), std::max(blurB, 0.0f));
    const float wMid = smoothstep(0.07f, 0.22f, y) * (1.0f - smoothstep(0.80f, 0.95f, y));
    float wSkin = 1.0f;
    const float rg0 = cr - cg, rb0 = cr - cb;
    // Outside these ranges one factor of isSkin is 0, so the product is too.
    const bool maybeSkin = rg0 > 0.01f && rg0 < 0.34f && rb0 > 0.04f && rb0 < 0.52f && y > 0.22f;
    if (skinProtection > 0.01f && wMid > 0.0f && maybeSkin) {
        const float rg = cr - cg, rb = cr - cb;
        const float isSkin = smoothstep(0.01f, 0.06f, rg) * (1.0f - smoothstep(0.22f, 0.34f, rg))
                             * smoothstep(0.04f, 0.12f, rb) * (1.0f - smoothstep(0.36f, 0.52f, rb))
                             * smoothstep(0.22f, 0.38f, y);
        wSkin = 1.0f - isSkin * skinProtection * 0.58f;
    }
    const float deltaY = clampf(detail * strength * wMid * wSkin * 1.45f, -0.16f, 0.20f);
    const float f = clampf((y + deltaY) / std::max(y, 0.06f), 0.78f, 1.24f);
    r = cr * f;
    g = cg * f;
    b = cb * f;
}

// Colourless grain, strongest in the midtones; noiseGreen is uniform in 0 ... 1.
inline void midtoneFilmGrain(float &r, float &g, float &b, float noiseGreen, float amount)
{
    const float cr = clampf(r, 0.0f, 1.0f), cg = clampf(g, 0.0f, 1.0f), cb = clampf(b, 0.0f, 1.0f);
    const float y = luma(cr, cg, cb);
    const float w = 4.0f * y * (1.0f - y);
    const float n = (noiseGreen - 0.5f) * amount * w * 2.4f;
    r = clampf(cr + n, 0.0f, 1.0f);
    g = clampf(cg + n, 0.0f, 1.0f);
    b = clampf(cb + n, 0.0f, 1.0f);
}

} // namespace GradingKernels
