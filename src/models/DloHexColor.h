#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Text-art colours are stored as "#RRGGBB" text and only turned into colours when drawn.
// Reading never rejects a string: stored layers may carry anything a peer or an old build wrote.
namespace DloHexColor {

// How the number is scanned: text-art colours accept a "0x" before the digits, the theme's and
// the backdrops' colours do not (there "0x12AB" is the number 0).
enum class Scan { digitsOnly, optionalZeroXPrefix };

// The text-art reading: trims non-letters and non-digits from both ends; text of any length other
// than six reads as white, six characters read as the hex number their leading hex digits give
// after an optional "0x" (black when none).
QColor toColor(const QString &hex);

// The shared reading rule: trims non-letters and non-digits from both ends; six characters read
// as the hex number their leading hex digits give; any other length gives nothing, so each caller
// picks its own fallback colour (white for text art, the accent in the theme, light grey for
// backdrops).
std::optional<QColor> readSixDigits(const QString &hex, Scan scan);

// "#" and two upper-case hex digits per sRGB component (alpha dropped); white for an invalid colour.
QString fromColor(const QColor &color);

} // namespace DloHexColor
