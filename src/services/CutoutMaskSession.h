#pragma once

#include "platform/imagekit/Image.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>

// What the cut-out learned about one photo, kept by the caller across edits so that later
// cut-outs, crops and subject toggles reuse it instead of finding the subject again.
struct CutoutMaskSession
{
    QSizeF sourceSize;             // working image size (scale 1: also its pixels)
    imagekit::Image workingImage;  // the upright, reduced photo the mask belongs to
    QImage rawMaskCG;              // subject mask at the working size, 0 background to 255 subject;
                                   // 8-bit grey (subject finder) or opaque grey RGBA (fallback)
    QList<int> detectedInstances;  // every instance label, ascending; [1] for a fallback mask
    QSet<int> selectedInstances;   // the labels the mask shows
    int instanceGridWidth = 1;     // 1 for a fallback mask
    int instanceGridHeight = 1;
    QByteArray instanceGrid;       // label per grid cell, row by row from the top, 0 = background
    QByteArray instanceConfidence; // the finder's confidence per grid cell (0 to 255), when it gives
                                   // one: a new selection's mask keeps its soft edge
    QRectF opaqueBoundsNormalized; // the mask's bounding box in fractions, origin top-left
};
