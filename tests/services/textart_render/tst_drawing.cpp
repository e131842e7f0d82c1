
/*
 * Draws layers onto a plain grey image and judges the pixels. The helpers make the ground, run the
 * renderer over it and find where and how strongly the result departs from grey. Colours are
 * picked so that one channel or one known pixel answers the question, and TextArtRenderer::measure
 * supplies rectangles around the layer's centre for choosing that pixel. The same image serves as
 * the expected result when nothing should be drawn.
 */
#include "RudiruTest.h"
#include "services/TextArtRenderer.h"

#include <QPainter>
#include <QtConcurrent>
#include <QtTest>

namespace {

// Mid grey leaves room both ways, so a bright colour lifts its own channel and lowers the others.
// It equals #808080, which the shadow test uses to hide glyphs and plates.
const QColor kGround(128, 128, 128);

QImage canvas(int w = 360, int h = 360)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without the fill neither the drawings nor the
    // comparisons with a blank canvas would be repeatable.
    image.fill(kGround);
    return image;
}

QImage draw(const QList<TextArtLayer> &layers, int w = 360, int h = 360, DloLanguage language = DloLanguage::en)
{
    QImage image = canvas(w, h);
    TextArtRenderer::drawLayers(layers, image, language);
    return image;
}

// A solid block: the plate and the glyphs share one colour, no shadow.
TextArtLayer block(const QString &hex)
{
    TextArtLayer l;
    l.text = QStringLiteral("MMMM");
    l.backgroundStyle = TextArtBackgroundStyle::editorialBox;
    l.backgroundColorHex = hex;
    l.backgroundOpacity = 1;
    // With glyphs and plate alike, a sampled pixel has the block's colour whether it hits a letter
    // or the space between letters.
    l.textColorHex = hex;
    l.shadowOpacity = 0;
    return l;
}

// Grows a rectangle by each pixel that differs from the ground, faint edge pixels included. An
// untouched image gives a null rectangle.
QRect inkBounds(const QImage &image)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kGround)
                r |= QRect(x, y, 1, 1);
    return r;
}

// Weighted centre of how much one channel rises above the ground.
QPointF channelCentre(const QImage &image, int channel)
{
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int v = channel == 0 ? c.red() : channel == 1 ? c.green() : c.blue();
            // The weight is the rise above 128: a channel at 200 counts 72, one at 100 counts
            // nothing. If no pixel rises, the total stays zero and the origin is returned instead
            // of dividing by it.
            const double w = std::max(0, v - 128);
            sx += w * x; sy += w * y; sw += w;
        }
    return sw > 0 ? QPointF(sx / sw, sy / sw) : QPointF();
}

} // namespace

class TestDrawing : public QObject
{
    Q_OBJECT
private slots:
    void laterLayersLieOnTop()
    {
        // Both blocks keep the default position, so the centre pixel lies inside both and shows
        // the one drawn last. Swapping the list proves that order decides, not colour.
        const QImage image = draw({block(QStringLiteral("#FF0000")), block(QStringLiteral("#0000FF"))});
        QCOMPARE(image.pixelColor(180, 180), QColor(0, 0, 255));
        const QImage reversed = draw({block(QStringLiteral("#0000FF")), block(QStringLiteral("#FF0000"))});
        QCOMPARE(reversed.pixelColor(180, 180), QColor(255, 0, 0));
    }

    void nothingToDrawLeavesTheImage()
    {
        TextArtLayer blank = block(QStringLiteral("#FF0000"));
        blank.text = QStringLiteral("   ");
        TextArtLayer emptyCode;
        emptyCode.kind = CanvasLayerKind::skuDecoration;
        emptyCode.text = QStringLiteral(" ");
        // A logo layer with no image bytes draws nothing, unlike one whose bytes can't be decoded,
        // which falls back to a text badge in the last test.
        TextArtLayer emptyLogo;
        emptyLogo.kind = CanvasLayerKind::logoDecoration;
        QCOMPARE(draw({}), canvas());
        QCOMPARE(draw({blank, emptyCode, emptyLogo}), canvas());
    }

