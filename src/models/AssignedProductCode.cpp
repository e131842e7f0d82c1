#include "models/AssignedProductCode.h"

#include "models/JsonCoding.h"

using namespace Qt::StringLiterals;
using JsonCoding::JsonReader;
using JsonCoding::JsonWriter;

QJsonObject AssignedProductCode::toJson() const
{
    return JsonWriter().set(u"display"_s, display).set(u"rawCode"_s, rawCode).object();
}

std::optional<AssignedProductCode> AssignedProductCode::fromJson(const QJsonValue &json, QString *error)
{
    JsonReader r(json);
    AssignedProductCode c;
    c.display = r.requireString(u"display"_s);
    c.rawCode = r.requireString(u"rawCode"_s);
    if (!r.ok())
        return JsonCoding::failure<AssignedProductCode>(error, r.error());
    return c;
}

size_t qHash(const AssignedProductCode &c, size_t seed) noexcept
{
    return qHashMulti(seed, c.display, c.rawCode);
}
