#include "services/GradingRenderer.h"

#include "platform/imagekit/BufferPool.h"
#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/NoiseGenerator.h"
#include "platform/imagekit/SimdSupport.h"
#include "platform/imagekit/SpatialFilters.h"
#include "services/BandScheduler.h"
#include "services/GradingKernels.h"

#include <opencv2/core/utility.hpp>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(__GNUC__) && !defined(__clang__)
// Eight-lane values only pass between functions inlined into the AVX2 band passes.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

using namespace imagekit;
namespace K = GradingKernels;

namespace {

// Upper bound for one band's float buffer; a few of them live per thread.
constexpr double kBandBufferBytes = 8.0 * 1024 * 1024;
// Bands per image: two for each of eight threads balances them, and each band recomputes its halo,
// so more would only add work.
constexpr int kTargetBands = 16;

inline std::uint8_t toByte(float v)
{
    return std::uint8_t(K::clampf(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

using K::lanes::I4;
using K::lanes::V4;

#if defined(__clang__)
#define GRADING_SHUFFLE2(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
#define GRADING_SHUFFLE2(a, b, i, j, k, l) __builtin_shuffle(a, b, I4{i, j, k, l})
#endif

using K::lanes::I8;
using K::lanes::MaskOf;
using K::lanes::V8;

template <class V>
constexpr int kLanes = int(sizeof(V) / sizeof(float));

template <class V = V4>
inline V loadV(const float *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline V4 loadV4(const float *p) { return loadV<V4>(p); }

inline V8 join(V4 lo, V4 hi) { return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7); }
inline V4 lowHalf(V8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
inline V4 highHalf(V8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }

// Four RGBA float pixels to one vector per channel, and back.
inline void loadPixels(const float *p, V4 &r, V4 &g, V4 &b, V4 &a)
{
    const V4 p0 = loadV4(p), p1 = loadV4(p + 4), p2 = loadV4(p + 8), p3 = loadV4(p + 12);
    const V4 t0 = GRADING_SHUFFLE2(p0, p1, 0, 4, 1, 5), t1 = GRADING_SHUFFLE2(p2, p3, 0, 4, 1, 5);
    const V4 t2 = GRADING_SHUFFLE2(p0, p1, 2, 6, 3, 7), t3 = GRADING_SHUFFLE2(p2, p3, 2, 6, 3, 7);
    r = GRADING_SHUFFLE2(t0, t1, 0, 1, 4, 5);
    g = GRADING_SHUFFLE2(t0, t1, 2, 3, 6, 7);
    b = GRADING_SHUFFLE2(t2, t3, 0, 1, 4, 5);
    a = GRADING_SHUFFLE2(t2, t3, 2, 3, 6, 7);
}

inline void storePixels(float *p, V4 r, V4 g, V4 b, V4 a);

inline void loadPixels(const float *p, V8 &r, V8 &g, V8 &b, V8 &a)
{
    V4 r0, g0, b0, a0, r1, g1, b1, a1;
    loadPixels(p, r0, g0, b0, a0);
    loadPixels(p + 16, r1, g1, b1, a1);
    r = join(r0, r1);
    g = join(g0, g1);
    b = join(b0, b1);
    a = join(a0, a1);
}

inline void storePixels(float *p, V8 r, V8 g, V8 b, V8 a)
{
    storePixels(p, lowHalf(r), lowHalf(g), lowHalf(b), lowHalf(a));
    storePixels(p + 16, highHalf(r), highHalf(g), highHalf(b), highHalf(a));
}

inline void storePixels(float *p, V4 r, V4 g, V4 b, V4 a)
{
    const V4 t0 = GRADING_SHUFFLE2(r, g, 0, 4, 1, 5), t1 = GRADING_SHUFFLE2(b, a, 0, 4, 1, 5);
    const V4 t2 = GRADING_SHUFFLE2(r, g, 2, 6, 3, 7), t3 = GRADING_SHUFFLE2(b, a, 2, 6, 3, 7);
    const V4 p0 = GRADING_SHUFFLE2(t0, t1, 0, 1, 4, 5), p1 = GRADING_SHUFFLE2(t0, t1, 2, 3, 6, 7);
    const V4 p2 = GRADING_SHUFFLE2(t2, t3, 0, 1, 4, 5), p3 = GRADING_SHUFFLE2(t2, t3, 2, 3, 6, 7);
    std::memcpy(p, &p0, sizeof p0);
    std::memcpy(p + 4, &p1, sizeof p1);
    std::memcpy(p + 8, &p2, sizeof p2);
    std::memcpy(p + 12, &p3, sizeof p3);
}

template <class I = I4>
inline I loadBytes(const std::uint8_t *p)
{
    I v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class I>
struct FloatLanes;
template <>
struct FloatLanes<I4> {
    using type = V4;
};
template <>
struct FloatLanes<I8> {
    using type = V8;
};

// Channel c of packed RGBA8 pixels as floats; the product is within an
// ulp of the byte table's division, and 255 still maps to exactly 1.
template <class I>
inline typename FloatLanes<I>::type byteChannel(I px, int c)
{
    return __builtin_convertvector((px >> (8 * c)) & 0xFF, typename FloatLanes<I>::type) * (1.0f / 255.0f);
}

template <class V>
inline MaskOf<V> toBytes(V v)
{
    return __builtin_convertvector(K::lanes::clamp4(v, 0.0f, 1.0f) * 255.0f + 0.5f, MaskOf<V>);
}

// finalPixel for a vector of pixels: colour capped at the source alpha, alpha kept.
template <class V>
inline MaskOf<V> finalBytes(MaskOf<V> src, V r, V g, V b)
{
    const V a = byteChannel(src, 3);
    return toBytes(K::lanes::vmin(r, a)) | toBytes(K::lanes::vmin(g, a)) << 8 | toBytes(K::lanes::vmin(b, a)) << 16
           | (src & ~0xFFFFFF);
}
template <class V>
inline void finalPixels(std::uint8_t *o, MaskOf<V> src, V r, V g, V b)
{
    const MaskOf<V> packed = finalBytes(src, r, g, b);
    std::memcpy(o, &packed, sizeof packed);
}

// body(L{}, x) for groups of pixels from the row's start: eight lanes while they fit
// (when V is eight wide), then four; returns the first column left for one at a time.
template <class V, class Body>
inline int forLanes(int w, Body &&body)
{
    int x = 0;
    if constexpr (kLanes<V> == 8)
        for (; x + 8 <= w; x += 8)
            body(V8{}, x);
    for (; x + 4 <= w; x += 4)
        body(V4{}, x);
    return x;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRADING_WIDE_LANES 1
// out[x] = t[x0[x]] + (t[x0[x] + 1] - t[x0[x]]) x wx[x], eight columns at a time, for each of `channels`
// rows t (stride apart) into rows of out (w apart): each group of eight reads the eight small columns from
// its first one, base[g], and picks its own with lane[x] = x0[x] - base[g]; the channels share the picks
// and weights. t is padded with its last value, so t[x0 + 1] is the clamped upper column at the right edge.
template <int channels>
__attribute__((target("avx2"))) void spreadRows(const float *t, int stride, const int *base, const int *lane,
                                                 const float *wx, float *out, int w)
{
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lane + x));
        const __m256 weight = _mm256_loadu_ps(wx + x);
        const int from = base[x / 8];
        for (int c = 0; c < channels; ++c) {
            const float *tc = t + std::size_t(c) * stride + from;
            const __m256 lo = _mm256_permutevar8x32_ps(_mm256_loadu_ps(tc), pick);
            const __m256 hi = _mm256_permutevar8x32_ps(_mm256_loadu_ps(tc + 1), pick);
            _mm256_storeu_ps(out + std::size_t(c) * w + x, _mm256_add_ps(lo, _mm256_mul_ps(_mm256_sub_ps(hi, lo), weight)));
        }
    }
    for (; x < w; ++x)
        for (int c = 0; c < channels; ++c) {
            const float *tc = t + std::size_t(c) * stride + base[x / 8] + lane[x];
            out[std::size_t(c) * w + x] = tc[0] + (tc[1] - tc[0]) * wx[x];
        }
}
#endif

// Bilinear enlargement of a small image to the full size, one output row at a
// time: pixel centres aligned, edges repeated. Output columns come in runs that
// share their two small columns, so each run reads its pair once; on eight lanes
// each group of eight columns picks its pairs out of eight neighbouring small columns.
class Upsampler {
public:
    Upsampler() = default;
    Upsampler(const FloatImage *small, int outWidth, int outHeight)
        : Upsampler(small->width(), small->height(), outWidth, outHeight)
    {
        // The small image's colour channels as planes, so each output row's vertical step runs along
        // contiguous columns.
        const int sw = m_sw, sh = m_sh, sc = small->channels(), planes = std::min(sc, 3);
        m_planes.reset(new float[std::size_t(planes) * sh * sw]);
        for (int c = 0; c < planes; ++c)
            for (int y = 0; y < sh; ++y) {
                const float *p = small->row(y);
                float *q = &m_planes[(std::size_t(c) * sh + y) * sw];
                for (int x = 0; x < sw; ++x)
                    q[x] = p[x * sc + c];
            }
    }
    // From a small image already in planes: plane c's row y starts at (c x smallHeight + y) x smallWidth.
    Upsampler(std::unique_ptr<float[]> planes, int smallWidth, int smallHeight, int outWidth, int outHeight)
        : Upsampler(smallWidth, smallHeight, outWidth, outHeight)
    {
        m_planes = std::move(planes);
    }

    bool isNull() const { return m_sw == 0; }

private:
    Upsampler(int sw, int sh, int outWidth, int outHeight)
        : m_sw(sw)
        , m_sh(sh)
        , m_outHeight(outHeight)
        , m_wx(outWidth)
        , m_lane(outWidth)
        , m_base((outWidth + 7) / 8)
    {
        for (int x = 0; x < outWidth; ++x) {
            const double u = std::clamp((x + 0.5) * sw / outWidth - 0.5, 0.0, double(sw - 1));
            const int x0 = int(u);
            m_wx[x] = float(u - x0);
            if (x % 8 == 0)
                m_base[x / 8] = x0;
            m_lane[x] = x0 - m_base[x / 8];
            // An enlargement moves at most one small column per output column; a reduction may not fit.
            m_picks &= m_lane[x] < 8;
            if (m_runs.empty() || m_runs.back().x0 != x0)
                m_runs.push_back({x0, std::min(x0 + 1, sw - 1), x});
        }
        m_runs.push_back({0, 0, outWidth});
    }

public:
    // `channels` leading channels of output row y into out, one plane of width
    // floats per channel.
    template <class V>
    void row(int y, int channels, std::vector<float> &scratch, float *out) const
    {
        constexpr bool wide = sizeof(V) == 32;
        if (channels == 3)
            rowOf<3, wide>(y, scratch, out);
        else
            rowOf<1, wide>(y, scratch, out);
    }

private:
    struct Run {
        int x0, x1; // the small columns
        int begin;  // first output column; the run ends where the next begins
    };

    // Beyond each plane's small columns: room for a group's eight loads, filled with the last column.
    static constexpr int kPad = 8;

    template <int channels, bool wide>
    void rowOf(int y, std::vector<float> &scratch, float *out) const
    {
        const int sw = m_sw, sh = m_sh;
        const double v = std::clamp((y + 0.5) * sh / m_outHeight - 0.5, 0.0, double(sh - 1));
        const int y0 = int(v), y1 = std::min(y0 + 1, sh - 1);
        const float wy = float(v - y0);
        const int stride = sw + kPad;
        scratch.resize(std::size_t(stride) * channels);
        for (int c = 0; c < channels; ++c) {
            const float *a = &m_planes[(std::size_t(c) * sh + y0) * sw];
            const float *b = &m_planes[(std::size_t(c) * sh + y1) * sw];
            float *t = &scratch[std::size_t(c) * stride];
            using L = std::conditional_t<wide, V8, V4>;
            int x = 0;
            for (; x + kLanes<L> <= sw; x += kLanes<L>) {
                const L lo = loadV<L>(a + x), hi = loadV<L>(b + x);
                const L v = lo + (hi - lo) * wy;
                std::memcpy(t + x, &v, sizeof v);
            }
            for (; x < sw; ++x)
                t[x] = a[x] + (b[x] - a[x]) * wy;
            std::fill_n(t + sw, kPad, t[sw - 1]);
        }
        const int w = int(m_wx.size());
        const float *wx = m_wx.data();
#ifdef GRADING_WIDE_LANES
        if constexpr (wide) {
            if (m_picks) {
                spreadRows<channels>(scratch.data(), stride, m_base.data(), m_lane.data(), wx, out, w);
                return;
            }
        }
#endif
        for (int c = 0; c < channels; ++c) {
            const float *t = &scratch[std::size_t(c) * stride];
            float *o = out + std::size_t(c) * w;
            for (std::size_t i = 0; i + 1 < m_runs.size(); ++i) {
                const float lo = t[m_runs[i].x0], step = t[m_runs[i].x1] - lo;
                for (int x = m_runs[i].begin, end = m_runs[i + 1].begin; x < end; ++x)
                    o[x] = lo + step * wx[x];
            }
        }
    }

    int m_sw = 0, m_sh = 0; // the small image's size
    int m_outHeight = 0;
    std::unique_ptr<float[]> m_planes; // the small image's first channels, plane by plane
    std::vector<float> m_wx;
    std::vector<int> m_lane; // x0 of each column less its group's base
    std::vector<int> m_base; // x0 of each group's first column
    bool m_picks = true;     // every group's columns lie within eight of its base
    std::vector<Run> m_runs; // ends with a sentinel at the output width
};

// Runs a band with OpenCV's parallel region marked busy, so kit filters called
// inside stay on this thread instead of spreading over a second pool.
void runSerialRegion(const std::function<void()> &body)
{
    std::exception_ptr failure;
    cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range &) {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

// Band buffers for one still, one per thread that works on it, unmapped when the still is done:
// kept per thread, a 12 MP grade would leave some 35 MB on each of them.
class StillScratch {
public:
    FilterScratch &forThisThread()
    {
        const std::thread::id me = std::this_thread::get_id();
        std::lock_guard lock(m_mutex);
        for (auto &[id, scratch] : m_held)
            if (id == me)
                return *scratch;
        m_held.emplace_back(me, std::make_unique<FilterScratch>());
        return *m_held.back().second;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, std::unique_ptr<FilterScratch>>> m_held;
};

// Beyond a 1080p frame a grade is a still: its band buffers are not kept per thread.
constexpr std::size_t kKeptPixels = std::size_t(1920) * 1088;

struct Context {
    const GradingPlan &plan;
    ConstRgba8View src;
    int width = 0;
    int height = 0;
    GradingRenderer::Layout layout;

    // White balance and exposure folded into one matrix.
    bool hasPreMatrix = false;
    std::array<float, 9> preMatrix{};
    float byteToFloat[256];

    Upsampler referenceUp;
    FloatImage backgroundMask;
    Upsampler maskUp;
    float eraseAmount = 0;

    ColorCube cube;
    std::shared_ptr<const ByteColorCube> byteCube; // when the plan looks up bytes
    int splitColumns = 0;

    int glowWidth = 0, glowHeight = 0;
    // Sums per glow cell (kCellSums each), a row of cells cleared by the band that sums its first row.
    std::unique_ptr<double[]> glowSums;
    std::unique_ptr<std::int32_t[]> glowFixedSums; // the same from a look in bytes, in units of kGlowUnit
    std::vector<int> glowCellOfColumn;
    Upsampler glowUp;

    // The look before halation, when a dissolve needs both; every byte is written before it is read.
    std::uint8_t *lookBytes = nullptr;
    BufferPool::Lease ownedLookBytes;
    std::unique_ptr<StillScratch> stillScratch; // for stills, else the thread's own
    std::shared_ptr<const NoiseTable> grainTable; // frames: the grain's noise of this size, read not hashed
    Rgba8View out;

    explicit Context(const GradingPlan &p) : plan(p)
    {
        for (int i = 0; i < 256; ++i)
            byteToFloat[i] = i / 255.0f;
    }

    // One source pixel as working floats, with white balance and exposure applied.
    void loadPixel(const std::uint8_t *s, float *dst) const
    {
        const float r = byteToFloat[s[0]], g = byteToFloat[s[1]], b = byteToFloat[s[2]];
        if (hasPreMatrix) {
            const float *m = preMatrix.data();
            dst[0] = m[0] * r + m[1] * g + m[2] * b;
            dst[1] = m[3] * r + m[4] * g + m[5] * b;
            dst[2] = m[6] * r + m[7] * g + m[8] * b;
        } else {
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
        }
        dst[3] = byteToFloat[s[3]];
    }

    void finalPixel(std::uint8_t *o, const std::uint8_t *s, float r, float g, float b) const
    {
        // Colour never exceeds alpha, so the premultiplied result stays valid.
        const float a = byteToFloat[s[3]];
        o[0] = toByte(std::min(r, a));
        o[1] = toByte(std::min(g, a));
        o[2] = toByte(std::min(b, a));
        o[3] = s[3];
    }

    // The grain's noise for row y.
    void grainRow(int y, QPoint offset, float *noise) const
    {
        if (grainTable)
            grainTable->row(y, offset, noise);
        else
            randomGeneratorRow(y, width, offset, 1, noise);
    }

    void copySplit(int y) const
    {
        if (splitColumns <= 0)
            return;
        std::copy_n(src.row(y), std::size_t(splitColumns) * 4, out.row(y));
    }
};

// Slots of a thread's band buffers (bandScratch): the frame's reference is blurred on the calling
// thread before its bands start.
enum BandSlot { kWorkSlot, kLumaSlot, kBlurSlot, kReferenceSlot, kGlowSlot, kGlowBlurSlot };
static_assert(kGlowBlurSlot < FilterScratch::kSlots);
FilterScratch &bandScratch(Context &ctx);

// A small image's blur (the shadow reference, the glow strips): the kit's row blur gives OpenCV's
// bits where the processor fuses multiply-adds (both do then), and with these wide kernels it
// takes a fraction of the time; elsewhere OpenCV's own.
FloatImage smallImageBlur(FloatImage image, double sigma, FilterScratch &scratch, BandSlot slot)
{
    return SimdSupport::fma() ? gaussianBlur(image, sigma, scratch, slot) : gaussianBlur(std::move(image), sigma);
}

// The grain's noise tables of the last two frame sizes (live frames and a recording's may
// alternate), made on a size's first frame.
std::shared_ptr<const NoiseTable> grainTableFor(int width, int height, BandScheduler &scheduler)
{
    static std::mutex mutex;
    static std::array<std::shared_ptr<const NoiseTable>, 2> kept;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i] && kept[i]->isFor(width, height, 1)) {
                std::swap(kept[0], kept[i]);
                return kept[0];
            }
    }
    // Made outside the lock; two threads meeting a new size at once both make it.
    auto table = std::make_shared<NoiseTable>(width, height, 1);
    const int rows = table->tableRows();
    const int bands = std::min(rows, kTargetBands);
    scheduler.run(bands, [&](int band) {
        table->fill(int(std::int64_t(rows) * band / bands), int(std::int64_t(rows) * (band + 1) / bands));
    });
    std::lock_guard lock(mutex);
    kept[1] = std::move(kept[0]);
    kept[0] = table;
    return table;
}

void buildReference(Context &ctx, BandScheduler &scheduler)
{
    const int w = ctx.width, h = ctx.height;
    const int m = std::min(w, h);
    const double f = m >= 64 ? std::max(std::min(64.0 / m, 0.5), 0.02) : 0.5;
    const int rw = std::max(1, int(std::lround(w * f)));
    const int rh = std::max(1, int(std::lround(h * f)));

    // Area average over a partition: reduced cell (cx, cy) holds the pixels with
    // x * rw / w == cx and y * rh / h == cy. White balance and exposure are one
    // linear map, so the bytes are averaged first and the map applied per cell.
    // Columns [cellStart[cx], cellStart[cx + 1]) fall in cell column cx.
    std::vector<int> cellStart(rw + 1, w);
    for (int x = w - 1; x >= 0; --x)
        cellStart[std::size_t(std::int64_t(x) * rw / w)] = x;
    std::vector<std::uint64_t> sums(std::size_t(rw) * rh * 4, 0);
    std::vector<std::uint64_t> counts(std::size_t(rw) * rh, 0);
    const int cellRowsPerBand = std::max(1, rh / kTargetBands);
    const int bands = (rh + cellRowsPerBand - 1) / cellRowsPerBand;
    scheduler.run(bands, [&](int band) {
        const int c0 = band * cellRowsPerBand, c1 = std::min(rh, c0 + cellRowsPerBand);
        const int y0 = int((std::int64_t(c0) * h + rh - 1) / rh);
        const int y1 = int((std::int64_t(c1) * h + rh - 1) / rh);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t *p = ctx.src.row(y);
            const int cy = int(std::int64_t(y) * rh / h);
            std::uint64_t *rowSums = &sums[std::size_t(cy) * rw * 4];
            std::uint64_t *rowCounts = &counts[std::size_t(cy) * rw];
            for (int cx = 0; cx < rw; ++cx) {
                // A cell row spans far fewer than 2^24 pixels, so 32 bits hold its sums.
                const int x1 = cellStart[cx + 1];
                std::uint32_t run[4] = {0, 0, 0, 0};
#if defined(__SSE2__)
                const __m128i zero = _mm_setzero_si128();
                // Four pixels a step into 16-bit sums, two pixels per register: a cell is at most
                // 1 / 0.02 + 1 pixels wide, so no sum reaches 2^16.
                __m128i pairs = zero;
                int x = cellStart[cx];
                for (; x + 4 <= x1; x += 4, p += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    pairs = _mm_add_epi16(pairs, _mm_add_epi16(_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)));
                }
                __m128i acc = _mm_add_epi32(_mm_unpacklo_epi16(pairs, zero), _mm_unpackhi_epi16(pairs, zero));
                for (; x < x1; ++x, p += 4) {
                    int px;
                    std::memcpy(&px, p, sizeof px);
                    acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero), zero));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i *>(run), acc);
#else
                for (int x = cellStart[cx]; x < x1; ++x, p += 4)
                    for (int c = 0; c < 4; ++c)
                        run[c] += p[c];
#endif
                std::uint64_t *cell = rowSums + cx * 4;
                for (int c = 0; c < 4; ++c)
                    cell[c] += run[c];
                rowCounts[cx] += std::uint64_t(x1 - cellStart[cx]);
            }
        }
    });
    FloatImage reduced(rw, rh, 4);
    const float *mx = ctx.preMatrix.data();
    for (int cy = 0; cy < rh; ++cy) {
        float *p = reduced.row(cy);
        for (int cx = 0; cx < rw; ++cx, p += 4) {
            const std::size_t i = std::size_t(cy) * rw + cx;
            const double n = 255.0 * double(std::max<std::uint64_t>(counts[i], 1));
            const float r = float(sums[i * 4] / n), g = float(sums[i * 4 + 1] / n), b = float(sums[i * 4 + 2] / n);
            if (ctx.hasPreMatrix) {
                p[0] = mx[0] * r + mx[1] * g + mx[2] * b;
                p[1] = mx[3] * r + mx[4] * g + mx[5] * b;
                p[2] = mx[6] * r + mx[7] * g + mx[8] * b;
            } else {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
            p[3] = float(sums[i * 4 + 3] / n);
        }
    }
    const FloatImage reference =
        smallImageBlur(std::move(reduced), ctx.plan.shadow->blurRadius, bandScratch(ctx), kReferenceSlot);
    ctx.referenceUp = Upsampler(&reference, w, h);
}

