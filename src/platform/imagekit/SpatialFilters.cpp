#include "platform/imagekit/SpatialFilters.h"

#include "platform/imagekit/BufferPool.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/SimdSupport.h"
#include "platform/imagekit/RowBands.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define IMAGEKIT_WIDE_FILTERS 1
#endif

#if defined(__GNUC__) && !defined(__clang__)
// Eight-lane values only pass between functions inlined into callers built for AVX2.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace imagekit {

namespace {

cv::Mat discKernel(int radius)
{
    cv::Mat k = cv::Mat::zeros(2 * radius + 1, 2 * radius + 1, CV_8U);
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius)
                k.at<uchar>(y + radius, x + radius) = 1;
    return k;
}

FloatImage morphology(FloatImage image, double radius, int op)
{
    if (image.isNull() || !(radius > 0))
        return image;
    radius = std::min(radius, 64.0);
    const int whole = int(std::floor(radius));
    const float frac = float(radius - whole);
    const auto run = [&](int r) {
        cv::Mat out;
        cv::morphologyEx(image.mat(), out, op, discKernel(r), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        return out;
    };
    cv::Mat lower = whole > 0 ? run(whole) : image.mat();
    if (frac < 1e-6f)
        return FloatImage::fromMat(whole > 0 ? lower : image.mat().clone());
    cv::Mat upper = run(whole + 1);
    cv::Mat out;
    cv::addWeighted(lower, 1.0 - frac, upper, frac, 0.0, out);
    return FloatImage::fromMat(out);
}

void lumaInto(const FloatImage& image, cv::Mat& luma)
{
    luma.create(image.height(), image.width(), CV_32F);
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* p = image.row(y);
            float* l = luma.ptr<float>(y);
            for (int x = 0; x < image.width(); ++x, p += 4)
                l[x] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
        }
    });
}

cv::Mat lumaOf(const FloatImage& image)
{
    cv::Mat luma;
    lumaInto(image, luma);
    return luma;
}

} // namespace

namespace {

// Every destination is either empty (allocated here) or a matrix of exactly the right size and
// type (written in place): OpenCV's create() keeps a matching buffer.
void gaussianBlurInto(const FloatImage& image, double sigma, cv::Mat& out)
{
    const int half = int(std::ceil(3.0 * sigma));
    cv::GaussianBlur(image.mat(), out, cv::Size(2 * half + 1, 2 * half + 1), sigma, sigma, cv::BORDER_REPLICATE);
}

// The row-pass Gaussian and the noise reduction below work on the calling thread with a few rows
// in flight. Their sums are OpenCV's, term by term: its separable float filter adds the products
// of a row tap by tap from the left, then a column as the centre tap followed by the two rows at
// each distance, fusing the multiply-adds where the processor has FMA; its 3x3 box blur sums in
// double and addWeighted multiplies in double. The same order with the same fusing gives the
// same bits.
struct BlurTaps {
    int half = 0;
    std::vector<float> taps; // 2 * half + 1, left to right
};

BlurTaps blurTaps(double sigma)
{
    BlurTaps t;
    t.half = int(std::ceil(3.0 * sigma));
    const cv::Mat k = cv::getGaussianKernel(2 * t.half + 1, sigma, CV_32F);
    t.taps.assign(k.ptr<float>(), k.ptr<float>() + 2 * t.half + 1);
    return t;
}

// out[i] = sum over j of pad[i + j * cn] * taps[j], for i < n.
void blurRowPlain(const float* pad, float* out, int n, int cn, const float* taps, int count)
{
    for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int j = 0; j < count; ++j)
            s += pad[i + j * cn] * taps[j];
        out[i] = s;
    }
}

// The centre row times centre[0], then for each distance j the rows above and below added and
// times centre[j]; rows[half] is the centre row.
void blurColumnPlain(const float* const* rows, float* out, int n, const float* centre, int half)
{
    for (int i = 0; i < n; ++i) {
        float s = rows[half][i] * centre[0] + 0.0f;
        for (int j = 1; j <= half; ++j)
            s += (rows[half + j][i] + rows[half - j][i]) * centre[j];
        out[i] = s;
    }
}

