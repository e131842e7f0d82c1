#include "models/PersistedPayload.h"

#include "models/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

namespace {

// An optional nested record: absent or null is no value, anything else must decode.
template <typename T>
std::optional<T> optionalRecord(JsonReader &reader, const QString &key)
{
    if (!reader.ok() || !reader.has(key))
        return std::nullopt;
    QString nested;
    std::optional<T> record = T::fromJson(reader.object().value(key), &nested);
    if (!record)
        reader.fail(key, nested);
    return record;
}

std::optional<PresetStrengths> optionalStrengths(JsonReader &reader, const QString &key)
{
    if (!reader.ok() || !reader.has(key))
        return std::nullopt;
    const QJsonValue value = reader.object().value(key);
    if (!value.isObject()) {
        reader.fail(key, QStringLiteral("expected an object"));
        return std::nullopt;
    }
    PresetStrengths strengths;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<double> strength =
            reader.toDouble(it.value(), reader.pathOf(key) + QLatin1Char('.') + it.key());
        if (!strength)
            return std::nullopt;
        strengths.insert(it.key(), *strength);
    }
    return strengths;
}

QList<DloRecipe> requireRecipes(JsonReader &reader, const QString &key)
{
    QList<DloRecipe> recipes;
    const QJsonArray array = reader.requireArray(key);
    for (qsizetype i = 0; i < array.size() && reader.ok(); ++i) {
        QString nested;
        if (std::optional<DloRecipe> recipe = DloRecipe::fromJson(array.at(i), &nested))
            recipes.append(*recipe);
        else
            reader.fail(QStringLiteral("%1[%2]").arg(key).arg(i), nested);
    }
    return recipes;
}

} // namespace

QByteArray PersistedPayload::encode() const
{
    QJsonObject strengths;
    if (perPresetStrengths) {
        for (auto it = perPresetStrengths->cbegin(); it != perPresetStrengths->cend(); ++it)
            strengths.insert(it.key(), it.value());
    }
    QJsonArray recipes;
    for (const DloRecipe &recipe : savedRecipes)
        recipes.append(recipe.toJson());

    JsonWriter writer;
    writer.set(QStringLiteral("shootingMode"), shootingMode)
        .set(QStringLiteral("aspectRatio"), aspectRatio)
        .set(QStringLiteral("silentShutter"), silentShutter)
        .set(QStringLiteral("selectedGuide"), selectedGuide)
        .set(QStringLiteral("captureResolution"), captureResolution)
        .setOptional(QStringLiteral("saveCleanOriginalCopy"), saveCleanOriginalCopy)
        .setOptional(QStringLiteral("saveCleanOriginalCopyV2"), saveCleanOriginalCopyV2)
        .set(QStringLiteral("trueColorLockInProductMode"), trueColorLockInProductMode)
        .set(QStringLiteral("antiFlipTopView90Lock"), antiFlipTopView90Lock)
        .set(QStringLiteral("keepBackgroundMusicPlaying"), keepBackgroundMusicPlaying)
        .set(QStringLiteral("activeRecipe"), activeRecipe.toJson())
        .set(QStringLiteral("savedRecipes"), recipes)
        .set(QStringLiteral("backdropConfig"), backdropConfig.toJson())
        .set(QStringLiteral("shopWatermark"), shopWatermark.toJson())
        .set(QStringLiteral("language"), language)
        .setOptional(QStringLiteral("useSystemLanguage"), useSystemLanguage)
        .setOptional(QStringLiteral("currencyPreference"), currencyPreference)
        .setOptional(QStringLiteral("defaultAutoTemplateEnabled"), defaultAutoTemplateEnabled)
        .setOptional(QStringLiteral("selectedTemplateID"), selectedTemplateID);
    if (perPresetStrengths)
        writer.set(QStringLiteral("perPresetStrengths"), strengths);
    if (productCodeConfig)
        writer.set(QStringLiteral("productCodeConfig"), productCodeConfig->toJson());
    return QJsonDocument(writer.object()).toJson(QJsonDocument::Compact);
}

std::optional<PersistedPayload> PersistedPayload::decode(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return JsonCoding::failure<PersistedPayload>(error, parseError.errorString());

    JsonReader reader(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    PersistedPayload p;
    p.shootingMode = reader.requireEnum<DloShootingMode>(QStringLiteral("shootingMode"));
    p.aspectRatio = reader.requireEnum<DloAspectRatio>(QStringLiteral("aspectRatio"));
    p.silentShutter = reader.requireBool(QStringLiteral("silentShutter"));
    p.selectedGuide = reader.requireEnum<FramingGuideType>(QStringLiteral("selectedGuide"));
    p.captureResolution = reader.requireEnum<DloCaptureResolution>(QStringLiteral("captureResolution"));
    p.saveCleanOriginalCopy = reader.optionalBool(QStringLiteral("saveCleanOriginalCopy"));
    p.saveCleanOriginalCopyV2 = reader.optionalBool(QStringLiteral("saveCleanOriginalCopyV2"));
    p.trueColorLockInProductMode = reader.requireBool(QStringLiteral("trueColorLockInProductMode"));
    p.antiFlipTopView90Lock = reader.requireBool(QStringLiteral("antiFlipTopView90Lock"));
    p.keepBackgroundMusicPlaying = reader.requireBool(QStringLiteral("keepBackgroundMusicPlaying"));
    p.activeRecipe = reader.requireRecord<DloRecipe>(QStringLiteral("activeRecipe"));
    p.perPresetStrengths = optionalStrengths(reader, QStringLiteral("perPresetStrengths"));
    p.savedRecipes = requireRecipes(reader, QStringLiteral("savedRecipes"));
    p.backdropConfig = reader.requireRecord<BackdropCompositeConfig>(QStringLiteral("backdropConfig"));
    p.shopWatermark = reader.requireRecord<ShopWatermarkConfig>(QStringLiteral("shopWatermark"));
    p.productCodeConfig = optionalRecord<ProductCodeConfig>(reader, QStringLiteral("productCodeConfig"));
    p.language = reader.requireEnum<DloLanguage>(QStringLiteral("language"));
    p.useSystemLanguage = reader.optionalBool(QStringLiteral("useSystemLanguage"));
    p.currencyPreference = reader.optionalEnum<DloCurrencyPreference>(QStringLiteral("currencyPreference"));
    p.defaultAutoTemplateEnabled = reader.optionalBool(QStringLiteral("defaultAutoTemplateEnabled"));
    p.selectedTemplateID = reader.optionalString(QStringLiteral("selectedTemplateID"));
    if (!reader.ok())
        return JsonCoding::failure<PersistedPayload>(error, reader.error());
    return p;
}
