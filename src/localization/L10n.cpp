#include "localization/L10n.h"

#include "localization/L10nTables.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

struct LanguageTable
{
    DloLanguage language;
    std::span<const L10nEntry> (*entries)();
};

// English first: it is the fallback of every other table.
constexpr std::array<LanguageTable, 14> kSources{{
    {DloLanguage::en, &L10nTables::en},
    {DloLanguage::vi, &L10nTables::vi},
    {DloLanguage::zhHans, &L10nTables::zhHans},
    {DloLanguage::zhHant, &L10nTables::zhHant},
    {DloLanguage::ja, &L10nTables::ja},
    {DloLanguage::ko, &L10nTables::ko},
    {DloLanguage::th, &L10nTables::th},
    {DloLanguage::id, &L10nTables::id},
    {DloLanguage::es, &L10nTables::es},
    {DloLanguage::pt, &L10nTables::pt},
    {DloLanguage::fr, &L10nTables::fr},
    {DloLanguage::de, &L10nTables::de},
    {DloLanguage::ru, &L10nTables::ru},
    {DloLanguage::ar, &L10nTables::ar},
}};

using Table = QHash<QString, QString>;

struct Tables
{
    std::array<Table, kSources.size()> byLanguage;

    Tables()
    {
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            const auto entries = kSources[i].entries();
            Table &table = byLanguage[i];
            table.reserve(qsizetype(entries.size()));
            for (const L10nEntry &entry : entries)
                table.insert(QString::fromUtf8(entry.key), QString::fromUtf8(entry.text));
        }
    }
};

// A function-local static: built on the first lookup, exactly once, and concurrent first
// callers wait for it. Never written afterwards, so readers need no lock.
const Tables &tables()
{
    static const Tables built;
    return built;
}

// The lists are kept in the enumeration's order, so a language is its own index.
constexpr bool inEnumOrder()
{
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        if (kSources[i].language != DloLanguage(i))
            return false;
    }
    return true;
}
static_assert(inEnumOrder());

std::size_t slotOf(DloLanguage language)
{
    const auto slot = std::size_t(language);
    return slot < kSources.size() ? slot : 0;
}

}

QString L10n::t(const QString &key, DloLanguage language)
{
    const Tables &all = tables();
    const Table &own = all.byLanguage[slotOf(language)];
    if (auto it = own.constFind(key); it != own.constEnd())
        return it.value();
    const Table &english = all.byLanguage[0];
    if (auto it = english.constFind(key); it != english.constEnd())
        return it.value();
    return key;
}

QString L10n::counted(const QString &key, DloLanguage language, const QList<qint64> &counts)
{
    const Tables &all = tables();
    const Table &own = all.byLanguage[slotOf(language)];
    const Table &english = all.byLanguage[0];
    const Table *source = own.contains(key) ? &own : (english.contains(key) ? &english : nullptr);
    if (!source)
        return key;
    if (std::find(counts.begin(), counts.end(), 1) != counts.end()) {
        QString form = key;
        for (const qint64 count : counts)
            form += count == 1 ? QLatin1String(".one") : QLatin1String(".other");
        if (auto it = source->constFind(form); it != source->constEnd())
            return it.value();
    }
    return source->value(key);
}

QString L10n::tn(const QString &key, DloLanguage language, const QList<qint64> &counts)
{
    QVariantList values;
    values.reserve(counts.size());
    for (const qint64 count : counts)
        values.append(count);
    return format(counted(key, language, counts), values);
}

QString L10n::format(const QString &text, const QVariantList &values)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar kind = text.at(i + 1);
        if (kind == u'%') {
            out += u'%';
            ++i;
        } else if ((kind == u'd' || kind == u'@') && next < values.size()) {
            const QVariant &value = values.at(next++);
            if (kind == u'd') {
                bool isNumber = false;
                const qlonglong number = value.toLongLong(&isNumber);
                out += isNumber ? QString::number(number) : value.toString();
            } else {
                out += value.toString();
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList L10n::keys(DloLanguage language)
{
    QStringList result;
    const auto entries = kSources[slotOf(language)].entries();
    result.reserve(qsizetype(entries.size()));
    for (const L10nEntry &entry : entries)
        result << QString::fromUtf8(entry.key);
    return result;
}
