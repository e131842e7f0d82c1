#pragma once

#include <QList>

// The mouse wheel as a stand-in for a pinch: one notch (120 eighths of a degree) scales by
// kNotchFactor, finer touchpad steps by their share of it; stepped values move one step per
// whole notch.
namespace DloWheel {

inline constexpr double kNotchFactor = 1.1;
inline constexpr int kNotch = 120;

// The magnification of one wheel event: above 1 when turned away from the user (up).
double scaleFactor(int angleDeltaY);

// Adds a wheel event to `remainder` and returns the whole notches it now holds (up positive),
// keeping the rest for the next event.
int takeNotches(int angleDeltaY, int &remainder);

// The step `notches` away from the one nearest to `value` in an ascending list, clamped to its
// ends; `value` itself for an empty list.
double stepFrom(double value, const QList<double> &steps, int notches);

} // namespace DloWheel
