// The colour-cube stage of ColorFilters.h: the hottest loop of the engine, so it
// works on four-lane vectors and looks the 8-bit grid offsets up in a table.
#include "platform/imagekit/ColorFilters.h"

#include "platform/imagekit/RowBands.h"
#include "platform/imagekit/SimdSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define IMAGEKIT_FIXED_CUBE 1
#endif

namespace imagekit {

namespace {

typedef float V4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

inline V4 load(const float* p)
{
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

struct Axis {
    int index; // lower grid index, 0...dimension-2
    float frac;
};

inline Axis axis(float v, int dim)
{
    const float s = std::clamp(v, 0.0f, 1.0f) * float(dim - 1);
    const int i = std::min(int(s), dim - 2);
    return {i, s - float(i)};
}

// Trilinear lookup from the lower corner p: lerp along red, then green, then blue.
inline V4 lookupAt(const float* p, int dg, int db, float rf, float gf, float bf)
{
    const V4 fr = V4{} + rf;
    const V4 fg = V4{} + gf;
    const V4 fb = V4{} + bf;
    const V4 c000 = load(p), c100 = load(p + 4);
    const V4 c010 = load(p + dg), c110 = load(p + dg + 4);
    const V4 c001 = load(p + db), c101 = load(p + db + 4);
    const V4 c011 = load(p + db + dg), c111 = load(p + db + dg + 4);
    const V4 c00 = c000 + (c100 - c000) * fr;
    const V4 c10 = c010 + (c110 - c010) * fr;
    const V4 c01 = c001 + (c101 - c001) * fr;
    const V4 c11 = c011 + (c111 - c011) * fr;
    const V4 c0 = c00 + (c10 - c00) * fg;
    const V4 c1 = c01 + (c11 - c01) * fg;
    return c0 + (c1 - c0) * fb;
}

inline V4 lookup(const float* cube, int dim, Axis r, Axis g, Axis b)
{
    return lookupAt(cube + ((b.index * dim + g.index) * dim + r.index) * 4, 4 * dim, 4 * dim * dim, r.frac, g.frac,
                    b.frac);
}

// Per byte value and channel: the float offset of the lower grid corner and the fraction.
using ByteAxis = ByteColorCube::Axis8;

inline std::uint8_t toByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return std::uint8_t(v + 0.5f);
}


// One pixel of a float row through the cube; opaque pixels take the fast path.
inline void cubePixelF(float* p, const float* data, int dim)
{
    const int dg = 4 * dim, db = 4 * dim * dim;
    const float a = p[3];
    if (a == 1.0f) {
        // All three grid positions at once.
        V4 v = load(p);
        v = v < 0.0f ? V4{} : v;
        v = v > 1.0f ? V4{} + 1.0f : v;
        v = v * float(dim - 1);
        I4 i = __builtin_convertvector(v, I4);
        i = i > dim - 2 ? I4{} + (dim - 2) : i;
        const V4 f = v - __builtin_convertvector(i, V4);
        const V4 c = lookupAt(data + i[0] * 4 + i[1] * dg + i[2] * db, dg, db, f[0], f[1], f[2]);
        __builtin_memcpy(p, &c, sizeof c);
    } else if (a > 0.0f) {
        const float inv = 1.0f / a;
        const V4 c = lookup(data, dim, axis(p[0] * inv, dim), axis(p[1] * inv, dim), axis(p[2] * inv, dim));
        const float na = a * c[3];
        p[0] = c[0] * na;
        p[1] = c[1] * na;
        p[2] = c[2] * na;
        p[3] = na;
    } else {
        p[0] = p[1] = p[2] = p[3] = 0.0f;
    }
}

void cubeRowF(float* p, int count, const float* data, int dim)
{
    for (int x = 0; x < count; ++x, p += 4)
        cubePixelF(p, data, dim);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define IMAGEKIT_WIDE_FLOAT_CUBE 1
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef float V8 __attribute__((vector_size(32)));
typedef int I8 __attribute__((vector_size(32)));

// Two opaque pixels per eight-lane vector, each lane doing its four-lane twin's arithmetic.
__attribute__((target("avx2"))) void cubeRowFWide(float* p, int count, const float* data, int dim)
{
    const int dg = 4 * dim, db = 4 * dim * dim;
    const float top = float(dim - 1);
    const int maxIndex = dim - 2;
    const auto pair = [](const float* a, const float* b) {
        V4 lo, hi;
        __builtin_memcpy(&lo, a, sizeof lo);
        __builtin_memcpy(&hi, b, sizeof hi);
        return V8(__builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7));
    };
    int x = 0;
    for (; x + 2 <= count; x += 2, p += 8) {
        if (p[3] != 1.0f || p[7] != 1.0f) {
            cubePixelF(p, data, dim);
            cubePixelF(p + 4, data, dim);
            continue;
        }
        V8 v;
        __builtin_memcpy(&v, p, sizeof v);
        v = v < 0.0f ? V8{} : v;
        v = v > 1.0f ? V8{} + 1.0f : v;
        v = v * top;
        I8 i = __builtin_convertvector(v, I8);
        i = i > maxIndex ? I8{} + maxIndex : i;
        const V8 f = v - __builtin_convertvector(i, V8);
        const float* a = data + i[0] * 4 + i[1] * dg + i[2] * db;
        const float* b = data + i[4] * 4 + i[5] * dg + i[6] * db;
        const V8 fr = __builtin_shufflevector(f, f, 0, 0, 0, 0, 4, 4, 4, 4);
        const V8 fg = __builtin_shufflevector(f, f, 1, 1, 1, 1, 5, 5, 5, 5);
        const V8 fb = __builtin_shufflevector(f, f, 2, 2, 2, 2, 6, 6, 6, 6);
        const V8 c000 = pair(a, b), c100 = pair(a + 4, b + 4);
        const V8 c010 = pair(a + dg, b + dg), c110 = pair(a + dg + 4, b + dg + 4);
        const V8 c001 = pair(a + db, b + db), c101 = pair(a + db + 4, b + db + 4);
        const V8 c011 = pair(a + db + dg, b + db + dg), c111 = pair(a + db + dg + 4, b + db + dg + 4);
        const V8 c00 = c000 + (c100 - c000) * fr;
        const V8 c10 = c010 + (c110 - c010) * fr;
        const V8 c01 = c001 + (c101 - c001) * fr;
        const V8 c11 = c011 + (c111 - c011) * fr;
        const V8 c0 = c00 + (c10 - c00) * fg;
        const V8 c1 = c01 + (c11 - c01) * fg;
        const V8 c = c0 + (c1 - c0) * fb;
        __builtin_memcpy(p, &c, sizeof c);
    }
    if (x < count)
        cubePixelF(p, data, dim);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void cubeRows8(Rgba8View pixels, const float* data, int dim, const ByteAxis (*table)[256], int begin, int end)
{
    const auto look = [&](Axis r, Axis g, Axis b) { return lookup(data, dim, r, g, b); };
    const int dg = 4 * dim, db = 4 * dim * dim;
    const V4 scale = V4{} + 255.0f;
    // Rounded and clamped four lanes at once; NaN-free input (cube values are finite).
    const auto storeBytes = [](std::uint8_t* p, V4 c) {
        c = c + 0.5f;
        c = c < 0.0f ? V4{} : c;
        c = c > 255.0f ? V4{} + 255.0f : c;
        const I4 i = __builtin_convertvector(c, I4);
        const std::uint32_t packed = std::uint32_t(i[0]) | std::uint32_t(i[1]) << 8 | std::uint32_t(i[2]) << 16
            | std::uint32_t(i[3]) << 24;
        __builtin_memcpy(p, &packed, 4);
    };
    for (int y = begin; y < end; ++y) {
        std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 4) {
            const int a = p[3];
            if (a == 255) {
                const ByteAxis& r = table[0][p[0]];
                const ByteAxis& g = table[1][p[1]];
                const ByteAxis& b = table[2][p[2]];
                storeBytes(p, lookupAt(data + r.offset + g.offset + b.offset, dg, db, r.frac, g.frac, b.frac) * scale);
            } else if (a > 0) {
                const float af = a / 255.0f;
                const float inv = 1.0f / af;
                const V4 c = look(axis(p[0] / 255.0f * inv, dim), axis(p[1] / 255.0f * inv, dim),
                                  axis(p[2] / 255.0f * inv, dim));
                const float na = af * std::clamp(c[3], 0.0f, 1.0f);
                const std::uint8_t nb = toByte(na * 255.0f);
                p[0] = std::min(toByte(c[0] * na * 255.0f), nb);
                p[1] = std::min(toByte(c[1] * na * 255.0f), nb);
                p[2] = std::min(toByte(c[2] * na * 255.0f), nb);
                p[3] = nb;
            }
        }
    }
}

#ifdef IMAGEKIT_FIXED_CUBE
#if defined(__GNUC__) && !defined(__clang__)
// 256-bit values only pass between functions built for AVX2.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
// Opaque 8-bit pixels through a 16-bit copy of the cube: entries are value x 255 x
// 128 and fractions Q15, so one 128-bit register holds two corners neighbouring
// along red and the rounding multiply-high does a lerp on eight lanes. The
// error stays below 1/100 of a byte level.
using FixedAxis = ByteColorCube::AxisFixed;

bool hasSsse3()
{
    static const bool supported = __builtin_cpu_supports("ssse3");
    return supported;
}

// The 16-bit cube, or empty when an entry lies outside 0...1 (interpolating
// clamped entries would differ from clamping the interpolation).
std::vector<short> fixedCube(const std::vector<float>& data)
{
    std::vector<short> fixed(data.size() + 8, 0); // padding: the pair load may read one entry past the end
    bool inRange = true;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const float v = data[i];
        inRange &= v >= 0.0f && v <= 1.0f;
        const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        // Rounded half up, as std::lround does for these non-negative values: x + 0.5 is exact in double.
        fixed[i] = short(int(double(c * 255.0f * 128.0f) + 0.5));
    }
    if (!inRange)
        return {};
    return fixed;
}

// Not inlined: the wide loop only falls back to it for a partly transparent pair, and its float
// lookup would take the wide loop's registers.
__attribute__((target("ssse3"), noinline)) void cubeRowsFixed(Rgba8View pixels, const short* cube, int dim,
                                                    const FixedAxis (*table)[256], const float* data, int begin,
                                                    int end)
{
    const int dg = 4 * dim, db = 4 * dim * dim;
    const __m128i half = _mm_set1_epi16(64);
    for (int y = begin; y < end; ++y) {
        std::uint8_t* p = pixels.row(y);
        for (int x = 0; x < pixels.width; ++x, p += 4) {
            const int a = p[3];
            if (a == 255) {
                const FixedAxis& r = table[0][p[0]];
                const FixedAxis& g = table[1][p[1]];
                const FixedAxis& b = table[2][p[2]];
                const short* c = cube + r.offset + g.offset + b.offset;
                const __m128i c00 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
                const __m128i c10 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + dg));
                const __m128i c01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + db));
                const __m128i c11 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + db + dg));
                const __m128i fg = _mm_set1_epi16(g.frac);
                const __m128i fb = _mm_set1_epi16(b.frac);
                const __m128i g0 = _mm_add_epi16(c00, _mm_mulhrs_epi16(_mm_sub_epi16(c10, c00), fg));
                const __m128i g1 = _mm_add_epi16(c01, _mm_mulhrs_epi16(_mm_sub_epi16(c11, c01), fg));
                const __m128i e = _mm_add_epi16(g0, _mm_mulhrs_epi16(_mm_sub_epi16(g1, g0), fb));
                const __m128i upper = _mm_srli_si128(e, 8);
                const __m128i v = _mm_add_epi16(e, _mm_mulhrs_epi16(_mm_sub_epi16(upper, e), _mm_set1_epi16(r.frac)));
                const __m128i bytes = _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(v, half), 7), v);
                const int packed = _mm_cvtsi128_si32(bytes);
                __builtin_memcpy(p, &packed, 4);
            } else if (a > 0) {
                const float af = a / 255.0f;
                const float inv = 1.0f / af;
                const V4 col = lookup(data, dim, axis(p[0] / 255.0f * inv, dim), axis(p[1] / 255.0f * inv, dim),
                                      axis(p[2] / 255.0f * inv, dim));
                const float na = af * std::clamp(col[3], 0.0f, 1.0f);
                const std::uint8_t nb = toByte(na * 255.0f);
                p[0] = std::min(toByte(col[0] * na * 255.0f), nb);
                p[1] = std::min(toByte(col[1] * na * 255.0f), nb);
                p[2] = std::min(toByte(col[2] * na * 255.0f), nb);
                p[3] = nb;
            }
        }
    }
}

