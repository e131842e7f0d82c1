#pragma once

#include "platform/imagekit/FloatImage.h"

#include <array>
#include <vector>

// Neighbourhood filters on 1- or 4-channel images. All of them repeat the
// edge pixels beyond the border (clamp to extent) and keep the image's size.
namespace imagekit {

// Working memory a caller keeps between calls, one per thread: each slot's buffer grows to the
// largest size asked of it and is then reused, so a run of bands or frames touches no fresh
// pages. Matrices taken from a slot share its buffer and hold whatever was there before. The
// buffers come from the BufferPool, so they go back to the system when the scratch is destroyed
// (the allocator would keep them in its arenas), or wait for the next still while a pool hold is
// alive. Besides the slots, the filter that is running
// keeps its few rows in flight in a buffer of their own.
class FilterScratch {
public:
    static constexpr int kSlots = 8;
    FilterScratch() = default;
    ~FilterScratch();
    FilterScratch(const FilterScratch&) = delete;
    FilterScratch& operator=(const FilterScratch&) = delete;
    cv::Mat take(int slot, int rows, int cols, int type);
    // At least `bytes` of working rows, valid until the next call; 32-byte aligned.
    void* rows(std::size_t bytes);
    std::size_t bytesHeld() const;

private:
    struct Buffer {
        void* data = nullptr;
        std::size_t bytes = 0;
    };
    void* reserve(Buffer& buffer, std::size_t bytes);
    std::array<Buffer, kSlots + 1> m_buffers; // the last one holds the rows in flight
};

// Gaussian blur. `sigma` is the standard deviation in pixels (what GPU image
// frameworks call the blur's "radius" is the same number); the kernel reaches 3 sigma on
// each side. Each channel, premultiplied values. sigma <= 0 returns the input.
FloatImage gaussianBlur(FloatImage image, double sigma);
// The same on the calling thread, written into `slot` of `scratch` (valid until that slot is taken
// again). The row pass runs once per row and the column pass reads the rows it needs from a small
// ring, so a band stays in cache; the sums are OpenCV's, term by term.
FloatImage gaussianBlur(const FloatImage& image, double sigma, FilterScratch& scratch, int slot);

// The same blur fed a row at a time, on the calling thread, for a caller that makes its rows as it
// goes and wants only a few in flight: rows go in top to bottom (each `width x channels` floats,
// read during the call); blurred row y can be taken once row min(y + reach(), rows - 1) is in, and
// until row y + reach() + 1 goes in. The rows in flight live in the scratch's working rows.
class RowStreamBlur {
public:
    RowStreamBlur(int rows, int width, int channels, double sigma, FilterScratch& scratch);
    int reach() const { return m_half; }
    void push(const float* row);
    void take(int y, float* out) const;

private:
    static constexpr int kMaxReach = 32;
    int m_rows, m_width, m_channels;
    int m_half = 0;
    std::vector<float> m_taps;
    float* m_ring = nullptr;
    float* m_pad = nullptr;
    bool m_fused = false;
    int m_pushed = 0;
};

// Grey-scale erosion / dilation with a disc: each value becomes the minimum
// (maximum) over the pixels whose centre lies within `radius` of it. A
// fractional radius blends the results of the two neighbouring whole radii
// (0.35 erodes 35 % of the way to a radius of 1), so the size responds
// smoothly to a slider. radius <= 0 returns the input; at most 64 is used.
FloatImage morphologyMinimum(FloatImage image, double radius);
FloatImage morphologyMaximum(FloatImage image, double radius);

// Noise reduction for a 4-channel image. Each pixel is replaced by the average of
// its 3x3 neighbours whose luminance lies within noiseLevel of its own (weights
// fall linearly to 0 at that distance; the pixel itself always counts), then
// sharpened: out = smooth + sharpness x (smooth - 3x3 box blur of smooth).
// noiseLevel <= 0 skips the smoothing, sharpness <= 0 the sharpening.
FloatImage noiseReduction(FloatImage image, double noiseLevel, double sharpness);
// The same on the calling thread, row by row with a few rows in flight, the result in `resultSlot`
// of `scratch`, which may be the slot the input lives in (each input row is read before its result
// row is written). The box blur sums in double and the sharpening multiplies in double, as
// OpenCV's blur and addWeighted do, so the result is theirs.
FloatImage noiseReduction(const FloatImage& image, double noiseLevel, double sharpness, FilterScratch& scratch,
                          int resultSlot);

// The guided filter (He, Sun and Tang): each channel of `image` fitted, window by window, as a
// linear function of the one-channel `guide`, and the fits averaged; windows are (2 radius + 1)
// pixels square with the edges mirrored, and eps keeps the fit flat where the guide is. The
// guide and the image have the same size.
FloatImage guidedFilter(const FloatImage& guide, const FloatImage& image, int radius, double eps);

// Edge-following upsampling of a small image (typically a mask) to the size of
// `guide`: the small image is enlarged bilinearly, then smoothed with a guided
// filter steered by the guide's luminance, whose window radius is spatialSigma
// small-image pixels (in guide pixels: spatialSigma x the enlargement, at least
// 1) and whose regularisation is lumaSigma^2. Edges of the result snap to the
// guide's luminance edges. Works per channel of `small`; the guide must have 4
// channels. Returns `small` resized when the guide is empty.
FloatImage edgePreservingUpsample(const FloatImage& guide, const FloatImage& small, double spatialSigma = 3.0,
                                  double lumaSigma = 0.15);

} // namespace imagekit
