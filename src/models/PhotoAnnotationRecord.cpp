#include "models/PhotoAnnotationRecord.h"

#include <QHashFunctions>
#include <QTimeZone>

#include <cmath>

namespace {
// Record dates travel in JSON as seconds since 2001-01-01 00:00 UTC, like every other date.
constexpr double kReferenceDateOffset = 978307200.0;

double toReferenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((seconds + kReferenceDateOffset) * 1000.0)),
                                          QTimeZone::utc());
}

bool readString(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Absent or null is fine; any other non-string fails.
bool readOptionalString(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}
} // namespace

QJsonObject PhotoAnnotationRecord::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    if (phAssetLocalIdentifier)
        object.insert(QStringLiteral("phAssetLocalIdentifier"), *phAssetLocalIdentifier);
    object.insert(QStringLiteral("productCodeRaw"), productCodeRaw);
    object.insert(QStringLiteral("productCodeDisplay"), productCodeDisplay);
    object.insert(QStringLiteral("insertedTexts"), QJsonArray::fromStringList(insertedTexts));
    object.insert(QStringLiteral("layers"), layersToJson(layers));
    object.insert(QStringLiteral("combinedText"), combinedText);
    if (thumbFilename)
        object.insert(QStringLiteral("thumbFilename"), *thumbFilename);
    object.insert(QStringLiteral("aspectRatio"), aspectRatio);
    object.insert(QStringLiteral("presetId"), presetId);
    object.insert(QStringLiteral("createdAt"), toReferenceSeconds(createdAt));
    return object;
}

std::optional<PhotoAnnotationRecord> PhotoAnnotationRecord::fromJson(const QJsonObject &object)
{
    PhotoAnnotationRecord record;
    if (!readString(object, "id", record.id)
        || !readOptionalString(object, "phAssetLocalIdentifier", record.phAssetLocalIdentifier)
        || !readString(object, "productCodeRaw", record.productCodeRaw)
        || !readString(object, "productCodeDisplay", record.productCodeDisplay)
        || !readString(object, "combinedText", record.combinedText)
        || !readOptionalString(object, "thumbFilename", record.thumbFilename)
        || !readString(object, "aspectRatio", record.aspectRatio)
        || !readString(object, "presetId", record.presetId))
        return std::nullopt;

    const QJsonValue texts = object.value(QStringLiteral("insertedTexts"));
    if (!texts.isArray())
        return std::nullopt;
    for (const QJsonValue &text : texts.toArray()) {
        if (!text.isString())
            return std::nullopt;
        record.insertedTexts.append(text.toString());
    }

    auto layers = layersFromJson(object.value(QStringLiteral("layers")));
    if (!layers)
        return std::nullopt;
    record.layers = std::move(*layers);

    const QJsonValue created = object.value(QStringLiteral("createdAt"));
    if (!created.isDouble())
        return std::nullopt;
    record.createdAt = fromReferenceSeconds(created.toDouble());
    return record;
}

QJsonArray PhotoAnnotationRecord::layersToJson(const QList<TextArtLayer> &layers)
{
    QJsonArray array;
    for (const TextArtLayer &layer : layers)
        array.append(layer.toJson());
    return array;
}

std::optional<QList<TextArtLayer>> PhotoAnnotationRecord::layersFromJson(const QJsonValue &json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<TextArtLayer> layers;
    for (const QJsonValue &value : json.toArray()) {
        auto layer = TextArtLayer::fromJson(value);
        if (!layer)
            return std::nullopt;
        layers.append(std::move(*layer));
    }
    return layers;
}

QStringList PhotoAnnotationRecord::insertedTextsOf(const QList<TextArtLayer> &layers)
{
    QStringList texts;
    for (const TextArtLayer &layer : layers) {
        const QString text = layer.text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QString PhotoAnnotationRecord::combinedTextOf(const QStringList &insertedTexts)
{
    return insertedTexts.join(QStringLiteral(" \u2022 "));
}

size_t qHash(const PhotoAnnotationRecord &record, size_t seed)
{
    // Optionals feed a present/absent marker before their value.
    return qHashMulti(seed, record.id, record.phAssetLocalIdentifier.has_value(),
                      record.phAssetLocalIdentifier.value_or(QString()), record.productCodeRaw,
                      record.productCodeDisplay, record.insertedTexts, record.layers, record.combinedText,
                      record.thumbFilename.has_value(), record.thumbFilename.value_or(QString()),
                      record.aspectRatio, record.presetId, record.createdAt);
}
