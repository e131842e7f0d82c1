#pragma once

#include "models/TextArtLayer.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QUuid>

#include <optional>

// Small inputs many tests make (encoded pictures, plain text layers) and lists they compare.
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

// A plain layer with `text`, in `group` when one is given.
inline TextArtLayer textLayer(const QString &text, std::optional<QUuid> group = std::nullopt)
{
    TextArtLayer layer;
    layer.text = text;
    layer.groupId = group;
    return layer;
}

// One member of every element, in order: the ids, titles or texts a test compares.
template <typename List, typename Member>
QStringList fieldOf(const List &list, Member member)
{
    QStringList values;
    for (const auto &element : list)
        values.append(element.*member);
    return values;
}

// One plain layer per text, in order.
inline QList<TextArtLayer> layersWithTexts(const QStringList &texts)
{
    QList<TextArtLayer> layers;
    for (const QString &text : texts)
        layers.append(textLayer(text));
    return layers;
}

} // namespace TestData
