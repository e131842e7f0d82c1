#pragma once

#include "models/TextArtLayer.h"
#include "services/CanonicalLayerMetrics.h"

#include <QImage>
#include <QList>
#include <QSizeF>

#include <optional>

class QPainter;

// A layer drawn centred, unrotated, at scale 1 and full opacity on a transparent picture whose
// size in device-independent units equals logical units.
struct CachedLayerBadge
{
    QImage image; // devicePixelRatio == rasterScale
    QSizeF logicalBoxSize;
    qreal logicalPad = 0;   // transparent margin on each side of the box
    qreal rasterScale = 1;  // pixels per logical unit, clamped to 1…6
};

// The one routine that measures and draws text-art layers, shared by output stamping and the
// on-screen badges so both show the same thing. Stateless; callable from any thread (each call
// owns its painter). A layer's logical canvas has 360 units on its short side:
//     unit = max(min(W, H), 1) / 360, logical size = (W / unit, H / unit).
namespace TextArtRenderer {

// Logo layers with picture data always; otherwise when the text is not blank.
bool isRenderable(const TextArtLayer &layer);

// The layer's box at scale 1 without rotation, in logical units about its centre. Text wraps at
// max(0.84 × logical width, 48) and is laid out in at most 0.85 × logical height.
CanonicalLayerMetrics measure(const TextArtLayer &layer, const QSizeF &logicalCanvasSize, DloLanguage language);

// Draws the renderable layers bottom first. The painter's coordinates are the canvas's
// (origin top-left, y down, units of canvasSize); formatScale is device pixels per canvas unit.
// Shadows fall straight down on the device whatever the layer's rotation. Leaves the painter's
// state as found; a list without renderable layers leaves the device untouched.
void drawLayers(const QList<TextArtLayer> &layers, QPainter &painter, const QSizeF &canvasSize,
                qreal formatScale, DloLanguage language);
// The same over a whole image (canvas = its device-independent size, format scale = its ratio).
void drawLayers(const QList<TextArtLayer> &layers, QImage &image, DloLanguage language);

// One measured layer of any kind, with the painter's origin at the layer's centre and its units
// logical units; devicePixelScale is device pixels per logical unit (shadow blur and offsets).
void drawLocalLayer(const TextArtLayer &layer, const CanonicalLayerMetrics &metrics, QPainter &painter,
                    qreal devicePixelScale, DloLanguage language);

// The badge picture of one layer for the interactive canvas; absent when the layer is not
// renderable or its padded picture would be 2 units or less on a side.
std::optional<CachedLayerBadge> rasterizeLayerBadge(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                                    qreal rasterScale, DloLanguage language);

} // namespace TextArtRenderer
