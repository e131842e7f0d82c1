
/*
 * Checks the catalog of ready-made text looks, the sample texts shown for them, and the logo layer
 * built from a shop's watermark settings. The catalog is treated as an ordered list: ids are
 * compared in sequence and some looks are then read by position. Sample texts run over every
 * language against a fake device locale, so the currency doesn't depend on the machine. The logo
 * rows feed one settings object into one layer and compare its fields.
 */
#include "RudiruTest.h"
#include "localization/DloLocaleFormatter.h"
#include "models/ShopWatermarkConfig.h"
#include "models/TextArtLayer.h"
#include "models/TextArtStylePreset.h"
#include "platform/DeviceLocale.h"

#include <QtTest>

#include <QSet>

class StylePresetTest : public QObject
{
    Q_OBJECT
private slots:
    void catalogIsComplete()
    {
        const QList<TextArtStylePreset> &looks = TextArtStylePreset::catalog();
        QCOMPARE(looks.size(), 13);
        QStringList ids;
        for (const TextArtStylePreset &look : looks)
            ids << look.id;
        // Comparing the whole list fixes the order as well as the ids, and the indexes 2, 3, 8 and
        // 12 used below rest on it. Adding or moving a look means updating this list, those
        // indexes and the size check.
        QCOMPARE(ids, (QStringList{"boutique_minimal", "old_price_muted", "old_price_light",
                                   "tilted_sale_stamp", "sale_coral", "price_highlight",
                                   "sticker_outline", "luxury_gold", "neon_glow",
                                   "editorial_magazine", "cafe_warm", "clean_box", "classic_outline"}));
        // Only the tilted stamp sets a rotation; only the two old prices fade and strike.
        for (const TextArtStylePreset &look : looks) {
            QCOMPARE(look.presetRotation.has_value(), look.id == u"tilted_sale_stamp");
            QCOMPARE(look.isStrikethrough, look.id.startsWith(u"old_price"));
            QCOMPARE(look.defaultOpacity, look.id.startsWith(u"old_price") ? 0.86 : 1.0);
            QVERIFY(look.nameKey.startsWith(u"textart.preset."));
        }
        const TextArtStylePreset &stamp = looks[3];
        QCOMPARE(*stamp.presetRotation, -12.0);
        QVERIFY(stamp.isUppercase && stamp.isBold && stamp.isItalic && stamp.isUnderline);
        QCOMPARE(stamp.shadowColorHex, QStringLiteral("#FF6B35"));
        const TextArtStylePreset &neon = looks[8];
        QCOMPARE(neon.strokeColorHex, QStringLiteral("#38BDF8"));
        QCOMPARE(neon.strokeWidth, 3.0);
        QCOMPARE(neon.shadowRadius, 16.0);
        QCOMPARE(neon.shadowOpacity, 0.9);
        QCOMPARE(looks[2].strikethroughColorHex, std::optional<QString>(QStringLiteral("#EF4444")));
        QCOMPARE(looks[12].kerning, 4.5);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known") << "neon_glow" << "neon_glow";
        QTest::newRow("last") << "classic_outline" << "classic_outline";
        // Lookup is case-sensitive, and an id that isn't found, including an empty one, falls back
        // to boutique_minimal, the first look, rather than failing.
        QTest::newRow("other case") << "NEON_GLOW" << "boutique_minimal";
        QTest::newRow("unknown") << "disco" << "boutique_minimal";
        QTest::newRow("empty") << "" << "boutique_minimal";
    }
    void lookup()
    {
        QFETCH(QString, id);
        QFETCH(QString, expected);
        QCOMPARE(TextArtStylePreset::preset(id).id, expected);
    }