#ifdef IMAGEKIT_WIDE_FILTERS
__attribute__((target("avx2,fma"))) void blurRowFused(const float* pad, float* out, int n, int cn,
                                                      const float* taps, int count)
{
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
        const float* p = pad + i;
        for (int j = 0; j < count; ++j, p += cn) {
            const __m256 t = _mm256_set1_ps(taps[j]);
            s0 = _mm256_fmadd_ps(_mm256_loadu_ps(p), t, s0);
            s1 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 8), t, s1);
            s2 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 16), t, s2);
            s3 = _mm256_fmadd_ps(_mm256_loadu_ps(p + 24), t, s3);
        }
        _mm256_storeu_ps(out + i, s0);
        _mm256_storeu_ps(out + i + 8, s1);
        _mm256_storeu_ps(out + i + 16, s2);
        _mm256_storeu_ps(out + i + 24, s3);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 s = _mm256_setzero_ps();
        const float* p = pad + i;
        for (int j = 0; j < count; ++j, p += cn)
            s = _mm256_fmadd_ps(_mm256_loadu_ps(p), _mm256_set1_ps(taps[j]), s);
        _mm256_storeu_ps(out + i, s);
    }
    for (; i < n; ++i) {
        float s = 0.0f;
        for (int j = 0; j < count; ++j)
            s = std::fma(pad[i + j * cn], taps[j], s);
        out[i] = s;
    }
}

__attribute__((target("avx2,fma"))) void blurColumnFused(const float* const* rows, float* out, int n,
                                                         const float* centre, int half)
{
    int i = 0;
    const __m256 zero = _mm256_setzero_ps();
    for (; i + 32 <= n; i += 32) {
        const __m256 c = _mm256_set1_ps(centre[0]);
        const float* m = rows[half] + i;
        __m256 s0 = _mm256_fmadd_ps(_mm256_loadu_ps(m), c, zero);
        __m256 s1 = _mm256_fmadd_ps(_mm256_loadu_ps(m + 8), c, zero);
        __m256 s2 = _mm256_fmadd_ps(_mm256_loadu_ps(m + 16), c, zero);
        __m256 s3 = _mm256_fmadd_ps(_mm256_loadu_ps(m + 24), c, zero);
        for (int j = 1; j <= half; ++j) {
            const __m256 t = _mm256_set1_ps(centre[j]);
            const float* a = rows[half + j] + i;
            const float* b = rows[half - j] + i;
            s0 = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b)), t, s0);
            s1 = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(a + 8), _mm256_loadu_ps(b + 8)), t, s1);
            s2 = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(a + 16), _mm256_loadu_ps(b + 16)), t, s2);
            s3 = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(a + 24), _mm256_loadu_ps(b + 24)), t, s3);
        }
        _mm256_storeu_ps(out + i, s0);
        _mm256_storeu_ps(out + i + 8, s1);
        _mm256_storeu_ps(out + i + 16, s2);
        _mm256_storeu_ps(out + i + 24, s3);
    }
    for (; i + 8 <= n; i += 8) {
        __m256 s = _mm256_fmadd_ps(_mm256_loadu_ps(rows[half] + i), _mm256_set1_ps(centre[0]), zero);
        for (int j = 1; j <= half; ++j)
            s = _mm256_fmadd_ps(_mm256_add_ps(_mm256_loadu_ps(rows[half + j] + i), _mm256_loadu_ps(rows[half - j] + i)),
                                _mm256_set1_ps(centre[j]), s);
        _mm256_storeu_ps(out + i, s);
    }
    for (; i < n; ++i) {
        float s = std::fma(rows[half][i], centre[0], 0.0f);
        for (int j = 1; j <= half; ++j)
            s = std::fma(rows[half + j][i] + rows[half - j][i], centre[j], s);
        out[i] = s;
    }
}
#endif

