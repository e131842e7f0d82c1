#pragma once

#include <memory>
#include <vector>

namespace imagekit {

// A 3-D colour lookup table: dimension^3 entries of four floats (red, green,
// blue, alpha), red index fastest, then green, then blue; grid index i stands for
// the sRGB-encoded input i / (dimension - 1). The data is immutable once built
// and shared, so a cache can hand the same cube to many threads.
struct ColorCube {
    int dimension = 0;
    std::shared_ptr<const std::vector<float>> data;

    bool isValid() const
    {
        return dimension >= 2 && data
            && data->size() == std::size_t(dimension) * dimension * dimension * 4;
    }
    // The float offset of the entry for grid indices (r, g, b).
    std::size_t offset(int r, int g, int b) const
    {
        return ((std::size_t(b) * dimension + g) * dimension + r) * 4;
    }
};

} // namespace imagekit
