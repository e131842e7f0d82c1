#pragma once

#include "models/TextArtLayer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of the photo index as the rest of the application sees it. Its JSON form uses the
// field names as keys; the two optional fields are left out when absent.
struct PhotoAnnotationRecord
{
    QString id;                                     // UUID text made by the caller
    std::optional<QString> phAssetLocalIdentifier;  // photo-library asset, once saved there
    QString productCodeRaw;                         // "" when none
    QString productCodeDisplay;                     // as stamped, "" when none
    QStringList insertedTexts;                      // trimmed non-empty layer texts, layer order
    QList<TextArtLayer> layers;                     // as placed on the photo
    QString combinedText;                           // insertedTexts joined by " • "
    std::optional<QString> thumbFilename;           // name inside the thumbnail folder
    QString aspectRatio;                            // e.g. "1:1", "9:16"
    QString presetId;
    QDateTime createdAt;

    QJsonObject toJson() const;
    // Every key but the two optional ones is required; a wrong type or an unreadable layer fails
    // the whole record.
    static std::optional<PhotoAnnotationRecord> fromJson(const QJsonObject &object);

    // Layers to and from their JSON array; one unreadable layer fails the whole array.
    static QJsonArray layersToJson(const QList<TextArtLayer> &layers);
    static std::optional<QList<TextArtLayer>> layersFromJson(const QJsonValue &json);

    // The text of each layer, trimmed, empty ones dropped.
    static QStringList insertedTextsOf(const QList<TextArtLayer> &layers);
    static QString combinedTextOf(const QStringList &insertedTexts);

    friend bool operator==(const PhotoAnnotationRecord &, const PhotoAnnotationRecord &) = default;
};

size_t qHash(const PhotoAnnotationRecord &record, size_t seed = 0);