// The blur of `in` into `out` (same size and type, not the same memory), on the calling thread,
// edges repeated.
void blurRows(const cv::Mat& in, cv::Mat& out, double sigma, FilterScratch& scratch)
{
    RowStreamBlur blur(in.rows, in.cols, in.channels(), sigma, scratch);
    const int reach = blur.reach();
    for (int r = 0; r < in.rows; ++r) {
        blur.push(in.ptr<float>(r));
        if (r >= reach)
            blur.take(r - reach, out.ptr<float>(r - reach));
    }
    for (int y = std::max(0, in.rows - reach); y < in.rows; ++y)
        blur.take(y, out.ptr<float>(y));
}

// Noise reduction, row by row. A source row becomes five planes (red, green, blue, alpha, luma),
// each with its edge pixel repeated once on either side; three such rows are in flight, and three
// smoothed rows (planes with the same margins) with their horizontal box sums in double.
typedef float NrV4 __attribute__((vector_size(16)));
typedef float NrV8 __attribute__((vector_size(32)));

template <class V>
inline V loadLanes(const float* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
inline void storeLanes(float* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
inline V lanesMax(V a, V b)
{
    return a < b ? b : a;
}

inline NrV4 lanesAbs(NrV4 v)
{
    typedef int I __attribute__((vector_size(16)));
    I bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= 0x7FFFFFFF;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline NrV8 lanesAbs(NrV8 v)
{
    typedef int I __attribute__((vector_size(32)));
    I bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= 0x7FFFFFFF;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

struct NoiseRows {
    int w = 0;
    std::size_t stride = 0; // floats per plane: w + 2
    float* source = nullptr; // 3 rows x 5 planes
    float* smooth = nullptr; // 3 rows x 4 planes
    double* sums = nullptr;  // 3 rows x 4 planes of w
    int heldSource[3] = {-1, -1, -1};

    float* sourcePlane(int slot, int plane) const { return source + (std::size_t(slot) * 5 + plane) * stride; }
    float* smoothPlane(int slot, int plane) const { return smooth + (std::size_t(slot) * 4 + plane) * stride; }
    double* sumPlane(int slot, int plane) const { return sums + (std::size_t(slot) * 4 + plane) * std::size_t(w); }

    static std::size_t bytesFor(int w)
    {
        const std::size_t stride = std::size_t(w) + 2;
        return (3 * 5 * stride + 3 * 4 * stride) * sizeof(float) + 3 * 4 * std::size_t(w) * sizeof(double) + 64;
    }
    void place(void* memory, int width)
    {
        w = width;
        stride = std::size_t(w) + 2;
        source = static_cast<float*>(memory);
        smooth = source + 3 * 5 * stride;
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(smooth + 3 * 4 * stride);
        sums = reinterpret_cast<double*>((end + 31) & ~std::uintptr_t(31));
    }
};

// Pixels of an RGBA row into the planes (at offset 1) and the margins filled.
inline void fillMargins(float* plane, int w)
{
    plane[0] = plane[1];
    plane[w + 1] = plane[w];
}

void rowToPlanes(const float* src, int w, float* r, float* g, float* b, float* a, float* l)
{
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const NrV4 p0 = loadLanes<NrV4>(src + 4 * x), p1 = loadLanes<NrV4>(src + 4 * x + 4);
        const NrV4 p2 = loadLanes<NrV4>(src + 4 * x + 8), p3 = loadLanes<NrV4>(src + 4 * x + 12);
        const NrV4 t0 = __builtin_shufflevector(p0, p1, 0, 4, 1, 5), t1 = __builtin_shufflevector(p2, p3, 0, 4, 1, 5);
        const NrV4 t2 = __builtin_shufflevector(p0, p1, 2, 6, 3, 7), t3 = __builtin_shufflevector(p2, p3, 2, 6, 3, 7);
        const NrV4 vr = __builtin_shufflevector(t0, t1, 0, 1, 4, 5), vg = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
        const NrV4 vb = __builtin_shufflevector(t2, t3, 0, 1, 4, 5), va = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
        storeLanes(r + 1 + x, vr);
        storeLanes(g + 1 + x, vg);
        storeLanes(b + 1 + x, vb);
        storeLanes(a + 1 + x, va);
        storeLanes(l + 1 + x, 0.2126f * vr + 0.7152f * vg + 0.0722f * vb);
    }
    for (; x < w; ++x) {
        const float* p = src + 4 * x;
        r[1 + x] = p[0];
        g[1 + x] = p[1];
        b[1 + x] = p[2];
        a[1 + x] = p[3];
        l[1 + x] = 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
    }
    for (float* plane : {r, g, b, a, l})
        fillMargins(plane, w);
}

// Planes (at offset 1) back to an RGBA row.
void planesToRow(const float* r, const float* g, const float* b, const float* a, int w, float* dst)
{
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const NrV4 vr = loadLanes<NrV4>(r + x), vg = loadLanes<NrV4>(g + x);
        const NrV4 vb = loadLanes<NrV4>(b + x), va = loadLanes<NrV4>(a + x);
        const NrV4 t0 = __builtin_shufflevector(vr, vg, 0, 4, 1, 5), t1 = __builtin_shufflevector(vb, va, 0, 4, 1, 5);
        const NrV4 t2 = __builtin_shufflevector(vr, vg, 2, 6, 3, 7), t3 = __builtin_shufflevector(vb, va, 2, 6, 3, 7);
        storeLanes(dst + 4 * x, __builtin_shufflevector(t0, t1, 0, 1, 4, 5));
        storeLanes(dst + 4 * x + 4, __builtin_shufflevector(t0, t1, 2, 3, 6, 7));
        storeLanes(dst + 4 * x + 8, __builtin_shufflevector(t2, t3, 0, 1, 4, 5));
        storeLanes(dst + 4 * x + 12, __builtin_shufflevector(t2, t3, 2, 3, 6, 7));
    }
    for (; x < w; ++x) {
        dst[4 * x] = r[x];
        dst[4 * x + 1] = g[x];
        dst[4 * x + 2] = b[x];
        dst[4 * x + 3] = a[x];
    }
}

// One smoothed row from the three source rows around it: each pixel the average of its 3x3
// neighbours weighted by how close their luma is to its own, neighbours taken row by row from the
// top and left to right in each.
template <class V>
void smoothRow(const NoiseRows& rows, const int (&around)[3], float inv, int out)
{
    const int w = rows.w;
    const float* lum[3];
    const float* ch[3][4];
    for (int j = 0; j < 3; ++j) {
        lum[j] = rows.sourcePlane(around[j], 4);
        for (int c = 0; c < 4; ++c)
            ch[j][c] = rows.sourcePlane(around[j], c);
    }
    float* dst[4];
    for (int c = 0; c < 4; ++c)
        dst[c] = rows.smoothPlane(out, c) + 1;
    constexpr int lanes = int(sizeof(V) / sizeof(float));
    int x = 0;
    for (; x + lanes <= w; x += lanes) {
        const V centre = loadLanes<V>(lum[1] + 1 + x);
        V total{}, s0{}, s1{}, s2{}, s3{};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const int at = x + i;
                const V wgt = lanesMax(1.0f - lanesAbs(loadLanes<V>(lum[j] + at) - centre) * inv, V{});
                s0 += loadLanes<V>(ch[j][0] + at) * wgt;
                s1 += loadLanes<V>(ch[j][1] + at) * wgt;
                s2 += loadLanes<V>(ch[j][2] + at) * wgt;
                s3 += loadLanes<V>(ch[j][3] + at) * wgt;
                total += wgt;
            }
        // The centre always has weight 1, so total >= 1.
        storeLanes(dst[0] + x, s0 / total);
        storeLanes(dst[1] + x, s1 / total);
        storeLanes(dst[2] + x, s2 / total);
        storeLanes(dst[3] + x, s3 / total);
    }
    for (; x < w; ++x) {
        const float centre = lum[1][1 + x];
        float total = 0, s[4] = {0, 0, 0, 0};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const int at = x + i;
                const float wgt = std::max(1.0f - std::abs(lum[j][at] - centre) * inv, 0.0f);
                for (int c = 0; c < 4; ++c)
                    s[c] += ch[j][c][at] * wgt;
                total += wgt;
            }
        for (int c = 0; c < 4; ++c)
            dst[c][x] = s[c] / total;
    }
    for (int c = 0; c < 4; ++c)
        fillMargins(dst[c] - 1, w);
}

