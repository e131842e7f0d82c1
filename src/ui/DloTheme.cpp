/*
 * Supplies the application's named colours. Many are taken from `DloPalette`, a few are literal
 * values, and the tints and the camera border are a base colour made translucent by `withOpacity`.
 * Callers receive copies, so changing a returned colour does not affect the shared one.
 */
#include "ui/DloTheme.h"

#include "models/DloHexColor.h"
#include "models/DloPalette.h"

namespace {

// The colour is taken by value, so the caller's one keeps its alpha. Opacity runs from 0 to 1, and
// any earlier alpha is replaced, not multiplied.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

namespace DloTheme {

QColor fromHex(const QString &text)
{
    // The reader returns an optional, and an empty one turns into coral here, so callers cannot
    // tell bad text from a real coral.
    return DloHexColor::readSixDigits(text, DloHexColor::Scan::digitsOnly).value_or(DloPalette::color(DloPalette::coral));
}

// Each colour is built once; function-local statics are initialised thread-safely.
QColor cameraBg() { static const QColor c = DloPalette::color(DloPalette::cameraBg); return c; }
QColor cameraSurface() { static const QColor c = DloPalette::color(DloPalette::cameraSurface); return c; }
// Alpha 204 of 255 is an opacity of 0.8.
QColor cameraGlass() { static const QColor c = QColor::fromRgb(22, 25, 31, 204); return c; }
QColor cameraBorder() { static const QColor c = withOpacity(Qt::white, 0.14); return c; }
QColor studioBg() { static const QColor c = DloPalette::color(DloPalette::studioBg); return c; }
QColor studioCard() { static const QColor c = DloPalette::color(DloPalette::studioCard); return c; }
QColor studioBorder() { static const QColor c = DloPalette::color(DloPalette::studioBorder); return c; }
QColor inkPrimary() { static const QColor c = DloPalette::color(DloPalette::inkPrimary); return c; }
QColor inkSecondary() { static const QColor c = DloPalette::color(DloPalette::inkSecondary); return c; }
QColor coralAccent() { static const QColor c = DloPalette::color(DloPalette::coral); return c; }
// The tint shares its base with `coralAccent`, so a change to the palette's coral moves both.
QColor coralTint() { static const QColor c = withOpacity(DloPalette::color(DloPalette::coral), 0.12); return c; }
QColor emeraldLock() { static const QColor c = DloPalette::color(DloPalette::emerald); return c; }
QColor emeraldTint() { static const QColor c = withOpacity(DloPalette::color(DloPalette::emerald), 0.14); return c; }
QColor amberBadge() { static const QColor c = QColor::fromRgb(0xF5, 0x9E, 0x0B); return c; }

QColor platformSheetBackground() { return QColor(Qt::white); }
QColor systemRed() { static const QColor c = QColor::fromRgb(255, 59, 48); return c; }

} // namespace DloTheme
