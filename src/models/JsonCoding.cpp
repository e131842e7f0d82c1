#include "models/JsonCoding.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace JsonCoding {

double dateToReferenceSeconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceEpochUnixSeconds * 1000) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    const qint64 ms = qint64(std::llround(seconds * 1000.0)) + kReferenceEpochUnixSeconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QJsonValue dateToJson(const QDateTime &date)
{
    return QJsonValue(dateToReferenceSeconds(date));
}

QJsonValue bytesToJson(const QByteArray &bytes)
{
    return QJsonValue(QString::fromLatin1(bytes.toBase64()));
}

JsonWriter &JsonWriter::set(const QString &key, const QList<double> &v)
{
    QJsonArray array;
    for (double d : v)
        array.append(d);
    m_object.insert(key, array);
    return *this;
}

JsonReader::JsonReader(const QJsonValue &value, QString path)
    : m_path(std::move(path))
{
    if (value.isObject())
        m_object = value.toObject();
    else
        fail({}, u"expected an object"_s);
}

void JsonReader::fail(const QString &key, const QString &message)
{
    if (!m_error.isEmpty())
        return;
    const QString where = pathOf(key);
    m_error = where.isEmpty() ? message : where + u": "_s + message;
}

bool JsonReader::has(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull() && !it->isUndefined();
}

QString JsonReader::pathOf(const QString &key) const
{
    if (m_path.isEmpty())
        return key;
    if (key.isEmpty())
        return m_path;
    return key.startsWith(u'[') ? m_path + key : m_path + u'.' + key;
}

std::optional<QJsonValue> JsonReader::value(const QString &key, bool required)
{
    if (!ok())
        return std::nullopt;
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isUndefined()) {
        if (required)
            fail(key, u"missing"_s);
        return std::nullopt;
    }
    if (it->isNull()) {
        if (required)
            fail(key, u"null"_s);
        return std::nullopt;
    }
    return *it;
}

std::optional<double> JsonReader::toDouble(const QJsonValue &v, const QString &where)
{
    if (!v.isDouble()) {
        fail(where, u"expected a number"_s);
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<qint64> JsonReader::toInt64(const QJsonValue &v, const QString &where)
{
    if (!v.isDouble()) {
        fail(where, u"expected a number"_s);
        return std::nullopt;
    }
    // Integers parsed from text stay exact; a double must be whole and in range.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = v.toInteger(sentinel);
    if (whole == sentinel) {
        const double d = v.toDouble();
        if (d != sentinel) { // the sentinel itself is a valid value
            fail(where, u"expected a whole number"_s);
            return std::nullopt;
        }
    }
    return whole;
}

double JsonReader::requireDouble(const QString &key)
{
    if (const auto v = value(key, true))
        return toDouble(*v, key).value_or(0.0);
    return 0.0;
}

bool JsonReader::requireBool(const QString &key)
{
    if (const auto v = value(key, true)) {
        if (v->isBool())
            return v->toBool();
        fail(key, u"expected a boolean"_s);
    }
    return false;
}

QString JsonReader::requireString(const QString &key)
{
    if (const auto v = value(key, true)) {
        if (v->isString())
            return v->toString();
        fail(key, u"expected a string"_s);
    }
    return {};
}

qint64 JsonReader::requireInt64(const QString &key)
{
    if (const auto v = value(key, true))
        return toInt64(*v, key).value_or(0);
    return 0;
}

QDateTime JsonReader::requireDate(const QString &key)
{
    if (const auto v = value(key, true))
        if (const auto seconds = toDouble(*v, key))
            return dateFromReferenceSeconds(*seconds);
    return {};
}

namespace {
std::optional<QByteArray> decodeBase64(JsonReader &reader, const QJsonValue &v, const QString &key)
{
    if (!v.isString()) {
        reader.fail(key, u"expected Base64 text"_s);
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        reader.fail(key, u"invalid Base64 text"_s);
        return std::nullopt;
    }
    return *decoded;
}
} // namespace

QByteArray JsonReader::requireBytes(const QString &key)
{
    if (const auto v = value(key, true))
        return decodeBase64(*this, *v, key).value_or(QByteArray());
    return {};
}

QJsonArray JsonReader::requireArray(const QString &key)
{
    if (const auto v = value(key, true)) {
        if (v->isArray())
            return v->toArray();
        fail(key, u"expected an array"_s);
    }
    return {};
}

QList<double> JsonReader::requireDoubleArray(const QString &key)
{
    const QJsonArray array = requireArray(key);
    QList<double> numbers;
    numbers.reserve(array.size());
    for (qsizetype i = 0; i < array.size() && ok(); ++i)
        if (const auto d = toDouble(array.at(i), key + u'[' + QString::number(i) + u']'))
            numbers.append(*d);
    return ok() ? numbers : QList<double>();
}

double JsonReader::readDouble(const QString &key, double fallback)
{
    return optionalDouble(key).value_or(fallback);
}

bool JsonReader::readBool(const QString &key, bool fallback)
{
    return optionalBool(key).value_or(fallback);
}

QString JsonReader::readString(const QString &key, const QString &fallback)
{
    return optionalString(key).value_or(fallback);
}

qint64 JsonReader::readInt64(const QString &key, qint64 fallback)
{
    return optionalInt64(key).value_or(fallback);
}

QDateTime JsonReader::readDate(const QString &key, const QDateTime &fallback)
{
    return optionalDate(key).value_or(fallback);
}

std::optional<double> JsonReader::optionalDouble(const QString &key)
{
    if (const auto v = value(key, false))
        return toDouble(*v, key);
    return std::nullopt;
}

std::optional<bool> JsonReader::optionalBool(const QString &key)
{
    if (const auto v = value(key, false)) {
        if (v->isBool())
            return v->toBool();
        fail(key, u"expected a boolean"_s);
    }
    return std::nullopt;
}

std::optional<QString> JsonReader::optionalString(const QString &key)
{
    if (const auto v = value(key, false)) {
        if (v->isString())
            return v->toString();
        fail(key, u"expected a string"_s);
    }
    return std::nullopt;
}

std::optional<qint64> JsonReader::optionalInt64(const QString &key)
{
    if (const auto v = value(key, false))
        return toInt64(*v, key);
    return std::nullopt;
}

std::optional<QDateTime> JsonReader::optionalDate(const QString &key)
{
    if (const auto seconds = optionalDouble(key))
        return dateFromReferenceSeconds(*seconds);
    return std::nullopt;
}

std::optional<QByteArray> JsonReader::optionalBytes(const QString &key)
{
    if (const auto v = value(key, false))
        return decodeBase64(*this, *v, key);
    return std::nullopt;
}

} // namespace JsonCoding