#ifdef IMAGEKIT_WIDE_FILTERS
__attribute__((target("avx2"), flatten)) void smoothRowWide(const NoiseRows& rows, const int (&around)[3], float inv,
                                                             int out)
{
    smoothRow<NrV8>(rows, around, inv, out);
}
#endif

// The horizontal 3-sums in double of a plane (at offset 1, margins filled).
void boxSumsPlain(const float* p, double* sums, int w)
{
    for (int x = 0; x < w; ++x)
        sums[x] = (double(p[x]) + double(p[x + 1])) + double(p[x + 2]);
}

// out = s x (1 + k) - box x k, the box the 3x3 mean of three rows' sums, rounded to float first.
void sharpenPlain(const double* a, const double* b, const double* c, const float* s, float* out, int w, double alpha,
                  double beta)
{
    for (int x = 0; x < w; ++x) {
        const float box = float(((a[x] + b[x]) + c[x]) * (1.0 / 9.0));
        out[x] = float(double(s[x]) * alpha + double(box) * beta);
    }
}

#ifdef IMAGEKIT_WIDE_FILTERS
__attribute__((target("avx2"))) void boxSumsWide(const float* p, double* sums, int w)
{
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m256d l = _mm256_cvtps_pd(_mm_loadu_ps(p + x)), m = _mm256_cvtps_pd(_mm_loadu_ps(p + x + 1));
        const __m256d r = _mm256_cvtps_pd(_mm_loadu_ps(p + x + 2));
        _mm256_storeu_pd(sums + x, _mm256_add_pd(_mm256_add_pd(l, m), r));
    }
    for (; x < w; ++x)
        sums[x] = (double(p[x]) + double(p[x + 1])) + double(p[x + 2]);
}

