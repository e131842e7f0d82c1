#pragma once

#include "platform/imagekit/FloatImage.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>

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

// randomGeneratorRow for frames of one size, kept as 16-bit levels (the field holds nothing finer):
// every value an offset with 0 <= x < kOffsetsX and 0 <= y < kOffsetsY can show, so a frame's row is
// read instead of hashed. Other offsets are hashed as before. Made empty; every table row is filled
// once (bands on any threads) before the first read.
class NoiseTable {
public:
    static constexpr int kOffsetsX = 251, kOffsetsY = 197;

    NoiseTable(int width, int height, int channel);
    bool isFor(int width, int height, int channel) const
    {
        return width == m_width && height == m_height && channel == m_channel;
    }
    int tableRows() const { return m_height + kOffsetsY - 1; }
    void fill(int beginRow, int endRow);
    // The same values as randomGeneratorRow(y, width, offset, channel, out).
    void row(int y, QPoint offset, float* out) const;

private:
    int m_width, m_height, m_channel, m_stride;
    std::unique_ptr<std::uint16_t[]> m_levels;
};

} // namespace imagekit
