#include "models/BackdropCompositeConfig.h"

#include "models/JsonCoding.h"

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QJsonObject BackdropCompositeConfig::toJson() const
{
    return JsonWriter()
        .set(u"sourceType"_s, sourceType)
        .set(u"presetId"_s, presetId)
        .set(u"contactShadow"_s, contactShadow)
        .set(u"lightMatch"_s, lightMatch)
        .set(u"mirrorReflection"_s, mirrorReflection)
        .set(u"subjectScale"_s, subjectScale)
        .set(u"subjectOffsetX"_s, subjectOffsetX)
        .set(u"subjectOffsetY"_s, subjectOffsetY)
        .set(u"snapToCenter"_s, snapToCenter)
        .set(u"edgeShrink"_s, edgeShrink)
        .set(u"edgeFeather"_s, edgeFeather)
        .object();
}

std::optional<BackdropCompositeConfig> BackdropCompositeConfig::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    const BackdropCompositeConfig d;
    BackdropCompositeConfig c;
    c.sourceType = r.readEnum(u"sourceType"_s, d.sourceType);
    c.presetId = r.readString(u"presetId"_s, d.presetId);
    c.contactShadow = r.readDouble(u"contactShadow"_s, d.contactShadow);
    c.lightMatch = r.readDouble(u"lightMatch"_s, d.lightMatch);
    c.mirrorReflection = r.readDouble(u"mirrorReflection"_s, d.mirrorReflection);
    c.subjectScale = r.readDouble(u"subjectScale"_s, d.subjectScale);
    c.subjectOffsetX = r.readDouble(u"subjectOffsetX"_s, d.subjectOffsetX);
    c.subjectOffsetY = r.readDouble(u"subjectOffsetY"_s, d.subjectOffsetY);
    c.snapToCenter = r.readBool(u"snapToCenter"_s, d.snapToCenter);
    c.edgeShrink = r.readDouble(u"edgeShrink"_s, d.edgeShrink);
    c.edgeFeather = r.readDouble(u"edgeFeather"_s, d.edgeFeather);
    if (!r.ok())
        return JsonCoding::failure<BackdropCompositeConfig>(error, r.error());
    return c;
}