__attribute__((target("avx2,fma"))) void sharpenFused(const double* a, const double* b, const double* c,
                                                      const float* s, float* out, int w, double alpha, double beta)
{
    const __m256d ninth = _mm256_set1_pd(1.0 / 9.0), va = _mm256_set1_pd(alpha), vb = _mm256_set1_pd(beta);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(a + x), _mm256_loadu_pd(b + x)),
                                          _mm256_loadu_pd(c + x));
        const __m128 box = _mm256_cvtpd_ps(_mm256_mul_pd(sum, ninth));
        const __m256d v = _mm256_fmadd_pd(_mm256_cvtps_pd(_mm_loadu_ps(s + x)), va,
                                          _mm256_mul_pd(_mm256_cvtps_pd(box), vb));
        _mm_storeu_ps(out + x, _mm256_cvtpd_ps(v));
    }
    for (; x < w; ++x) {
        const float box = float(((a[x] + b[x]) + c[x]) * (1.0 / 9.0));
        out[x] = float(std::fma(double(s[x]), alpha, double(box) * beta));
    }
}
#endif

// The noise reduction of `in` (4 channels) into `out` (same size; may be the same memory), rows in
// order: result row y is written once source row y + 1 has been read, so writing in place never
// overwrites a row still to be read.
void noiseReductionRows(const cv::Mat& in, double noiseLevel, double sharpness, cv::Mat& out, FilterScratch& scratch)
{
    const int h = in.rows, w = in.cols;
    const bool smoothing = noiseLevel > 0, sharpening = sharpness > 0;
    NoiseRows rows;
    rows.place(scratch.rows(NoiseRows::bytesFor(w)), w);
    bool wide = false, fused = false;
#ifdef IMAGEKIT_WIDE_FILTERS
    wide = SimdSupport::avx2();
    fused = SimdSupport::fma();
#endif
    const float inv = smoothing ? float(1.0 / noiseLevel) : 0.0f;
    const double alpha = 1.0 + sharpness, beta = -sharpness;

    const auto source = [&](int r) {
        r = std::clamp(r, 0, h - 1);
        const int slot = r % 3;
        if (rows.heldSource[slot] != r) {
            rowToPlanes(in.ptr<float>(r), w, rows.sourcePlane(slot, 0), rows.sourcePlane(slot, 1),
                        rows.sourcePlane(slot, 2), rows.sourcePlane(slot, 3), rows.sourcePlane(slot, 4));
            rows.heldSource[slot] = r;
        }
        return slot;
    };
    // Smoothed row y into its slot, with its box sums when sharpening follows.
    const auto smoothed = [&](int y) {
        const int slot = y % 3;
        const int around[3] = {source(y - 1), source(y), source(y + 1)};
        if (smoothing) {
#ifdef IMAGEKIT_WIDE_FILTERS
            if (wide)
                smoothRowWide(rows, around, inv, slot);
            else
#endif
                smoothRow<NrV4>(rows, around, inv, slot);
        } else {
            for (int c = 0; c < 4; ++c)
                std::memcpy(rows.smoothPlane(slot, c), rows.sourcePlane(around[1], c), rows.stride * sizeof(float));
        }
        if (sharpening)
            for (int c = 0; c < 4; ++c) {
#ifdef IMAGEKIT_WIDE_FILTERS
                if (wide)
                    boxSumsWide(rows.smoothPlane(slot, c), rows.sumPlane(slot, c), w);
                else
#endif
                    boxSumsPlain(rows.smoothPlane(slot, c), rows.sumPlane(slot, c), w);
            }
    };

    std::vector<float> planes(std::size_t(w) * 4);
    float* result[4] = {planes.data(), planes.data() + w, planes.data() + 2 * w, planes.data() + 3 * w};
    smoothed(0);
    for (int y = 0; y < h; ++y) {
        if (y + 1 < h)
            smoothed(y + 1);
        const int mid = y % 3;
        if (sharpening) {
            const int above = std::max(y - 1, 0) % 3, below = std::min(y + 1, h - 1) % 3;
            for (int c = 0; c < 4; ++c) {
#ifdef IMAGEKIT_WIDE_FILTERS
                if (fused)
                    sharpenFused(rows.sumPlane(above, c), rows.sumPlane(mid, c), rows.sumPlane(below, c),
                                 rows.smoothPlane(mid, c) + 1, result[c], w, alpha, beta);
                else
#endif
                    sharpenPlain(rows.sumPlane(above, c), rows.sumPlane(mid, c), rows.sumPlane(below, c),
                                 rows.smoothPlane(mid, c) + 1, result[c], w, alpha, beta);
            }
            planesToRow(result[0], result[1], result[2], result[3], w, out.ptr<float>(y));
        } else {
            planesToRow(rows.smoothPlane(mid, 0) + 1, rows.smoothPlane(mid, 1) + 1, rows.smoothPlane(mid, 2) + 1,
                        rows.smoothPlane(mid, 3) + 1, w, out.ptr<float>(y));
        }
    }
}

} // namespace

