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

} // namespace imagekit
