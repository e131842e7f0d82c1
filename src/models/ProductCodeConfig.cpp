#include "models/ProductCodeConfig.h"

#include "models/JsonCoding.h"

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

namespace {

// English first: the answer for a language missing from the table.
constexpr std::array<std::pair<DloLanguage, const char *>, 14> kDefaultTemplates{{
    {DloLanguage::en, "SKU: <xxxx>"},
    {DloLanguage::vi, "Mã SP: <xxxx>"},
    {DloLanguage::zhHans, "货号: <xxxx>"},
    {DloLanguage::zhHant, "編號: <xxxx>"},
    {DloLanguage::ja, "品番: <xxxx>"},
    {DloLanguage::ko, "상품코드: <xxxx>"},
    {DloLanguage::th, "รหัส: <xxxx>"},
    {DloLanguage::id, "Kode: <xxxx>"},
    {DloLanguage::es, "Cód: <xxxx>"},
    {DloLanguage::pt, "Cód: <xxxx>"},
    {DloLanguage::fr, "Réf: <xxxx>"},
    {DloLanguage::de, "Art.: <xxxx>"},
    {DloLanguage::ru, "Арт.: <xxxx>"},
    {DloLanguage::ar, "رمز: <xxxx>"},
}};

}

QString ProductCodeConfig::defaultTemplate(DloLanguage language)
{
    for (const auto &[templateLanguage, text] : kDefaultTemplates) {
        if (templateLanguage == language)
            return QString::fromUtf8(text);
    }
    return QString::fromUtf8(kDefaultTemplates[0].second);
}

const QSet<QString> &ProductCodeConfig::allDefaultTemplates()
{
    static const QSet<QString> all = [] {
        QSet<QString> set;
        for (const auto &entry : kDefaultTemplates)
            set.insert(QString::fromUtf8(entry.second));
        return set;
    }();
    return all;
}

QString ProductCodeConfig::defaultTemplate()
{
    return defaultTemplate(Dlo::systemDefaultLanguage());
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
