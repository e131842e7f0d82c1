#pragma once

#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/Image.h"

#include <QImage>

// A 12 MP (4000 x 3000) frame made from a sample photo, so benchmarks run on
// realistic content.
inline imagekit::Image benchFrame12MP()
{
    const QImage sample(QStringLiteral(":/assets/samples/SampleHandbag.jpg"));
    return imagekit::resize(imagekit::Image(sample), QSize(4000, 3000));
}
