#pragma once

#include "models/DloEnums.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Tone data of a preset. The catalogue always gives five curve points and three values per
// split-tone colour; the type does not check the lengths.
struct ToneProfile
{
    QList<double> curve;        // outputs for the inputs 0, 0.25, 0.5, 0.75, 1
    QList<double> shadowRGB;    // split-tone offsets of the shadows
    QList<double> highlightRGB; // split-tone offsets of the highlights
    double splitAmount = 0;
    double grain = 0;
    double halation = 0;
    double defaultStrength = 0; // percent a recipe takes when the preset is chosen

    QJsonObject toJson() const;
    static std::optional<ToneProfile> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const ToneProfile &, const ToneProfile &) = default;
};

size_t qHash(const ToneProfile &profile, size_t seed = 0) noexcept;

// One built-in colour preset: the fixed numbers behind a preset id.
struct DloFilterPreset
{
    QString id;
    QString name;
    DloFilterCategory category = DloFilterCategory::shopCrisp;
    double rGain = 1;
    double gGain = 1;
    double bGain = 1;
    double warmthBias = 0;
    double tintBias = 0;
    double shadowLift = 0;
    double highlightSoftness = 0;
    double saturation = 1;
    double contrast = 0;
    double microClarity = 0;
    double trueColorWeight = 0;
    QString sampleAssetName;
    ToneProfile toneProfile;

    QJsonObject toJson() const;
    static std::optional<DloFilterPreset> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const DloFilterPreset &, const DloFilterPreset &) = default;
};

size_t qHash(const DloFilterPreset &preset, size_t seed = 0) noexcept;

template <>
struct std::hash<ToneProfile>
{
    size_t operator()(const ToneProfile &v) const noexcept { return qHash(v); }
};

template <>
struct std::hash<DloFilterPreset>
{
    size_t operator()(const DloFilterPreset &v) const noexcept { return qHash(v); }
};
