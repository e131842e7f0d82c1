#include "ui/DloWheel.h"

#include <algorithm>
#include <cmath>

double DloWheel::scaleFactor(int angleDeltaY)
{
    return std::pow(kNotchFactor, double(angleDeltaY) / kNotch);
}

int DloWheel::takeNotches(int angleDeltaY, int &remainder)
{
    remainder += angleDeltaY;
    const int notches = remainder / kNotch; // towards zero, so the rest keeps its sign
    remainder -= notches * kNotch;
    return notches;
}

double DloWheel::stepFrom(double value, const QList<double> &steps, int notches)
{
    if (steps.isEmpty())
        return value;
    qsizetype nearest = 0;
    for (qsizetype i = 1; i < steps.size(); ++i)
        if (std::abs(steps[i] - value) < std::abs(steps[nearest] - value))
            nearest = i;
    const qsizetype target = std::clamp<qsizetype>(nearest + notches, 0, steps.size() - 1);
    return steps[target];
}
