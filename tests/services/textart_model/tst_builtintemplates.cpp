
/*
 * Builds the built-in text templates in many languages, currencies and badge styles and compares
 * the results with fixed values, with an English copy, or with a second call. The expected lists
 * are positional, so a test that names template 2 or item 1 relies on the order in which the
 * templates and their items are returned. Three tests pass the shared fake device to make(), which
 * keeps autoDevice prices independent of the machine; the identity test goes through
 * TextTemplateStore instead and replaces the global clock while it runs.
 */
#include "RudiruTest.h"
#include "data/BuiltInTextTemplates.h"
#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "platform/Clock.h"
#include "platform/DeviceLocale.h"
#include "services/TextTemplateStore.h"

#include <QScopeGuard>
#include <QtTest>

namespace {

// An item with its per-call identity and localised text removed.
TextTemplateItem layoutOf(TextTemplateItem item)
{
    // Ids differ from one make() call to the next, so they have to go before two results can be
    // compared. Text is cleared for text items alone: a badge keeps its text, which must therefore
    // be the same in each language.
    item.id = QUuid();
    if (item.kind == CanvasLayerKind::text)
        item.text.clear();
    return item;
}

// Both lists follow the order of the returned templates, and index i means the same template in
// each. Adding or moving a template means changing both, along with the counts, categories and
// item indexes used in the tests.
const QStringList kIds{"builtin_ecom_price_sku", "builtin_fashion_tag", "builtin_flash_sale",
                       "builtin_beauty_spec", "builtin_food_menu", "builtin_catalog_minimal"};
const QStringList kTitleKeys{"tpl.builtin.fullShop", "tpl.builtin.fashion", "tpl.builtin.flashSale",
                             "tpl.builtin.beauty", "tpl.builtin.foodMenu", "tpl.builtin.minimal"};

} // namespace

class BuiltInTemplatesTest : public QObject
{
    Q_OBJECT

    FakeDeviceLocale m_device{{QStringLiteral("en-US")}, QStringLiteral("USD")};

private slots:
    void shapeInEnglish()
    {
        // With autoDevice and a device set to USD, the amounts below come out in dollars, for
        // example 45 as "$45.00". These literals pin the price format itself, which the language
        // and currency test can't do because it calls the formatter for its expected values.
        const QList<TextTemplatePreset> list = BuiltInTextTemplates::make(
            DloLanguage::en, DloCurrencyPreference::autoDevice, ProductCodeBadgeStyle::darkGlass, m_device);
        // QCOMPARE leaves the function when it fails, so this check also keeps the indexing in the
        // loop within bounds.
        QCOMPARE(list.size(), 6);
        const QList<int> counts{4, 4, 4, 4, 3, 3};
        const QList<TextTemplateCategory> categories{
            TextTemplateCategory::fashion, TextTemplateCategory::fashion, TextTemplateCategory::flashSale,
            TextTemplateCategory::beauty, TextTemplateCategory::food, TextTemplateCategory::fashion};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(list[i].id, kIds[i]);
            QCOMPARE(list[i].items.size(), counts[i]);
            QCOMPARE(list[i].category, categories[i]);
            QVERIFY(list[i].isBuiltIn);
            for (const TextTemplateItem &item : list[i].items)
                QCOMPARE(item.groupTag, std::optional<QString>(QStringLiteral("combo")));
            // Templates without a code badge are the two that don't take a product code.
            const bool hasBadge = list[i].items.first().kind == CanvasLayerKind::skuDecoration;
            // The badge, where there is one, has to be the first item, since only the first is
            // looked at here. Templates 2 and 4, the flash sale and the food menu, start with a
            // text item instead.
            QCOMPARE(list[i].usesLiveSKU(), hasBadge);
            QCOMPARE(hasBadge, i != 2 && i != 4);
        }
        QCOMPARE(list[0].name, QStringLiteral("Full Shop Card"));
        QCOMPARE(list[4].name, QStringLiteral("Food & Café Menu"));

        const TextTemplateItem &oldPrice = list[0].items[1];
        QCOMPARE(oldPrice.text, QStringLiteral("$45.00"));
        QVERIFY(oldPrice.isStrikethrough);
        // The colour is optional, so the expected value is wrapped too and an absent colour fails
        // the comparison.
        QCOMPARE(oldPrice.strikethroughColorHex, std::optional<QString>(QStringLiteral("#EF4444")));
        // QCOMPARE compares doubles with a small relative tolerance, so decimal fractions such as
        // 0.92 can be written as they are.
        QCOMPARE(oldPrice.opacity, 0.92);
        QCOMPARE(list[0].items[2].text, QStringLiteral("$29.00"));
        QCOMPARE(list[2].items[1].text, QStringLiteral("$59.00"));

