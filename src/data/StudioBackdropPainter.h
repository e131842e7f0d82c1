#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

struct StudioBackdropPreset;

// Paints the studio backdrops procedurally, so no backdrop pictures ship with the app.
// Pure and thread-safe: the same preset and size always give the same pixels.
namespace StudioBackdropPainter {

// Opaque image of max(width, 32) x max(height, 32) pixels.
QImage renderBackdropImage(const StudioBackdropPreset &preset, QSize size);

// "#RRGGBB" (surrounding non-alphanumerics trimmed); any other length gives light grey 0.95.
QColor colorFromHex(const QString &text);

} // namespace StudioBackdropPainter
