/*
 * Turns a window rectangle into compact JSON and back, and decides whether a saved one may be used
 * again. Bytes read from the store pass through decode, which demands four whole numbers, and then
 * restorable, which holds the result against the screens present now. Either step answers nothing
 * on failure, so the caller needs just one fallback.
 */
#include "app/WindowPlacement.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// A missing key reads as undefined and fails the isDouble test, like a string would. 430.5 fails
// the floor test, and the range test keeps the int conversion defined.
std::optional<int> wholeNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

} // namespace

QByteArray WindowPlacement::encode(const QRect &geometry)
{
    const QJsonObject object{{QStringLiteral("x"), geometry.x()},
                             {QStringLiteral("y"), geometry.y()},
                             {QStringLiteral("width"), geometry.width()},
                             {QStringLiteral("height"), geometry.height()}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QRect> WindowPlacement::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto x = wholeNumber(object, "x");
    const auto y = wholeNumber(object, "y");
    const auto width = wholeNumber(object, "width");
    const auto height = wholeNumber(object, "height");
    if (!x || !y || !width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

std::optional<QRect> WindowPlacement::restorable(const std::optional<QRect> &saved,
                                                 const QList<QRect> &availableAreas, QSize minimum)
{
    if (!saved || saved->width() < minimum.width() || saved->height() < minimum.height())
        return std::nullopt;
    // One area must hold the whole rectangle, so a window straddling two monitors is not restored.
    for (const QRect &area : availableAreas)
        if (area.contains(*saved))
            return saved;
    return std::nullopt;
}