void buildBackgroundMask(Context &ctx, const Image &subjectMask)
{
    const int w = ctx.width, h = ctx.height;
    const double m = std::max(std::min(w, h), 64);
    double q = 128.0 / m;
    q = q < 1.0 ? std::max(q, 0.04) : 1.0;
    const int mw = std::max(int(std::lround(q * w)), 16);
    const int mh = std::max(int(std::lround(q * h)), 16);
    FloatImage mask = resize(FloatImage::fromImage(subjectMask), QSize(mw, mh));
    mask = colorClamp(std::move(mask));
    mask = gaussianBlur(std::move(mask), 2.2);
    // Each colour channel becomes 1 - 1.85 x mask: the background weight.
    mask = colorMatrix(std::move(mask), {-1.85f, 0, 0, 0}, {0, -1.85f, 0, 0}, {0, 0, -1.85f, 0}, {0, 0, 0, 0},
                       {1, 1, 1, 1});
    ctx.backgroundMask = colorClamp(std::move(mask));
    ctx.maskUp = Upsampler(&ctx.backgroundMask, w, h);
}

// A lifted row as three colour planes: a streamed band keeps its rows in flight so, and the
// base reads them back without regrouping channels (alpha is the source's).
struct LiftedRow {
    float *r, *g, *b;
};

