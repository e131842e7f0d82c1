#include "platform/imagekit/NoiseGenerator.h"

#include "platform/imagekit/RowBands.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define IMAGEKIT_WIDE_NOISE 1
#endif

namespace imagekit {

namespace {

// A position hash (SplitMix64 finaliser) gives noise without a stored texture,
// so any offset is as cheap as none.
inline std::uint64_t mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr float kUnit = 1.0f / 65536.0f;

#ifdef IMAGEKIT_WIDE_NOISE
// The low 64 bits of a product, from 32-bit multiplies.
__attribute__((target("avx2"))) inline __m256i mul64(__m256i a, __m256i b)
{
    const __m256i lo = _mm256_mul_epu32(a, b);
    const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(a, 32), b),
                                           _mm256_mul_epu32(a, _mm256_srli_epi64(b, 32)));
    return _mm256_add_epi64(lo, _mm256_slli_epi64(cross, 32));
}

// The same hash on four columns at once; returns the first column left for one at a time.
__attribute__((target("avx2"))) int noiseRowWide(std::uint64_t fy, int ox, int width, int shift, float* out)
{
    const __m256i golden = _mm256_set1_epi64x(std::int64_t(0x9E3779B97F4A7C15ull));
    const __m256i m1 = _mm256_set1_epi64x(std::int64_t(0xBF58476D1CE4E5B9ull));
    const __m256i m2 = _mm256_set1_epi64x(std::int64_t(0x94D049BB133111EBull));
    const __m256i row = _mm256_set1_epi64x(std::int64_t(fy));
    const __m256i low16 = _mm256_set1_epi64x(0xFFFF);
    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i steps = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i count = _mm_cvtsi32_si128(shift);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        // Column offsets wrap as 32-bit unsigned values, as in the scalar form.
        const __m128i fx = _mm_add_epi32(_mm_set1_epi32(x - ox), steps);
        __m256i z = _mm256_or_si256(row, _mm256_cvtepu32_epi64(fx));
        z = _mm256_add_epi64(z, golden);
        z = mul64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), m1);
        z = mul64(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), m2);
        z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
        const __m256i v = _mm256_and_si256(_mm256_srl_epi64(z, count), low16);
        const __m128i v32 = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(v, pack));
        _mm_storeu_ps(out + x, _mm_mul_ps(_mm_cvtepi32_ps(v32), _mm_set1_ps(kUnit)));
    }
    return x;
}
#endif

} // namespace

void randomGeneratorRow(int y, int width, QPoint offset, int channel, float* out)
{
    const std::uint64_t fy = std::uint64_t(std::uint32_t(y - offset.y())) << 32;
    const int shift = 16 * channel;
    int x = 0;
#ifdef IMAGEKIT_WIDE_NOISE
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        x = noiseRowWide(fy, offset.x(), width, shift, out);
#endif
    for (; x < width; ++x) {
        const std::uint64_t fx = std::uint32_t(x - offset.x());
        out[x] = float((mix(fy | fx) >> shift) & 0xFFFF) * kUnit;
    }
}

// Table row r holds field row r - (kOffsetsY - 1), column i field column i - (kOffsetsX - 1).
NoiseTable::NoiseTable(int width, int height, int channel)
    : m_width(width)
    , m_height(height)
    , m_channel(channel)
    , m_stride(width + kOffsetsX - 1)
    , m_levels(new std::uint16_t[std::size_t(m_stride) * std::size_t(height + kOffsetsY - 1)])
{
}

void NoiseTable::fill(int beginRow, int endRow)
{
    std::unique_ptr<float[]> values(new float[std::size_t(m_stride)]);
    for (int r = beginRow; r < endRow; ++r) {
        randomGeneratorRow(r, m_stride, QPoint(kOffsetsX - 1, kOffsetsY - 1), m_channel, values.get());
        std::uint16_t* levels = &m_levels[std::size_t(r) * m_stride];
        for (int i = 0; i < m_stride; ++i)
            levels[i] = std::uint16_t(values[i] * 65536.0f); // a level times 2^-16, so exact
    }
}

void NoiseTable::row(int y, QPoint offset, float* out) const
{
    const int ox = offset.x(), oy = offset.y();
    if (ox < 0 || ox >= kOffsetsX || oy < 0 || oy >= kOffsetsY || y < 0 || y >= m_height) {
        randomGeneratorRow(y, m_width, offset, m_channel, out);
        return;
    }
    const std::uint16_t* levels = &m_levels[std::size_t(y - oy + kOffsetsY - 1) * m_stride + (kOffsetsX - 1 - ox)];
    for (int x = 0; x < m_width; ++x)
        out[x] = float(levels[x]) * kUnit;
}

FloatImage randomGenerator(QSize size, QPoint offset)
{
    if (size.isEmpty())
        return {};
    FloatImage out(size.width(), size.height(), 4);
    forEachRowBand(size.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* p = out.row(y);
            const std::uint64_t fy = std::uint32_t(y - offset.y());
            for (int x = 0; x < size.width(); ++x, p += 4) {
                const std::uint64_t fx = std::uint32_t(x - offset.x());
                const std::uint64_t h = mix((fy << 32) | fx);
                p[0] = float(h & 0xFFFF) * kUnit;
                p[1] = float((h >> 16) & 0xFFFF) * kUnit;
                p[2] = float((h >> 32) & 0xFFFF) * kUnit;
                p[3] = float((h >> 48) & 0xFFFF) * kUnit;
            }
        }
    });
    return out;
}

} // namespace imagekit