// Eight entries from a in the low half, eight from b in the high half.
__attribute__((target("avx2"))) inline __m256i pairOf(const short* a, const short* b)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), 1);
}

__attribute__((target("avx2"))) inline __m256i fractionsOf(short a, short b)
{
    return _mm256_set_m128i(_mm_set1_epi16(b), _mm_set1_epi16(a));
}

// cubeRowsFixed on two opaque pixels, one in each 128-bit half: the same integer steps, so the
// same bytes. Returns both pixels' bytes, the first in the low 32 bits.
__attribute__((target("avx2"))) inline std::uint64_t fixedPair(const std::uint8_t* p, const short* cube, int dg,
                                                               int db, const FixedAxis (*table)[256])
{
    const FixedAxis &r0 = table[0][p[0]], &g0 = table[1][p[1]], &b0 = table[2][p[2]];
    const FixedAxis &r1 = table[0][p[4]], &g1 = table[1][p[5]], &b1 = table[2][p[6]];
    const short* c0 = cube + r0.offset + g0.offset + b0.offset;
    const short* c1 = cube + r1.offset + g1.offset + b1.offset;
    const __m256i c00 = pairOf(c0, c1), c10 = pairOf(c0 + dg, c1 + dg);
    const __m256i c01 = pairOf(c0 + db, c1 + db), c11 = pairOf(c0 + db + dg, c1 + db + dg);
    const __m256i fg = fractionsOf(g0.frac, g1.frac), fb = fractionsOf(b0.frac, b1.frac);
    const __m256i e0 = _mm256_add_epi16(c00, _mm256_mulhrs_epi16(_mm256_sub_epi16(c10, c00), fg));
    const __m256i e1 = _mm256_add_epi16(c01, _mm256_mulhrs_epi16(_mm256_sub_epi16(c11, c01), fg));
    const __m256i e = _mm256_add_epi16(e0, _mm256_mulhrs_epi16(_mm256_sub_epi16(e1, e0), fb));
    const __m256i upper = _mm256_srli_si256(e, 8);
    const __m256i v =
        _mm256_add_epi16(e, _mm256_mulhrs_epi16(_mm256_sub_epi16(upper, e), fractionsOf(r0.frac, r1.frac)));
    const __m256i bytes = _mm256_packus_epi16(_mm256_srai_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(64)), 7), v);
    return std::uint32_t(_mm256_extract_epi32(bytes, 0)) | std::uint64_t(std::uint32_t(_mm256_extract_epi32(bytes, 4))) << 32;
}