// Source row y as working floats with white balance and exposure applied, then
// the shadow lift when the plan has one (ref: three planes, mask: one), into dst: RGBA
// floats (float *) or planes (LiftedRow). With a luma row, also each pixel's luma, and
// whether a colour went negative.
template <class V, bool shadow, bool hasMask, class Dst>
void loadAndLiftRow(const Context &ctx, int y, Dst dst, const float *ref, const float *mask, float *luma,
                    I4 &negative)
{
    constexpr bool planar = std::is_same_v<Dst, LiftedRow>;
    const int w = ctx.width;
    const std::uint8_t *s = ctx.src.row(y);
    const float *m = ctx.preMatrix.data();
    const float amount = ctx.eraseAmount;
    int x = forLanes<V>(w, [&](auto lanes, int x) {
        using L = decltype(lanes);
        const MaskOf<L> px = loadBytes<MaskOf<L>>(s + x * 4);
        L r = byteChannel(px, 0), g = byteChannel(px, 1), b = byteChannel(px, 2);
        const L a = byteChannel(px, 3);
        if (ctx.hasPreMatrix) {
            const L r0 = r, g0 = g, b0 = b;
            r = m[0] * r0 + m[1] * g0 + m[2] * b0;
            g = m[3] * r0 + m[4] * g0 + m[5] * b0;
            b = m[6] * r0 + m[7] * g0 + m[8] * b0;
        }
        if constexpr (shadow)
            K::lanes::illuminationShadowErase<hasMask>(r, g, b, loadV<L>(ref + x), loadV<L>(ref + w + x),
                                                       loadV<L>(ref + 2 * w + x),
                                                       hasMask ? loadV<L>(mask + x) : L{}, amount);
        if constexpr (planar) {
            std::memcpy(dst.r + x, &r, sizeof r);
            std::memcpy(dst.g + x, &g, sizeof g);
            std::memcpy(dst.b + x, &b, sizeof b);
        } else {
            storePixels(dst + x * 4, r, g, b, a);
        }
        if (luma) {
            if (K::lanes::any((r < 0.0f) | (g < 0.0f) | (b < 0.0f)))
                negative |= I4{} + 1;
            const L l = K::lanes::luma4(r, g, b);
            std::memcpy(luma + x, &l, sizeof l);
        }
    });
    for (; x < w; ++x) {
        float pixel[4];
        float *p = pixel;
        if constexpr (!planar)
            p = dst + x * 4;
        ctx.loadPixel(s + x * 4, p);
        if constexpr (shadow)
            K::illuminationShadowErase(p[0], p[1], p[2], ref[x], ref[w + x], ref[2 * w + x],
                                       hasMask ? mask[x] : 1.0f, amount, hasMask);
        if constexpr (planar) {
            dst.r[x] = p[0];
            dst.g[x] = p[1];
            dst.b[x] = p[2];
        }
        if (luma) {
            if (p[0] < 0.0f || p[1] < 0.0f || p[2] < 0.0f)
                negative |= I4{} + 1;
            luma[x] = K::luma(p[0], p[1], p[2]);
        }
    }
}

