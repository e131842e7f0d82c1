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
    static_cast<TextArtStyle &>(item) = layer;
    item.alignment = layer.alignment;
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
    static_cast<TextArtStyle &>(layer) = *this;
    layer.alignment = alignment;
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
    item.TextArtStyle::requireJson(r);
    item.alignment = r.requireEnum<TextArtAlignment>(u"alignment"_s);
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
    TextArtStyle::writeJson(w);
    w.set(u"alignment"_s, alignment);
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