    // Out-of-range placement, scale and opacity draw as their clamped values.
    void clampsMatch_data()
    {
        QTest::addColumn<TextArtLayer>("given");
        QTest::addColumn<TextArtLayer>("clamped");
        TextArtLayer base = block(QStringLiteral("#00FF00"));
        // Small blocks keep a change of position or scale visible, rather than filling the canvas
        // in both pictures.
        base.fontSizeRatio = 0.03;
        TextArtLayer a = base, b = base;
        // Centres are held between 0.02 and 0.98 of each side. On this 360 pixel canvas x = 1.2
        // therefore draws at 0.98 x 360 = 352.8, with part of the block still in view.
        a.normalizedX = 1.2; b.normalizedX = 0.98;
        QTest::newRow("x past the edge") << a << b;
        a = base; b = base;
        a.normalizedY = -1; b.normalizedY = 0.02;
        QTest::newRow("y before the edge") << a << b;
        a = base; b = base;
        // Comparisons with NaN are false, so the outcome hangs on how the clamp orders its
        // arguments. This row fixes it at the upper limit; rewriting the clamp can easily change
        // that.
        a.normalizedX = qQNaN(); b.normalizedX = 0.98;
        QTest::newRow("x not a number") << a << b;
        a = base; b = base;
        // Scale is held between 0.35 and 3.5, the same range the group transform keeps to.
        a.scale = 10; b.scale = 3.5;
        QTest::newRow("scale above") << a << b;
        a = base; b = base;
        a.scale = 0.1; b.scale = 0.35;
        QTest::newRow("scale below") << a << b;
        a = base; b = base;
        // Opacity has a floor of 0.1, so a layer set to zero still leaves a faint mark.
        a.opacity = 0; b.opacity = 0.1;
        QTest::newRow("invisible") << a << b;
    }

    void clampsMatch()
    {
        QFETCH(TextArtLayer, given);
        QFETCH(TextArtLayer, clamped);
        QCOMPARE(draw({given}), draw({clamped}));
        // Two empty pictures would also be equal, so the layer must be seen to draw something.
        QVERIFY(draw({given}) != canvas());
    }

    void centreFollowsTheCanvas()
    {
        TextArtLayer l = block(QStringLiteral("#00FF00"));
        l.fontSizeRatio = 0.03;
        l.normalizedX = 0.25;
        l.normalizedY = 0.75;
        // The sides differ so that mixed-up axes would show: x is 0.25 x 480 = 120 and y is 0.75 x
        // 360 = 270. One pixel of slack covers whole-number centres and soft edges.
        const QRect ink = inkBounds(draw({l}, 480, 360));
        QVERIFY(qAbs(ink.center().x() - 120) <= 1);
        QVERIFY(qAbs(ink.center().y() - 270) <= 1);
    }

