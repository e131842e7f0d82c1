#pragma once

#include "platform/imagekit/ColorCube.h"
#include "platform/imagekit/FloatImage.h"

#include <array>

// Per-pixel colour filters. Unless a filter says otherwise it needs a
// 4-channel image, works on the working-space values as they stand (sRGB-encoded,
// as the engine's contexts are set up), works on unpremultiplied colour and
// premultiplies the result again, leaves alpha as it is, and does not clamp.
// Every filter keeps the image's size; an empty image comes back empty.
namespace imagekit {

using Vec4 = std::array<float, 4>;

// White balance. `neutral` = (temperature in kelvin, tint) names the white of
// the light the picture was taken under; the filter maps that white onto
// `targetNeutral` with a Bradford chromatic adaptation. So a neutral warmer
// than the target (a lower temperature) cools the picture and a neutral above the
// target warms it; equal neutrals change nothing. Temperatures are used within
// 1000...25000 K. Tint moves the white across the Planckian locus, one unit being
// 1/3000 of CIE 1960 uv: a positive tint names a greenish white, so correcting
// it moves the picture toward magenta.
// The 3x3 matrix is computed in linear light and applied to the working values.
FloatImage temperatureAndTint(FloatImage image, double neutralKelvin, double neutralTint,
                              double targetKelvin = 6500.0, double targetTint = 0.0);

// The 3x3 matrix temperatureAndTint applies, row-major, for tests and callers
// that fold it into their own kernels.
std::array<double, 9> temperatureAndTintMatrix(double neutralKelvin, double neutralTint, double targetKelvin,
                                               double targetTint);

// Exposure: red, green and blue times 2^ev.
FloatImage exposureAdjust(FloatImage image, double ev);

// Each channel clamped to [min, max] (alpha included). On a 1-channel image
// only min[0] and max[0] are used. Works on premultiplied values directly:
// clamping the colour of a partly transparent pixel to 0...1 keeps it valid.
FloatImage colorClamp(FloatImage image, Vec4 min = {0, 0, 0, 0}, Vec4 max = {1, 1, 1, 1});

// Colour matrix on the unpremultiplied colour c = (r, g, b, a):
// r' = rVector . c + bias[0], g' = gVector . c + bias[1], b' = bVector . c + bias[2],
// a' = aVector . c + bias[3]; the result is premultiplied by a' clamped to 0...1.
FloatImage colorMatrix(FloatImage image, Vec4 rVector, Vec4 gVector, Vec4 bVector, Vec4 aVector = {0, 0, 0, 1},
                       Vec4 bias = {0, 0, 0, 0});

// from + (to - from) x t on every channel, premultiplied values; t is clamped to
// 0...1. The two images must have the same size and channels (else `from` is
// returned).
FloatImage dissolve(FloatImage from, const FloatImage& to, double t);

// The colour cube, trilinear: the unpremultiplied colour, clamped to 0...1,
// indexes the grid; the output colour is the interpolated cube colour, the output
// alpha the input alpha times the cube's alpha. An invalid cube returns the
// image unchanged.
FloatImage applyColorCube(FloatImage image, const ColorCube& cube);
// The same on `count` float pixels (RGBA, premultiplied) in place, on the calling thread.
void applyColorCube(float* pixels, int count, const ColorCube& cube);
// The same on 8-bit pixels (rounded to the nearest byte), in place.
void applyColorCube(Rgba8View pixels, const ColorCube& cube);
Image applyColorCube(Image image, const ColorCube& cube);

// A cube made ready for 8-bit pixels once, for lookups row by row on many threads.
class ByteColorCube {
public:
    struct Axis8 {
        int offset; // float offset of the lower grid corner
        float frac;
    };
    struct AxisFixed {
        int offset; // in int16 units
        short frac; // Q15
    };

    ByteColorCube() = default;
    explicit ByteColorCube(const ColorCube& cube);
    // The prepared form of `cube`, kept for the last cube asked for: live frames and repeated
    // passes look the same cube up again and again.
    static std::shared_ptr<const ByteColorCube> shared(const ColorCube& cube);
    bool isValid() const { return m_data != nullptr; }
    bool isFor(const ColorCube& cube) const { return m_data == cube.data && m_dimension == cube.dimension; }
    // As applyColorCube on rows [begin, end) of pixels, on the calling thread.
    void apply(Rgba8View pixels, int begin, int end) const;

private:
    std::shared_ptr<const std::vector<float>> m_data;
    int m_dimension = 0;
    std::vector<short> m_fixed; // empty when the float lookup is used
    Axis8 m_table[3][256];
    AxisFixed m_fixedTable[3][256];
};

} // namespace imagekit
