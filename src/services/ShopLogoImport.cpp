/*
 * Turns picked bytes into PNG logo data through a chain of steps, each of which returns early with
 * an empty picture and a refusal key when it fails.
 */
#include "services/ShopLogoImport.h"

#include "platform/imagekit/PhotoReader.h"
#include "services/ImageHelpers.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>

ShopLogoImport ShopLogoImport::fromPicked(const QByteArray &bytes)
{
    imagekit::PhotoReader reader(bytes);
    const imagekit::PhotoReader::Problem problem =
        bytes.isEmpty() ? imagekit::PhotoReader::Problem::NotAPicture : reader.check();
    if (problem != imagekit::PhotoReader::Problem::None)
        return {{}, ImageHelpers::refusalKey(problem)};
    const QSize size = reader.size();
    // The reduced size is requested before decoding: a 4000 x 3000 photo is asked for at 1024 x
    // 768. A very thin picture could round to a zero side, so each side stays at least one pixel.
    if (std::max(size.width(), size.height()) > kMaxSide)
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {{}, ImageHelpers::refusalKey(reader.problem())};
    // Formats that cannot scale while decoding come back full size.
    if (std::max(image.width(), image.height()) > kMaxSide)
        image = image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG") || png.isEmpty())
        return {{}, QStringLiteral("picker.refusedUnreadable")};
    return {png, {}};
}