// Whether the four pixels at p are opaque.
__attribute__((target("avx2"))) inline bool fourOpaque(const std::uint8_t* p)
{
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(0x00FFFFFF));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_set1_epi32(-1))) == 0xFFFF;
}

// Four opaque pixels per step, as two independent pairs whose loads and lerps overlap; elsewhere
// pair by pair, a partly transparent pair through cubeRowsFixed.
__attribute__((target("avx2"))) void cubeRowsFixedWide(Rgba8View pixels, const short* cube, int dim,
                                                       const FixedAxis (*table)[256], const float* data,
                                                       int begin, int end)
{
    const int dg = 4 * dim, db = 4 * dim * dim;
    for (int y = begin; y < end; ++y) {
        std::uint8_t* p = pixels.row(y);
        int x = 0;
        while (x + 2 <= pixels.width) {
            if (x + 4 <= pixels.width && fourOpaque(p)) {
                const std::uint64_t first = fixedPair(p, cube, dg, db, table);
                const std::uint64_t second = fixedPair(p + 8, cube, dg, db, table);
                __builtin_memcpy(p, &first, 8);
                __builtin_memcpy(p + 8, &second, 8);
                x += 4;
                p += 16;
                continue;
            }
            if (p[3] != 255 || p[7] != 255) {
                cubeRowsFixed(Rgba8View{p, 2, 1, 8}, cube, dim, table, data, 0, 1);
            } else {
                const std::uint64_t pair = fixedPair(p, cube, dg, db, table);
                __builtin_memcpy(p, &pair, 8);
            }
            x += 2;
            p += 8;
        }
        if (x < pixels.width)
            cubeRowsFixed(Rgba8View{p, 1, 1, 4}, cube, dim, table, data, 0, 1);
    }
}
#endif

} // namespace

