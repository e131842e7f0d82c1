#pragma once

// The JSON rules every model shares, kept in one place.
//
// Form of a model type T:
//     QJsonObject toJson() const;
//     static std::optional<T> fromJson(const QJsonValue &json, QString *error = nullptr);
// fromJson returns no value when the document does not decode; *error (when given) then holds
// the first problem found, prefixed by the key path ("hsl[1].hue: missing").
//
// Rules:
// - Dates are JSON numbers: seconds since 2001-01-01 00:00:00 UTC, with fractions
//   (QDateTime keeps milliseconds; decoding rounds to the nearest millisecond).
// - Byte buffers are standard Base64 text; text that is not valid Base64 fails.
// - Absent optionals are left out when writing.
// - Strict types read every key with require*(): a missing key, a null or a wrong JSON type fails.
// - Tolerant types read with read*(key, fallback): a missing key or a null takes the fallback,
//   a present value of the wrong type still fails.
// - In both, an enumeration text (or number) that is not one of its raw values fails the whole
//   document. Unknown keys are ignored.
// - Whole JSON numbers are accepted for doubles; integers must be whole numbers.

#include "models/DloEnums.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace JsonCoding {

// 2001-01-01 00:00:00 UTC as Unix seconds.
inline constexpr qint64 kReferenceEpochUnixSeconds = 978307200;

double dateToReferenceSeconds(const QDateTime &date);
QDateTime dateFromReferenceSeconds(double seconds);

QJsonValue dateToJson(const QDateTime &date);
QJsonValue bytesToJson(const QByteArray &bytes);

template <typename E>
QJsonValue enumToJson(E value)
{
    return QJsonValue(Dlo::rawValue(value));
}

// Stores the message in *error when error is given; returns no value so callers can
// `return JsonCoding::failure<T>(error, reader.error());`.
template <typename T>
std::optional<T> failure(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

// Reads the keys of one JSON object and remembers the first error. Getters return a harmless
// value after an error; check ok() once at the end.
class JsonReader
{
public:
    // A value that is not a JSON object fails at once. `path` prefixes error messages.
    explicit JsonReader(const QJsonValue &value, QString path = {});

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // Records a problem at `key` (empty: the object itself); only the first one is kept.
    void fail(const QString &key, const QString &message);

    const QJsonObject &object() const { return m_object; }
    // Present and not null.
    bool has(const QString &key) const;
    // The path of a key, for nested readers and error texts.
    QString pathOf(const QString &key) const;

    // Strict: missing, null or wrong type fails.
    double requireDouble(const QString &key);
    bool requireBool(const QString &key);
    QString requireString(const QString &key);
    qint64 requireInt64(const QString &key);
    QDateTime requireDate(const QString &key);
    QByteArray requireBytes(const QString &key);
    QJsonArray requireArray(const QString &key);
    QList<double> requireDoubleArray(const QString &key);
    template <typename E>
    E requireEnum(const QString &key);
    // A nested model decoded with T::fromJson.
    template <typename T>
    T requireRecord(const QString &key);

    // Tolerant: missing or null gives the fallback, wrong type fails.
    double readDouble(const QString &key, double fallback);
    bool readBool(const QString &key, bool fallback);
    QString readString(const QString &key, const QString &fallback);
    qint64 readInt64(const QString &key, qint64 fallback);
    QDateTime readDate(const QString &key, const QDateTime &fallback);
    template <typename E>
    E readEnum(const QString &key, E fallback);

    // Optional fields: missing or null gives no value, wrong type fails.
    std::optional<double> optionalDouble(const QString &key);
    std::optional<bool> optionalBool(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    std::optional<qint64> optionalInt64(const QString &key);
    std::optional<QDateTime> optionalDate(const QString &key);
    std::optional<QByteArray> optionalBytes(const QString &key);
    template <typename E>
    std::optional<E> optionalEnum(const QString &key);

    // Single-value conversions shared with array readers; `where` names the value in errors.
    std::optional<double> toDouble(const QJsonValue &v, const QString &where);
    std::optional<qint64> toInt64(const QJsonValue &v, const QString &where);
    template <typename E>
    std::optional<E> toEnum(const QJsonValue &v, const QString &where);

private:
    // Present value or nullopt (missing or null); when `required`, absence is an error.
    std::optional<QJsonValue> value(const QString &key, bool required);

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};

// Builds an object; optionals are left out when absent.
class JsonWriter
{
public:
    JsonWriter &set(const QString &key, double v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, int v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, qint64 v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, bool v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, const QString &v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, const char *v) = delete; // use QStringLiteral
    JsonWriter &set(const QString &key, const QJsonValue &v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, const QJsonArray &v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, const QJsonObject &v) { m_object.insert(key, v); return *this; }
    JsonWriter &set(const QString &key, const QDateTime &v) { m_object.insert(key, dateToJson(v)); return *this; }
    JsonWriter &set(const QString &key, const QByteArray &v) { m_object.insert(key, bytesToJson(v)); return *this; }
    JsonWriter &set(const QString &key, const QList<double> &v);
    template <typename E>
        requires std::is_enum_v<E>
    JsonWriter &set(const QString &key, E v)
    {
        m_object.insert(key, enumToJson(v));
        return *this;
    }
    template <typename T>
    JsonWriter &setOptional(const QString &key, const std::optional<T> &v)
    {
        if (v)
            set(key, *v);
        return *this;
    }

    const QJsonObject &object() const { return m_object; }

private:
    QJsonObject m_object;
};

template <typename E>
std::optional<E> JsonReader::toEnum(const QJsonValue &v, const QString &where)
{
    using Raw = Dlo::RawOf<E>;
    std::optional<E> result;
    if constexpr (std::is_same_v<Raw, QString>) {
        if (!v.isString()) {
            fail(where, QStringLiteral("expected a string"));
            return std::nullopt;
        }
        result = Dlo::fromRawValue<E>(v.toString());
        if (!result)
            fail(where, QStringLiteral("unknown value \"%1\"").arg(v.toString()));
    } else {
        const std::optional<qint64> number = toInt64(v, where);
        if (!number)
            return std::nullopt;
        result = Dlo::fromRawValue<E>(Raw(*number));
        if (!result || Raw(*number) != *number)
            fail(where, QStringLiteral("unknown value %1").arg(*number));
    }
    return ok() ? result : std::nullopt;
}

template <typename E>
E JsonReader::requireEnum(const QString &key)
{
    if (const auto v = value(key, true))
        if (const auto e = toEnum<E>(*v, key))
            return *e;
    return Dlo::allCases<E>().constFirst();
}

template <typename E>
E JsonReader::readEnum(const QString &key, E fallback)
{
    if (const auto v = value(key, false))
        if (const auto e = toEnum<E>(*v, key))
            return *e;
    return fallback;
}

template <typename E>
std::optional<E> JsonReader::optionalEnum(const QString &key)
{
    if (const auto v = value(key, false))
        return toEnum<E>(*v, key);
    return std::nullopt;
}

template <typename T>
T JsonReader::requireRecord(const QString &key)
{
    if (const auto v = value(key, true)) {
        QString nested;
        if (auto record = T::fromJson(*v, &nested))
            return *record;
        // The nested message already carries its own keys.
        fail(key, nested);
    }
    return T{};
}

} // namespace JsonCoding
