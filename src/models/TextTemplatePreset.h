#pragma once

#include "models/TextTemplateItem.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

// A named set of items applied in one step: "builtin_…" ids for the shipped set, "user_…" for
// the user's own.
struct TextTemplatePreset
{
    QString id;
    QString name;
    TextTemplateCategory category = TextTemplateCategory::custom;
    bool isBuiltIn = false;
    QList<TextTemplateItem> items;
    QDateTime createdAt; // JSON: seconds since 2001-01-01 00:00:00 UTC

    bool operator==(const TextTemplatePreset &other) const = default;

    // New layers in item order. Each distinct tag becomes one new group; when nothing is tagged,
    // groupAllWhenUntagged makes a template of two or more items one group.
    QList<TextArtLayer> instantiateLayers(const QString &resolvedSKU,
                                          bool groupAllWhenUntagged) const;

    // Whether any item needs the product code.
    bool usesLiveSKU() const;

    // Strict: all six keys required; one bad item fails the template (and a list).
    static std::optional<TextTemplatePreset> fromJson(const QJsonValue &json, QString *error = nullptr);
    QJsonObject toJson() const;
    static std::optional<QList<TextTemplatePreset>> listFromJson(const QJsonValue &json,
                                                                 QString *error = nullptr);
    static QJsonArray listToJson(const QList<TextTemplatePreset> &templates);
};

size_t qHash(const TextTemplatePreset &preset, size_t seed = 0);
