#pragma once

#include "platform/imagekit/FloatImage.h"

#include <QPoint>

// Compositing of premultiplied 4-channel images (or 1-channel masks).
namespace imagekit {

// Screen: top + background - top x background per channel (alpha included), on
// premultiplied values. Both must have the same size and channels, else the
// background is returned.
FloatImage screenBlend(const FloatImage& top, FloatImage background);

// Source-over: top placed with its top-left corner at `at` in the background,
// out = top + background x (1 - top alpha) where they overlap; the background
// keeps its size and everything outside the overlap. A 1-channel top counts as
// opaque grey. Channels must match, else the background is returned.
FloatImage sourceOver(const FloatImage& top, FloatImage background, QPoint at = {0, 0});

} // namespace imagekit
