#include "RudiruTest.h"
#include "tst_l10n.h"

#include "KeyCoverage.h"
#include "localization/L10n.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <array>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace {

struct LanguageCase
{
    DloLanguage language;
    const char *tag;
    const char *classes; // coverage classes whose keys the language holds
};

constexpr std::array<LanguageCase, 14> kLanguages{{
    {DloLanguage::en, "en", "ABCDEFGHIJKL"},
    {DloLanguage::vi, "vi", "ABCDEFGHIJK"},
    {DloLanguage::ko, "ko", "ACDEIJ"},
    {DloLanguage::ja, "ja", "ACDEIJ"},
    {DloLanguage::zhHant, "zh-Hant", "ACDEIJ"},
    {DloLanguage::zhHans, "zh-Hans", "ABCDFJK"},
    {DloLanguage::th, "th", "ABC"},
    {DloLanguage::id, "id", "AB"},
    {DloLanguage::es, "es", "AB"},
    {DloLanguage::pt, "pt", "AB"},
    {DloLanguage::fr, "fr", "AB"},
    {DloLanguage::de, "de", "AB"},
    {DloLanguage::ru, "ru", "AB"},
    {DloLanguage::ar, "ar", "ABHIJK"},
}};

QStringList placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[d@]"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}

void addLanguageRows()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(kLanguages.size()); ++i)
        QTest::newRow(kLanguages[std::size_t(i)].tag) << i;
}

}

// Runs first in the process, so these really are the first lookups.
void L10nTest::concurrentFirstLookupsAgree()
{
    constexpr int callers = 8;
    std::latch start(callers);
    std::array<QString, callers> texts;
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&start, &texts, i] {
            start.arrive_and_wait();
            texts[std::size_t(i)] = L10n::t(QStringLiteral("mode.product"), DloLanguage::vi);
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const QString &text : texts)
        QCOMPARE(text, QStringLiteral("Sản phẩm"));
}

void L10nTest::keySetIsCoverageClass_data() { addLanguageRows(); }

void L10nTest::keySetIsCoverageClass()
{
    QFETCH(int, index);
    const LanguageCase &lang = kLanguages[std::size_t(index)];
    const QStringList keys = L10n::keys(lang.language);

    QSet<QString> expected;
    for (const KeyCoverage &entry : kKeyCoverage) {
        if (std::strchr(lang.classes, entry.coverageClass))
            expected.insert(QString::fromLatin1(entry.key));
    }
    const QSet<QString> actual(keys.begin(), keys.end());
    QCOMPARE(actual.size(), keys.size()); // no key twice
    QCOMPARE(actual - expected, QSet<QString>());
    QCOMPARE(expected - actual, QSet<QString>());
}

void L10nTest::placeholdersMatchEnglish_data() { addLanguageRows(); }

void L10nTest::placeholdersMatchEnglish()
{
    QFETCH(int, index);
    const DloLanguage language = kLanguages[std::size_t(index)].language;
    for (const QString &key : L10n::keys(language)) {
        const QString text = L10n::t(key, language);
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(key));
        QVERIFY2(placeholders(text) == placeholders(L10n::t(key, DloLanguage::en)), qPrintable(key));
    }
}

void L10nTest::lookupFallsBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<DloLanguage>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("own text") << "mode.product" << DloLanguage::ar << QStringLiteral("منتجات");
    QTest::newRow("thai lacks pill.tilt") << "pill.tilt" << DloLanguage::th << QStringLiteral("Tilt %d°");
    QTest::newRow("german lacks db.") << "db.filterAll" << DloLanguage::de << QStringLiteral("All Photos");
    QTest::newRow("korean lacks ratio.") << "ratio.shopee" << DloLanguage::ko << QStringLiteral("1:1 Shopee");
    QTest::newRow("english itself") << "settings.versionFooter" << DloLanguage::en
                                    << QStringLiteral("Rudiru • v%@ (Build %@)");
    QTest::newRow("inner quotes") << "db.noMatchSubtitle" << DloLanguage::en
                                  << QStringLiteral("No saved code or text matched \"%@\".");
    QTest::newRow("unknown key") << "nope.missing" << DloLanguage::ja << QStringLiteral("nope.missing");
    QTest::newRow("empty key") << "" << DloLanguage::en << QString();
}

void L10nTest::lookupFallsBack()
{
    QFETCH(QString, key);
    QFETCH(DloLanguage, language);
    QFETCH(QString, expected);
    QCOMPARE(L10n::t(key, language), expected);
}

void L10nTest::everyLanguageKeepsFixedTexts_data() { addLanguageRows(); }

void L10nTest::everyLanguageKeepsFixedTexts()
{
    QFETCH(int, index);
    const DloLanguage language = kLanguages[std::size_t(index)].language;
    QCOMPARE(L10n::t(QStringLiteral("app.name"), language), QStringLiteral("Rudiru"));
    QCOMPARE(L10n::t(QStringLiteral("zzz.unknown"), language), QStringLiteral("zzz.unknown"));
    for (const char *key : {"qr.cameraScanningHint", "qr.invalidQR", "settings.versionFooter"})
        QVERIFY(L10n::t(QLatin1String(key), language).contains(QStringLiteral("Rudiru")));
    // Rudiru keeps its own folder-backed library; no text may send the user to another app.
    for (const QString &key : L10n::keys(language))
        QVERIFY2(!L10n::t(key, language).contains(QStringLiteral("Apple")), qPrintable(key));
}