// A float row to output bytes.
template <class V = V4>
void writeRow(const Context &ctx, const float *p, const std::uint8_t *s, std::uint8_t *o)
{
    const int w = ctx.width;
    int x = forLanes<V>(w, [&](auto lanes, int x) {
        using L = decltype(lanes);
        L r, g, b, a;
        loadPixels(p + x * 4, r, g, b, a);
        finalPixels(o + x * 4, loadBytes<MaskOf<L>>(s + x * 4), r, g, b);
    });
    for (; x < w; ++x)
        ctx.finalPixel(o + x * 4, s + x * 4, p[x * 4], p[x * 4 + 1], p[x * 4 + 2]);
}

// Luma of every pixel of the band, or a null image when a colour is negative
// (the kernels clamp each channel before taking luma, which is not linear).
template <class V>
FloatImage lumaPlane(const FloatImage &band, cv::Mat buffer)
{
    const int w = band.width(), h = band.height();
    FloatImage luma = FloatImage::fromMat(std::move(buffer));
    for (int y = 0; y < h; ++y) {
        const float *p = band.row(y);
        float *l = luma.row(y);
        bool negative = false;
        int x = forLanes<V>(w, [&](auto lanes, int x) {
            using L = decltype(lanes);
            L r, g, b, a;
            loadPixels(p + x * 4, r, g, b, a);
            negative |= K::lanes::any((r < 0.0f) | (g < 0.0f) | (b < 0.0f));
            const L v = K::lanes::luma4(r, g, b);
            std::memcpy(l + x, &v, sizeof v);
        });
        for (; x < w; ++x) {
            const float *q = p + x * 4;
            negative |= q[0] < 0.0f || q[1] < 0.0f || q[2] < 0.0f;
            l[x] = K::luma(q[0], q[1], q[2]);
        }
        if (negative)
            return {};
    }
    return luma;
}

// Per-thread row buffers, kept between bands and frames.
struct RowScratch {
    std::vector<float> upsample, planes, mask, noise, base, pixels;
};

// Per-thread band buffers, kept between bands and frames, so a run of frames reuses the same
// pages instead of faulting in fresh ones; a still brings its own.
FilterScratch &bandScratch(Context &ctx)
{
    if (ctx.stillScratch)
        return ctx.stillScratch->forThisThread();
    thread_local FilterScratch scratch;
    return scratch;
}
RowScratch &rowScratch()
{
    thread_local RowScratch scratch;
    return scratch;
}

// Source row y loaded and, when the plan has a shadow lift, lifted against the reference (and the
// product mask) enlarged to this row.
template <class V, class Dst>
void loadRow(const Context &ctx, RowScratch &rows, int y, Dst dst, float *luma, I4 &negative)
{
    if (!ctx.plan.shadow) {
        loadAndLiftRow<V, false, false>(ctx, y, dst, nullptr, nullptr, luma, negative);
        return;
    }
    ctx.referenceUp.row<V>(y, 3, rows.upsample, rows.planes.data());
    if (!ctx.maskUp.isNull()) {
        ctx.maskUp.row<V>(y, 1, rows.upsample, rows.mask.data());
        loadAndLiftRow<V, true, true>(ctx, y, dst, rows.planes.data(), rows.mask.data(), luma, negative);
    } else {
        loadAndLiftRow<V, true, false>(ctx, y, dst, rows.planes.data(), nullptr, luma, negative);
    }
}

// A band's rows with the halo its blurs need: loaded, lifted and noise-reduced, with the blur
// clarity compares against.
struct LoadedBand {
    FloatImage work; // rows [r0, r1), over this thread's band buffer
    int r0 = 0;
    FloatImage blurred;     // the colour blur, when the luma blur would not match it
    FloatImage blurredLuma; // else the blur of the luma
};

template <class V>
LoadedBand loadBand(Context &ctx, int y0, int y1)
{
    const GradingPlan &plan = ctx.plan;
    const int w = ctx.width, h = ctx.height;
    const int halo = ctx.layout.haloRows;
    const int r0 = std::max(0, y0 - halo), r1 = std::min(h, y1 + halo);

    // Loading fills every value. A header over exactly the band's rows, not a sub-matrix:
    // OpenCV's filters would read a sub-matrix's neighbouring rows as its border.
    FilterScratch &scratch = bandScratch(ctx);
    FloatImage work = FloatImage::fromMat(scratch.take(kWorkSlot, r1 - r0, w, CV_32FC4));
    RowScratch &rows = rowScratch();
    if (plan.shadow) {
        rows.planes.resize(std::size_t(w) * 3);
        rows.mask.resize(std::size_t(w));
    }
    // Without noise reduction the luma clarity blurs is taken while loading.
    const bool lumaWhileLoading = plan.clarity && !plan.noiseReduction;
    cv::Mat lumaBuffer = lumaWhileLoading ? scratch.take(kLumaSlot, r1 - r0, w, CV_32F) : cv::Mat();
    I4 negative{};
    for (int y = r0; y < r1; ++y) {
        float *p = work.row(y - r0);
        float *l = lumaWhileLoading ? lumaBuffer.ptr<float>(y - r0) : nullptr;
        loadRow<V>(ctx, rows, y, p, l, negative);
    }

    if (plan.noiseReduction)
        work = noiseReduction(work, plan.noiseReduction->noiseLevel, plan.noiseReduction->sharpness, scratch,
                              kWorkSlot);

    // Clarity needs only the luma of the blur. With no negative colour in the
    // band that is the blur of the luma, a quarter of the work.
    FloatImage blurred, blurredLuma;
    if (plan.clarity) {
        FloatImage luma;
        if (!lumaWhileLoading)
            luma = lumaPlane<V>(work, scratch.take(kLumaSlot, r1 - r0, w, CV_32F));
        else if (!K::lanes::any(negative))
            luma = FloatImage::fromMat(lumaBuffer);
        if (luma.isNull())
            blurred = gaussianBlur(work, plan.clarity->blurRadius, scratch, kBlurSlot);
        else
            blurredLuma = gaussianBlur(luma, plan.clarity->blurRadius, scratch, kBlurSlot);
    }
    return {std::move(work), r0, std::move(blurred), std::move(blurredLuma)};
}

