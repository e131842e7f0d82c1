// The colour-cube stage of ColorFilters.h: the hottest loop of the engine, so it
// works on four-lane vectors and looks the 8-bit grid positions up in a table.
#include "platform/imagekit/ColorFilters.h"

#include "platform/imagekit/RowBands.h"

#include <algorithm>
#include <cmath>

namespace imagekit {

namespace {

typedef float V4 __attribute__((vector_size(16)));

inline V4 load(const float* p)
{
    V4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

struct Axis {
    int index; // lower grid index, 0...dimension-2
    float frac;
};

inline Axis axis(float v, int dim)
{
    const float s = std::clamp(v, 0.0f, 1.0f) * float(dim - 1);
    const int i = std::min(int(s), dim - 2);
    return {i, s - float(i)};
}

// Trilinear lookup: lerp along red, then green, then blue.
inline V4 lookup(const float* cube, int dim, Axis r, Axis g, Axis b)
{
    const int dg = 4 * dim;
    const int db = 4 * dim * dim;
    const float* p = cube + ((b.index * dim + g.index) * dim + r.index) * 4;
    const V4 fr = V4{} + r.frac;
    const V4 fg = V4{} + g.frac;
    const V4 fb = V4{} + b.frac;
    const V4 c000 = load(p), c100 = load(p + 4);
    const V4 c010 = load(p + dg), c110 = load(p + dg + 4);
    const V4 c001 = load(p + db), c101 = load(p + db + 4);
    const V4 c011 = load(p + db + dg), c111 = load(p + db + dg + 4);
    const V4 c00 = c000 + (c100 - c000) * fr;
    const V4 c10 = c010 + (c110 - c010) * fr;
    const V4 c01 = c001 + (c101 - c001) * fr;
    const V4 c11 = c011 + (c111 - c011) * fr;
    const V4 c0 = c00 + (c10 - c00) * fg;
    const V4 c1 = c01 + (c11 - c01) * fg;
    return c0 + (c1 - c0) * fb;
}

inline std::uint8_t toByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return std::uint8_t(v + 0.5f);
}

} // namespace

FloatImage applyColorCube(FloatImage image, const ColorCube& cube)
{
    if (image.channels() != 4 || !cube.isValid())
        return image;
    const float* data = cube.data->data();
    const int dim = cube.dimension;
    const int w = image.width();
    forEachRowBand(image.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* p = image.row(y);
            for (int x = 0; x < w; ++x, p += 4) {
                const float a = p[3];
                if (a == 1.0f) {
                    const V4 c = lookup(data, dim, axis(p[0], dim), axis(p[1], dim), axis(p[2], dim));
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                    p[3] = c[3];
                } else if (a > 0.0f) {
                    const float inv = 1.0f / a;
                    const V4 c = lookup(data, dim, axis(p[0] * inv, dim), axis(p[1] * inv, dim),
                                        axis(p[2] * inv, dim));
                    const float na = a * c[3];
                    p[0] = c[0] * na;
                    p[1] = c[1] * na;
                    p[2] = c[2] * na;
                    p[3] = na;
                } else {
                    p[0] = p[1] = p[2] = p[3] = 0.0f;
                }
            }
        }
    });
    return image;
}

void applyColorCube(Rgba8View pixels, const ColorCube& cube)
{
    if (pixels.isNull() || !cube.isValid())
        return;
    const float* data = cube.data->data();
    const int dim = cube.dimension;
    Axis table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = axis(v / 255.0f, dim);
    const V4 scale = V4{} + 255.0f;
    forEachRowBand(pixels.height, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* p = pixels.row(y);
            for (int x = 0; x < pixels.width; ++x, p += 4) {
                const int a = p[3];
                if (a == 255) {
                    const V4 c = lookup(data, dim, table[p[0]], table[p[1]], table[p[2]]) * scale;
                    p[0] = toByte(c[0]);
                    p[1] = toByte(c[1]);
                    p[2] = toByte(c[2]);
                    p[3] = toByte(c[3]);
                } else if (a > 0) {
                    const float af = a / 255.0f;
                    const float inv = 1.0f / af;
                    const V4 c = lookup(data, dim, axis(p[0] / 255.0f * inv, dim), axis(p[1] / 255.0f * inv, dim),
                                        axis(p[2] / 255.0f * inv, dim));
                    const float na = af * std::clamp(c[3], 0.0f, 1.0f);
                    const std::uint8_t nb = toByte(na * 255.0f);
                    p[0] = std::min(toByte(c[0] * na * 255.0f), nb);
                    p[1] = std::min(toByte(c[1] * na * 255.0f), nb);
                    p[2] = std::min(toByte(c[2] * na * 255.0f), nb);
                    p[3] = nb;
                }
            }
        }
    });
}

Image applyColorCube(Image image, const ColorCube& cube)
{
    applyColorCube(image.view(), cube);
    return image;
}

} // namespace imagekit
