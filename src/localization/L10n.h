#pragma once

#include "models/DloEnums.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <utility>

// Every visible text of the interface, looked up by dotted key ("qr.appliedToast").
// The caller always passes the language; the tables hold no current language.
namespace L10n {

// The key's text in `language`, else its English text, else the key itself.
// Callable from any thread; the tables are built once, on the first call.
QString t(const QString &key, DloLanguage language);

// Fills "%d" (an integer) and "%@" (a string) in order and turns "%%" into "%".
// Inserted values are never read as placeholders themselves, a placeholder without a
// value stays as written, and any other "%" is kept, so a lone percent sign survives.
QString format(const QString &text, const QVariantList &values);

// t() and then format().
template<typename... Values>
QString tf(const QString &key, DloLanguage language, Values &&...values)
{
    return format(t(key, language), QVariantList{QVariant(std::forward<Values>(values))...});
}

// The text of a counted `key`: where the table that gives `key` (the language's own, else
// English) also has a form for the counts that are one — "<key>.one" for one count,
// "<key>.one.other", "<key>.other.one" or "<key>.one.one" for two — that form, else `key`'s text.
QString counted(const QString &key, DloLanguage language, const QList<qint64> &counts);

// counted() filled with the counts, in order.
QString tn(const QString &key, DloLanguage language, const QList<qint64> &counts);

// The keys `language`'s own table holds, in the order they are declared.
QStringList keys(DloLanguage language);

}