FilterScratch::~FilterScratch()
{
    for (Buffer& buffer : m_buffers)
        BufferPool::release({buffer.data, buffer.bytes});
}

void* FilterScratch::reserve(Buffer& buffer, std::size_t bytes)
{
    bytes = std::max<std::size_t>(bytes, 1);
    if (buffer.bytes < bytes) { // grown, never shrunk; the old one goes at once
        BufferPool::release({buffer.data, buffer.bytes});
        buffer = {};
        const BufferPool::Buffer fresh = BufferPool::acquire(bytes);
        buffer = {fresh.data, fresh.bytes};
    }
    return buffer.data;
}

cv::Mat FilterScratch::take(int slot, int rows, int cols, int type)
{
    const std::size_t step = std::size_t(cols) * CV_ELEM_SIZE(type);
    void* data = reserve(m_buffers[std::size_t(slot)], step * std::size_t(rows));
    return cv::Mat(rows, cols, type, data, step);
}

void* FilterScratch::rows(std::size_t bytes)
{
    return reserve(m_buffers[kSlots], bytes);
}

std::size_t FilterScratch::bytesHeld() const
{
    std::size_t bytes = 0;
    for (const Buffer& buffer : m_buffers)
        bytes += buffer.bytes;
    return bytes;
}

RowStreamBlur::RowStreamBlur(int rows, int width, int channels, double sigma, FilterScratch& scratch)
    : m_rows(rows)
    , m_width(width)
    , m_channels(channels)
{
    const BlurTaps t = blurTaps(sigma);
    m_half = t.half;
    m_taps = t.taps;
    const int count = 2 * m_half + 1;
    const std::size_t n = std::size_t(width) * channels;
    const std::size_t padded = std::size_t(width + 2 * m_half) * channels;
    m_ring = static_cast<float*>(scratch.rows((std::size_t(count) * n + padded) * sizeof(float)));
    m_pad = m_ring + std::size_t(count) * n;
#ifdef IMAGEKIT_WIDE_FILTERS
    m_fused = SimdSupport::fma();
#endif
}