        const TextTemplateItem &stamp = list[2].items[0];
        QCOMPARE(stamp.text, QStringLiteral("30% OFF"));
        QCOMPARE(stamp.rotationDegrees, -12.0);
        QVERIFY(stamp.isUppercase && stamp.isBold && stamp.isItalic && stamp.isUnderline);
        QCOMPARE(stamp.kerning, 1.2);

        const TextTemplateItem &foodTitle = list[4].items[0];
        QCOMPARE(foodTitle.text, QStringLiteral("Iced Matcha & Croissant"));
        QCOMPARE(foodTitle.strokeColorHex, QStringLiteral("#451A03"));
        QCOMPARE(foodTitle.strokeWidth, 3.0);
        QCOMPARE(foodTitle.backgroundStyle, TextArtBackgroundStyle::none);

        const TextTemplateItem &badge = list[5].items[0];
        // The template itself holds the placeholder. A real code takes its place only when layers
        // are made from the template, as the last test does with "SKU: 0042".
        QCOMPARE(badge.text, QStringLiteral("{{SKU}}"));
        QVERIFY(badge.bindsLiveSKU);
        QCOMPARE(badge.normalizedX, 0.24);
        QCOMPARE(badge.fontSizeRatio, 0.035);
        QCOMPARE(badge.shadowOpacity, 0.3);
    }

    void badgeStyles_data()
    {
        QTest::addColumn<ProductCodeBadgeStyle>("style");
        // The rows come from the enum's own list of cases, so a new badge style is tested without
        // a change here.
        for (ProductCodeBadgeStyle style : Dlo::allCases<ProductCodeBadgeStyle>())
            QTest::newRow(Dlo::rawValue(style).toUtf8()) << style;
    }
    void badgeStyles()
    {
        QFETCH(ProductCodeBadgeStyle, style);
        const QList<TextTemplatePreset> list =
            BuiltInTextTemplates::make(DloLanguage::vi, DloCurrencyPreference::autoDevice, style, m_device);
        // Templates 0 and 5 take the style that was asked for, while 1 and 3 stay cleanWhite
        // whatever is passed. Templates 2 and 4 have no badge to check.
        QCOMPARE(list[0].items[0].skuBadgeStyle, style);
        QCOMPARE(list[5].items[0].skuBadgeStyle, style);
        QCOMPARE(list[1].items[0].skuBadgeStyle, ProductCodeBadgeStyle::cleanWhite);
        QCOMPARE(list[3].items[0].skuBadgeStyle, ProductCodeBadgeStyle::cleanWhite);
        // The requested style must not reach text items. In the coralTag row, for instance, they
        // still hold darkGlass.
        for (const TextTemplatePreset &t : list)
            for (const TextTemplateItem &item : t.items)
                if (item.kind == CanvasLayerKind::text)
                    QCOMPARE(item.skuBadgeStyle, ProductCodeBadgeStyle::darkGlass);
    }

    void everyLanguageAndCurrency_data()
    {
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<DloCurrencyPreference>("currency");
        // Each language is paired with three currency choices, one that follows the device and two
        // fixed ones, so a new language adds three rows.
        for (DloLanguage language : Dlo::allCases<DloLanguage>()) {
            for (DloCurrencyPreference currency : {DloCurrencyPreference::autoDevice, DloCurrencyPreference::vnd,
                                                   DloCurrencyPreference::sar}) {
                QTest::newRow((Dlo::rawValue(language) + u'/' + Dlo::rawValue(currency)).toUtf8())
                    << language << currency;
            }
        }
    }
    void everyLanguageAndCurrency()
    {
        QFETCH(DloLanguage, language);
        QFETCH(DloCurrencyPreference, currency);
        namespace F = DloLocaleFormatter;
        // This is the layout reference. It uses the same badge style as the list under test,
        // because a different one would show up as a layout difference.
        const QList<TextTemplatePreset> english = BuiltInTextTemplates::make(
            DloLanguage::en, DloCurrencyPreference::usd, ProductCodeBadgeStyle::coralTag, m_device);
        const QList<TextTemplatePreset> list =
            BuiltInTextTemplates::make(language, currency, ProductCodeBadgeStyle::coralTag, m_device);
        // The expected price goes through the same formatter with the currency resolved from the
        // row, so what is tested is which amount and currency each template uses.
        const DloCurrencyCode code = F::effectiveCurrency(currency, language, m_device);
        const QString p29 = F::formatPrice(29, code);

        QCOMPARE(list.size(), english.size());
        for (int i = 0; i < list.size(); ++i) {
            QCOMPARE(list[i].name, L10n::t(kTitleKeys[i], language));
            // A title that is blank or still equal to its key fails here, even though it would
            // match the lookup in the comparison above.
            QVERIFY(!list[i].name.isEmpty() && list[i].name != kTitleKeys[i]);
            QCOMPARE(list[i].items.size(), english[i].items.size());
            for (int j = 0; j < list[i].items.size(); ++j) {
                const TextTemplateItem &item = list[i].items[j];
                // Language and currency change texts only, never placement, size or colour.
                QVERIFY2(layoutOf(item) == layoutOf(english[i].items[j]),
                         qPrintable(QStringLiteral("%1 item %2").arg(kIds[i]).arg(j)));
                QVERIFY(!item.text.trimmed().isEmpty());
            }
        }
        // The current price of every template is its last-but-one or last text in P29.
        QCOMPARE(list[0].items[2].text, p29);
        // The position differs by template: item 3 in template 3, item 2 in the others. In
        // template 2 the free shipping text follows the price, so the price isn't last there.
        QCOMPARE(list[1].items[2].text, p29);
        QCOMPARE(list[2].items[2].text, p29);
        QCOMPARE(list[3].items[3].text, p29);
        QCOMPARE(list[4].items[2].text, p29);
        QCOMPARE(list[5].items[2].text, p29);
        QCOMPARE(list[2].items[1].text, F::formatPrice(59, code));
        QCOMPARE(list[0].items[1].text, F::formatPrice(45, code));
        QCOMPARE(list[1].items[1].text, F::sampleFashionTitle(language));
        QCOMPARE(list[3].items[2].text, F::sampleBeautySpec(language));
        QCOMPARE(list[4].items[1].text, F::sampleFoodSpec(language));
        QCOMPARE(list[5].items[1].text, F::sampleSaleBadge(language));
        QCOMPARE(list[2].items[3].text, F::sampleFreeShipping(language));
    }

    void callsDifferOnlyInIdentity()
    {
        FakeClock clock;
        Clock::setCurrent(&clock);
        // The guard also runs when a failed check returns early. Without it the global clock would
        // keep pointing at a local object that no longer exists, and later tests would use it. It
        // is declared after the clock and so runs before the clock is destroyed.
        const auto restore = qScopeGuard([] { Clock::setCurrent(nullptr); });
        const QList<TextTemplatePreset> a = TextTemplateStore::builtInTemplates(
            DloLanguage::fr, DloCurrencyPreference::eur, ProductCodeBadgeStyle::darkGlass);
        // Time is moved between the calls so that the strict createdAt comparison below doesn't
        // depend on how fast they run.
        clock.advance(5);
        const QList<TextTemplatePreset> b = TextTemplateStore::builtInTemplates(
            DloLanguage::fr, DloCurrencyPreference::eur, ProductCodeBadgeStyle::darkGlass);
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(a[i].id, b[i].id);
            QCOMPARE(a[i].name, b[i].name);
            QVERIFY(a[i].createdAt < b[i].createdAt);
            for (int j = 0; j < a[i].items.size(); ++j) {
                QVERIFY(a[i].items[j].id != b[i].items[j].id);
                TextTemplateItem x = a[i].items[j], y = b[i].items[j];
                // The ids have just been shown to differ. Making them equal lets one comparison
                // cover all the remaining fields, including any added later.
                x.id = y.id;
                QCOMPARE(x, y);
            }
        }
    }

    void applyingGivesOneGroupPerTemplate()
    {
        const QList<TextTemplatePreset> list = BuiltInTextTemplates::make(
            DloLanguage::en, DloCurrencyPreference::usd, ProductCodeBadgeStyle::darkGlass, m_device);
        for (const TextTemplatePreset &t : list) {
            for (bool groupAll : {true, false}) {
                const QList<TextArtLayer> layers = t.instantiateLayers(QStringLiteral("SKU: 0042"), groupAll);
                // Checked first because layers without a group would also equal one another, and
                // the loop below would then pass with no group at all.
                QVERIFY(layers.first().groupId);
                for (const TextArtLayer &layer : layers)
                    QCOMPARE(layer.groupId, layers.first().groupId);
            }
        }
        // The badge layer takes the code handed in and stays bound to it, while the price text
        // next to it is not bound.
        const QList<TextArtLayer> layers = list[0].instantiateLayers(QStringLiteral("SKU: 0042"), true);
        QCOMPARE(layers[0].text, QStringLiteral("SKU: 0042"));
        QVERIFY(layers[0].bindsLiveSKU);
        QVERIFY(!layers[1].bindsLiveSKU);
    }
};

RUDIRU_TEST(BuiltInTemplatesTest);
#include "tst_builtintemplates.moc"
