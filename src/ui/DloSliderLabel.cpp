#include "ui/DloSliderLabel.h"

#include <cmath>

namespace DloSliderLabel {

QString text(double value, const QString &unit)
{
    const double rounded = std::round(value); // halves away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(rounded) || rounded >= kLimit || rounded < -kLimit)
        return QStringLiteral("\u2013") + unit;
    return QString::number(qint64(rounded)) + unit;
}

QString signedText(double value)
{
    const long long whole = std::llround(value);
    return whole >= 1 ? QStringLiteral("+%1").arg(whole) : QString::number(whole);
}

} // namespace DloSliderLabel
