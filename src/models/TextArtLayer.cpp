#include "models/TextArtLayer.h"

#include "models/ShopWatermarkConfig.h"

#include <QHashFunctions>

#include <algorithm>

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

namespace {

template <typename T>
void hashOptional(QtPrivate::QHashCombine &combine, size_t &seed, const std::optional<T> &value)
{
    seed = combine(seed, value.has_value());
    if (value)
        seed = combine(seed, *value);
}

} // namespace

std::optional<TextArtLayer> TextArtLayer::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    const TextArtLayer d;
    TextArtLayer layer;
    // A missing id gets the fresh one the default layer already holds.
    if (const auto id = TextArt::optionalUuid(r, u"id"_s))
        layer.id = *id;
    layer.kind = r.readEnum(u"kind"_s, d.kind);
    layer.groupId = TextArt::optionalUuid(r, u"groupId"_s);
    layer.text = r.readString(u"text"_s, d.text);
    layer.normalizedX = r.readDouble(u"normalizedX"_s, d.normalizedX);
    layer.normalizedY = r.readDouble(u"normalizedY"_s, d.normalizedY);
    layer.fontSizeRatio = r.readDouble(u"fontSizeRatio"_s, d.fontSizeRatio);
    layer.scale = std::max(std::min(r.readDouble(u"scale"_s, d.scale), kMaxScale), kMinScale);
    layer.rotationDegrees = r.readDouble(u"rotationDegrees"_s, d.rotationDegrees);
    layer.TextArtStyle::readJson(r);
    layer.alignment = r.readEnum(u"alignment"_s, d.alignment);
    layer.opacity = r.readDouble(u"opacity"_s, d.opacity);
    layer.isCustomUserText = r.readBool(u"isCustomUserText"_s, d.isCustomUserText);
    layer.activePresetId = r.optionalString(u"activePresetId"_s);
    layer.bindsLiveSKU = r.readBool(u"bindsLiveSKU"_s, d.bindsLiveSKU);
    layer.skuBadgeStyle = r.readEnum(u"skuBadgeStyle"_s, d.skuBadgeStyle);
    layer.customLogoPNGData = r.optionalBytes(u"customLogoPNGData"_s);
    layer.logoBaseWidthRatio = r.readDouble(u"logoBaseWidthRatio"_s, d.logoBaseWidthRatio);
    if (!r.ok())
        return JsonCoding::failure<TextArtLayer>(error, r.error());
    return layer;
}

QJsonObject TextArtLayer::toJson() const
{
    JsonWriter w;
    w.set(u"id"_s, TextArt::uuidToJson(id));
    w.set(u"kind"_s, kind);
    if (groupId)
        w.set(u"groupId"_s, TextArt::uuidToJson(*groupId));
    w.set(u"text"_s, text);
    w.set(u"normalizedX"_s, normalizedX);
    w.set(u"normalizedY"_s, normalizedY);
    w.set(u"fontSizeRatio"_s, fontSizeRatio);
    w.set(u"scale"_s, scale);
    w.set(u"rotationDegrees"_s, rotationDegrees);
    TextArtStyle::writeJson(w);
    w.set(u"alignment"_s, alignment);
    w.set(u"opacity"_s, opacity);
    w.set(u"isCustomUserText"_s, isCustomUserText);
    w.setOptional(u"activePresetId"_s, activePresetId);
    w.set(u"bindsLiveSKU"_s, bindsLiveSKU);
    w.set(u"skuBadgeStyle"_s, skuBadgeStyle);
    w.setOptional(u"customLogoPNGData"_s, customLogoPNGData);
    w.set(u"logoBaseWidthRatio"_s, logoBaseWidthRatio);
    return w.object();
}

size_t qHash(const TextArtLayer &l, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, l.id);
    seed = combine(seed, int(l.kind));
    hashOptional(combine, seed, l.groupId);
    seed = combine(seed, l.text);
    seed = combine(seed, l.normalizedX);
    seed = combine(seed, l.normalizedY);
    seed = combine(seed, l.fontSizeRatio);
    seed = combine(seed, l.scale);
    seed = combine(seed, l.rotationDegrees);
    seed = combine(seed, int(l.fontChoice));
    seed = combine(seed, l.textColorHex);
    seed = combine(seed, l.strokeColorHex);
    seed = combine(seed, l.strokeWidth);
    seed = combine(seed, int(l.backgroundStyle));
    seed = combine(seed, l.backgroundColorHex);
    seed = combine(seed, l.backgroundOpacity);
    seed = combine(seed, l.shadowRadius);
    seed = combine(seed, l.shadowOpacity);
    seed = combine(seed, l.shadowColorHex);
    seed = combine(seed, l.kerning);
    seed = combine(seed, int(l.alignment));
    seed = combine(seed, l.isUppercase);
    seed = combine(seed, l.isBold);
    seed = combine(seed, l.isItalic);
    seed = combine(seed, l.isUnderline);
    seed = combine(seed, l.isStrikethrough);
    hashOptional(combine, seed, l.strikethroughColorHex);
    seed = combine(seed, l.opacity);
    seed = combine(seed, l.isCustomUserText);
    hashOptional(combine, seed, l.activePresetId);
    seed = combine(seed, l.bindsLiveSKU);
    seed = combine(seed, int(l.skuBadgeStyle));
    hashOptional(combine, seed, l.customLogoPNGData);
    seed = combine(seed, l.logoBaseWidthRatio);
    return seed;
}

TextArtLayer TextArtLayer::makeLogoDecoration(const ShopWatermarkConfig &watermark,
                                              double normalizedX, double normalizedY)
{
    TextArtLayer layer;
    const QString name = watermark.shopName.trimmed();
    layer.text = name.isEmpty() ? ShopWatermarkConfig::kHouseName : name;
    layer.kind = CanvasLayerKind::logoDecoration;
    layer.normalizedX = normalizedX;
    layer.normalizedY = normalizedY;
    layer.fontSizeRatio = 0.036;
    layer.fontChoice = TextArtFontChoice::geometricClean;
    layer.backgroundOpacity = 0.56;
    layer.shadowRadius = 5;
    layer.shadowOpacity = 0.28;
    layer.kerning = 0.6;
    layer.isBold = true;
    layer.isCustomUserText = true;
    layer.opacity = std::max(std::min(watermark.opacity / 100.0, 1.0), 0.25);
    if (watermark.useCustomLogoImage)
        layer.customLogoPNGData = watermark.customLogoPNGData;
    return layer;
}