// Clarity against the blur, then the shoulder: one row of the base from the lifted row `in` (RGBA
// floats or planes), kept as RGBA floats in p (which may be `in`), or with an output row o, written
// straight to bytes there (and to o2 when given) instead. src is the source row.
template <class V, class In>
void baseRow(const Context &ctx, In in, float *p, const float *bl, const float *bll, const std::uint8_t *src,
             std::uint8_t *o = nullptr, std::uint8_t *o2 = nullptr)
{
    constexpr bool planar = std::is_same_v<In, LiftedRow>;
    const GradingPlan &plan = ctx.plan;
    const int w = ctx.width;
    const float knee = plan.shoulderKnee;
    int x = forLanes<V>(w, [&](auto lanes, int x) {
        using L = decltype(lanes);
        L r, g, b, a;
        if constexpr (planar) {
            r = loadV<L>(in.r + x);
            g = loadV<L>(in.g + x);
            b = loadV<L>(in.b + x);
        } else {
            loadPixels(in + x * 4, r, g, b, a);
        }
        if (bl) {
            L br, bg, bb, ba;
            loadPixels(bl + x * 4, br, bg, bb, ba);
            using K::lanes::vmax;
            const L blurLuma = K::lanes::luma4(vmax(br, L{}), vmax(bg, L{}), vmax(bb, L{}));
            K::lanes::selectiveMidtoneClarity(r, g, b, blurLuma, plan.clarity->strength,
                                              plan.clarity->skinProtection);
        } else if (bll) {
            K::lanes::selectiveMidtoneClarity(r, g, b, loadV<L>(bll + x), plan.clarity->strength,
                                              plan.clarity->skinProtection);
        }
        K::lanes::headroomShoulder(r, g, b, knee);
        if (!o) {
            if constexpr (planar)
                a = byteChannel(loadBytes<MaskOf<L>>(src + x * 4), 3); // as the interleaved load has it
            storePixels(p + x * 4, r, g, b, a);
            return;
        }
        // Both copies from the register: reading o back would wait on its store.
        const MaskOf<L> packed = finalBytes(loadBytes<MaskOf<L>>(src + x * 4), r, g, b);
        std::memcpy(o + x * 4, &packed, sizeof packed);
        if (o2)
            std::memcpy(o2 + x * 4, &packed, sizeof packed);
    });
    for (; x < w; ++x) {
        float pixel[4];
        float *q = pixel;
        if constexpr (planar) {
            pixel[0] = in.r[x];
            pixel[1] = in.g[x];
            pixel[2] = in.b[x];
            pixel[3] = ctx.byteToFloat[src[x * 4 + 3]];
        } else {
            q = in + x * 4;
        }
        if (bl) {
            const float *c = bl + x * 4;
            K::selectiveMidtoneClarity(q[0], q[1], q[2], c[0], c[1], c[2], plan.clarity->strength,
                                       plan.clarity->skinProtection);
        } else if (bll) {
            // A grey blur of that luma gives the same detail.
            K::selectiveMidtoneClarity(q[0], q[1], q[2], bll[x], bll[x], bll[x], plan.clarity->strength,
                                       plan.clarity->skinProtection);
        }
        K::headroomShoulder(q[0], q[1], q[2], knee);
        if (o) {
            ctx.finalPixel(o + x * 4, src + x * 4, q[0], q[1], q[2]);
            if (o2)
                std::memcpy(o2 + x * 4, o + x * 4, 4);
        } else if (q != p + x * 4) {
            std::copy_n(q, 4, p + x * 4);
        }
    }
}

// A highlight of a byte look is the ramp of its value k / 255, and its sums over a glow cell are exact
// in doubles: where the ramp is above 0 it subtracts two floats of one binade, so every value is a
// multiple of 2^-21, and a cell of d x d pixels sums to at most d^2. Integer sums in units of 2^-21 are
// therefore the same sums, without a chain of floating-point additions.
constexpr double kGlowUnit = 1.0 / (1 << 21);
// Sums kept per glow cell: red, green, blue, and a fourth slot the wide loop adds alpha's ramp into
// (read by nothing), so a group of pixels adds to its cell as one vector. A cell of at most
// 10 x 10 pixels keeps an integer sum under 100 x 2^21.
constexpr int kCellSums = 4;

struct GlowRamp {
    std::int32_t lanes[256]; // for values converted four or eight at a time
    std::int32_t single[256]; // for the row's last few, converted by the byte table
};

const GlowRamp &glowRamp()
{
    static const GlowRamp ramp = [] {
        GlowRamp r{};
        constexpr float gain = GradingPlan::Halation::kRampGain, offset = GradingPlan::Halation::kRampOffset;
        for (int k = 0; k < 256; ++k) {
            const float byLanes = float(k) * (1.0f / 255.0f), bySingle = k / 255.0f;
            r.lanes[k] = std::int32_t(double(K::clampf(gain * byLanes - offset, 0.0f, 1.0f)) / kGlowUnit);
            r.single[k] = std::int32_t(double(K::clampf(gain * bySingle - offset, 0.0f, 1.0f)) / kGlowUnit);
        }
        return r;
    }();
    return ramp;
}

#ifdef GRADING_WIDE_LANES
// The glow ramp of two pixels' bytes in units of kGlowUnit, as glowRamp().lanes has it: the same
// float steps, and the scaling by 2^21 is exact.
__attribute__((target("avx2"))) inline I8 rampOfPixels(const std::uint8_t *q)
{
    const __m256i bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q)));
    const __m256 v = _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
    const __m256 ramp = _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(GradingPlan::Halation::kRampGain), v),
                                      _mm256_set1_ps(GradingPlan::Halation::kRampOffset));
    const __m256 clamped = _mm256_min_ps(_mm256_max_ps(ramp, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return I8(_mm256_cvttps_epi32(_mm256_mul_ps(clamped, _mm256_set1_ps(float(1 << 21)))));
}
#endif

// Highlights of a look row in bytes summed per glow cell, as finishRow does for floats.
template <class V>
void sumGlowFromBytes(Context &ctx, int y, const std::uint8_t *look)
{
    const int w = ctx.width;
    std::int32_t *cells = &ctx.glowFixedSums[std::size_t(y / ctx.layout.glowFactor) * ctx.glowWidth * kCellSums];
    if (y % ctx.layout.glowFactor == 0)
        std::fill_n(cells, std::size_t(ctx.glowWidth) * kCellSums, 0);
    const int *cellOf = ctx.glowCellOfColumn.data();
    const GlowRamp &ramp = glowRamp();
    // A byte k is a highlight when k / 255 > kThreshold, that is from kBrightByte on; below it the
    // ramp is 0, so four pixels without one add nothing.
    constexpr int kBrightByte = 210;
    static_assert(kBrightByte * (1.0f / 255.0f) > GradingPlan::Halation::kThreshold
                  && (kBrightByte - 1) * (1.0f / 255.0f) <= GradingPlan::Halation::kThreshold);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const std::uint8_t *q = look + x * 4;
#if defined(__SSE2__)
        const __m128i colour = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(q)),
                                             _mm_set1_epi32(0x00FFFFFF));
        if (!_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(colour, _mm_set1_epi8(char(kBrightByte))), colour)))
            continue;
#endif
        if (cellOf[x] == cellOf[x + 3]) {
            // Integer sums: adding the four first changes nothing.
            std::int32_t *cell = cells + cellOf[x] * kCellSums;
#ifdef GRADING_WIDE_LANES
            if constexpr (kLanes<V> == 8) {
                // The four pixels' channels added lane by lane straight into the cell's four sums.
                const I8 sums = rampOfPixels(q) + rampOfPixels(q + 8);
                I4 total;
                std::memcpy(&total, cell, sizeof total);
                total += __builtin_shufflevector(sums, sums, 0, 1, 2, 3) + __builtin_shufflevector(sums, sums, 4, 5, 6, 7);
                std::memcpy(cell, &total, sizeof total);
                continue;
            }
#endif
            for (int c = 0; c < 3; ++c)
                cell[c] += (ramp.lanes[q[c]] + ramp.lanes[q[4 + c]]) + (ramp.lanes[q[8 + c]] + ramp.lanes[q[12 + c]]);
            continue;
        }
        for (int i = 0; i < 4; ++i, q += 4) {
            std::int32_t *cell = cells + cellOf[x + i] * kCellSums;
            cell[0] += ramp.lanes[q[0]];
            cell[1] += ramp.lanes[q[1]];
            cell[2] += ramp.lanes[q[2]];
        }
    }
    for (; x < w; ++x) {
        const std::uint8_t *q = look + x * 4;
        std::int32_t *cell = cells + cellOf[x] * kCellSums;
        for (int c = 0; c < 3; ++c)
            cell[c] += ramp.single[q[c]];
    }
}

