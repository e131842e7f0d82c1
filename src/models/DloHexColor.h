#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Text-art colours are stored as "#RRGGBB" text and only turned into colours when drawn.
// Reading never rejects a string: stored layers may carry anything a peer or an old build wrote.
namespace DloHexColor {

// Trims non-alphanumerics from both ends; text of any length other than six reads as white,
// six characters read as the hex number their leading hex digits give (black when none).
QColor toColor(const QString &hex);

// The shared reading rule: trims non-alphanumerics from both ends; six characters read as the hex
// number their leading hex digits give; any other length gives nothing, so each caller picks its
// own fallback colour (white here, the accent in the theme, light grey for backdrops).
std::optional<QColor> readSixDigits(const QString &hex);

// "#" and two upper-case hex digits per sRGB component (alpha dropped); white for an invalid colour.
QString fromColor(const QColor &color);

} // namespace DloHexColor
