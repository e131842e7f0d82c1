#include "platform/imagekit/NoiseGenerator.h"

#include "platform/imagekit/RowBands.h"

#include <cstdint>

namespace imagekit {

namespace {

// A position hash (SplitMix64 finaliser) gives noise without a stored texture,
// so any offset is as cheap as none.
inline std::uint64_t mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr float kUnit = 1.0f / 65536.0f;

} // namespace

void randomGeneratorRow(int y, int width, QPoint offset, int channel, float* out)
{
    const std::uint64_t fy = std::uint64_t(std::uint32_t(y - offset.y())) << 32;
    const int shift = 16 * channel;
    for (int x = 0; x < width; ++x) {
        const std::uint64_t fx = std::uint32_t(x - offset.x());
        out[x] = float((mix(fy | fx) >> shift) & 0xFFFF) * kUnit;
    }
}

FloatImage randomGenerator(QSize size, QPoint offset)
{
    if (size.isEmpty())
        return {};
    FloatImage out(size.width(), size.height(), 4);
    forEachRowBand(size.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            float* p = out.row(y);
            const std::uint64_t fy = std::uint32_t(y - offset.y());
            for (int x = 0; x < size.width(); ++x, p += 4) {
                const std::uint64_t fx = std::uint32_t(x - offset.x());
                const std::uint64_t h = mix((fy << 32) | fx);
                p[0] = float(h & 0xFFFF) * kUnit;
                p[1] = float((h >> 16) & 0xFFFF) * kUnit;
                p[2] = float((h >> 32) & 0xFFFF) * kUnit;
                p[3] = float((h >> 48) & 0xFFFF) * kUnit;
            }
        }
    });
    return out;
}

} // namespace imagekit