void applyColorCube(float* pixels, int count, const ColorCube& cube)
{
    if (!pixels || count <= 0 || !cube.isValid())
        return;
#ifdef IMAGEKIT_WIDE_FLOAT_CUBE
    if (SimdSupport::avx2())
        return cubeRowFWide(pixels, count, cube.data->data(), cube.dimension);
#endif
    cubeRowF(pixels, count, cube.data->data(), cube.dimension);
}

FloatImage applyColorCube(FloatImage image, const ColorCube& cube)
{
    if (image.channels() != 4 || !cube.isValid())
        return image;
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            applyColorCube(image.row(y), image.width(), cube);
    });
    return image;
}

std::shared_ptr<const ByteColorCube> ByteColorCube::shared(const ColorCube& cube)
{
    if (!cube.isValid())
        return nullptr;
    static std::mutex mutex;
    static std::shared_ptr<const ByteColorCube> last;
    {
        std::lock_guard lock(mutex);
        if (last && last->isFor(cube))
            return last;
    }
    // Prepared outside the lock; two threads meeting a new cube at once both prepare it.
    auto prepared = std::make_shared<const ByteColorCube>(cube);
    std::lock_guard lock(mutex);
    last = prepared;
    return prepared;
}

ByteColorCube::ByteColorCube(const ColorCube& cube)
{
    if (!cube.isValid())
        return;
    m_data = cube.data;
    m_dimension = cube.dimension;
    const int dim = cube.dimension;
    const int strides[3] = {4, 4 * dim, 4 * dim * dim};
#ifdef IMAGEKIT_FIXED_CUBE
    if (hasSsse3())
        m_fixed = fixedCube(*cube.data);
    if (!m_fixed.empty()) {
        for (int v = 0; v < 256; ++v) {
            const Axis a = axis(v / 255.0f, dim);
            const short q = short(std::min(std::lround(a.frac * 32768.0f), 32767L));
            for (int c = 0; c < 3; ++c)
                m_fixedTable[c][v] = {a.index * strides[c], q};
        }
        return;
    }
#endif
    for (int v = 0; v < 256; ++v) {
        const Axis a = axis(v / 255.0f, dim);
        for (int c = 0; c < 3; ++c)
            m_table[c][v] = {a.index * strides[c], a.frac};
    }
}

void ByteColorCube::apply(Rgba8View pixels, int begin, int end) const
{
    if (!isValid() || pixels.isNull())
        return;
    const float* data = m_data->data();
#ifdef IMAGEKIT_FIXED_CUBE
    if (!m_fixed.empty()) {
        if (SimdSupport::avx2())
            cubeRowsFixedWide(pixels, m_fixed.data(), m_dimension, m_fixedTable, data, begin, end);
        else
            cubeRowsFixed(pixels, m_fixed.data(), m_dimension, m_fixedTable, data, begin, end);
        return;
    }
#endif
    cubeRows8(pixels, data, m_dimension, m_table, begin, end);
}

void applyColorCube(Rgba8View pixels, const ColorCube& cube)
{
    if (pixels.isNull() || !cube.isValid())
        return;
    const std::shared_ptr<const ByteColorCube> prepared = ByteColorCube::shared(cube);
    forEachRowBand(pixels.height, [&](int begin, int end) { prepared->apply(pixels, begin, end); });
}

Image applyColorCube(Image image, const ColorCube& cube)
{
    applyColorCube(image.view(), cube);
    return image;
}

} // namespace imagekit
