#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <immintrin.h>
#endif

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

// The same kernels on four pixels at once, one vector per channel. The
// renderer's rows run through these; the transcendental functions are
// polynomial approximations (relative error below 1e-6, far under one byte
// level), and the kernels' early exits become selects.
namespace lanes {

typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

inline V4 splat(float v) { return V4{} + v; }
// Whether any lane of a comparison result is set.
inline bool any(I4 m)
{
    std::uint64_t lo, hi;
    std::memcpy(&lo, &m, sizeof lo);
    std::memcpy(&hi, reinterpret_cast<const char *>(&m) + sizeof lo, sizeof hi);
    return (lo | hi) != 0;
}
inline V4 vmin(V4 a, V4 b) { return b < a ? b : a; }
inline V4 vmax(V4 a, V4 b) { return a < b ? b : a; }
inline V4 clamp4(V4 v, float lo, float hi) { return vmin(vmax(v, splat(lo)), splat(hi)); }
inline V4 luma4(V4 r, V4 g, V4 b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

inline V4 smoothstep4(float e0, float e1, V4 x)
{
    const V4 t = clamp4((x - e0) * (1.0f / (e1 - e0)), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline V4 sqrt4(V4 v)
{
#if defined(__SSE__)
    return (V4)_mm_sqrt_ps((__m128)v);
#else
    return V4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

inline V4 exp2_4(V4 x)
{
    x = clamp4(x, -126.0f, 126.0f);
    I4 i = __builtin_convertvector(x, I4);
    V4 fl = __builtin_convertvector(i, V4);
    i = fl > x ? i - 1 : i; // truncation rounds negatives up
    fl = __builtin_convertvector(i, V4);
    const V4 f = x - fl;
    // Taylor series of e^(f ln 2), f in 0 ... 1.
    V4 p = splat(1.5252734e-5f);
    p = p * f + 1.5403530e-4f;
    p = p * f + 1.3333558e-3f;
    p = p * f + 9.6181291e-3f;
    p = p * f + 5.5504109e-2f;
    p = p * f + 2.4022651e-1f;
    p = p * f + 6.9314718e-1f;
    p = p * f + 1.0f;
    const I4 bits = (i + 127) << 23;
    V4 scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// For positive, normal x.
inline V4 log2_4(V4 x)
{
    I4 bits;
    std::memcpy(&bits, &x, sizeof bits);
    I4 e = ((bits >> 23) & 0xFF) - 127;
    const I4 mb = (bits & 0x7FFFFF) | 0x3F800000;
    V4 m;
    std::memcpy(&m, &mb, sizeof m);
    const I4 high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    e = high ? e + 1 : e;
    // ln m = 2 atanh((m - 1) / (m + 1)), |t| < 0.172.
    const V4 t = (m - 1.0f) / (m + 1.0f);
    const V4 t2 = t * t;
    V4 p = splat(1.0f / 9.0f);
    p = p * t2 + 1.0f / 7.0f;
    p = p * t2 + 1.0f / 5.0f;
    p = p * t2 + 1.0f / 3.0f;
    p = p * t2 + 1.0f;
    return __builtin_convertvector(e, V4) + (2.0f * 1.44269504f) * t * p;
}

inline void headroomShoulder(V4 &r, V4 &g, V4 &b, float knee)
{
    r = vmax(r, V4{});
    g = vmax(g, V4{});
    b = vmax(b, V4{});
    const V4 y = luma4(r, g, b);
    // Most pixels sit below the knee; skip the roll-off when all four do.
    const I4 high = y > knee;
    if (any(high)) {
        const float span = std::max(0.02f, 1.0f - knee);
        const V4 y2 = knee + span * (1.0f - exp2_4(-(y - knee) / span * 1.44269504f));
        const V4 f = high ? y2 / vmax(y, splat(0.0001f)) : splat(1.0f);
        r *= f;
        g *= f;
        b *= f;
    }
    const V4 m = vmax(vmax(r, g), b);
    const I4 over = m > 1.0f;
    if (any(over)) {
        const V4 l = luma4(r, g, b);
        const V4 scale = clamp4((1.0f - l) / vmax(splat(0.0001f), m - l), 0.0f, 1.0f);
        r = over ? l + (r - l) * scale : r;
        g = over ? l + (g - l) * scale : g;
        b = over ? l + (b - l) * scale : b;
    }
    r = clamp4(r, 0.0f, 1.0f);
    g = clamp4(g, 0.0f, 1.0f);
    b = clamp4(b, 0.0f, 1.0f);
}

template <bool hasMask>
inline void illuminationShadowErase(V4 &r, V4 &g, V4 &b, V4 refR, V4 refG, V4 refB, V4 maskRed,
                                    float eraseAmount)
{
    const V4 cr = vmax(r, V4{}), cg = vmax(g, V4{}), cb = vmax(b, V4{});
    const V4 rr = vmax(refR, V4{}), rg = vmax(refG, V4{}), rb = vmax(refB, V4{});
    const V4 yObs = luma4(cr, cg, cb);
    const V4 yRef = luma4(rr, rg, rb);
    r = cr;
    g = cg;
    b = cb;
    const I4 darker = yRef > yObs;
    if (!any(darker))
        return;
    const V4 deficit = vmax(V4{}, log2_4((yRef + 0.03f) / (yObs + 0.03f))) * 1.55f;
    const V4 io = 1.0f / vmax(yObs, splat(0.04f)), ir = 1.0f / vmax(yRef, splat(0.04f));
    const V4 dr = cr * io - rr * ir, dg = cg * io - rg * ir, db = cb * io - rb * ir;
    const V4 chromaDiff = sqrt4(dr * dr + dg * dg + db * db);
    const V4 gate = 1.0f - smoothstep4(0.22f, 0.62f, chromaDiff);
    V4 w;
    if constexpr (hasMask) {
        w = clamp4(maskRed, 0.0f, 1.0f) * (0.35f + 0.65f * gate) * smoothstep4(0.03f, 0.14f, yObs);
    } else {
        const V4 mx = vmax(vmax(cr, cg), cb), mn = vmin(vmin(cr, cg), cb);
        const V4 sat = (mx - mn) / vmax(mx, splat(0.05f));
        w = gate * smoothstep4(0.10f, 0.25f, yObs) * (1.0f - smoothstep4(0.55f, 0.84f, yObs))
            * (1.0f - smoothstep4(0.14f, 0.34f, sat)) * 0.72f;
    }
    V4 ev = vmin(deficit, splat(0.85f)) * clampf(eraseAmount, 0.0f, 1.0f) * w;
    // Not darker than the surroundings, or too little: unchanged (ev 0 gives a gain of exactly 1).
    ev = darker & (deficit > 0.005f) ? ev : V4{};
    const V4 gain = exp2_4(ev);
    r = cr * gain * (1.0f + 0.028f * ev);
    g = cg * gain * (1.0f + 0.008f * ev);
    b = cb * gain * (1.0f - 0.024f * ev);
}

// blurLuma: luma of the blurred colour, each channel clamped at 0 first.
inline void selectiveMidtoneClarity(V4 &r, V4 &g, V4 &b, V4 blurLuma, float strength, float skinProtection)
{
    const V4 cr = vmax(r, V4{}), cg = vmax(g, V4{}), cb = vmax(b, V4{});
    const V4 y = luma4(cr, cg, cb);
    const V4 detail = y - blurLuma;
    const V4 wMid = smoothstep4(0.07f, 0.22f, y) * (1.0f - smoothstep4(0.80f, 0.95f, y));
    V4 wSkin = splat(1.0f);
    const V4 rg = cr - cg, rb = cr - cb;
    // Outside these ranges one factor of isSkin is 0, so the product is too.
    const I4 maybeSkin = (rg > 0.01f) & (rg < 0.34f) & (rb > 0.04f) & (rb < 0.52f) & (y > 0.22f) & (wMid > 0.0f);
    if (skinProtection > 0.01f && any(maybeSkin)) {
        const V4 isSkin = smoothstep4(0.01f, 0.06f, rg) * (1.0f - smoothstep4(0.22f, 0.34f, rg))
                          * smoothstep4(0.04f, 0.12f, rb) * (1.0f - smoothstep4(0.36f, 0.52f, rb))
                          * smoothstep4(0.22f, 0.38f, y);
        wSkin = maybeSkin ? 1.0f - isSkin * skinProtection * 0.58f : wSkin;
    }
    const V4 deltaY = clamp4(detail * strength * wMid * wSkin * 1.45f, -0.16f, 0.20f);
    const V4 f = clamp4((y + deltaY) / vmax(y, splat(0.06f)), 0.78f, 1.24f);
    r = cr * f;
    g = cg * f;
    b = cb * f;
}

inline void midtoneFilmGrain(V4 &r, V4 &g, V4 &b, V4 noiseGreen, float amount)
{
    const V4 cr = clamp4(r, 0.0f, 1.0f), cg = clamp4(g, 0.0f, 1.0f), cb = clamp4(b, 0.0f, 1.0f);
    const V4 y = luma4(cr, cg, cb);
    const V4 w = 4.0f * y * (1.0f - y);
    const V4 n = (noiseGreen - 0.5f) * amount * w * 2.4f;
    r = clamp4(cr + n, 0.0f, 1.0f);
    g = clamp4(cg + n, 0.0f, 1.0f);
    b = clamp4(cb + n, 0.0f, 1.0f);
}

} // namespace lanes

} // namespace GradingKernels
