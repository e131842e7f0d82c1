#pragma once

#include "platform/imagekit/PixelView.h"
#include "platform/imagekit/RowBands.h"

#include <QElapsedTimer>

#include <cstdint>

// The one-pass memory floor of a stage that rewrites an RGBA8 picture in place: every byte read
// and written once, in the row bands and on the threads the kit's stages use, with no work in
// between. A stage can only approach this.
inline double memoryFloorPassMs(imagekit::Rgba8View pixels)
{
    QElapsedTimer timer;
    timer.start();
    imagekit::forEachRowBand(pixels.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t *p = pixels.row(y);
            for (int i = 0; i < pixels.width * 4; ++i)
                p[i] = std::uint8_t(~p[i]);
        }
    });
    return timer.nsecsElapsed() / 1e6;
}