// One base row on to its bytes: the look, with the halation sums parked for their own pass, or
// grain and the dissolve toward the base.
template <class V>
void finishRow(Context &ctx, RowScratch &rows, int y, float *p, QPoint grainOffset)
{
    const GradingPlan &plan = ctx.plan;
    const int w = ctx.width;
    const int d = ctx.layout.glowFactor;
    const bool dissolve = plan.mix == GradingPlan::Mix::dissolve;
    const float s = float(plan.strength);
    int x = 0;
    const std::uint8_t *src = ctx.src.row(y);
    std::uint8_t *out = ctx.out.row(y);
    if (!plan.look) {
        // No look to blend in: the base is the result.
        writeRow<V>(ctx, p, src, out);
        ctx.copySplit(y);
        return;
    }
    // With the look in bytes (in the output row), p keeps the base.
    const bool lookInBytes = ctx.byteCube != nullptr;
    if (lookInBytes) {
        writeRow<V>(ctx, p, src, out);
        ctx.byteCube->apply(Rgba8View{out, w, 1, std::ptrdiff_t(w) * 4}, 0, 1);
    } else {
        if (dissolve && plan.halation)
            writeRow<V>(ctx, p, src, out); // the halation pass reads the base back from the output rows
        else if (dissolve)
            std::copy_n(p, std::size_t(w) * 4, rows.base.data());
        applyColorCube(p, w, ctx.cube);
    }

    if (plan.halation) {
        // Highlights (the plan's glow ramp) summed per glow cell; bands start on
        // cell boundaries, so no cell is shared between bands.
        double *cells = &ctx.glowSums[std::size_t(y / d) * ctx.glowWidth * kCellSums];
        if (y % d == 0)
            std::fill_n(cells, std::size_t(ctx.glowWidth) * kCellSums, 0.0);
        const int *cellOf = ctx.glowCellOfColumn.data();
        const float *q = p;
        for (x = 0; x < w; ++x, q += 4) {
            if ((x & 3) == 0 && x + 4 <= w) {
                // Four pixels at once, alpha included: alpha <= 1 never passes the threshold.
                constexpr float t = GradingPlan::Halation::kThreshold;
                const I4 bright = (loadV4(q) > t) | (loadV4(q + 4) > t) | (loadV4(q + 8) > t)
                                  | (loadV4(q + 12) > t);
                if (!K::lanes::any(bright)) {
                    x += 3;
                    q += 12;
                    continue;
                }
            }
            // Below the threshold a channel adds exactly 0.
            const V4 hv = K::lanes::clamp4(
                GradingPlan::Halation::kRampGain * loadV4(q) - GradingPlan::Halation::kRampOffset, 0.0f, 1.0f);
            double *cell = cells + cellOf[x] * kCellSums;
            cell[0] += hv[0];
            cell[1] += hv[1];
            cell[2] += hv[2];
        }
        writeRow<V>(ctx, p, src, dissolve ? &ctx.lookBytes[std::size_t(y) * w * 4] : out);
        return;
    }

    const float *n = nullptr;
    if (plan.grain) {
        ctx.grainRow(y, grainOffset, rows.noise.data());
        n = rows.noise.data();
    }
    const float *base = !dissolve ? nullptr : lookInBytes ? p : rows.base.data();
    for (x = 0; x + 4 <= w; x += 4) {
        V4 r, g, bl4, a;
        if (lookInBytes) {
            const I4 lk = loadBytes(out + x * 4);
            r = byteChannel(lk, 0);
            g = byteChannel(lk, 1);
            bl4 = byteChannel(lk, 2);
        } else {
            loadPixels(p + x * 4, r, g, bl4, a);
        }
        if (n)
            K::lanes::midtoneFilmGrain(r, g, bl4, loadV4(n + x), plan.grain->amount);
        if (base) {
            V4 br, bg, bb, ba;
            loadPixels(base + x * 4, br, bg, bb, ba);
            r = br + (r - br) * s;
            g = bg + (g - bg) * s;
            bl4 = bb + (bl4 - bb) * s;
        }
        finalPixels(out + x * 4, loadBytes(src + x * 4), r, g, bl4);
    }
    for (; x < w; ++x) {
        const float *q = p + x * 4;
        float r = q[0], g = q[1], b = q[2];
        if (lookInBytes) {
            const std::uint8_t *lk = out + x * 4;
            r = ctx.byteToFloat[lk[0]];
            g = ctx.byteToFloat[lk[1]];
            b = ctx.byteToFloat[lk[2]];
        }
        if (n)
            K::midtoneFilmGrain(r, g, b, n[x], plan.grain->amount);
        if (base) {
            const float *c = base + x * 4;
            r = c[0] + (r - c[0]) * s;
            g = c[1] + (g - c[1]) * s;
            b = c[2] + (b - c[2]) * s;
        }
        ctx.finalPixel(out + x * 4, src + x * 4, r, g, b);
    }
    ctx.copySplit(y);
}

// What every row of a band needs once its base is known.
struct RowFinish {
    RowScratch &rows;
    QPoint grainOffset;
    bool baseInBytes = false;
    bool dissolve = false;

    RowFinish(const Context &ctx, RowScratch &scratch)
        : rows(scratch)
        , grainOffset(ctx.plan.grain ? QPoint(ctx.plan.grain->dx, ctx.plan.grain->dy) : QPoint())
        , baseInBytes(ctx.plan.look && ctx.plan.halation && ctx.byteCube)
        , dissolve(ctx.plan.mix == GradingPlan::Mix::dissolve)
    {
        const GradingPlan &plan = ctx.plan;
        if (plan.grain)
            rows.noise.resize(std::size_t(ctx.width));
        if (plan.look && dissolve && !plan.halation)
            rows.base.resize(std::size_t(ctx.width) * 4);
        if (!baseInBytes)
            rows.pixels.resize(std::size_t(ctx.width) * 4);
    }

    // Row y from its lifted floats p (and the blur clarity compares against) to the output, or to
    // the look parked for the halation pass.
    // The lifted row is RGBA floats (worked on in place) or planes.
    template <class V, class In>
    void row(Context &ctx, int y, In lifted, const float *bl, const float *bll)
    {
        const std::uint8_t *src = ctx.src.row(y);
        if (baseInBytes) {
            // The base's bytes through the cube: the halation pass reads the look as bytes anyway.
            const int w = ctx.width;
            std::uint8_t *out = ctx.out.row(y);
            std::uint8_t *look = dissolve ? &ctx.lookBytes[std::size_t(y) * w * 4] : out;
            baseRow<V>(ctx, lifted, nullptr, bl, bll, src, out, dissolve ? look : nullptr);
            ctx.byteCube->apply(Rgba8View{look, w, 1, std::ptrdiff_t(w) * 4}, 0, 1);
            sumGlowFromBytes<V>(ctx, y, look);
            return;
        }
        float *p;
        if constexpr (std::is_same_v<In, LiftedRow>)
            p = rows.pixels.data();
        else
            p = lifted;
        baseRow<V>(ctx, lifted, p, bl, bll, src);
        finishRow<V>(ctx, rows, y, p, grainOffset);
    }
};

// Whether a band can run as a stream: without noise reduction the only neighbourhood step is the
// clarity blur, and it may blur the luma (no colour can be negative: the shadow lift clamps every
// channel at 0, and without white balance or exposure the colours are bytes).
bool streams(const Context &ctx)
{
    const GradingPlan &plan = ctx.plan;
    return !plan.noiseReduction && (!plan.clarity || plan.shadow || !ctx.hasPreMatrix);
}

