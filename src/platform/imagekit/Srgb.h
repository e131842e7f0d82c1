#pragma once

#include <cmath>

namespace imagekit {

// The sRGB transfer functions. Values below 0 mirror (so negative excursions of
// working buffers survive a round trip); values above 1 continue the curve.
inline double srgbDecode(double v)
{
    if (v < 0.0)
        return -srgbDecode(-v);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

inline double srgbEncode(double y)
{
    if (y < 0.0)
        return -srgbEncode(-y);
    return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
}

// Rec. 709 luminance weights, used for every luminance in the engine.
inline constexpr double kLumaR = 0.2126;
inline constexpr double kLumaG = 0.7152;
inline constexpr double kLumaB = 0.0722;

inline double luminance(double r, double g, double b) { return kLumaR * r + kLumaG * g + kLumaB * b; }

} // namespace imagekit
