#pragma once

#include "models/DloEnums.h"
#include "models/JsonCoding.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// The small closed vocabularies of text-art layers and templates. Raw values are the case names
// (the stored JSON form); declaration order is the all-cases order.
namespace TextArt {
Q_NAMESPACE
QML_ELEMENT
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// A styled text; the shop-logo decoration (PNG logo or a text badge); the product-code badge.
enum class CanvasLayerKind { text, logoDecoration, skuDecoration };
Q_ENUM_NS(CanvasLayerKind)

enum class TextArtFontChoice {
    modernBold,
    roundedPop,
    luxurySerif,
    editorialItalic,
    condensedPoster,
    geometricClean,
    handwrittenNote,
    cafeChalk,
    classicReceipt,
    minimalLight,
};
Q_ENUM_NS(TextArtFontChoice)

// The plate drawn behind the text.
enum class TextArtBackgroundStyle { none, roundedPill, frostedDark, editorialBox, highlightStrip };
Q_ENUM_NS(TextArtBackgroundStyle)

enum class TextArtAlignment { left, center, right };
Q_ENUM_NS(TextArtAlignment)

// Chooses a template card's icon; the user's own templates are `custom`.
enum class TextTemplateCategory { fashion, beauty, food, flashSale, custom };
Q_ENUM_NS(TextTemplateCategory)

// UUIDs travel as their canonical upper-case text; reading accepts either letter case.
QJsonValue uuidToJson(const QUuid &uuid);
std::optional<QUuid> uuidFromText(const QString &text);
// As the reader's required / optional getters: a missing key, wrong type or unparsable text fails.
QUuid requireUuid(JsonCoding::JsonReader &reader, const QString &key);
std::optional<QUuid> optionalUuid(JsonCoding::JsonReader &reader, const QString &key);

} // namespace TextArt

namespace Dlo {
#define TEXTART_ENUM_TABLE(E)                                   \
    template <>                                                 \
    struct EnumTable<E>                                         \
    {                                                           \
        using Raw = QString;                                    \
        static const QList<EnumEntry<E, QString>> &entries();   \
    };
TEXTART_ENUM_TABLE(TextArt::CanvasLayerKind)
TEXTART_ENUM_TABLE(TextArt::TextArtFontChoice)
TEXTART_ENUM_TABLE(TextArt::TextArtBackgroundStyle)
TEXTART_ENUM_TABLE(TextArt::TextArtAlignment)
TEXTART_ENUM_TABLE(TextArt::TextTemplateCategory)
#undef TEXTART_ENUM_TABLE
} // namespace Dlo

using CanvasLayerKind = TextArt::CanvasLayerKind;
using TextArtFontChoice = TextArt::TextArtFontChoice;
using TextArtBackgroundStyle = TextArt::TextArtBackgroundStyle;
using TextArtAlignment = TextArt::TextArtAlignment;
using TextTemplateCategory = TextArt::TextTemplateCategory;
