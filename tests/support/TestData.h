#pragma once

#include "models/TextArtLayer.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>

// Small inputs many tests make: encoded pictures and plain text layers.
namespace TestData {

// The image as a file in `format` ("PNG", "JPEG", …) at `quality` (-1: the writer's default).
inline QByteArray encoded(const QImage &image, const char *format = "PNG", int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// One plain layer per text, in order.
inline QList<TextArtLayer> layersWithTexts(const QStringList &texts)
{
    QList<TextArtLayer> layers;
    for (const QString &text : texts) {
        TextArtLayer layer;
        layer.text = text;
        layers.append(layer);
    }
    return layers;
}

} // namespace TestData
