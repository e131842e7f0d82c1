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

// The same kernels on four (or eight) pixels at once, one vector per channel.
// The renderer's rows run through these; the transcendental functions are
// polynomial approximations (relative error below 1e-6, far under one byte
// level), and the kernels' early exits become selects. Each lane does the same
// arithmetic whatever the vector width, so both widths give the same bits.
namespace lanes {

#if defined(__GNUC__) && !defined(__clang__)
// Eight-lane values only pass between functions inlined into callers built for AVX2.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef float V4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef float V8 __attribute__((vector_size(32)));
typedef std::int32_t I8 __attribute__((vector_size(32)));

// The lane mask type of a float vector.
template <class V>
using MaskOf = decltype(V{} < V{});

template <class V = V4>
inline V splat(float v) { return V{} + v; }
// Whether any lane of a comparison result is set.
template <class I>
inline bool any(I m)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof m; i += sizeof bits) {
        std::uint64_t part;
        std::memcpy(&part, reinterpret_cast<const char *>(&m) + i, sizeof part);
        bits |= part;
    }
    return bits != 0;
}
template <class V>
inline V vmin(V a, V b) { return b < a ? b : a; }
template <class V>
inline V vmax(V a, V b) { return a < b ? b : a; }
#if defined(__SSE2__)
// The same selects as single instructions: minps(x, y) is x < y ? x : y and maxps(x, y) is
// x > y ? x : y, so with the operands swapped they agree on every input, NaN and signed zero
// included (a compare and a blend otherwise).
inline V4 vmin(V4 a, V4 b) { return (V4)_mm_min_ps((__m128)b, (__m128)a); }
inline V4 vmax(V4 a, V4 b) { return (V4)_mm_max_ps((__m128)b, (__m128)a); }
inline bool any(I4 m)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32((__m128i)m, _mm_setzero_si128())) != 0xFFFF;
}
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) inline V8 vmin(V8 a, V8 b) { return (V8)_mm256_min_ps((__m256)b, (__m256)a); }
__attribute__((target("avx2"))) inline V8 vmax(V8 a, V8 b) { return (V8)_mm256_max_ps((__m256)b, (__m256)a); }
__attribute__((target("avx2"))) inline bool any(I8 m) { return !_mm256_testz_si256((__m256i)m, (__m256i)m); }
#endif
template <class V>
inline V clamp4(V v, float lo, float hi) { return vmin(vmax(v, splat<V>(lo)), splat<V>(hi)); }
template <class V>
inline V luma4(V r, V g, V b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

template <class V>
inline V smoothstep4(float e0, float e1, V x)
{
    const V t = clamp4((x - e0) * (1.0f / (e1 - e0)), 0.0f, 1.0f);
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight lanes only run in functions built for AVX2; the square root is exact either way.
__attribute__((target("avx2"))) inline V8 sqrt4(V8 v)
{
    return (V8)_mm256_sqrt_ps((__m256)v);
}
#else
inline V8 sqrt4(V8 v)
{
    const V4 lo = sqrt4(V4(__builtin_shufflevector(v, v, 0, 1, 2, 3)));
    const V4 hi = sqrt4(V4(__builtin_shufflevector(v, v, 4, 5, 6, 7)));
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}
#endif

template <class V>
inline V exp2_4(V x)
{
    x = clamp4(x, -126.0f, 126.0f);
    MaskOf<V> i = __builtin_convertvector(x, MaskOf<V>);
    V fl = __builtin_convertvector(i, V);
    i = fl > x ? i - 1 : i; // truncation rounds negatives up
    fl = __builtin_convertvector(i, V);
    const V f = x - fl;
    // Taylor series of e^(f ln 2), f in 0 ... 1.
    V p = splat<V>(1.5252734e-5f);
    p = p * f + 1.5403530e-4f;
    p = p * f + 1.3333558e-3f;
    p = p * f + 9.6181291e-3f;
    p = p * f + 5.5504109e-2f;
    p = p * f + 2.4022651e-1f;
    p = p * f + 6.9314718e-1f;
    p = p * f + 1.0f;
    const MaskOf<V> bits = (i + 127) << 23;
    V scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// For positive, normal x.
template <class V>
inline V log2_4(V x)
{
    MaskOf<V> bits;
    std::memcpy(&bits, &x, sizeof bits);
    MaskOf<V> e = ((bits >> 23) & 0xFF) - 127;
    const MaskOf<V> mb = (bits & 0x7FFFFF) | 0x3F800000;
    V m;
    std::memcpy(&m, &mb, sizeof m);
    const MaskOf<V> high = m > 1.41421356f;
    m = high ? m * 0.5f : m;
    e = high ? e + 1 : e;
    // ln m = 2 atanh((m - 1) / (m + 1)), |t| < 0.172.
    const V t = (m - 1.0f) / (m + 1.0f);
    const V t2 = t * t;
    V p = splat<V>(1.0f / 9.0f);
    p = p * t2 + 1.0f / 7.0f;
    p = p * t2 + 1.0f / 5.0f;
    p = p * t2 + 1.0f / 3.0f;
    p = p * t2 + 1.0f;
    return __builtin_convertvector(e, V) + (2.0f * 1.44269504f) * t * p;
}

template <class V>
inline void headroomShoulder(V &r, V &g, V &b, float knee)
{
    r = vmax(r, V{});
    g = vmax(g, V{});
    b = vmax(b, V{});
    const V y = luma4(r, g, b);
    // Most pixels sit below the knee; skip the roll-off when every lane does.
    const MaskOf<V> high = y > knee;
    if (any(high)) {
        const float span = std::max(0.02f, 1.0f - knee);
        const V y2 = knee + span * (1.0f - exp2_4(-(y - knee) / span * 1.44269504f));
        const V f = high ? y2 / vmax(y, splat<V>(0.0001f)) : splat<V>(1.0f);
        r *= f;
        g *= f;
        b *= f;
    }
    const V m = vmax(vmax(r, g), b);
    const MaskOf<V> over = m > 1.0f;
    if (any(over)) {
        const V l = luma4(r, g, b);
        const V scale = clamp4((1.0f - l) / vmax(splat<V>(0.0001f), m - l), 0.0f, 1.0f);
        r = over ? l + (r - l) * scale : r;
        g = over ? l + (g - l) * scale : g;
        b = over ? l + (b - l) * scale : b;
    }
    r = clamp4(r, 0.0f, 1.0f);
    g = clamp4(g, 0.0f, 1.0f);
    b = clamp4(b, 0.0f, 1.0f);
}

template <bool hasMask, class V>
inline void illuminationShadowErase(V &r, V &g, V &b, V refR, V refG, V refB, V maskRed,
                                    float eraseAmount)
{
    const V cr = vmax(r, V{}), cg = vmax(g, V{}), cb = vmax(b, V{});
    const V rr = vmax(refR, V{}), rg = vmax(refG, V{}), rb = vmax(refB, V{});
    const V yObs = luma4(cr, cg, cb);
    const V yRef = luma4(rr, rg, rb);
    r = cr;
    g = cg;
    b = cb;
    const MaskOf<V> darker = yRef > yObs;
    if (!any(darker))
        return;
    // The weight's factors that need no logarithm or root come first: where one of them is 0 in
    // every darker lane, every lane's lift is 0 and the colour stays as it is (ev 0 gives a gain of
    // exactly 1), so the rest is skipped.
    V mixed, low, high, grey;
    if constexpr (hasMask) {
        mixed = clamp4(maskRed, 0.0f, 1.0f);
        low = smoothstep4(0.03f, 0.14f, yObs);
        if (!any(darker & (mixed > 0.0f) & (low > 0.0f)))
            return;
    } else {
        const V mx = vmax(vmax(cr, cg), cb), mn = vmin(vmin(cr, cg), cb);
        const V sat = (mx - mn) / vmax(mx, splat<V>(0.05f));
        low = smoothstep4(0.10f, 0.25f, yObs);
        high = 1.0f - smoothstep4(0.55f, 0.84f, yObs);
        grey = 1.0f - smoothstep4(0.14f, 0.34f, sat);
        if (!any(darker & (low > 0.0f) & (high > 0.0f) & (grey > 0.0f)))
            return;
    }
    const V deficit = vmax(V{}, log2_4((yRef + 0.03f) / (yObs + 0.03f))) * 1.55f;
    const V io = 1.0f / vmax(yObs, splat<V>(0.04f)), ir = 1.0f / vmax(yRef, splat<V>(0.04f));
    const V dr = cr * io - rr * ir, dg = cg * io - rg * ir, db = cb * io - rb * ir;
    const V chromaDiff = sqrt4(dr * dr + dg * dg + db * db);
    const V gate = 1.0f - smoothstep4(0.22f, 0.62f, chromaDiff);
    V w;
    if constexpr (hasMask)
        w = mixed * (0.35f + 0.65f * gate) * low;
    else
        w = gate * low * high * grey * 0.72f;
    V ev = vmin(deficit, splat<V>(0.85f)) * clampf(eraseAmount, 0.0f, 1.0f) * w;
    // Not darker than the surroundings, or too little: unchanged (ev 0 gives a gain of exactly 1).
    ev = darker & (deficit > 0.005f) ? ev : V{};
    const V gain = exp2_4(ev);
    r = cr * gain * (1.0f + 0.028f * ev);
    g = cg * gain * (1.0f + 0.008f * ev);
    b = cb * gain * (1.0f - 0.024f * ev);
}

// blurLuma: luma of the blurred colour, each channel clamped at 0 first.
template <class V>
inline void selectiveMidtoneClarity(V &r, V &g, V &b, V blurLuma, float strength, float skinProtection)
{
    const V cr = vmax(r, V{}), cg = vmax(g, V{}), cb = vmax(b, V{});
    const V y = luma4(cr, cg, cb);
    const V detail = y - blurLuma;
    const V wMid = smoothstep4(0.07f, 0.22f, y) * (1.0f - smoothstep4(0.80f, 0.95f, y));
    V wSkin = splat<V>(1.0f);
    const V rg = cr - cg, rb = cr - cb;
    // Outside these ranges one factor of isSkin is 0, so the product is too.
    const MaskOf<V> maybeSkin = (rg > 0.01f) & (rg < 0.34f) & (rb > 0.04f) & (rb < 0.52f) & (y > 0.22f) & (wMid > 0.0f);
    if (skinProtection > 0.01f && any(maybeSkin)) {
        const V isSkin = smoothstep4(0.01f, 0.06f, rg) * (1.0f - smoothstep4(0.22f, 0.34f, rg))
                          * smoothstep4(0.04f, 0.12f, rb) * (1.0f - smoothstep4(0.36f, 0.52f, rb))
                          * smoothstep4(0.22f, 0.38f, y);
        wSkin = maybeSkin ? 1.0f - isSkin * skinProtection * 0.58f : wSkin;
    }
    const V deltaY = clamp4(detail * strength * wMid * wSkin * 1.45f, -0.16f, 0.20f);
    const V f = clamp4((y + deltaY) / vmax(y, splat<V>(0.06f)), 0.78f, 1.24f);
    r = cr * f;
    g = cg * f;
    b = cb * f;
}

template <class V>
inline void midtoneFilmGrain(V &r, V &g, V &b, V noiseGreen, float amount)
{
    const V cr = clamp4(r, 0.0f, 1.0f), cg = clamp4(g, 0.0f, 1.0f), cb = clamp4(b, 0.0f, 1.0f);
    const V y = luma4(cr, cg, cb);
    const V w = 4.0f * y * (1.0f - y);
    const V n = (noiseGreen - 0.5f) * amount * w * 2.4f;
    r = clamp4(cr + n, 0.0f, 1.0f);
    g = clamp4(cg + n, 0.0f, 1.0f);
    b = clamp4(cb + n, 0.0f, 1.0f);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace lanes

} // namespace GradingKernels
