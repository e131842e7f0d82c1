#include "models/TextTemplateItem.h"

#include <algorithm>

TextTemplateItem TextTemplateItem::fromLayer(const TextArtLayer &layer,
                                             const std::optional<QString> &groupTag)
{
    TextTemplateItem item;
    item.kind = layer.kind;
    item.groupTag = groupTag;
    if (layer.bindsLiveSKU) {
        item.text = kSkuPlaceholder;
        item.bindsLiveSKU = true;
    } else {
        item.text = layer.text;
        item.bindsLiveSKU = layer.kind == CanvasLayerKind::skuDecoration;
    }
    item.normalizedX = layer.normalizedX;
    item.normalizedY = layer.normalizedY;
    item.fontSizeRatio = layer.fontSizeRatio;
    item.scale = layer.scale;
    item.rotationDegrees = layer.rotationDegrees;
    item.fontChoice = layer.fontChoice;
    item.textColorHex = layer.textColorHex;
    item.strokeColorHex = layer.strokeColorHex;
    item.strokeWidth = layer.strokeWidth;
    item.backgroundStyle = layer.backgroundStyle;
    item.backgroundColorHex = layer.backgroundColorHex;
    item.backgroundOpacity = layer.backgroundOpacity;
    item.shadowRadius = layer.shadowRadius;
    item.shadowOpacity = layer.shadowOpacity;
    item.shadowColorHex = layer.shadowColorHex;
    item.kerning = layer.kerning;
    item.alignment = layer.alignment;
    item.isUppercase = layer.isUppercase;
    item.isBold = layer.isBold;
    item.isItalic = layer.isItalic;
    item.isUnderline = layer.isUnderline;
    item.isStrikethrough = layer.isStrikethrough;
    item.strikethroughColorHex = layer.strikethroughColorHex;
    item.opacity = layer.opacity;
    item.skuBadgeStyle = layer.skuBadgeStyle;
    item.customLogoPNGData = layer.customLogoPNGData;
    item.logoBaseWidthRatio = layer.logoBaseWidthRatio;
    return item;
}

TextArtLayer TextTemplateItem::materialize(const QString &resolvedSKU,
                                           const QHash<QString, QUuid> &groupUUIDMap,
                                           const std::optional<QUuid> &fallbackGroupID) const
{
    const bool hasPlaceholder = text.contains(kSkuPlaceholder);

    TextArtLayer layer;
    layer.kind = kind;
    if (bindsLiveSKU || hasPlaceholder) {
        QString filled = text;
        filled.replace(kSkuPlaceholder, resolvedSKU);
        // A bound item left blank still shows the code.
        layer.text = filled.trimmed().isEmpty() ? resolvedSKU : filled;
    } else {
        layer.text = text;
    }
    if (groupTag && groupUUIDMap.contains(*groupTag))
        layer.groupId = groupUUIDMap.value(*groupTag);
    else
        layer.groupId = fallbackGroupID;

    layer.normalizedX = normalizedX;
    layer.normalizedY = normalizedY;
    layer.fontSizeRatio = fontSizeRatio;
    layer.scale = std::max(std::min(scale, TextArtLayer::kMaxScale), TextArtLayer::kMinScale);
    layer.rotationDegrees = rotationDegrees;
    layer.fontChoice = fontChoice;
    layer.textColorHex = textColorHex;
    layer.strokeColorHex = strokeColorHex;
    layer.strokeWidth = strokeWidth;
    layer.backgroundStyle = backgroundStyle;
    layer.backgroundColorHex = backgroundColorHex;
    layer.backgroundOpacity = backgroundOpacity;
    layer.shadowRadius = shadowRadius;
    layer.shadowOpacity = shadowOpacity;
    layer.shadowColorHex = shadowColorHex;
    layer.kerning = kerning;
    layer.alignment = alignment;
    layer.isUppercase = isUppercase;
    layer.isBold = isBold;
    layer.isItalic = isItalic;
    layer.isUnderline = isUnderline;
    layer.isStrikethrough = isStrikethrough;
    layer.strikethroughColorHex = strikethroughColorHex;
    layer.opacity = opacity;
    layer.isCustomUserText = false;
    layer.activePresetId.reset();
    layer.bindsLiveSKU = bindsLiveSKU || hasPlaceholder;
    layer.skuBadgeStyle = skuBadgeStyle;
    layer.customLogoPNGData = customLogoPNGData;
    layer.logoBaseWidthRatio = logoBaseWidthRatio;
    return layer;
}

bool TextTemplateItem::needsLiveSKU() const
{
    return bindsLiveSKU || text.contains(kSkuPlaceholder) || kind == CanvasLayerKind::skuDecoration;
}

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