    // Shadows are cast on the device: a layer turned by 90 degrees still casts straight down.
    void rotatedShadowFallsStraightDown_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::newRow("upright") << 0.0;
        QTest::newRow("quarter turn") << 90.0;
        QTest::newRow("tilted") << -35.0;
    }

    void rotatedShadowFallsStraightDown()
    {
        QFETCH(double, rotation);
        TextArtLayer l;
        // The letter is nearly symmetric, so turning it hardly shifts its centre, and what is left
        // between the two centres comes from the shadow.
        l.text = QStringLiteral("O");
        l.backgroundStyle = TextArtBackgroundStyle::none;
        l.textColorHex = QStringLiteral("#00FF00");
        l.shadowColorHex = QStringLiteral("#FF0000");
        l.shadowOpacity = 1;
        l.shadowRadius = 4;
        l.rotationDegrees = rotation;
        const QImage image = draw({l});
        // The shadow is pure red and the glyph pure green, so the red and green channels locate
        // them separately. The glyph hides part of the shadow, so the first centre is that of the
        // part still showing.
        const QPointF shadow = channelCentre(image, 0);
        const QPointF glyph = channelCentre(image, 1);
        // A shadow that turned with its layer would move sideways at 90 degrees and fail here. The
        // next check wants it clearly below the glyph, as image y grows downwards.
        QVERIFY2(qAbs(shadow.x() - glyph.x()) < 0.75, qPrintable(QString::number(shadow.x() - glyph.x())));
        QVERIFY2(shadow.y() - glyph.y() > 1.5, qPrintable(QString::number(shadow.y() - glyph.y())));
    }

    // With a plate only the plate casts; the text casts once, from the outline when there is one.
    void shadowPasses_data()
    {
        QTest::addColumn<TextArtBackgroundStyle>("plate");
        QTest::addColumn<double>("strokeWidth");
        QTest::addColumn<bool>("textShadow");
        QTest::newRow("bare text") << TextArtBackgroundStyle::none << 0.0 << true;
        QTest::newRow("outlined text") << TextArtBackgroundStyle::none << 4.0 << true;
        // The plate hides its own shadow within the text area, so blue found there could come only
        // from the text casting a second one.
        QTest::newRow("on a plate") << TextArtBackgroundStyle::roundedPill << 0.0 << false;
    }

    void shadowPasses()
    {
        QFETCH(TextArtBackgroundStyle, plate);
        QFETCH(double, strokeWidth);
        QFETCH(bool, textShadow);
        TextArtLayer l;
        l.text = QStringLiteral("HI");
        l.backgroundStyle = plate;
        l.backgroundColorHex = QStringLiteral("#808080"); // the ground: only shadows show around it
        l.backgroundOpacity = 1;
        l.strokeColorHex = QStringLiteral("#808080");
        l.strokeWidth = strokeWidth;
        l.textColorHex = QStringLiteral("#808080");
        l.shadowColorHex = QStringLiteral("#0000FF");
        l.shadowOpacity = 1;
        l.shadowRadius = 3;
        const QImage image = draw({l});
        // The rectangles are relative to the layer's centre, so they are moved by 180, half the
        // canvas. Measuring has to use the size drawn on, or the area would miss the text.
        const auto m = TextArtRenderer::measure(l, QSizeF(360, 360), DloLanguage::en);
        // Grey on grey: only shadows show. A plate covers its own shadow inside the text area.
        const QRect area = m.textRect.translated(180, 180).toAlignedRect();
        int blueInside = 0;
        // Adds one for each pixel clearly bluer than it is red. Grey has equal channels and counts
        // nothing, and the margin of 20 passes over faint blends.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                blueInside += image.pixelColor(x, y).blue() - image.pixelColor(x, y).red() > 20;
        QCOMPARE(blueInside > 20, textShadow);
    }

    void syntheticBoldThickens()
    {
        TextArtLayer l;
        l.text = QStringLiteral("note");
        // This family has no bold face of its own, so bold has to come from the added stroke and
        // not from another font.
        l.fontChoice = TextArtFontChoice::handwrittenNote;
        l.backgroundStyle = TextArtBackgroundStyle::none;
        l.shadowOpacity = 0;
        l.textColorHex = QStringLiteral("#00FF00");
        auto inked = [](const QImage &image) {
            int n = 0;
            // Counts pixels that are mostly covered: over a ground of 128, green passes 200 once
            // coverage exceeds about 57 percent. Thin soft edges are left out.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y).green() > 200;
            return n;
        };
        const int regular = inked(draw({l}));
        l.isBold = true;
        const int bold = inked(draw({l}));
        QVERIFY2(bold > regular * 1.05, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(regular)));
    }

    // Each wrapped line gets its own underline, as long as that line.
    void underlinePerLine()
    {
        TextArtLayer l;
        l.text = QStringLiteral("WWWWWWWW\nWW");
        l.alignment = TextArtAlignment::left;
        l.backgroundStyle = TextArtBackgroundStyle::none;
        l.shadowOpacity = 0;
        l.textColorHex = QStringLiteral("#00FF00");
        const QImage plain = draw({l});
        l.isUnderline = true;
        const QImage underlined = draw({l});
        // The two lines sit above and below the centre; compare the widest added row of each.
        int upper = 0, lower = 0;
        // Comparing with the plain drawing leaves the underline alone. For each half the row with
        // the most changed pixels gives the underline's length.
        for (int y = 0; y < 360; ++y) {
            int added = 0;
            for (int x = 0; x < 360; ++x)
                added += underlined.pixelColor(x, y) != plain.pixelColor(x, y);
            (y < 180 ? upper : lower) = std::max(y < 180 ? upper : lower, added);
        }
        // Guards the next check, which any upper line would pass if the lower underline were
        // missing and its length zero.
        QVERIFY(lower > 10);
        // Eight letters against two should give about four times the length; asking for more than
        // three leaves room for rounding. One underline as wide as the whole block would give a
        // ratio near one.
        QVERIFY2(upper > 3 * lower, qPrintable(QStringLiteral("%1 vs %2").arg(upper).arg(lower)));
    }

    // Stamping runs on background threads, several at once, while the screen draws badges.
    void backgroundThreadsDrawTheSame()
    {
        TextArtLayer l;
        // Vietnamese, Arabic, Thai and Chinese in one line make the drawing depend on fallback
        // fonts as well as on the chosen family.
        l.text = QStringLiteral("Giảm giá تخفيض ลดราคา 特別");
        l.fontChoice = TextArtFontChoice::luxurySerif;
        l.isItalic = true;
        l.strokeWidth = 2;
        l.fontSizeRatio = 0.061; // a size nothing else here has resolved yet
        const QImage expected = draw({l});
        QList<QFuture<QImage>> runs;
        // The lambda captures the layer by value, so each run has its own copy and shares nothing
        // of this function's stack.
        for (int i = 0; i < 4; ++i)
            runs << QtConcurrent::run([l] { return draw({l}); });
        // Asking for the result waits for that run to finish, so no run is still drawing when the
        // test returns.
        for (QFuture<QImage> &run : runs)
            QCOMPARE(run.result(), expected);
    }

    void painterStateIsRestored()
    {
        // The image is declared before the painter and so outlives it, as QPainter requires of its
        // device.
        QImage image = canvas();
        QPainter painter(&image);
        painter.setOpacity(0.7);
        painter.translate(3, 4);
        TextArtLayer l = block(QStringLiteral("#FF0000"));
        l.rotationDegrees = 20;
        // The rotation and the block's own opacity make the renderer change both settings. A
        // caller that goes on drawing relies on getting back its 0.7 and its offset of (3, 4).
        TextArtRenderer::drawLayers({l}, painter, QSizeF(360, 360), 1, DloLanguage::en);
        QCOMPARE(painter.opacity(), 0.7);
        QCOMPARE(painter.transform(), QTransform::fromTranslate(3, 4));
    }

    void badgesDrawTheirLooks_data()
    {
        QTest::addColumn<ProductCodeBadgeStyle>("style");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("dark glass") << ProductCodeBadgeStyle::darkGlass << QColor(24, 29, 38);
        QTest::newRow("clean white") << ProductCodeBadgeStyle::cleanWhite << QColor(255, 255, 255);
        QTest::newRow("coral tag") << ProductCodeBadgeStyle::coralTag << QColor(255, 107, 53);
    }

    void badgesDrawTheirLooks()
    {
        QFETCH(ProductCodeBadgeStyle, style);
        QFETCH(QColor, fill);
        TextArtLayer code;
        code.kind = CanvasLayerKind::skuDecoration;
        code.text = QStringLiteral("SP-0001");
        code.skuBadgeStyle = style;
        code.fontSizeRatio = 0.08;
        const QImage image = draw({code});
        const auto m = TextArtRenderer::measure(code, QSizeF(360, 360), DloLanguage::en);
        // Between the dot and the text, on the box's middle line: the badge's fill.
        const QColor c = image.pixelColor(qRound(180 + m.textRect.left() - 0.2 * m.baseFontSize), 180 - qRound(0.3 * m.baseFontSize));
        // Each channel may be off by up to 23, so dark glass passes with red from 1 to 47. That is
        // still tight enough to tell the three fills apart, white and coral being 202 apart in
        // blue.
        QVERIFY2(qAbs(c.red() - fill.red()) < 24 && qAbs(c.green() - fill.green()) < 24 && qAbs(c.blue() - fill.blue()) < 24,
                 qPrintable(c.name()));
    }

    void logoBadgeFallsBackToShopName()
    {
        TextArtLayer logo;
        logo.kind = CanvasLayerKind::logoDecoration;
        logo.customLogoPNGData = QByteArray("not a picture");
        QVERIFY(draw({logo}) != canvas());
        // The coral star sits at the left of the pill.
        const auto m = TextArtRenderer::measure(logo, QSizeF(360, 360), DloLanguage::en);
        // The sample is 1.145 font sizes in from the pill's left edge, at half height.
        const QColor star = draw({logo}).pixelColor(qRound(180 + m.boxRect.left() + 1.145 * m.baseFontSize), 180);
        // Grey ground fails on red and a white fill fails on green, so a pass means an orange or
        // red mark.
        QVERIFY2(star.red() > 200 && star.green() < 140, qPrintable(star.name()));
    }
};

RUDIRU_TEST(TestDrawing);
#include "tst_drawing.moc"
