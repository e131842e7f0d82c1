
/*
 * Paints sheets of styled text and badges through TextArtRenderer::drawLayers and checks that ink
 * reached the expected places. Each test runs once per language: it collects the layers in a list,
 * draws them in one call onto a plainly coloured image and then compares pixels with that
 * background colour. The tests look for changed pixels and not for an exact picture, so they hold
 * on machines with different fonts. The sheets can also be saved for a person to judge.
 */
#include "RudiruTest.h"
#include "localization/DloLocaleFormatter.h"
#include "models/TextArtStylePreset.h"
#include "platform/DeviceLocale.h"
#include "services/TextArtRenderer.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

TextArtLayer layerFromPreset(const TextArtStylePreset &p, const QString &text)
{
    // The preset is applied to a layer that already has its text. Callers set position and size
    // afterwards, so these hold whatever the preset brings along.
    TextArtLayer l;
    l.text = text;
    p.applyTo(l);
    return l;
}

// Words each language really puts on product photos, so shaping and diacritics show.
QString sampleWords(DloLanguage language)
{
    // A language without a case of its own gets the English words.
    switch (language) {
    case DloLanguage::vi: return QStringLiteral("Giảm giá đặc biệt");
    case DloLanguage::ar: return QStringLiteral("تخفيضات كبيرة");
    case DloLanguage::th: return QStringLiteral("ลดราคาพิเศษ");
    case DloLanguage::ja: return QStringLiteral("特別セール");
    default: return QStringLiteral("Special offer");
    }
}

} // namespace

// Every style look in the languages with distinct scripts draws ink inside its own box.
// With RUDIRU_SAMPLE_DIR set, each language's sheet is also written there to be looked at.
class TestPresetSamples : public QObject
{
    Q_OBJECT
private slots:
    void everyPresetDraws_data()
    {
        QTest::addColumn<DloLanguage>("language");
        for (DloLanguage l : {DloLanguage::en, DloLanguage::vi, DloLanguage::ar, DloLanguage::th, DloLanguage::ja})
            QTest::newRow(qPrintable(Dlo::rawValue(l))) << l;
    }

    void everyPresetDraws()
    {
        QFETCH(DloLanguage, language);
        const FakeDeviceLocale locale({Dlo::rawValue(language)}, QStringLiteral("USD"));
        const auto &catalog = TextArtStylePreset::catalog();
        const int rows = int(catalog.size());
        // One band of 150 pixels per preset; the check further down cuts the sheet at the same
        // height, so both numbers must change together.
        QImage sheet(1080, 150 * rows, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(120, 128, 140));
        QList<TextArtLayer> layers;
        for (int i = 0; i < rows; ++i) {
            const TextArtStylePreset &preset = catalog[i];
            TextArtLayer left = layerFromPreset(
                preset, DloLocaleFormatter::presetSampleText(preset, language, DloCurrencyPreference::autoDevice, locale));
            left.normalizedX = 0.25;
            // The half puts the layer in the middle of its band. With 10 rows, row 2 lands at 2.5
            // / 10 * 1500 = 375, the centre of 300 to 450.
            left.normalizedY = (i + 0.5) / rows;
            left.fontSizeRatio = 0.05;
            TextArtLayer right = layerFromPreset(preset, sampleWords(language));
            right.normalizedX = 0.7;
            right.normalizedY = left.normalizedY;
            right.fontSizeRatio = 0.05;
            layers << left << right;
        }
        TextArtRenderer::drawLayers(layers, sheet, language);

        for (int i = 0; i < rows; ++i) {
            const QImage band = sheet.copy(0, 150 * i, 1080, 150);
            // Every second pixel in both directions is compared, 540 * 75 = 40500 per band, and a
            // differing one adds 1. The left and right samples count together, and more than 200
            // must differ from the background.
            int changed = 0;
            for (int y = 0; y < band.height(); y += 2)
                for (int x = 0; x < band.width(); x += 2)
                    changed += band.pixel(x, y) != QColor(120, 128, 140).rgb();
            QVERIFY2(changed > 200, qPrintable(catalog[i].id));
        }
        // Unset gives an empty string and nothing is written. The folder has to exist beforehand,
        // as QImage::save creates none.
        const QString dir = qEnvironmentVariable("RUDIRU_SAMPLE_DIR");
        if (!dir.isEmpty())
            sheet.save(QDir(dir).filePath(QStringLiteral("presets_%1.png").arg(Dlo::rawValue(language))));
    }

    void badgesDraw_data() { everyPresetDraws_data(); }

    // The shop-logo text badge and the three code looks, unrotated and turned.
    void badgesDraw()
    {
        QFETCH(DloLanguage, language);
        QImage sheet(1080, 600, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor(200, 196, 188));
        QList<TextArtLayer> layers;
        TextArtLayer logo;
        logo.kind = CanvasLayerKind::logoDecoration;
        logo.text = sampleWords(language);
        logo.fontSizeRatio = 0.05;
        // 0.5 * 1080 and 0.15 * 600 put the badge's centre at pixel (540, 90), the one tested
        // after drawing. Moving the badge means moving that check.
        logo.normalizedX = 0.5;
        logo.normalizedY = 0.15;
        layers << logo;
        const ProductCodeBadgeStyle styles[] = {ProductCodeBadgeStyle::darkGlass, ProductCodeBadgeStyle::cleanWhite,
                                                ProductCodeBadgeStyle::coralTag};
        for (int i = 0; i < 3; ++i) {
            TextArtLayer code;
            code.kind = CanvasLayerKind::skuDecoration;
            code.text = QStringLiteral("SP-%1").arg(1024 + i);
            code.skuBadgeStyle = styles[i];
            code.fontSizeRatio = 0.05;
            // The three looks sit at x = 216, 540 and 864, upright at y = 270 and turned at y =
            // 480.
            code.normalizedX = 0.2 + 0.3 * i;
            code.normalizedY = 0.45;
            layers << code;
            // The list already holds a copy of the upright badge, so the same variable can be
            // turned and added again.
            code.rotationDegrees = 30;
            code.normalizedY = 0.8;
            layers << code;
        }
        TextArtRenderer::drawLayers(layers, sheet, language);
        QVERIFY(sheet.pixelColor(540, 90) != QColor(200, 196, 188));
        const QString dir = qEnvironmentVariable("RUDIRU_SAMPLE_DIR");
        if (!dir.isEmpty())
            sheet.save(QDir(dir).filePath(QStringLiteral("badges_%1.png").arg(Dlo::rawValue(language))));
    }
};

RUDIRU_TEST(TestPresetSamples);
#include "tst_presetsamples.moc"
