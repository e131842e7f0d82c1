#pragma once

#include "models/DloEnums.h"

#include <QColor>

// The application's colours, in one place for the screens' theme and for what the engines draw
// into photos (badges, stamps, the logo star).
namespace DloPalette {

constexpr QRgb cameraBg = 0xFF101215;     // also the dark plates of logo and shop stamps
constexpr QRgb cameraSurface = 0xFF181B20;
constexpr QRgb studioBg = 0xFFF8F9FA;
constexpr QRgb studioCard = 0xFFFFFFFF;
constexpr QRgb studioBorder = 0xFFE5E7EB;
constexpr QRgb inkPrimary = 0xFF111827;   // also the ink of the white product-code badge
constexpr QRgb inkSecondary = 0xFF6B7280;
constexpr QRgb coral = 0xFFFF6B35;        // the accent: shutter, sliders, badge dots, coral badge
constexpr QRgb emerald = 0xFF10B981;
constexpr QRgb badgeDark = 0xFF181D26;    // the dark-glass product-code badge
constexpr QRgb badgeOutline = 0xFFD1D5DB; // the white product-code badge's outline

inline QColor color(QRgb rgb) { return QColor::fromRgb(rgb); }

// The swatch of each hue band, in the bands' order (red … magenta).
inline constexpr QRgb hueBands[] = {0xFFEF4444, 0xFFF97316, 0xFFEAB308, 0xFF22C55E,
                             0xFF06B6D4, 0xFF3B82F6, 0xFF8B5CF6, 0xFFEC4899};
inline QColor hueBand(HSLChannel channel) { return color(hueBands[int(channel)]); }

} // namespace DloPalette