    void sampleTexts()
    {
        // The device says USD while the loop asks for yen, so a price that followed the device
        // instead of the preference would fail here.
        const FakeDeviceLocale device({QStringLiteral("en-US")}, QStringLiteral("USD"));
        namespace F = DloLocaleFormatter;
        for (DloLanguage language : Dlo::allCases<DloLanguage>()) {
            const QByteArray tag = Dlo::rawValue(language).toUtf8();
            for (const TextArtStylePreset &look : TextArtStylePreset::catalog()) {
                const QString text =
                    DloLocaleFormatter::presetSampleText(look, language, DloCurrencyPreference::jpy, device);
                // Starts from the look's own label and replaces it for the looks whose sample is a
                // price or depends on the language. A look missing from this chain must keep its
                // label in every language.
                QString expected = look.sampleLabel;
                if (look.id == u"old_price_muted")
                    expected = F::formatPrice(45, DloCurrencyCode::jpy);
                else if (look.id == u"old_price_light")
                    expected = F::formatPrice(59, DloCurrencyCode::jpy);
                else if (look.id == u"price_highlight")
                    expected = F::formatPrice(29, DloCurrencyCode::jpy);
                else if (look.id == u"tilted_sale_stamp")
                    expected = F::samplePromoStamp(language);
                else if (look.id == u"sale_coral")
                    expected = F::sampleSaleBadge(language);
                else if (look.id == u"sticker_outline")
                    expected = F::sampleNewSticker(language);
                else if (look.id == u"clean_box")
                    expected = F::sampleFreeShipping(language);
                QVERIFY2(text == expected, tag + ' ' + look.id.toUtf8());
            }
            // Compared with a literal rather than with sampleLabel, so a changed label is caught
            // too.
            QCOMPARE(DloLocaleFormatter::presetSampleText(TextArtStylePreset::preset("luxury_gold"),
                         language, DloCurrencyPreference::autoDevice, device),
                     QStringLiteral("Luxury"));
        }
        const TextArtStylePreset &oldPrice = TextArtStylePreset::preset("old_price_muted");
        // Same look and language, different currency preference: autoDevice takes USD from the
        // fake device and gives $45.00, while vnd must override the device and give another text.
        const QString usd =
            DloLocaleFormatter::presetSampleText(oldPrice, DloLanguage::en, DloCurrencyPreference::autoDevice, device);
        const QString vnd =
            DloLocaleFormatter::presetSampleText(oldPrice, DloLanguage::en, DloCurrencyPreference::vnd, device);
        QCOMPARE(usd, QStringLiteral("$45.00"));
        QVERIFY(usd != vnd);
    }

    void logoDecoration_data()
    {
        QTest::addColumn<QString>("shopName");
        QTest::addColumn<double>("opacityPercent");
        QTest::addColumn<bool>("useLogo");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("hasLogo");
        // Opacity arrives as a percentage and is stored as a fraction: 60 becomes 0.6. Results are
        // held between 0.25 and 1.0, so 10 gives 0.25, not 0.1, and 150 gives 1.0.
        QTest::newRow("name trimmed") << "  Hoa Shop \n" << 60.0 << false << "Hoa Shop" << 0.6 << false;
        QTest::newRow("empty name") << "" << 35.0 << false << "DURADU ZIVERE" << 0.35 << false;
        // A name of spaces counts as empty after trimming and takes the same fallback text.
        QTest::newRow("blank name") << "   " << 35.0 << true << "DURADU ZIVERE" << 0.35 << true;
        QTest::newRow("low opacity") << "A" << 10.0 << false << "A" << 0.25 << false;
        QTest::newRow("high opacity") << "A" << 150.0 << false << "A" << 1.0 << false;
    }
    void logoDecoration()
    {
        QFETCH(QString, shopName);
        QFETCH(double, opacityPercent);
        QFETCH(bool, useLogo);
        QFETCH(QString, text);
        QFETCH(double, opacity);
        QFETCH(bool, hasLogo);
        ShopWatermarkConfig watermark;
        watermark.shopName = shopName;
        watermark.opacity = opacityPercent;
        watermark.useCustomLogoImage = useLogo;
        // Set in every row, so whether the layer carries a logo depends on useCustomLogoImage
        // alone.
        watermark.customLogoPNGData = QByteArray("\x89PNG");
        const TextArtLayer layer = TextArtLayer::makeLogoDecoration(watermark, 0.78, 0.14);
        QCOMPARE(layer.text, text);
        QCOMPARE(layer.opacity, opacity);
        QCOMPARE(layer.customLogoPNGData.has_value(), hasLogo);
        QCOMPARE(layer.kind, CanvasLayerKind::logoDecoration);
        QCOMPARE(layer.normalizedX, 0.78);
        QCOMPARE(layer.normalizedY, 0.14);
        // From here on the expected values are the same for all rows, so they don't depend on the
        // name, the opacity or the logo switch.
        QCOMPARE(layer.fontSizeRatio, 0.036);
        QCOMPARE(layer.fontChoice, TextArtFontChoice::geometricClean);
        QCOMPARE(layer.backgroundOpacity, 0.56);
        QCOMPARE(layer.shadowRadius, 5.0);
        QCOMPARE(layer.shadowOpacity, 0.28);
        QCOMPARE(layer.kerning, 0.6);
        QVERIFY(layer.isBold && !layer.isUppercase && layer.isCustomUserText && !layer.groupId);
    }
};

RUDIRU_TEST(StylePresetTest);
#include "tst_stylepresets.moc"
