#pragma once

#include "platform/imagekit/FloatImage.h"

#include <QRect>
#include <QSize>

// Resampling and cropping. Sampling outside the source repeats its edge pixels
// (clamp to extent), so a transform never pulls transparent black in.
namespace imagekit {

// The pixels of rect intersected with the image (a copy); empty when nothing
// is left.
FloatImage crop(const FloatImage& image, const QRect& rect);
Image crop(const Image& image, const QRect& rect);

// Resampled to `size` (each side at least 1): area averaging where a side
// shrinks, bilinear where it grows; pixel centres are aligned, so a 2x shrink
// averages 2x2 blocks.
FloatImage resize(const FloatImage& image, QSize size);
// The same for 8-bit images (high-quality area / bilinear), keeping scale and
// orientation; the result is rounded to bytes.
Image resize(const Image& image, QSize size);

// Scale then translate onto a canvas of outSize: the output pixel whose centre
// is (x, y) samples the source at ((x - tx) / sx, (y - ty) / sy) (pixel-centre
// coordinates, bilinear, edges repeated). Strong reductions (a factor below 0.5)
// are area-averaged first so they do not alias. sx and sy must be > 0.
FloatImage scaleTranslate(const FloatImage& image, double sx, double sy, double tx, double ty, QSize outSize);

} // namespace imagekit