// Each row is filtered once, into a ring of the rows the column pass reaches.
void RowStreamBlur::push(const float* src)
{
    const int half = m_half, count = 2 * half + 1, w = m_width, cn = m_channels, n = w * cn;
    float* row = m_ring + std::size_t(m_pushed % count) * n;
    for (int x = 0; x < half; ++x) {
        std::memcpy(m_pad + std::size_t(x) * cn, src, sizeof(float) * cn);
        std::memcpy(m_pad + std::size_t(half + w + x) * cn, src + std::size_t(w - 1) * cn, sizeof(float) * cn);
    }
    std::memcpy(m_pad + std::size_t(half) * cn, src, sizeof(float) * n);
#ifdef IMAGEKIT_WIDE_FILTERS
    if (m_fused)
        blurRowFused(m_pad, row, n, cn, m_taps.data(), count);
    else
#endif
        blurRowPlain(m_pad, row, n, cn, m_taps.data(), count);
    ++m_pushed;
}

void RowStreamBlur::take(int y, float* out) const
{
    const int half = m_half, count = 2 * half + 1, n = m_width * m_channels;
    const float* window[2 * kMaxReach + 1];
    std::vector<const float*> wide;
    const float** rows = window;
    if (half > kMaxReach) {
        wide.resize(std::size_t(count));
        rows = wide.data();
    }
    for (int j = 0; j < count; ++j)
        rows[j] = m_ring + std::size_t(std::clamp(y - half + j, 0, m_rows - 1) % count) * n;
    const float* centre = m_taps.data() + half;
#ifdef IMAGEKIT_WIDE_FILTERS
    if (m_fused)
        return blurColumnFused(rows, out, n, centre, half);
#endif
    blurColumnPlain(rows, out, n, centre, half);
}

FloatImage gaussianBlur(FloatImage image, double sigma)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    cv::Mat out;
    gaussianBlurInto(image, sigma, out);
    return FloatImage::fromMat(out);
}

FloatImage gaussianBlur(const FloatImage& image, double sigma, FilterScratch& scratch, int slot)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    cv::Mat out = scratch.take(slot, image.height(), image.width(), image.mat().type());
    blurRows(image.mat(), out, sigma, scratch);
    return FloatImage::fromMat(out);
}

FloatImage morphologyMinimum(FloatImage image, double radius)
{
    return morphology(std::move(image), radius, cv::MORPH_ERODE);
}

FloatImage morphologyMaximum(FloatImage image, double radius)
{
    return morphology(std::move(image), radius, cv::MORPH_DILATE);
}

FloatImage noiseReduction(FloatImage image, double noiseLevel, double sharpness)
{
    if (image.channels() != 4 || (!(noiseLevel > 0) && !(sharpness > 0)))
        return image;
    FilterScratch scratch;
    cv::Mat out(image.height(), image.width(), CV_32FC4);
    noiseReductionRows(image.mat(), noiseLevel, sharpness, out, scratch);
    return FloatImage::fromMat(out);
}

FloatImage noiseReduction(const FloatImage& image, double noiseLevel, double sharpness, FilterScratch& scratch,
                          int resultSlot)
{
    if (image.channels() != 4 || (!(noiseLevel > 0) && !(sharpness > 0)))
        return image;
    cv::Mat out = scratch.take(resultSlot, image.height(), image.width(), CV_32FC4);
    noiseReductionRows(image.mat(), noiseLevel, sharpness, out, scratch);
    return FloatImage::fromMat(out);
}

