#include "models/StudioBackdropPreset.h"

#include "models/JsonCoding.h"

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QJsonObject StudioBackdropPreset::toJson() const
{
    return JsonWriter()
        .set(u"id"_s, id)
        .set(u"nameKey"_s, nameKey)
        .set(u"primaryHex"_s, primaryHex)
        .set(u"secondaryHex"_s, secondaryHex)
        .set(u"styleKind"_s, styleKind)
        .set(u"warmthKelvinOffset"_s, warmthKelvinOffset)
        .object();
}

std::optional<StudioBackdropPreset> StudioBackdropPreset::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    StudioBackdropPreset p;
    p.id = r.requireString(u"id"_s);
    p.nameKey = r.requireString(u"nameKey"_s);
    p.primaryHex = r.requireString(u"primaryHex"_s);
    p.secondaryHex = r.requireString(u"secondaryHex"_s);
    p.styleKind = r.requireString(u"styleKind"_s);
    p.warmthKelvinOffset = r.requireDouble(u"warmthKelvinOffset"_s);
    if (!r.ok())
        return JsonCoding::failure<StudioBackdropPreset>(error, r.error());
    return p;
}

size_t qHash(const StudioBackdropPreset &p, size_t seed) noexcept
{
    return qHashMulti(seed, p.id, p.nameKey, p.primaryHex, p.secondaryHex, p.styleKind,
                      p.warmthKelvinOffset);
}
