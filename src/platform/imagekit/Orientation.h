#pragma once

#include <QImage>

namespace imagekit {

// How a stored bitmap must be turned to show upright. The values are the EXIF
// orientation tag's, so a file's tag converts with a plain cast.
enum class Orientation : int {
    Up = 1,           // stored upright
    UpMirrored = 2,   // mirrored left to right
    Down = 3,         // turned 180 degrees
    DownMirrored = 4, // mirrored top to bottom
    LeftMirrored = 5, // transposed (mirror across the main diagonal)
    Right = 6,        // shown after turning the bitmap 90 degrees clockwise
    RightMirrored = 7,// transversed (mirror across the anti-diagonal)
    Left = 8,         // shown after turning the bitmap 90 degrees counter-clockwise
};

// EXIF tag value to orientation; anything outside 1...8 counts as Up.
Orientation orientationFromExif(int tag);

// True for the four orientations that swap width and height when shown.
bool orientationSwapsAxes(Orientation orientation);

// The bitmap turned and mirrored so that it shows upright (a copy; Up returns the
// same implicitly shared bitmap).
QImage applyOrientation(const QImage& bitmap, Orientation orientation);

} // namespace imagekit
