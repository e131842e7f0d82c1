#pragma once

#include "services/ResolvedTextArtFont.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>

// How measured text is laid out again when drawn.
struct TextArtParagraph
{
    TextArtAlignment alignment = TextArtAlignment::center; // absolute: left stays left in right-to-left text
    bool rightToLeft = false;
    bool wraps = true;     // false: one line, as logo and code badges draw
    qreal lineSpacing = 0; // added between lines
};

// The measured box of one layer in logical units (360 on the canvas's short side), about the
// layer's centre with y down; drawing uses exactly these fonts and paragraph settings.
struct CanonicalLayerMetrics
{
    QSizeF boxSize;
    QRectF boxRect;  // (-w/2, -h/2, w, h), plate or badge included
    QRectF textRect; // where the glyphs (or a logo picture) go
    qreal cornerRadius = 0;
    qreal baseFontSize = 0;
    ResolvedTextArtFont resolvedFont;
    QFont drawFont;          // letter spacing applied; synthetic slant comes from resolvedFont
    qreal kern = 0;          // letter spacing in logical units
    TextArtParagraph paragraph;
    // A logo or product-code badge's mark (the star, the dot), in box coordinates; drawn where
    // it was measured.
    QRectF markerRect;
    qreal shadowPadding = 0; // room the shadow needs beyond the box
    qreal strokePadding = 0; // room outlines and slant need beyond the box
};
