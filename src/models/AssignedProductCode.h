#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

// The product code given to one photo.
struct AssignedProductCode
{
    QString display; // the template with the number filled in, as printed
    QString rawCode; // the bare zero-padded number

    QJsonObject toJson() const;
    // Strict: both keys required.
    static std::optional<AssignedProductCode> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const AssignedProductCode &, const AssignedProductCode &) = default;
};

size_t qHash(const AssignedProductCode &code, size_t seed = 0) noexcept;

template <>
struct std::hash<AssignedProductCode>
{
    size_t operator()(const AssignedProductCode &v) const noexcept { return qHash(v); }
};
