#include "RudiruTest.h"
#include "tst_localeformatter.h"

#include "localization/DloLocaleFormatter.h"
#include "platform/DeviceLocale.h"

#include <QtTest>

#include <limits>

void LocaleFormatterTest::defaultTemplates_data()
{
    QTest::addColumn<DloLanguage>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en") << DloLanguage::en << QStringLiteral("SKU: <xxxx>");
    QTest::newRow("vi") << DloLanguage::vi << QStringLiteral("Mã SP: <xxxx>");
    QTest::newRow("zh-Hans") << DloLanguage::zhHans << QStringLiteral("货号: <xxxx>");
    QTest::newRow("zh-Hant") << DloLanguage::zhHant << QStringLiteral("編號: <xxxx>");
    QTest::newRow("ja") << DloLanguage::ja << QStringLiteral("品番: <xxxx>");
    QTest::newRow("ko") << DloLanguage::ko << QStringLiteral("상품코드: <xxxx>");
    QTest::newRow("th") << DloLanguage::th << QStringLiteral("รหัส: <xxxx>");
    QTest::newRow("id") << DloLanguage::id << QStringLiteral("Kode: <xxxx>");
    QTest::newRow("es") << DloLanguage::es << QStringLiteral("Cód: <xxxx>");
    QTest::newRow("pt") << DloLanguage::pt << QStringLiteral("Cód: <xxxx>");
    QTest::newRow("fr") << DloLanguage::fr << QStringLiteral("Réf: <xxxx>");
    QTest::newRow("de") << DloLanguage::de << QStringLiteral("Art.: <xxxx>");
    QTest::newRow("ru") << DloLanguage::ru << QStringLiteral("Арт.: <xxxx>");
    QTest::newRow("ar") << DloLanguage::ar << QStringLiteral("رمز: <xxxx>");
}

void LocaleFormatterTest::defaultTemplates()
{
    QFETCH(DloLanguage, language);
    QFETCH(QString, expected);
    QCOMPARE(DloLocaleFormatter::defaultSKUTemplate(language), expected);
    QVERIFY(DloLocaleFormatter::allDefaultSKUTemplates().contains(expected));
}

void LocaleFormatterTest::untouchedTemplatesAreRecognised()
{
    const QSet<QString> &all = DloLocaleFormatter::allDefaultSKUTemplates();
    QCOMPARE(all.size(), 13);
    QVERIFY(all.contains(QStringLiteral("Art.: <xxxx>")));
    // One character away from a default is the user's own template.
    QVERIFY(!all.contains(QStringLiteral("Art: <xxxx>")));
    QVERIFY(!all.contains(QStringLiteral("SKU: <xxxx> ")));
    QVERIFY(!all.contains(QStringLiteral("sku: <xxxx>")));
}

void LocaleFormatterTest::priceTiers_data()
{
    QTest::addColumn<double>("reference");
    QTest::addColumn<DloCurrencyCode>("currency");
    QTest::addColumn<QString>("expected");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("29 usd") << 29.0 << DloCurrencyCode::usd << QStringLiteral("$29.00");
    QTest::newRow("32 is tier 0") << 32.0 << DloCurrencyCode::eur << QStringLiteral("29,90 €");
    QTest::newRow("32.01 is tier 1") << 32.01 << DloCurrencyCode::eur << QStringLiteral("45,00 €");
    QTest::newRow("48 is tier 1") << 48.0 << DloCurrencyCode::vnd << QStringLiteral("450.000đ");
    QTest::newRow("48.01 is tier 2") << 48.01 << DloCurrencyCode::vnd << QStringLiteral("590.000đ");
    QTest::newRow("59 twd") << 59.0 << DloCurrencyCode::twd << QStringLiteral("NT$1,190");
    QTest::newRow("NaN is tier 2") << nan << DloCurrencyCode::rub << QStringLiteral("4 590 ₽");
    QTest::newRow("infinity is tier 2") << inf << DloCurrencyCode::jpy << QStringLiteral("¥5,900");
    QTest::newRow("negative is tier 0") << -5.0 << DloCurrencyCode::sar << QStringLiteral("99 ر.س");
    QTest::newRow("45 brl") << 45.0 << DloCurrencyCode::brl << QStringLiteral("R$139,90");
}

void LocaleFormatterTest::priceTiers()
{
    QFETCH(double, reference);
    QFETCH(DloCurrencyCode, currency);
    QFETCH(QString, expected);
    QCOMPARE(DloLocaleFormatter::formatPrice(reference, currency), expected);
}

void LocaleFormatterTest::priceTextsUsePlainSpaces()
{
    for (const DloCurrencyCode currency : Dlo::allCases<DloCurrencyCode>()) {
        QSet<QString> tiers;
        for (const double reference : {29.0, 45.0, 59.0}) {
            const QString text = DloLocaleFormatter::formatPrice(reference, currency);
            for (const QChar c : text)
                QVERIFY2(!c.isSpace() || c == u' ', qPrintable(text));
            tiers.insert(text);
        }
        QCOMPARE(tiers.size(), 3);
    }
}

