#pragma once

#include "platform/imagekit/FloatImage.h"

#include <QPoint>
#include <QSize>

namespace imagekit {

// Random noise of unbounded extent, cut out at `size`: every pixel holds four
// independent values uniformly distributed in 0...1 (red, green, blue, alpha)
// that depend only on the pixel's position in the noise field, so the same call
// always gives the same noise. `offset` moves the field: output pixel (x, y)
// shows the field's pixel (x - offset.x, y - offset.y).
FloatImage randomGenerator(QSize size, QPoint offset = {0, 0});

// Channel `channel` (0 red ... 3 alpha) of row y of the same cut-out, `width`
// values into out: for callers that need one value per pixel, without the image.
void randomGeneratorRow(int y, int width, QPoint offset, int channel, float* out);

} // namespace imagekit
