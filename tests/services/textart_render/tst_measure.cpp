
/*
 * Checks the sizes that TextArtRenderer::measure works out for text, logo and code layers, and
 * which layers isRenderable accepts. Layers start from the shared text layer, get a few fields
 * changed and go straight into the static renderer functions; nothing is painted. Many
 * expectations are written as multiples of the font size, so a table row can be followed by hand.
 * Qt Test runs a _data slot before its test and then calls the test once per row. The slots share
 * no state, so they can run alone or in any order.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "services/TextArtRenderer.h"

#include <QBuffer>
#include <QtTest>

namespace {

// At this size the ratio 0.072 gives a font size of 25.92. A square cannot tell whether a ratio is
// taken from the width or the height; wrapsToTheCanvas uses unequal sides for that.
const QSizeF kSquare(360, 360);

// Gives a logo layer data that really decodes. The colour does not matter to the tests here, which
// depend on the pixel size and the shape.
QByteArray png(int w, int h)
{
    return TestData::encoded(TestData::filled({w, h}, Qt::red, QImage::Format_ARGB32));
}

using TestData::textLayer;

// The kind is swapped after textLayer has filled the layer, so a badge built here keeps whatever
// other settings the plain text layer has.
TextArtLayer ofKind(CanvasLayerKind kind, const QString &text)
{
    TextArtLayer l = textLayer(text);
    l.kind = kind;
    return l;
}

// Long enough to need several lines on both canvases of wrapsToTheCanvas, which checks for more
// than two font sizes of height.
const QString kLongText = QStringLiteral(
    "Soft knit cardigan in cream and black, sizes S M L, ready stock and free shipping across the city today only");

} // namespace

class TestMeasure : public QObject
{
    Q_OBJECT
private slots:
    void renderable_data()
    {
        QTest::addColumn<TextArtLayer>("layer");
        QTest::addColumn<bool>("renderable");
        QTest::newRow("text") << textLayer(QStringLiteral("Hi")) << true;
        // White space alone counts as no text, line breaks and tabs included.
        QTest::newRow("blank text") << textLayer(QStringLiteral(" \n\t")) << false;
        QTest::newRow("empty code") << ofKind(CanvasLayerKind::skuDecoration, QString()) << false;
        TextArtLayer logo = ofKind(CanvasLayerKind::logoDecoration, QString());
        QTest::newRow("blank logo") << logo << false;
        // The bytes need not decode: having data is enough to make a logo renderable, even with an
        // empty text. logoFallsBackToTextBadge covers how such a layer is then measured.
        logo.customLogoPNGData = QByteArray("not a picture");
        QTest::newRow("logo with any data") << logo << true;
    }

    void renderable()
    {
        QFETCH(TextArtLayer, layer);
        QFETCH(bool, renderable);
        QCOMPARE(TextArtRenderer::isRenderable(layer), renderable);
    }

    void fontSizeMinimums_data()
    {
        QTest::addColumn<TextArtLayer>("layer");
        QTest::addColumn<qreal>("size");
        TextArtLayer t = textLayer(QStringLiteral("A"));
        t.fontSizeRatio = 0;
        // Plain text bottoms out at 10, while both badge kinds stop at 10.08, which is 0.028 *
        // 360.
        QTest::newRow("text at 0") << t << 10.0;
        TextArtLayer logo = ofKind(CanvasLayerKind::logoDecoration, QStringLiteral("Shop"));
        logo.fontSizeRatio = 0;
        QTest::newRow("logo at 0") << logo << 10.08;
        // NaN compares false with every number, so a plain "smaller than the minimum" test would
        // let it through. It has to end at the same minimum as 0.
        logo.fontSizeRatio = qQNaN();
        QTest::newRow("logo not a number") << logo << 10.08;
        TextArtLayer code = ofKind(CanvasLayerKind::skuDecoration, QStringLiteral("SP-1"));
        code.fontSizeRatio = 0;
        QTest::newRow("code at 0") << code << 10.08;
        // Just above the minimum the size follows the ratio again: 0.03 * 360 = 10.8.
        code.fontSizeRatio = 0.03;
        QTest::newRow("code at 0.03") << code << 10.8;
    }

    void fontSizeMinimums()
    {
        QFETCH(TextArtLayer, layer);
        QFETCH(qreal, size);
        QVERIFY(qFuzzyCompare(TextArtRenderer::measure(layer, kSquare, DloLanguage::en).baseFontSize, size));
    }

    void platePaddings_data()
    {
        // Paddings are per side and, like the radius, in font sizes. The pill, for example, is 12
        // + 2 * 0.60 * 25.92 = 43.104 wide and 12 + 2 * 0.28 * 25.92 = 26.5152 high, with a radius
        // of 13.2576.
        QTest::addColumn<TextArtBackgroundStyle>("style");
        QTest::addColumn<qreal>("padX");
        QTest::addColumn<qreal>("padY");
        QTest::addColumn<qreal>("radius"); // negative: half the box height
        QTest::newRow("none") << TextArtBackgroundStyle::none << 0.18 << 0.10 << 0.0;
        QTest::newRow("pill") << TextArtBackgroundStyle::roundedPill << 0.60 << 0.28 << -1.0;
        QTest::newRow("frosted") << TextArtBackgroundStyle::frostedDark << 0.50 << 0.26 << 0.34;
        QTest::newRow("box") << TextArtBackgroundStyle::editorialBox << 0.46 << 0.24 << 0.16;
        QTest::newRow("strip") << TextArtBackgroundStyle::highlightStrip << 0.42 << 0.18 << 0.20;
    }

    void platePaddings()
    {
        QFETCH(TextArtBackgroundStyle, style);
        QFETCH(qreal, padX);
        QFETCH(qreal, padY);
        QFETCH(qreal, radius);
        TextArtLayer l = textLayer(QString()); // an empty text still measures a 12 x 12 text box
        l.backgroundStyle = style;
        const auto m = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        // The font size of a layer whose size ratio is left as textLayer made it. It is worked out
        // here and not read from the result, so a changed base size fails as well.
        const qreal f = 0.072 * 360;
        QCOMPARE(m.textRect, QRectF(-6, -6, 12, 12));
        QVERIFY(qFuzzyCompare(m.boxSize.width(), 12 + 2 * padX * f));
        QVERIFY(qFuzzyCompare(m.boxSize.height(), 12 + 2 * padY * f));
        QCOMPARE(m.boxRect, QRectF(-m.boxSize.width() / 2, -m.boxSize.height() / 2, m.boxSize.width(), m.boxSize.height()));
        // The tolerance of qFuzzyCompare is relative, so next to 0 it would demand an exact match.
        // Adding 1 to both sides keeps it usable for the row whose radius is 0.
        QVERIFY(qFuzzyCompare(1 + m.cornerRadius, 1 + (radius < 0 ? m.boxSize.height() / 2 : radius * f)));
    }

    // Text wraps at 84 % of the logical width and is laid out in at most 85 % of its height.
    void wrapsToTheCanvas_data()
    {
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<qreal>("maxWidth");
        QTest::addColumn<qreal>("maxHeight");
        // 302.4 is 0.84 * 360 and 408 is 0.85 * 480. The second row swaps the sides, so a limit
        // taken from the wrong side fails one of them.
        QTest::newRow("portrait 3:4") << QSizeF(360, 480) << 302.4 << 408.0;
        QTest::newRow("landscape 4:3") << QSizeF(480, 360) << 403.2 << 306.0;
    }

    void wrapsToTheCanvas()
    {
        QFETCH(QSizeF, canvas);
        QFETCH(qreal, maxWidth);
        QFETCH(qreal, maxHeight);
        TextArtLayer l = textLayer(kLongText);
        const auto m = TextArtRenderer::measure(l, canvas, DloLanguage::en);
        // Rounding up lets a layout of whole units pass: 303 is accepted for 302.4. The lower
        // bound in the next check, 211.68 in that case, catches text that wraps far too early.
        QVERIFY(m.textRect.width() <= std::ceil(maxWidth));
        QVERIFY(m.textRect.width() > maxWidth * 0.7);
        QVERIFY(m.textRect.height() > 2 * m.baseFontSize); // several lines
        // The added space keeps the words at the seams apart. Eight copies ask for more height
        // than the limit allows, and the 60 % bound below shows that a good part of that height is
        // really used.
        l.text = (kLongText + u' ').repeated(8);
        const auto tall = TextArtRenderer::measure(l, canvas, DloLanguage::en);
        QVERIFY(tall.textRect.height() <= std::ceil(maxHeight));
        QVERIFY(tall.textRect.height() > maxHeight * 0.6);
    }

    void directionAndSpacing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DloLanguage>("language");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("spaced");
        QTest::newRow("latin") << QStringLiteral("Sale") << DloLanguage::en << false << true;
        // Arabic letters join, so spacing them would tear words apart: the kerning of 2 is
        // dropped. Here the text alone turns the direction, while in the next row the language
        // does, and Latin letters keep their spacing.
        QTest::newRow("arabic text") << QStringLiteral("تخفيضات") << DloLanguage::en << true << false;
        QTest::newRow("latin in arabic") << QStringLiteral("Sale") << DloLanguage::ar << true << true;
    }

    void directionAndSpacing()
    {
        QFETCH(QString, text);
        QFETCH(DloLanguage, language);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, spaced);
        TextArtLayer l = textLayer(text);
        l.kerning = 2;
        const auto m = TextArtRenderer::measure(l, kSquare, language);
        QCOMPARE(m.paragraph.rightToLeft, rightToLeft);
        // Kerning is given for a font size of 26 and scaled to the real one: 25.92 / 26 * 2 is
        // about 1.99.
        QCOMPARE(m.kern, spaced ? 0.072 * 360 / 26 * 2 : 0.0);
        // ofKind builds new layers, so the kerning set above is not on them. The badges bring
        // spacing of their own, and that too has to vanish for Arabic text.
        for (CanvasLayerKind kind : {CanvasLayerKind::logoDecoration, CanvasLayerKind::skuDecoration})
            QCOMPARE(TextArtRenderer::measure(ofKind(kind, text), kSquare, language).kern == 0, !spaced);
    }

    void paddingsForShadowAndStroke_data()
    {
        QTest::addColumn<double>("strokeWidth");
        QTest::addColumn<double>("shadowOpacity");
        QTest::addColumn<double>("strokeUnits");
        QTest::addColumn<double>("shadowRadius");
        QTest::newRow("plain") << 3.0 << 0.5 << 3.0 << 6.0;
        // Stroke widths are held between 0 and 12, so 20 counts as 12 and -4 as 0. A shadow as
        // faint as 0.02 counts as none and reserves no room.
        QTest::newRow("stroke past 12") << 20.0 << 0.5 << 12.0 << 6.0;
        QTest::newRow("negative stroke") << -4.0 << 0.5 << 0.0 << 6.0;
        QTest::newRow("faint shadow") << 0.0 << 0.02 << 0.0 << 0.0;
    }

    void paddingsForShadowAndStroke()
    {
        QFETCH(double, strokeWidth);
        QFETCH(double, shadowOpacity);
        QFETCH(double, strokeUnits);
        QFETCH(double, shadowRadius);
        TextArtLayer l = textLayer(QStringLiteral("Tag"));
        l.strokeWidth = strokeWidth;
        l.shadowOpacity = shadowOpacity;
        const auto m = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        const qreal f = m.baseFontSize;
        // With a font size of 25.92 the plain row gives 25.92 / 28 * 3 * 1.35, about 3.75, for the
        // stroke and 25.92 / 26 * 6 * 1.45, about 8.67, for the shadow. The added 1 again allows
        // for rows that expect 0.
        QVERIFY(qFuzzyCompare(1 + m.strokePadding, 1 + f / 28 * strokeUnits * 1.35));
        QVERIFY(qFuzzyCompare(1 + m.shadowPadding, 1 + f / 26 * shadowRadius * 1.45));
    }

    // A slant that no italic face provides widens the text by 0.16 of the font size.
    void syntheticSlantWidens()
    {
        TextArtLayer l = textLayer(QStringLiteral("RECEIPT"));
        l.fontChoice = TextArtFontChoice::classicReceipt;
        // Measured before the italic flag is set; its width and font size are what the slanted
        // result is held against.
        const auto upright = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        l.isItalic = true;
        const auto slanted = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        // Makes sure the slant is synthetic. With a real italic face the width would change for
        // other reasons and the next checks would prove nothing.
        QVERIFY(slanted.resolvedFont.syntheticOblique > 0.01);
        const qreal f = upright.baseFontSize;
        QVERIFY(qFuzzyCompare(slanted.textRect.width(), upright.textRect.width() + 0.16 * f));
        // 0.08 is half of the 0.16 by which the slant widens the text.
        QVERIFY(qFuzzyCompare(slanted.strokePadding, 0.08 * f));
    }

    void logoPictureSizes_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("box");
        // The ratio sets the width, 0.55 * 360 = 198, and the 10:1 shape gives the height.
        QTest::newRow("wide") << 1000 << 100 << 0.55 << QSizeF(198, 19.8);
        // The height may reach 0.58 of the width the ratio asks for: 0.58 * 198 = 114.84. The
        // width then shrinks to 11.484 to keep the shape.
        QTest::newRow("tall") << 100 << 1000 << 0.55 << QSizeF(11.484, 114.84);
        // Ratios are held between 0.12 and 0.55: 0.9 gives the same box as 0.55, and 0.05 in the
        // next row gives 0.12 * 360 = 43.2.
        QTest::newRow("ratio above range") << 1000 << 100 << 0.9 << QSizeF(198, 19.8);
        QTest::newRow("ratio below range") << 1000 << 100 << 0.05 << QSizeF(43.2, 4.32);
        // The height limit also holds for a square: 0.26 * 360 = 93.6 would be the width, but both
        // sides end at 0.58 * 93.6 = 54.288.
        QTest::newRow("square") << 200 << 200 << 0.26 << QSizeF(0.58 * 93.6, 0.58 * 93.6);
    }

    void logoPictureSizes()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, ratio);
        QFETCH(QSizeF, box);
        TextArtLayer l = ofKind(CanvasLayerKind::logoDecoration, QString());
        l.customLogoPNGData = png(w, h);
        l.logoBaseWidthRatio = ratio;
        const auto m = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        QVERIFY2(qAbs(m.boxSize.width() - box.width()) < 1e-9 && qAbs(m.boxSize.height() - box.height()) < 1e-9,
                 qPrintable(QStringLiteral("%1 x %2").arg(m.boxSize.width()).arg(m.boxSize.height())));
        QCOMPARE(m.textRect, m.boxRect);
        QCOMPARE(m.cornerRadius, 0.0);
    }

    // No usable picture: the pill with the mark and the (fallback) shop name.
    void logoFallsBackToTextBadge()
    {
        TextArtLayer blank = ofKind(CanvasLayerKind::logoDecoration, QStringLiteral("  "));
        TextArtLayer named = ofKind(CanvasLayerKind::logoDecoration, QStringLiteral("duradu zivere"));
        const auto reference = TextArtRenderer::measure(named, kSquare, DloLanguage::en);
        // The first picture decodes but is a mere 4 pixels wide, the second does not decode. Both
        // must give the box of the named badge, which also shows that a name of blanks is
        // replaced.
        for (const QByteArray &data : {png(4, 100), QByteArray("garbage")}) {
            blank.customLogoPNGData = data;
            const auto m = TextArtRenderer::measure(blank, kSquare, DloLanguage::en);
            QCOMPARE(m.boxSize, reference.boxSize);
        }
        const qreal f = reference.baseFontSize;
        // From the left edge come the padding 0.72, the mark 0.85 and the gap 0.42, all in font
        // sizes. The width adds the padding once more on the right, 2.71 font sizes plus the text.
        QVERIFY(qFuzzyCompare(reference.textRect.left(), reference.boxRect.left() + (0.72 + 0.85 + 0.42) * f));
        QVERIFY(qFuzzyCompare(reference.boxSize.width(), (2 * 0.72 + 0.85 + 0.42) * f + reference.textRect.width()));
        QVERIFY(qFuzzyCompare(reference.boxSize.height(),
                              2 * 0.42 * f + std::max(0.85 * f, reference.textRect.height())));
        QCOMPARE(reference.cornerRadius, reference.boxSize.height() / 2);
        QVERIFY(qFuzzyCompare(reference.kern, 0.12 * f));
    }

    void codeBadgeLayout()
    {
        TextArtLayer l = ofKind(CanvasLayerKind::skuDecoration, QStringLiteral("  SP-0042 \n"));
        const auto m = TextArtRenderer::measure(l, kSquare, DloLanguage::en);
        const qreal f = m.baseFontSize;
        l.text = QStringLiteral("SP-0042");
        QCOMPARE(TextArtRenderer::measure(l, kSquare, DloLanguage::en).boxSize, m.boxSize); // trimmed
        // Same build as the logo badge with other measures: padding 0.68, mark 0.36 and gap 0.42
        // put the text 1.46 font sizes from the left edge.
        QVERIFY(qFuzzyCompare(m.textRect.left(), m.boxRect.left() + (0.68 + 0.36 + 0.42) * f));
        QVERIFY(qFuzzyCompare(m.boxSize.height(), 0.8 * f + std::max(0.36 * f, m.textRect.height())));
        // The corner follows the box height, not the font size, so a taller script also gets
        // rounder corners.
        QVERIFY(qFuzzyCompare(m.cornerRadius, 0.28 * m.boxSize.height()));
        QCOMPARE(m.shadowPadding, 10.0);
        QCOMPARE(m.strokePadding, 2.0);
        QCOMPARE(m.resolvedFont.syntheticOblique, 0.0);
    }
};

RUDIRU_TEST(TestMeasure);
#include "tst_measure.moc"