namespace {

// The normalised box mean over (2 radius + 1)^2 pixels, edges mirrored, in row strips across the
// threads: each strip is filtered as a view into the whole image, so it reads its true neighbours
// and mirrors only at the image's own edges.
cv::Mat boxMean(const cv::Mat& m, int radius)
{
    cv::Mat out(m.size(), m.type());
    forEachRowBand(
        m.rows,
        [&](int begin, int end) {
            cv::Mat strip = out.rowRange(begin, end);
            cv::boxFilter(m.rowRange(begin, end), strip, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1),
                          cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        },
        std::max(16, 2 * radius));
    return out;
}

} // namespace

FloatImage guidedFilter(const FloatImage& guide, const FloatImage& image, int radius, double eps)
{
    if (guide.channels() != 1 || image.isNull() || guide.width() != image.width() || guide.height() != image.height()
        || radius < 1)
        return image;
    const int w = image.width(), h = image.height(), cn = image.channels();
    const cv::Mat& g = guide.mat();
    const cv::Mat& p = image.mat();
    cv::Mat gg(h, w, CV_32F), gp(h, w, p.type());
    forEachRowBand(h, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* gi = g.ptr<float>(y);
            const float* pi = p.ptr<float>(y);
            float* ggo = gg.ptr<float>(y);
            float* gpo = gp.ptr<float>(y);
            for (int x = 0; x < w; ++x) {
                ggo[x] = gi[x] * gi[x];
                for (int c = 0; c < cn; ++c)
                    gpo[x * cn + c] = gi[x] * pi[x * cn + c];
            }
        }
    });
    const cv::Mat meanG = boxMean(g, radius), meanGG = boxMean(gg, radius);
    const cv::Mat meanP = boxMean(p, radius), meanGP = boxMean(gp, radius);
    // Per window the linear model p ~ a g + b that fits best, eps keeping a small where the guide is flat.
    cv::Mat a(h, w, p.type()), b(h, w, p.type());
    const float e = float(eps);
    forEachRowBand(h, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* mg = meanG.ptr<float>(y);
            const float* mgg = meanGG.ptr<float>(y);
            const float* mp = meanP.ptr<float>(y);
            const float* mgp = meanGP.ptr<float>(y);
            float* ao = a.ptr<float>(y);
            float* bo = b.ptr<float>(y);
            for (int x = 0; x < w; ++x) {
                const float variance = mgg[x] - mg[x] * mg[x];
                for (int c = 0; c < cn; ++c) {
                    const int i = x * cn + c;
                    const float covariance = mgp[i] - mg[x] * mp[i];
                    ao[i] = covariance / (variance + e);
                    bo[i] = mp[i] - ao[i] * mg[x];
                }
            }
        }
    });
    const cv::Mat meanA = boxMean(a, radius), meanB = boxMean(b, radius);
    cv::Mat out(h, w, p.type());
    forEachRowBand(h, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* gi = g.ptr<float>(y);
            const float* ma = meanA.ptr<float>(y);
            const float* mb = meanB.ptr<float>(y);
            float* o = out.ptr<float>(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < cn; ++c)
                    o[x * cn + c] = ma[x * cn + c] * gi[x] + mb[x * cn + c];
        }
    });
    return FloatImage::fromMat(out);
}

FloatImage edgePreservingUpsample(const FloatImage& guide, const FloatImage& small, double spatialSigma,
                                  double lumaSigma)
{
    if (small.isNull())
        return {};
    if (guide.channels() != 4)
        return small;
    const FloatImage up = resize(small, QSize(guide.width(), guide.height()));
    const double enlargement = double(guide.width()) / std::max(small.width(), 1);
    const int radius = std::max(1, int(std::lround(std::max(spatialSigma, 0.0) * enlargement)));
    const double eps = std::max(lumaSigma * lumaSigma, 1e-6);
    return guidedFilter(FloatImage::fromMat(lumaOf(guide)), up, radius, eps);
}

} // namespace imagekit