// Bands from `first` on as one stream: each row is loaded and lifted, its luma goes into the
// clarity blur, and a row is finished as soon as the blur has the rows below it, so only the blur's
// reach of lifted rows is in flight and they stay in cache. At the end of a band the stream carries
// on into the next one when no other thread has it, so halo rows are lifted twice only where a
// stream starts or stops.
template <class V>
void streamBands(Context &ctx, int first, const BandScheduler::TakeNext &takeNext)
{
    const GradingPlan &plan = ctx.plan;
    const int w = ctx.width, h = ctx.height;
    const int halo = plan.clarity ? ctx.layout.haloRows : 0;
    const int bandRows = ctx.layout.bandRows;
    int band = first;
    const int y0 = first * bandRows;
    int y1 = std::min(h, y0 + bandRows);
    const int r0 = std::max(0, y0 - halo);
    FilterScratch &scratch = bandScratch(ctx);
    std::optional<RowStreamBlur> blur;
    // The stream may run to the bottom; the blur repeats edge rows only there.
    if (plan.clarity)
        blur.emplace(h - r0, w, 1, plan.clarity->blurRadius, scratch);
    const int reach = blur ? blur->reach() : 0;
    const int inFlight = reach + 1;
    cv::Mat work = scratch.take(kWorkSlot, inFlight * 3, w, CV_32F);
    float *luma = blur ? scratch.take(kLumaSlot, 1, w, CV_32F).ptr<float>() : nullptr;
    float *blurred = blur ? scratch.take(kBlurSlot, 1, w, CV_32F).ptr<float>() : nullptr;
    RowScratch &rows = rowScratch();
    if (plan.shadow) {
        rows.planes.resize(std::size_t(w) * 3);
        rows.mask.resize(std::size_t(w));
    }
    RowFinish finish(ctx, rows);
    const auto lifted = [&](int y) {
        const int i = (y - r0) % inFlight * 3;
        return LiftedRow{work.ptr<float>(i), work.ptr<float>(i + 1), work.ptr<float>(i + 2)};
    };
    const auto complete = [&](int y) {
        if (blur)
            blur->take(y - r0, blurred);
        finish.row<V>(ctx, y, lifted(y), nullptr, blurred);
    };
    I4 negative{};
    int y = r0;
    for (;; ++y) {
        if (y == y1 && y1 < h && takeNext(band)) {
            ++band;
            y1 = std::min(h, y1 + bandRows);
        }
        if (y >= std::min(h, y1 + halo))
            break;
        loadRow<V>(ctx, rows, y, lifted(y), luma, negative);
        if (blur)
            blur->push(luma);
        if (y - reach >= y0 && y - reach < y1)
            complete(y - reach);
    }
    for (int left = std::max(y0, y - reach); left < y1; ++left)
        complete(left);
}

// Rows [y0, y1) of the image up to the base (and the look, when there is one),
// then either finished and written, or parked for the halation pass.
template <class V>
void mainBand(Context &ctx, int y0, int y1)
{
    LoadedBand band = loadBand<V>(ctx, y0, y1);
    RowFinish finish(ctx, rowScratch());
    const int off = y0 - band.r0;
    // Every step runs row by row, so a row stays in cache from the shoulder to its bytes.
    for (int y = y0; y < y1; ++y) {
        float *p = band.work.row(off + y - y0);
        const float *bl = !band.blurred.isNull() ? band.blurred.row(off + y - y0) : nullptr;
        const float *bll = !band.blurredLuma.isNull() ? band.blurredLuma.row(off + y - y0) : nullptr;
        finish.row<V>(ctx, y, p, bl, bll);
    }
}

void buildGlow(Context &ctx, BandScheduler &scheduler)
{
    const int d = ctx.layout.glowFactor;
    const int gw = ctx.glowWidth, h = ctx.glowHeight;
    const bool fixedSums = ctx.glowFixedSums != nullptr;
    // Glow cells [a, b) of rows as averages, into part's rows from 0.
    const auto averages = [&](FloatImage &part, int a, int b) {
        for (int cy = a; cy < b; ++cy) {
            const int rows = std::min(d, ctx.height - cy * d);
            float *p = part.row(cy - a);
            for (int cx = 0; cx < gw; ++cx) {
                const int cols = std::min(d, ctx.width - cx * d);
                const std::size_t i = (std::size_t(cy) * gw + cx) * kCellSums;
                double cell[3];
                for (int c = 0; c < 3; ++c)
                    cell[c] = fixedSums ? ctx.glowFixedSums[i + c] * kGlowUnit : ctx.glowSums[i + c];
                const int n = rows * cols;
                // Dividing by a power of two only scales, so multiplying by its inverse is the same.
                const bool powerOfTwo = (n & (n - 1)) == 0;
                const double inv = 1.0 / n;
                for (int c = 0; c < 3; ++c)
                    p[cx * 4 + c] = float(powerOfTwo ? cell[c] * inv : cell[c] / n);
                p[cx * 4 + 3] = 1.0f;
            }
        }
    };
    const float g = ctx.plan.halation->glowGain;
    const float *tint = GradingPlan::Halation::kTint;
    const double sigma = ctx.layout.glowSigma;
    // The averaging and the blur are cut in strips across the threads. Each strip
    // averages the kernel's reach of rows on either side too, so every kept row
    // sees exactly the rows the whole-image blur would.
    const int reach = sigma > 0 ? int(std::ceil(3.0 * sigma)) : 0;
    const int strips = std::clamp(h / std::max(4 * reach, 16), 1, 8);
    // The glow goes into the enlargement's planes, each row from its strip, and every value of a
    // strip is averaged in, so neither needs clearing.
    std::unique_ptr<float[]> planes(new float[std::size_t(3) * h * gw]);
    scheduler.run(strips, [&](int strip) {
        const int y0 = int(std::int64_t(h) * strip / strips), y1 = int(std::int64_t(h) * (strip + 1) / strips);
        const int a = std::max(0, y0 - reach), b = std::min(h, y1 + reach);
        runSerialRegion([&] {
            // Its own image, not a sub-matrix: OpenCV would read a sub-matrix's neighbouring rows as its border.
            FilterScratch &scratch = bandScratch(ctx);
            FloatImage part = FloatImage::fromMat(scratch.take(kGlowSlot, b - a, gw, CV_32FC4));
            averages(part, a, b);
            part = smallImageBlur(std::move(part), sigma, scratch, kGlowBlurSlot);
            // The warm tint: each colour unpremultiplied, times its gain, premultiplied again; the
            // diagonal colour matrix does exactly this to these non-negative cells.
            // Only the strip's own rows are kept.
            const float gains[3] = {tint[0] * g, tint[1] * g, tint[2] * g};
            for (int y = y0; y < y1; ++y) {
                const float *p = part.row(y - a);
                float *out[3];
                for (int c = 0; c < 3; ++c)
                    out[c] = &planes[(std::size_t(c) * h + y) * gw];
                for (int x = 0; x < gw; ++x, p += 4) {
                    const float alpha = p[3];
                    const float inv = alpha > 0 ? 1.0f / alpha : 0.0f;
                    const float covered = std::clamp(alpha, 0.0f, 1.0f);
                    for (int c = 0; c < 3; ++c)
                        out[c][x] = alpha > 0 ? gains[c] * (p[c] * inv) * covered : 0.0f;
                }
            }
        });
    });
    ctx.glowUp = Upsampler(std::move(planes), gw, h, ctx.width, ctx.height);
}

// Screen the glow over the parked look, add grain, blend with the base and write.
template <class V>
void halationBand(Context &ctx, int y0, int y1)
{
    const GradingPlan &plan = ctx.plan;
    const int w = ctx.width;
    const bool dissolve = plan.mix == GradingPlan::Mix::dissolve;
    const float s = float(plan.strength);
    RowScratch &rows = rowScratch();
    rows.planes.resize(std::size_t(w) * 3);
    if (plan.grain)
        rows.noise.resize(std::size_t(w));
    const QPoint grainOffset = plan.grain ? QPoint(plan.grain->dx, plan.grain->dy) : QPoint();
    const float *toF = ctx.byteToFloat;
    const float *glR = rows.planes.data(), *glG = glR + w, *glB = glG + w;
    for (int y = y0; y < y1; ++y) {
        ctx.glowUp.row<V>(y, 3, rows.upsample, rows.planes.data());
        const float *n = nullptr;
        if (plan.grain) {
            ctx.grainRow(y, grainOffset, rows.noise.data());
            n = rows.noise.data();
        }
        const std::uint8_t *look = dissolve ? &ctx.lookBytes[std::size_t(y) * w * 4] : ctx.out.row(y);
        const std::uint8_t *src = ctx.src.row(y);
        std::uint8_t *o = ctx.out.row(y);
        int x = forLanes<V>(w, [&](auto lanes, int x) {
            using L = decltype(lanes);
            using M = MaskOf<L>;
            const M lk = loadBytes<M>(look + x * 4);
            const L gr = loadV<L>(glR + x), gg = loadV<L>(glG + x), gb = loadV<L>(glB + x);
            L r = byteChannel(lk, 0), g = byteChannel(lk, 1), b = byteChannel(lk, 2);
            r = gr + r - gr * r;
            g = gg + g - gg * g;
            b = gb + b - gb * b;
            if (n)
                K::lanes::midtoneFilmGrain(r, g, b, loadV<L>(n + x), plan.grain->amount);
            if (dissolve) {
                const M bs = loadBytes<M>(o + x * 4);
                const L br = byteChannel(bs, 0), bg = byteChannel(bs, 1), bb = byteChannel(bs, 2);
                r = br + (r - br) * s;
                g = bg + (g - bg) * s;
                b = bb + (b - bb) * s;
            }
            finalPixels(o + x * 4, loadBytes<M>(src + x * 4), r, g, b);
        });
        for (; x < w; ++x) {
            const std::uint8_t *lp = look + x * 4;
            std::uint8_t *op = o + x * 4;
            float r = toF[lp[0]], g = toF[lp[1]], b = toF[lp[2]];
            r = glR[x] + r - glR[x] * r;
            g = glG[x] + g - glG[x] * g;
            b = glB[x] + b - glB[x] * b;
            if (n)
                K::midtoneFilmGrain(r, g, b, n[x], plan.grain->amount);
            if (dissolve) {
                const float br = toF[op[0]], bg = toF[op[1]], bb = toF[op[2]];
                r = br + (r - br) * s;
                g = bg + (g - bg) * s;
                b = bb + (b - bb) * s;
            }
            ctx.finalPixel(op, src + x * 4, r, g, b);
        }
        ctx.copySplit(y);
    }
}

