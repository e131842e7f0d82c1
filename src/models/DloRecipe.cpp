#include "models/DloRecipe.h"

#include "models/JsonCoding.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

bool HSLAdjustment::hasEffect() const
{
    return std::abs(hue) >= 0.5 || std::abs(saturation) >= 0.5 || std::abs(luminance) >= 0.5;
}

QJsonObject HSLAdjustment::toJson() const
{
    return JsonWriter()
        .set(u"hue"_s, hue)
        .set(u"saturation"_s, saturation)
        .set(u"luminance"_s, luminance)
        .object();
}

std::optional<HSLAdjustment> HSLAdjustment::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    HSLAdjustment a;
    a.hue = r.requireDouble(u"hue"_s);
    a.saturation = r.requireDouble(u"saturation"_s);
    a.luminance = r.requireDouble(u"luminance"_s);
    if (!r.ok())
        return JsonCoding::failure<HSLAdjustment>(error, r.error());
    return a;
}

size_t qHash(const HSLAdjustment &a, size_t seed) noexcept
{
    return qHashMulti(seed, a.hue, a.saturation, a.luminance);
}

namespace {

DloRecipe builtInRecipe(const QString &id, const QString &name, const QString &presetId,
                        bool trueColorLock, double backdropBright, double crispClarity,
                        double smoothPolish, double deYellow, double shadowErase,
                        double exposure, double warmth)
{
    DloRecipe r;
    r.id = id;
    r.name = name;
    r.presetId = presetId;
    r.strength = 88;
    r.autoCrispEnabled = true;
    r.trueColorLock = trueColorLock;
    r.backdropBright = backdropBright;
    r.crispClarity = crispClarity;
    r.smoothPolish = smoothPolish;
    r.deYellow = deYellow;
    r.shadowErase = shadowErase;
    r.exposure = exposure;
    r.warmth = warmth;
    r.createdAt = QDateTime::currentDateTimeUtc();
    return r;
}

QJsonArray hslToJson(const QMap<HSLChannel, HSLAdjustment> &hsl)
{
    QJsonArray flat;
    for (auto it = hsl.cbegin(); it != hsl.cend(); ++it) {
        flat.append(Dlo::rawValue(it.key()));
        flat.append(it.value().toJson());
    }
    return flat;
}

QMap<HSLChannel, HSLAdjustment> hslFromJson(JsonReader &r, const QString &key)
{
    QMap<HSLChannel, HSLAdjustment> hsl;
    const QJsonArray flat = r.requireArray(key);
    if (!r.ok())
        return hsl;
    if (flat.size() % 2 != 0) {
        r.fail(key, u"corrupted data: band without an adjustment"_s);
        return hsl;
    }
    for (qsizetype i = 0; i + 1 < flat.size() && r.ok(); i += 2) {
        const auto where = [&](qsizetype at) { return key + u'[' + QString::number(at) + u']'; };
        const auto band = r.toEnum<HSLChannel>(flat.at(i), where(i));
        if (!band)
            break;
        QString nested;
        const auto adjustment = HSLAdjustment::fromJson(flat.at(i + 1), &nested);
        if (!adjustment) {
            r.fail(where(i + 1), nested);
            break;
        }
        hsl.insert(*band, *adjustment); // a repeated band: the later pair wins
    }
    return hsl;
}

} // namespace

const DloRecipe &DloRecipe::defaultProductRecipe()
{
    static const DloRecipe recipe = builtInRecipe(
        u"recipe_shop_bright_crisp"_s, u"Pure Flagship"_s, u"shop_pure_flagship"_s,
        true, 56, 62, 46, 45, 28, 0.04, 0);
    return recipe;
}

const DloRecipe &DloRecipe::defaultFoodRecipe()
{
    static const DloRecipe recipe = builtInRecipe(
        u"recipe_dlo_fresh_cafe"_s, u"Dlo Fresh"_s, u"food_dlo_fresh"_s,
        false, 48, 56, 38, 36, 18, 0.03, 4);
    return recipe;
}

QJsonObject DloRecipe::toJson() const
{
    return JsonWriter()
        .set(u"id"_s, id)
        .set(u"name"_s, name)
        .set(u"presetId"_s, presetId)
        .set(u"strength"_s, strength)
        .set(u"autoCrispEnabled"_s, autoCrispEnabled)
        .set(u"trueColorLock"_s, trueColorLock)
        .set(u"backdropBright"_s, backdropBright)
        .set(u"crispClarity"_s, crispClarity)
        .set(u"smoothPolish"_s, smoothPolish)
        .set(u"deYellow"_s, deYellow)
        .set(u"shadowErase"_s, shadowErase)
        .set(u"exposure"_s, exposure)
        .set(u"warmth"_s, warmth)
        .set(u"hsl"_s, hslToJson(hsl))
        .set(u"createdAt"_s, createdAt)
        .object();
}

std::optional<DloRecipe> DloRecipe::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    DloRecipe d;
    d.id = r.requireString(u"id"_s);
    d.name = r.requireString(u"name"_s);
    d.presetId = r.requireString(u"presetId"_s);
    d.strength = r.requireDouble(u"strength"_s);
    d.autoCrispEnabled = r.requireBool(u"autoCrispEnabled"_s);
    d.trueColorLock = r.requireBool(u"trueColorLock"_s);
    d.backdropBright = r.requireDouble(u"backdropBright"_s);
    d.crispClarity = r.requireDouble(u"crispClarity"_s);
    d.smoothPolish = r.requireDouble(u"smoothPolish"_s);
    d.deYellow = r.requireDouble(u"deYellow"_s);
    d.shadowErase = r.requireDouble(u"shadowErase"_s);
    d.exposure = r.requireDouble(u"exposure"_s);
    d.warmth = r.requireDouble(u"warmth"_s);
    d.hsl = hslFromJson(r, u"hsl"_s);
    d.createdAt = r.requireDate(u"createdAt"_s);
    if (!r.ok())
        return JsonCoding::failure<DloRecipe>(error, r.error());
    return d;
}

size_t qHash(const DloRecipe &r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.id, r.name, r.presetId, r.strength, r.autoCrispEnabled,
                      r.trueColorLock, r.backdropBright, r.crispClarity, r.smoothPolish,
                      r.deYellow, r.shadowErase, r.exposure, r.warmth);
    for (auto it = r.hsl.cbegin(); it != r.hsl.cend(); ++it)
        seed = qHashMulti(seed, int(it.key()), it.value());
    return qHashMulti(seed, r.createdAt);
}