void L10nTest::formatFillsInOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two counts en") << L10n::t(QStringLiteral("tpl.selectedCount"), DloLanguage::en)
                                   << QVariantList{2, 5} << QStringLiteral("2 of 5 selected");
    QTest::newRow("two counts vi") << L10n::t(QStringLiteral("tpl.selectedCount"), DloLanguage::vi)
                                   << QVariantList{2, 5} << QStringLiteral("Đã chọn 2/5 mục");
    QTest::newRow("strings in order") << L10n::t(QStringLiteral("settings.versionFooter"), DloLanguage::en)
                                      << QVariantList{QStringLiteral("1.2"), QStringLiteral("45")}
                                      << QStringLiteral("Rudiru • v1.2 (Build 45)");
    QTest::newRow("no plural") << L10n::t(QStringLiteral("tpl.itemsCount"), DloLanguage::en)
                               << QVariantList{1} << QStringLiteral("1 items");
    QTest::newRow("value is not reparsed") << QStringLiteral("Saved template \"%@\"")
                                           << QVariantList{QStringLiteral("50%d %@ off")}
                                           << QStringLiteral("Saved template \"50%d %@ off\"");
    QTest::newRow("missing value stays") << QStringLiteral("%d of %d selected") << QVariantList{3}
                                         << QStringLiteral("3 of %d selected");
    QTest::newRow("extra value ignored") << QStringLiteral("Group (%d)") << QVariantList{4, 9}
                                         << QStringLiteral("Group (4)");
    QTest::newRow("lone percent kept") << QStringLiteral("True-Color 99%") << QVariantList{1}
                                       << QStringLiteral("True-Color 99%");
    QTest::newRow("percent before word") << QStringLiteral("100% setup, %d items") << QVariantList{2}
                                         << QStringLiteral("100% setup, 2 items");
    QTest::newRow("escaped percent") << QStringLiteral("%d%% done") << QVariantList{7}
                                     << QStringLiteral("7% done");
    QTest::newRow("count from text") << QStringLiteral("%d seconds") << QVariantList{QStringLiteral("x")}
                                     << QStringLiteral("x seconds");
}

void L10nTest::formatFillsInOrder()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QCOMPARE(L10n::format(text, values), expected);
}

void L10nTest::countsOfOneReadInTheSingular_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<DloLanguage>("language");
    QTest::addColumn<QList<qint64>>("counts");
    QTest::addColumn<QString>("expected");
    using C = QList<qint64>;
    QTest::newRow("one item") << "batch.exportDone" << DloLanguage::en << C{1}
                              << QStringLiteral("Exported 1 item to Photos library");
    QTest::newRow("two items") << "batch.exportDone" << DloLanguage::en << C{2}
                               << QStringLiteral("Exported 2 items to Photos library");
    QTest::newRow("zero items") << "tpl.itemsCount" << DloLanguage::en << C{0} << QStringLiteral("0 items");
    QTest::newRow("one of each") << "batch.subtitle" << DloLanguage::en << C{1, 1} << QStringLiteral("1 Photo, 1 Video");
    QTest::newRow("one photo") << "batch.subtitle" << DloLanguage::en << C{1, 3} << QStringLiteral("1 Photo, 3 Videos");
    QTest::newRow("one video") << "batch.subtitle" << DloLanguage::en << C{2, 1} << QStringLiteral("2 Photos, 1 Video");
    QTest::newRow("none") << "batch.subtitle" << DloLanguage::en << C{0, 0} << QStringLiteral("0 Photos, 0 Videos");
    // Other languages keep their own form; only a text taken from English takes its singular.
    QTest::newRow("vi has one form") << "batch.exportDone" << DloLanguage::vi << C{1}
                                     << QStringLiteral("Đã xuất 1 mục vào thư viện ảnh");
    QTest::newRow("de keeps its text") << "tpl.itemsCount" << DloLanguage::de << C{1} << QStringLiteral("1 Elemente");
    QTest::newRow("ar keeps its text") << "batch.subtitle" << DloLanguage::ar << C{1, 1}
                                       << QStringLiteral("1 صور، 1 فيديو");
    QTest::newRow("th falls back to English") << "picker.refusedLimit" << DloLanguage::th << C{1}
                                              << QStringLiteral("You can choose up to 1 item.");
}

void L10nTest::countsOfOneReadInTheSingular()
{
    QFETCH(QString, key);
    QFETCH(DloLanguage, language);
    QFETCH(QList<qint64>, counts);
    QFETCH(QString, expected);
    QCOMPARE(L10n::tn(key, language, counts), expected);
}

void L10nTest::neverFormattedTextsStayAsWritten()
{
    QCOMPARE(L10n::t(QStringLiteral("editor.trueColorBadge"), DloLanguage::ko), QStringLiteral("True-Color 99%"));
    const QString vi = L10n::t(QStringLiteral("batch.qrSubtitle"), DloLanguage::vi);
    QVERIFY(vi.contains(u'%'));
    QCOMPARE(L10n::format(vi, {}), vi);
    QCOMPARE(L10n::tf(QStringLiteral("group.groupBtn"), DloLanguage::fr, 3), QStringLiteral("Grouper (3)"));
}

RUDIRU_TEST_FIRST(L10nTest);
