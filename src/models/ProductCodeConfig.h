#pragma once

#include "models/DloEnums.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

// Product-code (SKU) numbering and badge settings.
struct ProductCodeConfig
{
    // The default template of the device's preferred language (not the application's chosen
    // language), read from DeviceLocale::current() each time it is needed.
    static QString defaultTemplate();
    // "<xxxx>" is the numeric placeholder the product-code formatter fills.
    static QString defaultTemplate(DloLanguage language);
    // The templates of all languages (Spanish and Portuguese share one), built once; a template
    // found here was never edited by the user.
    static const QSet<QString> &allDefaultTemplates();

    bool defaultAutoEnabled = false;
    // JSON key "template"; holds a numeric placeholder such as "<xxxx>".
    QString codeTemplate = defaultTemplate();
    qint64 nextSequence = 1; // never below 1 after decoding
    ShopWatermarkPosition position = ShopWatermarkPosition::bottomLeft;
    ProductCodeBadgeStyle badgeStyle = ProductCodeBadgeStyle::darkGlass;
    double sizeScale = 100; // percent

    QJsonObject toJson() const;
    // Tolerant: a missing key or a null takes the default above; "nextSequence" below 1 becomes 1.
    static std::optional<ProductCodeConfig> fromJson(const QJsonValue &json, QString *error = nullptr);

    friend bool operator==(const ProductCodeConfig &, const ProductCodeConfig &) = default;
};
