#include "models/TextTemplatePreset.h"

#include <algorithm>

QList<TextArtLayer> TextTemplatePreset::instantiateLayers(const QString &resolvedSKU,
                                                          bool groupAllWhenUntagged) const
{
    QHash<QString, QUuid> groups;
    for (const TextTemplateItem &item : items) {
        if (item.groupTag && !groups.contains(*item.groupTag))
            groups.insert(*item.groupTag, QUuid::createUuid());
    }

    std::optional<QUuid> fallback;
    if (groupAllWhenUntagged && items.size() >= 2 && groups.isEmpty())
        fallback = QUuid::createUuid();

    QList<TextArtLayer> layers;
    layers.reserve(items.size());
    for (const TextTemplateItem &item : items)
        layers.append(item.materialize(resolvedSKU, groups, fallback));
    return layers;
}

bool TextTemplatePreset::usesLiveSKU() const
{
    return std::any_of(items.begin(), items.end(),
                       [](const TextTemplateItem &item) { return item.needsLiveSKU(); });
}

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

std::optional<TextTemplatePreset> TextTemplatePreset::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    TextTemplatePreset preset;
    preset.id = r.requireString(u"id"_s);
    preset.name = r.requireString(u"name"_s);
    preset.category = r.requireEnum<TextTemplateCategory>(u"category"_s);
    preset.isBuiltIn = r.requireBool(u"isBuiltIn"_s);
    const QJsonArray items = r.requireArray(u"items"_s);
    for (qsizetype i = 0; r.ok() && i < items.size(); ++i) {
        QString itemError;
        if (auto item = TextTemplateItem::fromJson(items.at(i), &itemError))
            preset.items.append(std::move(*item));
        else
            r.fail(u"items[%1]"_s.arg(i), itemError);
    }
    preset.createdAt = r.requireDate(u"createdAt"_s);
    if (!r.ok())
        return JsonCoding::failure<TextTemplatePreset>(error, r.error());
    return preset;
}

QJsonObject TextTemplatePreset::toJson() const
{
    QJsonArray itemArray;
    for (const TextTemplateItem &item : items)
        itemArray.append(item.toJson());
    JsonWriter w;
    w.set(u"id"_s, id);
    w.set(u"name"_s, name);
    w.set(u"category"_s, category);
    w.set(u"isBuiltIn"_s, isBuiltIn);
    w.set(u"items"_s, itemArray);
    w.set(u"createdAt"_s, createdAt);
    return w.object();
}

std::optional<QList<TextTemplatePreset>> TextTemplatePreset::listFromJson(const QJsonValue &json,
                                                                          QString *error)
{
    if (!json.isArray())
        return JsonCoding::failure<QList<TextTemplatePreset>>(error, u"expected an array"_s);
    const QJsonArray array = json.toArray();
    QList<TextTemplatePreset> list;
    list.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        QString presetError;
        auto preset = fromJson(array.at(i), &presetError);
        if (!preset)
            return JsonCoding::failure<QList<TextTemplatePreset>>(
                error, u"[%1].%2"_s.arg(i).arg(presetError));
        list.append(std::move(*preset));
    }
    return list;
}

QJsonArray TextTemplatePreset::listToJson(const QList<TextTemplatePreset> &templates)
{
    QJsonArray array;
    for (const TextTemplatePreset &preset : templates)
        array.append(preset.toJson());
    return array;
}

size_t qHash(const TextTemplatePreset &p, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, p.id);
    seed = combine(seed, p.name);
    seed = combine(seed, int(p.category));
    seed = combine(seed, p.isBuiltIn);
    for (const TextTemplateItem &item : p.items)
        seed = qHash(item, seed);
    seed = combine(seed, p.createdAt);
    return seed;
}
