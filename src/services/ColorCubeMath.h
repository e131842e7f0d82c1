#pragma once

#include <array>

// The colour arithmetic behind the preset cubes: tone curve, OKLab, gamut
// compression and HSL. Pure functions in double precision.
namespace ColorCubeMath {

using Rgb = std::array<double, 3>;

// Monotone cubic (Fritsch-Carlson) curve through the five levels at
// x = 0, 0.25, 0.5, 0.75, 1. Levels are clamped to 0...1 and made non-decreasing
// first; x below 0 gives the first level, above 1 the last; the result is in 0...1.
double evalFivePointCurve(double x, const std::array<double, 5>& levels);

// OKLab of linear sRGB; the LMS responses are clamped to at least 0 before the
// cube root, so colours outside the gamut still give finite values.
Rgb linearSRGBToOKLab(double r, double g, double b);
Rgb okLabToLinearSRGB(double L, double a, double b);

// A linear colour outside 0...1 brought into the sRGB gamut by scaling its
// OKLab chroma (binary search, five rounds) at its clamped lightness; the grey of
// that lightness when no scale fits. Every channel of the result is in 0...1.
Rgb compressToLinearSRGBGamut(double r, double g, double b);

// HSL of encoded sRGB: hue in degrees 0...360, saturation and lightness 0...1.
// A colour whose channels span less than 1e-4 is grey (hue 0, saturation 0).
Rgb rgbToHSL(double r, double g, double b);
// Back to RGB; a saturation of at most 1e-4 gives (l, l, l).
Rgb hslToRGB(double h, double s, double l);

// Hermite step of x clamped to 0...1.
inline double smoothstep(double x)
{
    x = x < 0 ? 0 : (x > 1 ? 1 : x);
    return x * x * (3 - 2 * x);
}

// A difference of hues brought into -180...180 degrees.
double wrapDegrees(double angle);

} // namespace ColorCubeMath
