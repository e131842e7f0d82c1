#include "platform/imagekit/Orientation.h"

#include <QTransform>

namespace imagekit {

Orientation orientationFromExif(int tag)
{
    return (tag >= 1 && tag <= 8) ? static_cast<Orientation>(tag) : Orientation::Up;
}

bool orientationSwapsAxes(Orientation orientation)
{
    return static_cast<int>(orientation) >= 5;
}

QImage applyOrientation(const QImage& bitmap, Orientation orientation)
{
    if (bitmap.isNull())
        return bitmap;
    const auto rotated = [&](qreal degrees) { return bitmap.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case Orientation::Up:
        return bitmap;
    case Orientation::UpMirrored:
        return bitmap.mirrored(true, false);
    case Orientation::Down:
        return bitmap.mirrored(true, true);
    case Orientation::DownMirrored:
        return bitmap.mirrored(false, true);
    case Orientation::LeftMirrored:
        return rotated(90).mirrored(true, false);
    case Orientation::Right:
        return rotated(90);
    case Orientation::RightMirrored:
        return rotated(90).mirrored(false, true);
    case Orientation::Left:
        return rotated(270);
    }
    return bitmap;
}

} // namespace imagekit
