#include "models/ProductCodeConfig.h"

#include "localization/DloLocaleFormatter.h"
#include "models/JsonCoding.h"

#include <algorithm>

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QString ProductCodeConfig::defaultTemplate()
{
    return DloLocaleFormatter::defaultSKUTemplate(Dlo::systemDefaultLanguage());
}

QJsonObject ProductCodeConfig::toJson() const
{
    return JsonWriter()
        .set(u"defaultAutoEnabled"_s, defaultAutoEnabled)
        .set(u"template"_s, codeTemplate)
        .set(u"nextSequence"_s, nextSequence)
        .set(u"position"_s, position)
        .set(u"badgeStyle"_s, badgeStyle)
        .set(u"sizeScale"_s, sizeScale)
        .object();
}

std::optional<ProductCodeConfig> ProductCodeConfig::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    ProductCodeConfig c;
    c.defaultAutoEnabled = r.readBool(u"defaultAutoEnabled"_s, false);
    if (const auto stored = r.optionalString(u"template"_s))
        c.codeTemplate = *stored; // otherwise the device-language default of construction
    c.nextSequence = std::max<qint64>(1, r.readInt64(u"nextSequence"_s, 1));
    c.position = r.readEnum(u"position"_s, ShopWatermarkPosition::bottomLeft);
    c.badgeStyle = r.readEnum(u"badgeStyle"_s, ProductCodeBadgeStyle::darkGlass);
    c.sizeScale = r.readDouble(u"sizeScale"_s, 100.0);
    if (!r.ok())
        return JsonCoding::failure<ProductCodeConfig>(error, r.error());
    return c;
}