std::optional<TextTemplateItem> TextTemplateItem::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    TextTemplateItem item;
    item.id = TextArt::requireUuid(r, u"id"_s);
    item.kind = r.requireEnum<CanvasLayerKind>(u"kind"_s);
    item.groupTag = r.optionalString(u"groupTag"_s);
    item.text = r.requireString(u"text"_s);
    item.bindsLiveSKU = r.requireBool(u"bindsLiveSKU"_s);
    item.normalizedX = r.requireDouble(u"normalizedX"_s);
    item.normalizedY = r.requireDouble(u"normalizedY"_s);
    item.fontSizeRatio = r.requireDouble(u"fontSizeRatio"_s);
    item.scale = r.requireDouble(u"scale"_s);
    item.rotationDegrees = r.requireDouble(u"rotationDegrees"_s);
    item.fontChoice = r.requireEnum<TextArtFontChoice>(u"fontChoice"_s);
    item.textColorHex = r.requireString(u"textColorHex"_s);
    item.strokeColorHex = r.requireString(u"strokeColorHex"_s);
    item.strokeWidth = r.requireDouble(u"strokeWidth"_s);
    item.backgroundStyle = r.requireEnum<TextArtBackgroundStyle>(u"backgroundStyle"_s);
    item.backgroundColorHex = r.requireString(u"backgroundColorHex"_s);
    item.backgroundOpacity = r.requireDouble(u"backgroundOpacity"_s);
    item.shadowRadius = r.requireDouble(u"shadowRadius"_s);
    item.shadowOpacity = r.requireDouble(u"shadowOpacity"_s);
    item.shadowColorHex = r.requireString(u"shadowColorHex"_s);
    item.kerning = r.requireDouble(u"kerning"_s);
    item.alignment = r.requireEnum<TextArtAlignment>(u"alignment"_s);
    item.isUppercase = r.requireBool(u"isUppercase"_s);
    item.isBold = r.requireBool(u"isBold"_s);
    item.isItalic = r.requireBool(u"isItalic"_s);
    item.isUnderline = r.requireBool(u"isUnderline"_s);
    item.isStrikethrough = r.requireBool(u"isStrikethrough"_s);
    item.strikethroughColorHex = r.optionalString(u"strikethroughColorHex"_s);
    item.opacity = r.requireDouble(u"opacity"_s);
    item.skuBadgeStyle = r.requireEnum<ProductCodeBadgeStyle>(u"skuBadgeStyle"_s);
    item.customLogoPNGData = r.optionalBytes(u"customLogoPNGData"_s);
    item.logoBaseWidthRatio = r.requireDouble(u"logoBaseWidthRatio"_s);
    if (!r.ok())
        return JsonCoding::failure<TextTemplateItem>(error, r.error());
    return item;
}

QJsonObject TextTemplateItem::toJson() const
{
    JsonWriter w;
    w.set(u"id"_s, TextArt::uuidToJson(id));
    w.set(u"kind"_s, kind);
    w.setOptional(u"groupTag"_s, groupTag);
    w.set(u"text"_s, text);
    w.set(u"bindsLiveSKU"_s, bindsLiveSKU);
    w.set(u"normalizedX"_s, normalizedX);
    w.set(u"normalizedY"_s, normalizedY);
    w.set(u"fontSizeRatio"_s, fontSizeRatio);
    w.set(u"scale"_s, scale);
    w.set(u"rotationDegrees"_s, rotationDegrees);
    w.set(u"fontChoice"_s, fontChoice);
    w.set(u"textColorHex"_s, textColorHex);
    w.set(u"strokeColorHex"_s, strokeColorHex);
    w.set(u"strokeWidth"_s, strokeWidth);
    w.set(u"backgroundStyle"_s, backgroundStyle);
    w.set(u"backgroundColorHex"_s, backgroundColorHex);
    w.set(u"backgroundOpacity"_s, backgroundOpacity);
    w.set(u"shadowRadius"_s, shadowRadius);
    w.set(u"shadowOpacity"_s, shadowOpacity);
    w.set(u"shadowColorHex"_s, shadowColorHex);
    w.set(u"kerning"_s, kerning);
    w.set(u"alignment"_s, alignment);
    w.set(u"isUppercase"_s, isUppercase);
    w.set(u"isBold"_s, isBold);
    w.set(u"isItalic"_s, isItalic);
    w.set(u"isUnderline"_s, isUnderline);
    w.set(u"isStrikethrough"_s, isStrikethrough);
    w.setOptional(u"strikethroughColorHex"_s, strikethroughColorHex);
    w.set(u"opacity"_s, opacity);
    w.set(u"skuBadgeStyle"_s, skuBadgeStyle);
    w.setOptional(u"customLogoPNGData"_s, customLogoPNGData);
    w.set(u"logoBaseWidthRatio"_s, logoBaseWidthRatio);
    return w.object();
}

size_t qHash(const TextTemplateItem &i, size_t seed)
{
    QtPrivate::QHashCombine combine;
    const auto optional = [&](const auto &value) {
        seed = combine(seed, value.has_value());
        if (value)
            seed = combine(seed, *value);
    };
    seed = combine(seed, i.id);
    seed = combine(seed, int(i.kind));
    optional(i.groupTag);
    seed = combine(seed, i.text);
    seed = combine(seed, i.bindsLiveSKU);
    for (double v : {i.normalizedX, i.normalizedY, i.fontSizeRatio, i.scale, i.rotationDegrees})
        seed = combine(seed, v);
    seed = combine(seed, int(i.fontChoice));
    seed = combine(seed, i.textColorHex);
    seed = combine(seed, i.strokeColorHex);
    seed = combine(seed, i.strokeWidth);
    seed = combine(seed, int(i.backgroundStyle));
    seed = combine(seed, i.backgroundColorHex);
    seed = combine(seed, i.backgroundOpacity);
    seed = combine(seed, i.shadowRadius);
    seed = combine(seed, i.shadowOpacity);
    seed = combine(seed, i.shadowColorHex);
    seed = combine(seed, i.kerning);
    seed = combine(seed, int(i.alignment));
    for (bool b : {i.isUppercase, i.isBold, i.isItalic, i.isUnderline, i.isStrikethrough})
        seed = combine(seed, b);
    optional(i.strikethroughColorHex);
    seed = combine(seed, i.opacity);
    seed = combine(seed, int(i.skuBadgeStyle));
    optional(i.customLogoPNGData);
    seed = combine(seed, i.logoBaseWidthRatio);
    return seed;
}