void LocaleFormatterTest::effectiveCurrency_data()
{
    QTest::addColumn<DloCurrencyPreference>("preference");
    QTest::addColumn<DloLanguage>("language");
    QTest::addColumn<QStringList>("deviceLanguages");
    QTest::addColumn<QString>("regionCurrency");
    QTest::addColumn<DloCurrencyCode>("expected");
    const QStringList english{QStringLiteral("en-US")};
    QTest::newRow("explicit wins") << DloCurrencyPreference::jpy << DloLanguage::vi << english
                                   << QStringLiteral("USD") << DloCurrencyCode::jpy;
    QTest::newRow("explicit over matching locale")
        << DloCurrencyPreference::aud << DloLanguage::en << english << QStringLiteral("USD") << DloCurrencyCode::aud;
    QTest::newRow("picked language's currency")
        << DloCurrencyPreference::autoDevice << DloLanguage::de << english << QStringLiteral("GBP")
        << DloCurrencyCode::eur;
    QTest::newRow("device region currency")
        << DloCurrencyPreference::autoDevice << DloLanguage::en << english << QStringLiteral("GBP")
        << DloCurrencyCode::gbp;
    QTest::newRow("region code in lower case")
        << DloCurrencyPreference::autoDevice << DloLanguage::en << english << QStringLiteral("sgd")
        << DloCurrencyCode::sgd;
    QTest::newRow("unsupported region currency")
        << DloCurrencyPreference::autoDevice << DloLanguage::de << QStringList{QStringLiteral("de-CH")}
        << QStringLiteral("CHF") << DloCurrencyCode::eur;
    QTest::newRow("no region currency")
        << DloCurrencyPreference::autoDevice << DloLanguage::pt << QStringList{QStringLiteral("pt-PT")}
        << QString() << DloCurrencyCode::brl;
    QTest::newRow("first matching device language decides")
        << DloCurrencyPreference::autoDevice << DloLanguage::vi
        << QStringList{QStringLiteral("xx"), QStringLiteral("vi-VN"), QStringLiteral("en-US")}
        << QStringLiteral("VND") << DloCurrencyCode::vnd;
    QTest::newRow("no device languages means english")
        << DloCurrencyPreference::autoDevice << DloLanguage::en << QStringList{} << QStringLiteral("AUD")
        << DloCurrencyCode::aud;
}

void LocaleFormatterTest::effectiveCurrency()
{
    QFETCH(DloCurrencyPreference, preference);
    QFETCH(DloLanguage, language);
    QFETCH(QStringList, deviceLanguages);
    QFETCH(QString, regionCurrency);
    QFETCH(DloCurrencyCode, expected);
    const FakeDeviceLocale device(deviceLanguages, regionCurrency);
    QCOMPARE(DloLocaleFormatter::effectiveCurrency(preference, language, device), expected);
}

void LocaleFormatterTest::sampleTexts_data()
{
    QTest::addColumn<DloLanguage>("language");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("en") << DloLanguage::en
                        << QStringList{"30% OFF", "SALE -30%", "NEW!", "FREE SHIP", "Soft Knit Cardigan",
                                       "Color: Cream / Black • Size: S M L", "Vitamin C Glow Serum",
                                       "30ml • Authentic • Ready Stock", "Iced Matcha & Croissant",
                                       "Size M / L • Fresh Daily"};
    QTest::newRow("pt") << DloLanguage::pt
                        << QStringList{"30% OFF", "OFERTA -30%", "NOVO!", "FRETE GRÁTIS", "Cardigã Tricô Macio",
                                       "Cor: Creme / Preto • Tam: P M G", "Sérum Vitamina C Radiante",
                                       "30ml • Original • Pronta entrega", "Matcha Gelado e Croissant",
                                       "Tam M / G • Fresquinho hoje"};
    QTest::newRow("ar") << DloLanguage::ar
                        << QStringList{"خصم 30%", "تخفيض 30%", "جديد!", "شحن مجاني", "كارديغان صوف ناعم",
                                       "اللون: كريمي / أسود • المقاس: S M L", "سيروم فيتامين سي للإشراقة",
                                       "30 مل • أصلي 100% • متوفر", "ماتشا مثلج وكرواسون",
                                       "حجم وسط / كبير • طازج يومياً"};
}

void LocaleFormatterTest::sampleTexts()
{
    QFETCH(DloLanguage, language);
    QFETCH(QStringList, expected);
    using namespace DloLocaleFormatter;
    const QStringList actual{samplePromoStamp(language),  sampleSaleBadge(language),
                             sampleNewSticker(language),  sampleFreeShipping(language),
                             sampleFashionTitle(language), sampleFashionVariant(language),
                             sampleBeautyTitle(language), sampleBeautySpec(language),
                             sampleFoodTitle(language),   sampleFoodSpec(language)};
    QCOMPARE(actual, expected);
}

RUDIRU_TEST(LocaleFormatterTest);