// The band passes on eight lanes where the processor has AVX2, else on four; every lane does
// the same arithmetic, so both give the same bytes. Everything the wide versions call is
// inlined into them, so none of it runs with the narrow instruction set.
#ifdef GRADING_WIDE_LANES
__attribute__((target("avx2"), flatten)) void mainBandWide(Context &ctx, int y0, int y1)
{
    mainBand<V8>(ctx, y0, y1);
}
__attribute__((target("avx2"), flatten)) void streamBandsWide(Context &ctx, int first,
                                                               const BandScheduler::TakeNext &takeNext)
{
    streamBands<V8>(ctx, first, takeNext);
}
__attribute__((target("avx2"), flatten)) void halationBandWide(Context &ctx, int y0, int y1)
{
    halationBand<V8>(ctx, y0, y1);
}
#endif

bool wideLanes()
{
#ifdef GRADING_WIDE_LANES
    return SimdSupport::avx2();
#else
    return false;
#endif
}

void runMainBand(Context &ctx, int y0, int y1)
{
#ifdef GRADING_WIDE_LANES
    if (wideLanes())
        return mainBandWide(ctx, y0, y1);
#endif
    mainBand<V4>(ctx, y0, y1);
}

void runStreamBands(Context &ctx, int first, const BandScheduler::TakeNext &takeNext)
{
#ifdef GRADING_WIDE_LANES
    if (wideLanes())
        return streamBandsWide(ctx, first, takeNext);
#endif
    streamBands<V4>(ctx, first, takeNext);
}

void runHalationBand(Context &ctx, int y0, int y1)
{
#ifdef GRADING_WIDE_LANES
    if (wideLanes())
        return halationBandWide(ctx, y0, y1);
#endif
    halationBand<V4>(ctx, y0, y1);
}

// Video frames come one after another on the same calling threads, so their parked look is kept
// per thread; a still's (beyond a 1080p frame) comes from the buffer pool and goes back with it.
std::uint8_t *parkedLookBuffer(Context &ctx)
{
    constexpr std::size_t kKeptBytes = kKeptPixels * 4;
    const std::size_t bytes = std::size_t(ctx.width) * ctx.height * 4;
    if (bytes > kKeptBytes) {
        ctx.ownedLookBytes = BufferPool::Lease(bytes);
        return static_cast<std::uint8_t *>(ctx.ownedLookBytes.data());
    }
    thread_local std::unique_ptr<std::uint8_t[]> kept;
    if (!kept)
        kept.reset(new std::uint8_t[kKeptBytes]);
    return kept.get();
}

} // namespace

GradingRenderer::Layout GradingRenderer::layoutFor(const GradingPlan &plan, int width, int height)
{
    Layout layout;
    if (plan.noiseReduction)
        layout.haloRows += 2; // 3x3 smoothing, then a 3x3 sharpening blur
    if (plan.clarity)
        layout.haloRows += int(std::ceil(3.0 * plan.clarity->blurRadius));
    if (plan.look && plan.halation) {
        const double sigma = plan.halation->blurRadius;
        layout.glowFactor = std::max(1, int(sigma / 1.8));
        const double d = layout.glowFactor;
        // Box averaging and bilinear enlargement add d^2/4 of variance; take it
        // off the blur so the glow spreads as far as a full-size blur would.
        layout.glowSigma = layout.glowFactor == 1 ? sigma : std::sqrt(sigma * sigma - d * d / 4.0) / d;
    }
    const int byMemory = int(kBandBufferBytes / (double(std::max(width, 1)) * 16.0)) - 2 * layout.haloRows;
    int rows = std::max(16, (height + kTargetBands - 1) / kTargetBands);
    rows = std::max(8, std::min(rows, byMemory));
    // Whole glow cells, rounded up while the buffer allows: rounding down could leave a band over.
    const int d = layout.glowFactor;
    const int up = (rows + d - 1) / d * d;
    rows = up <= std::max(8, byMemory) ? up : std::max(d, rows / d * d);
    layout.bandRows = rows;
    return layout;
}

Image GradingRenderer::render(const Inputs &in, BandScheduler &scheduler)
{
    const Image &source = *in.source;
    const GradingPlan &plan = *in.plan;
    Context ctx(plan);
    ctx.src = source.view();
    ctx.width = source.width();
    ctx.height = source.height();
    ctx.layout = layoutFor(plan, ctx.width, ctx.height);
    if (std::size_t(ctx.width) * ctx.height > kKeptPixels)
        ctx.stillScratch = std::make_unique<StillScratch>();
    else if (plan.look && plan.grain)
        ctx.grainTable = grainTableFor(ctx.width, ctx.height, scheduler);
    ctx.cube = in.cube;
    if (plan.look && plan.lookOnBytes)
        ctx.byteCube = ByteColorCube::shared(in.cube);

    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (plan.whiteBalance) {
        m = temperatureAndTintMatrix(plan.whiteBalance->temperature, plan.whiteBalance->tint,
                                     GradingPlan::WhiteBalance::kTargetTemperature,
                                     GradingPlan::WhiteBalance::kTargetTint);
        ctx.hasPreMatrix = true;
    }
    if (plan.exposureEV) {
        const double k = std::exp2(*plan.exposureEV);
        for (double &v : m)
            v *= k;
        ctx.hasPreMatrix = true;
    }
    std::transform(m.begin(), m.end(), ctx.preMatrix.begin(), [](double v) { return float(v); });

    if (plan.splitRatio && std::isfinite(*plan.splitRatio))
        ctx.splitColumns = std::clamp(int(std::lround(*plan.splitRatio * ctx.width)), 0, ctx.width);

    // Every pixel is written by the last pass, so the bitmap needs no clearing.
    Image result = Image::uninitialized(ctx.width, ctx.height);
    ctx.out = result.view();
    if (ctx.out.isNull())
        throw std::bad_alloc();

    if (plan.shadow) {
        ctx.eraseAmount = float(plan.shadow->amount);
        buildReference(ctx, scheduler);
        if (in.subjectMask && !in.subjectMask->isNull())
            buildBackgroundMask(ctx, *in.subjectMask);
    }

    const bool halation = plan.look && plan.halation.has_value();
    if (halation) {
        const int d = ctx.layout.glowFactor;
        ctx.glowWidth = (ctx.width + d - 1) / d;
        ctx.glowHeight = (ctx.height + d - 1) / d;
        const std::size_t cells = std::size_t(ctx.glowWidth) * ctx.glowHeight * kCellSums;
        if (ctx.byteCube)
            ctx.glowFixedSums.reset(new std::int32_t[cells]);
        else
            ctx.glowSums.reset(new double[cells]);
        ctx.glowCellOfColumn.resize(ctx.width);
        for (int x = 0; x < ctx.width; ++x)
            ctx.glowCellOfColumn[x] = x / d;
        if (plan.mix == GradingPlan::Mix::dissolve)
            ctx.lookBytes = parkedLookBuffer(ctx);
    }

    const int rows = ctx.layout.bandRows;
    const int bands = (ctx.height + rows - 1) / rows;
    if (streams(ctx)) {
        scheduler.runChained(bands, [&](int first, const BandScheduler::TakeNext &takeNext) {
            runSerialRegion([&] { runStreamBands(ctx, first, takeNext); });
        });
    } else {
        scheduler.run(bands, [&](int band) {
            const int y0 = band * rows;
            runSerialRegion([&] { runMainBand(ctx, y0, std::min(ctx.height, y0 + rows)); });
        });
    }

    if (halation) {
        buildGlow(ctx, scheduler);
        scheduler.run(bands, [&](int band) {
            const int y0 = band * rows;
            runSerialRegion([&] { runHalationBand(ctx, y0, std::min(ctx.height, y0 + rows)); });
        });
    }
    return Image(result.bitmap(), source.scale(), source.orientation());
}
