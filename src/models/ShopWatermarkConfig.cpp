#include "models/ShopWatermarkConfig.h"

#include "models/JsonCoding.h"

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QJsonObject ShopWatermarkConfig::toJson() const
{
    return JsonWriter()
        .set(u"enabled"_s, enabled)
        .set(u"shopName"_s, shopName)
        .set(u"position"_s, position)
        .set(u"opacity"_s, opacity)
        .set(u"useCustomLogoImage"_s, useCustomLogoImage)
        .setOptional(u"customLogoPNGData"_s, customLogoPNGData)
        .object();
}

std::optional<ShopWatermarkConfig> ShopWatermarkConfig::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    const ShopWatermarkConfig d;
    ShopWatermarkConfig c;
    c.enabled = r.readBool(u"enabled"_s, d.enabled);
    c.shopName = r.readString(u"shopName"_s, d.shopName);
    c.position = r.readEnum(u"position"_s, d.position);
    c.opacity = r.readDouble(u"opacity"_s, d.opacity);
    c.useCustomLogoImage = r.readBool(u"useCustomLogoImage"_s, d.useCustomLogoImage);
    c.customLogoPNGData = r.optionalBytes(u"customLogoPNGData"_s);
    if (!r.ok())
        return JsonCoding::failure<ShopWatermarkConfig>(error, r.error());
    return c;
}
