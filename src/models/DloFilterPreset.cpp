#include "models/DloFilterPreset.h"

#include "models/JsonCoding.h"

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QJsonObject ToneProfile::toJson() const
{
    return JsonWriter()
        .set(u"curve"_s, curve)
        .set(u"shadowRGB"_s, shadowRGB)
        .set(u"highlightRGB"_s, highlightRGB)
        .set(u"splitAmount"_s, splitAmount)
        .set(u"grain"_s, grain)
        .set(u"halation"_s, halation)
        .set(u"defaultStrength"_s, defaultStrength)
        .object();
}

std::optional<ToneProfile> ToneProfile::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    ToneProfile t;
    t.curve = r.requireDoubleArray(u"curve"_s);
    t.shadowRGB = r.requireDoubleArray(u"shadowRGB"_s);
    t.highlightRGB = r.requireDoubleArray(u"highlightRGB"_s);
    t.splitAmount = r.requireDouble(u"splitAmount"_s);
    t.grain = r.requireDouble(u"grain"_s);
    t.halation = r.requireDouble(u"halation"_s);
    t.defaultStrength = r.requireDouble(u"defaultStrength"_s);
    if (!r.ok())
        return JsonCoding::failure<ToneProfile>(error, r.error());
    return t;
}

size_t qHash(const ToneProfile &t, size_t seed) noexcept
{
    return qHashMulti(seed, t.curve, t.shadowRGB, t.highlightRGB, t.splitAmount, t.grain,
                      t.halation, t.defaultStrength);
}

QJsonObject DloFilterPreset::toJson() const
{
    return JsonWriter()
        .set(u"id"_s, id)
        .set(u"name"_s, name)
        .set(u"category"_s, category)
        .set(u"rGain"_s, rGain)
        .set(u"gGain"_s, gGain)
        .set(u"bGain"_s, bGain)
        .set(u"warmthBias"_s, warmthBias)
        .set(u"tintBias"_s, tintBias)
        .set(u"shadowLift"_s, shadowLift)
        .set(u"highlightSoftness"_s, highlightSoftness)
        .set(u"saturation"_s, saturation)
        .set(u"contrast"_s, contrast)
        .set(u"microClarity"_s, microClarity)
        .set(u"trueColorWeight"_s, trueColorWeight)
        .set(u"sampleAssetName"_s, sampleAssetName)
        .set(u"toneProfile"_s, toneProfile.toJson())
        .object();
}

std::optional<DloFilterPreset> DloFilterPreset::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    DloFilterPreset p;
    p.id = r.requireString(u"id"_s);
    p.name = r.requireString(u"name"_s);
    p.category = r.requireEnum<DloFilterCategory>(u"category"_s);
    p.rGain = r.requireDouble(u"rGain"_s);
    p.gGain = r.requireDouble(u"gGain"_s);
    p.bGain = r.requireDouble(u"bGain"_s);
    p.warmthBias = r.requireDouble(u"warmthBias"_s);
    p.tintBias = r.requireDouble(u"tintBias"_s);
    p.shadowLift = r.requireDouble(u"shadowLift"_s);
    p.highlightSoftness = r.requireDouble(u"highlightSoftness"_s);
    p.saturation = r.requireDouble(u"saturation"_s);
    p.contrast = r.requireDouble(u"contrast"_s);
    p.microClarity = r.requireDouble(u"microClarity"_s);
    p.trueColorWeight = r.requireDouble(u"trueColorWeight"_s);
    p.sampleAssetName = r.requireString(u"sampleAssetName"_s);
    p.toneProfile = r.requireRecord<ToneProfile>(u"toneProfile"_s);
    if (!r.ok())
        return JsonCoding::failure<DloFilterPreset>(error, r.error());
    return p;
}

size_t qHash(const DloFilterPreset &p, size_t seed) noexcept
{
    return qHashMulti(seed, p.id, p.name, int(p.category), p.rGain, p.gGain, p.bGain,
                      p.warmthBias, p.tintBias, p.shadowLift, p.highlightSoftness, p.saturation,
                      p.contrast, p.microClarity, p.trueColorWeight, p.sampleAssetName,
                      p.toneProfile);
}
