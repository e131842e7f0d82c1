#include "models/TextArtModels.h"

#include <QMetaEnum>

using namespace Qt::StringLiterals;

namespace {

// Raw values are the case names, so the table comes from the meta-object in declaration order.
template <typename E>
QList<Dlo::EnumEntry<E, QString>> caseNameTable()
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    QList<Dlo::EnumEntry<E, QString>> table;
    for (int i = 0; i < meta.keyCount(); ++i)
        table.append({E(meta.value(i)), QString::fromLatin1(meta.key(i))});
    return table;
}

} // namespace

namespace Dlo {

#define TEXTART_ENUM_ENTRIES(E)                                         \
    const QList<EnumEntry<E, QString>> &EnumTable<E>::entries()         \
    {                                                                   \
        static const QList<EnumEntry<E, QString>> table = caseNameTable<E>(); \
        return table;                                                   \
    }
TEXTART_ENUM_ENTRIES(TextArt::CanvasLayerKind)
TEXTART_ENUM_ENTRIES(TextArt::TextArtFontChoice)
TEXTART_ENUM_ENTRIES(TextArt::TextArtBackgroundStyle)
TEXTART_ENUM_ENTRIES(TextArt::TextArtAlignment)
TEXTART_ENUM_ENTRIES(TextArt::TextTemplateCategory)
#undef TEXTART_ENUM_ENTRIES

} // namespace Dlo

namespace TextArt {

QJsonValue uuidToJson(const QUuid &uuid)
{
    return QJsonValue(uuid.toString(QUuid::WithoutBraces).toUpper());
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // Only the bare 8-4-4-4-12 form; QUuid alone would also take braces.
    if (text.size() != 36 || text.startsWith(u'{'))
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000"_s)
        return std::nullopt;
    return uuid;
}

namespace {

std::optional<QUuid> uuidAt(JsonCoding::JsonReader &reader, const QString &key, bool required)
{
    const std::optional<QString> text =
        required ? std::optional(reader.requireString(key)) : reader.optionalString(key);
    if (!text || !reader.ok())
        return std::nullopt;
    const std::optional<QUuid> uuid = uuidFromText(*text);
    if (!uuid)
        reader.fail(key, u"not a UUID: \"%1\""_s.arg(*text));
    return uuid;
}

} // namespace

QUuid requireUuid(JsonCoding::JsonReader &reader, const QString &key)
{
    return uuidAt(reader, key, true).value_or(QUuid());
}

std::optional<QUuid> optionalUuid(JsonCoding::JsonReader &reader, const QString &key)
{
    return uuidAt(reader, key, false);
}

} // namespace TextArt
