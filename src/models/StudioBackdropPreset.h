#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

// One built-in studio backdrop, identified by id.
struct StudioBackdropPreset
{
    QString id;           // "studio_" + snake_case words
    QString nameKey;      // "bg." + one word
    QString primaryHex;   // "#RRGGBB"
    QString secondaryHex; // "#RRGGBB"
    QString styleKind;    // what the backdrop painter draws
    double warmthKelvinOffset = 0;

    QJsonObject toJson() const;
    // Strict: every key required.
    static std::optional<StudioBackdropPreset> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const StudioBackdropPreset &, const StudioBackdropPreset &) = default;
};

size_t qHash(const StudioBackdropPreset &preset, size_t seed = 0) noexcept;

template <>
struct std::hash<StudioBackdropPreset>
{
    size_t operator()(const StudioBackdropPreset &v) const noexcept { return qHash(v); }
};
