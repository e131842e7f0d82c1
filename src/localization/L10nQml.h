#pragma once

#include "localization/L10n.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML face of the text tables: `L10n.t("mode.product", store.language)`. The language is an
// argument, so a binding that passes the store's language re-evaluates when it changes.
class L10nQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString t(const QString &key, DloLanguage language) const { return L10n::t(key, language); }
    // The counted text of `key` (its singular form where a count is one), filled with `counts`.
    Q_INVOKABLE QString tn(const QString &key, DloLanguage language, const QVariantList &counts) const
    {
        QList<qint64> numbers;
        for (const QVariant &count : counts)
            numbers.append(count.toLongLong());
        return L10n::tn(key, language, numbers);
    }
    // The text of `key` with "%d" / "%@" filled from `values` in order.
    Q_INVOKABLE QString tf(const QString &key, DloLanguage language, const QVariantList &values) const
    {
        return L10n::format(L10n::t(key, language), values);
    }
};
