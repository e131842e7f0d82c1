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
// pages are mapped for the scratch alone, so they go back to the system when it is destroyed
// (the allocator would keep them in its arenas).
class FilterScratch {
public:
    static constexpr int kSlots = 8;
    FilterScratch() = default;
    ~FilterScratch();
    FilterScratch(const FilterScratch&) = delete;
    FilterScratch& operator=(const FilterScratch&) = delete;
    cv::Mat take(int slot, int rows, int cols, int type);
    std::size_t bytesHeld() const;

private:
    struct Buffer {
        void* data = nullptr;
        std::size_t bytes = 0;
    };
    std::array<Buffer, kSlots> m_buffers;
};

// Gaussian blur. `sigma` is the standard deviation in pixels (what GPU image
// frameworks call the blur's "radius" is the same number); the kernel reaches 3 sigma on
// each side. Each channel, premultiplied values. sigma <= 0 returns the input.
FloatImage gaussianBlur(FloatImage image, double sigma);
// The same, written into `slot` of `scratch` (valid until that slot is taken again).
FloatImage gaussianBlur(const FloatImage& image, double sigma, FilterScratch& scratch, int slot);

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
// The same with its three intermediates in slots firstSlot ... firstSlot + 2 of `scratch` and the
// result in `resultSlot`, which may be the slot the input lives in (the input is read only
// before the result is written).
FloatImage noiseReduction(const FloatImage& image, double noiseLevel, double sharpness, FilterScratch& scratch,
                          int firstSlot, int resultSlot);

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
