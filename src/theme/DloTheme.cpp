/*
 * Palette functions hand colours out by value, so a caller can alter its copy without touching the
 * stored one. Hex text goes through fromHex to the shared six-digit reader, and withOpacity lays
 * an alpha over a colour where a translucent one is wanted.
 */
#include "theme/DloTheme.h"

#include "models/DloHexColor.h"

namespace {

QColor withOpacity(QColor color, double opacity)
{
    // The parameter is already a copy, so the caller's colour keeps its own alpha. An opacity of
    // 0.14 comes to about 36 of 255.
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

namespace DloTheme {

QColor fromHex(const QString &text)
{
    // Text the reader rejects becomes this opaque orange, equal to #FF6B35 (255, 107, 53), so
    // callers get a valid colour even from a bad string.
    return DloHexColor::readSixDigits(text, DloHexColor::Scan::digitsOnly).value_or(QColor::fromRgb(255, 107, 53));
}

// Each colour is built once; function-local statics are initialised thread-safely.
QColor cameraBg() { static const QColor c = fromHex(QStringLiteral("#101215")); return c; }
QColor cameraSurface() { static const QColor c = fromHex(QStringLiteral("#181B20")); return c; }
// The fourth number is alpha: 204 of 255 is 80 % opaque.
QColor cameraGlass() { static const QColor c = QColor::fromRgb(22, 25, 31, 204); return c; }
QColor cameraBorder() { static const QColor c = withOpacity(Qt::white, 0.14); return c; }
QColor studioBg() { static const QColor c = fromHex(QStringLiteral("#F8F9FA")); return c; }
QColor studioCard() { static const QColor c = fromHex(QStringLiteral("#FFFFFF")); return c; }
QColor studioBorder() { static const QColor c = fromHex(QStringLiteral("#E5E7EB")); return c; }
QColor inkPrimary() { static const QColor c = fromHex(QStringLiteral("#111827")); return c; }
QColor inkSecondary() { static const QColor c = fromHex(QStringLiteral("#6B7280")); return c; }
QColor coralAccent() { static const QColor c = fromHex(QStringLiteral("#FF6B35")); return c; }
QColor coralTint() { static const QColor c = withOpacity(fromHex(QStringLiteral("#FF6B35")), 0.12); return c; }
QColor emeraldLock() { static const QColor c = fromHex(QStringLiteral("#10B981")); return c; }
QColor emeraldTint() { static const QColor c = withOpacity(fromHex(QStringLiteral("#10B981")), 0.14); return c; }

QColor platformSheetBackground() { return QColor(Qt::white); }
QColor systemRed() { static const QColor c = QColor::fromRgb(255, 59, 48); return c; }

} // namespace DloTheme
