
/*
 * Checks where OverlayStamper puts the shop watermark, the product code badge and the canvas
 * layers, when it leaves one out, and what the painted pixels look like. Layout calls give boxes
 * in logical units, 360 to the shorter side of the picture, and the tests scale these by unitFor
 * to find the pixels to look at. Layout numbers are therefore checked closely, while drawing is
 * checked by counting changed pixels or sampling colours in and around a box. Inputs are plain
 * fills, so a pixel that differs from the fill was painted.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "services/OverlayStamper.h"
#include "support/PeakMemory.h"

#include <QBuffer>
#include <QTest>

using imagekit::Image;
using imagekit::Orientation;
using Layout = OverlayStamper;

namespace {

// The size is that of the stored bitmap. With Right, 540 x 720 comes out as 720 x 540 once
// upright.
Image filled(int width, int height, QColor colour, Orientation orientation = Orientation::Up)
{
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    bitmap.fill(colour);
    return Image(bitmap, 1.0, orientation);
}

QByteArray png(QSize size)
{
    return TestData::encoded(TestData::filled(size, Qt::yellow, QImage::Format_ARGB32));
}

ShopWatermarkConfig watermark(bool enabled = true, ShopWatermarkPosition position = ShopWatermarkPosition::bottomRight)
{
    ShopWatermarkConfig config;
    config.enabled = enabled;
    config.shopName = QStringLiteral("Corner Shop");
    config.position = position;
    config.opacity = 80;
    return config;
}

// By default the badge sits bottom left and the watermark bottom right, so the two share a corner
// only where a test asks for it.
ProductCodeConfig badge(ShopWatermarkPosition position = ShopWatermarkPosition::bottomLeft, double sizeScale = 100)
{
    ProductCodeConfig config;
    config.position = position;
    config.sizeScale = sizeScale;
    return config;
}

// Pixels inside a logical rectangle that differ from `colour`.
int changedPixels(const Image &image, const QRectF &logical, QColor colour)
{
    // Pixels per logical unit. A 720 x 540 picture gives 540 / 360 = 1.5, so a box at x = 100
    // starts at pixel 150.
    const double unit = Layout::unitFor(image.pointSize());
    // Rounds outwards, so pixels the box only partly covers are counted, then clips to the bitmap
    // so that no pixel outside it is read.
    const QRect area = QRectF(logical.topLeft() * unit, logical.size() * unit).toAlignedRect()
                           .intersected(image.bitmap().rect());
    int changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            changed += image.bitmap().pixelColor(x, y) != colour;
    return changed;
}

TextArtLayer layer(CanvasLayerKind kind, const QString &text, bool withLogo = false)
{
    TextArtLayer l;
    l.kind = kind;
    l.text = text;
    if (withLogo)
        l.customLogoPNGData = png({40, 20});
    return l;
}

} // namespace

Q_DECLARE_METATYPE(QList<TextArtLayer>)

class OverlayStamperTest : public QObject
{
    Q_OBJECT

private slots:
    void suppression_data()
    {
        QTest::addColumn<QList<TextArtLayer>>("layers");
        QTest::addColumn<bool>("watermarkOn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<bool>("sameImage");
        QTest::addColumn<bool>("watermarkDrawn");
        QTest::addColumn<bool>("badgeDrawn");
        QTest::addColumn<bool>("layersDrawn");

        const QList<TextArtLayer> none;
        const auto text = layer(CanvasLayerKind::text, QStringLiteral("SALE"));
        const auto blank = layer(CanvasLayerKind::text, QStringLiteral("  \n "));
        const auto blankCode = layer(CanvasLayerKind::skuDecoration, QStringLiteral(" \n"));
        const auto logo = layer(CanvasLayerKind::logoDecoration, QString(), true);
        const auto code = layer(CanvasLayerKind::skuDecoration, QStringLiteral("SKU-0007"));

        // With nothing to draw, the input itself comes back; blank code text and layers holding
        // only white space count as nothing.
        QTest::newRow("nothing") << none << false << QString() << false << true << false << false << false;
        QTest::newRow("blank code text") << none << false << QStringLiteral(" \n") << false << true << false << false << false;
        QTest::newRow("blank layer only") << QList{blank} << false << QString() << false << true << false << false << false;
        QTest::newRow("watermark and code") << none << true << QStringLiteral(" A-12 ") << false << false << true
                                            << true << false;
        // A layer takes the place of the stamp with the same kind of content, so it is not shown
        // twice: a logo layer drops the watermark and leaves the badge, a code layer does the
        // reverse.
        QTest::newRow("logo layer drops watermark") << QList{logo} << true << QStringLiteral("A-12") << false << false
                                                    << false << true << true;
        QTest::newRow("code layer drops badge") << QList{code} << true << QStringLiteral("A-12") << false << false
                                                << true << false << true;
        // Such a layer draws nothing, so it must not drop the badge, or the picture would end up
        // with no code at all.
        QTest::newRow("blank code layer counts for nothing")
            << QList{blankCode} << true << QStringLiteral("A-12") << false << false << true << true << false;
        QTest::newRow("transparent drops both, keeps layers")
            << QList{text} << true << QStringLiteral("A-12") << true << false << false << false << true;
    }

    void suppression()
    {
        QFETCH(QList<TextArtLayer>, layers);
        QFETCH(bool, watermarkOn);
        QFETCH(QString, code);
        QFETCH(bool, transparent);
        QFETCH(bool, sameImage);
        QFETCH(bool, watermarkDrawn);
        QFETCH(bool, badgeDrawn);
        QFETCH(bool, layersDrawn);

        const QColor grey(128, 128, 128);
        // Stored sideways: only an untouched input keeps that orientation.
        const Image input = filled(540, 720, grey, Orientation::Right);
        const Image result = OverlayStamper::renderCombinedOverlays(input, watermark(watermarkOn), code, badge(),
                                                                    layers, transparent, DloLanguage::en);
        if (sameImage) {
            // Equal cache keys mean the result shares the input's pixel data, so it was neither
            // copied nor turned.
            QCOMPARE(result.bitmap().cacheKey(), input.bitmap().cacheKey());
            QCOMPARE(result.orientation(), Orientation::Right);
            return;
        }
        QCOMPARE(result.orientation(), Orientation::Up);
        QCOMPARE(result.bitmap().size(), QSize(720, 540));
        const QSizeF canvas(720, 540);
        const auto mark = Layout::layoutWatermark(watermark(), canvas);
        QVERIFY(mark);
        // Both layouts are worked out even when a stamp should be missing, so that its place can
        // be checked for being untouched.
        const auto stamp = Layout::layoutProductCodeStamp(QStringLiteral("A-12"), badge(), std::nullopt, canvas);
        // Up to 50 changed pixels count as not drawn, so a stray edge does not decide the result.
        QCOMPARE(changedPixels(result, mark->box, grey) > 50, watermarkDrawn);
        QCOMPARE(changedPixels(result, stamp.box, grey) > 50, badgeDrawn);
        // This area is the middle of the 480 x 360 units, around (240, 180), where the test layers
        // land because the helper leaves their position at its default.
        QCOMPARE(changedPixels(result, QRectF(220, 170, 40, 20), grey) > 0, layersDrawn);
    }

    void tooSmallComesBackUpright()
    {
        const Image input = filled(1000, 16, Qt::white, Orientation::Right);
        // A watermark and a code are given, but a width of 16 pixels is too small to stamp. Unlike
        // the case with nothing to draw, the result is still turned upright.
        const Image result = OverlayStamper::renderCombinedOverlays(input, watermark(), QStringLiteral("A-1"), badge(),
                                                                    {}, false, DloLanguage::en);
        QCOMPARE(result.orientation(), Orientation::Up);
        QCOMPARE(result.bitmap().size(), QSize(16, 1000));
        // With 16 pixels to 360 units, 1000 pixels are 22500 units, so this covers the whole
        // picture.
        QCOMPARE(changedPixels(result, QRectF(0, 0, 360, 22500), Qt::white), 0);
    }

    // A result saved as JPEG is opaque (transparent areas over black); a PNG keeps its alpha.
    void opacityFollowsTheOutputKind()
    {
        const Image input = filled(400, 400, QColor(0, 0, 0, 0));
        const Image opaque = OverlayStamper::renderCombinedOverlays(input, watermark(), std::nullopt, badge(), {},
                                                                    false, DloLanguage::en);
        // This point lies near the top, away from the watermark's bottom corner, so it shows the
        // background alone.
        QCOMPARE(opaque.bitmap().pixelColor(200, 20), QColor(0, 0, 0, 255));
        const Image clear = OverlayStamper::renderCombinedOverlays(
            input, watermark(), std::nullopt, badge(), {layer(CanvasLayerKind::text, QStringLiteral("NEW"))}, true,
            DloLanguage::en);
        QCOMPARE(clear.bitmap().pixelColor(200, 20).alpha(), 0);
        // The centre shows the NEW layer, so the layer is painted though the background stays
        // clear.
        QVERIFY(clear.bitmap().pixelColor(200, 200).alpha() > 0);
    }

    void placement_data()
    {
        QTest::addColumn<ShopWatermarkPosition>("position");
        QTest::addColumn<QPointF>("expected");
        // A 50 x 20 box in a 480 x 360 canvas, margin 12.96.
        QTest::newRow("bottomRight") << ShopWatermarkPosition::bottomRight << QPointF(417.04, 327.04);
        // Near edges get the margin itself; far edges come from subtraction: 480 - 50 - 12.96 =
        // 417.04 and 360 - 20 - 12.96 = 327.04.
        QTest::newRow("bottomLeft") << ShopWatermarkPosition::bottomLeft << QPointF(12.96, 327.04);
        QTest::newRow("topLeft") << ShopWatermarkPosition::topLeft << QPointF(12.96, 12.96);
        QTest::newRow("topRight") << ShopWatermarkPosition::topRight << QPointF(417.04, 12.96);
        QTest::newRow("bottomCenter") << ShopWatermarkPosition::bottomCenter << QPointF(215, 327.04);
    }

    void placement()
    {
        QFETCH(ShopWatermarkPosition, position);
        QFETCH(QPointF, expected);
        // The canvas is given in logical units here, while the layout functions below take the
        // picture's size and convert it themselves.
        const QPointF at = Layout::place(position, QSizeF(50, 20), QSizeF(480, 360));
        QVERIFY(qAbs(at.x() - expected.x()) < 1e-9 && qAbs(at.y() - expected.y()) < 1e-9);
    }

    void watermarkLayout()
    {
        const QSizeF canvas(1200, 900); // 480 x 360 units
        ShopWatermarkConfig config = watermark();
        // The ends of the setting do not reach full transparency or full cover: 0 still gives 0.1
        // and 100 gives 0.95.
        config.opacity = 0;
        QCOMPARE(Layout::layoutWatermark(config, canvas)->alpha, 0.1);
        config.opacity = 100;
        QCOMPARE(Layout::layoutWatermark(config, canvas)->alpha, 0.95);

        const auto capsule = Layout::layoutWatermark(config, canvas);
        QCOMPARE(capsule->text, QStringLiteral("CORNER SHOP"));
        // Fonts keep letter spacing in 64ths.
        QVERIFY(qAbs(capsule->font.letterSpacing() - 0.12 * 10.08) <= 1.0 / 64);
        QCOMPARE(capsule->box.width(), capsule->textWidth + 27.3168);
        // The taller of the text and 8.568 counts, plus 8.4672 of padding: a text 12 high gives a
        // box of 20.4672.
        QCOMPARE(capsule->box.height(), std::max(capsule->textHeight, 8.568) + 8.4672);
        QCOMPARE(capsule->box.bottomRight(), QPointF(480 - 12.96, 360 - 12.96));

        // Arabic letters join, and spacing would pull them apart, so the font gets none.
        config.shopName = QStringLiteral("متجر الزاوية");
        QCOMPARE(Layout::layoutWatermark(config, canvas)->font.letterSpacing(), 0.0);
        config.shopName = QStringLiteral(" \n ");
        QVERIFY(!Layout::layoutWatermark(config, canvas));

        // The shop name is still blank here: a logo alone is enough for a watermark. The 3:1
        // picture keeps its shape at 100.8 x 33.6.
        config.useCustomLogoImage = true;
        config.customLogoPNGData = png({300, 100});
        const auto logo = Layout::layoutWatermark(config, canvas);
        QVERIFY(!logo->logo.isNull());
        QVERIFY(qAbs(logo->box.width() - 100.8) < 1e-9 && qAbs(logo->box.height() - 33.6) < 1e-9);
        // The name is put back first, since the capsule that replaces an unusable logo needs text.
        config.shopName = QStringLiteral("Corner Shop");
        config.customLogoPNGData = png({300, 4}); // too thin: the capsule instead
        const auto fallback = Layout::layoutWatermark(config, canvas);
        QVERIFY(fallback->logo.isNull());
        QCOMPARE(fallback->text, QStringLiteral("CORNER SHOP"));
    }

    void badgeLayout_data()
    {
        QTest::addColumn<double>("sizeScale");
        QTest::addColumn<double>("fontSize");
        // The scale is held between 70 % and 140 %: 50 % gives 0.7 x 11.52 = 8.064 and 200 % gives
        // 1.4 x 11.52 = 16.128. The 139 % row sits just under the upper end and is taken as it is.
        QTest::newRow("50 %") << 50.0 << 8.064;
        QTest::newRow("100 %") << 100.0 << 11.52;
        QTest::newRow("139 %") << 139.0 << 1.39 * 11.52;
        QTest::newRow("200 %") << 200.0 << 16.128;
    }

    void badgeLayout()
    {
        QFETCH(double, sizeScale);
        QFETCH(double, fontSize);
        const auto stamp = Layout::layoutProductCodeStamp(QStringLiteral("SKU-0042"), badge({}, sizeScale),
                                                          std::nullopt, QSizeF(900, 1200));
        const double F = stamp.fontSize;
        QVERIFY(qAbs(F - fontSize) < 1e-9);
        // Padding and gaps grow with the font size F. At F = 11.52 they add 9.216 to the height
        // and 2.14 x 11.52 = 24.6528 to the width.
        QVERIFY(qAbs(stamp.box.height() - (0.8 * F + std::max(stamp.textHeight, 0.36 * F))) < 1e-9);
        QVERIFY(qAbs(stamp.box.width() - (stamp.textWidth + 1.36 * F + 0.78 * F)) < 1e-9);
        QVERIFY(qAbs(stamp.font.letterSpacing() - 0.03 * F) <= 1.0 / 64);
    }

    // The badge steps aside only from an enabled watermark in its own corner.
    void badgeKeepsClearOfTheWatermark_data()
    {
        QTest::addColumn<ShopWatermarkPosition>("position");
        QTest::addColumn<bool>("watermarkOn");
        QTest::addColumn<ShopWatermarkPosition>("watermarkAt");
        QTest::addColumn<int>("direction"); // -1 up, +1 down, 0 stays
        // A badge at the bottom moves up and one at the top moves down, which keeps it on the
        // picture.
        QTest::newRow("both bottomRight") << ShopWatermarkPosition::bottomRight << true
                                          << ShopWatermarkPosition::bottomRight << -1;
        QTest::newRow("both bottomCenter") << ShopWatermarkPosition::bottomCenter << true
                                           << ShopWatermarkPosition::bottomCenter << -1;
        QTest::newRow("both topLeft") << ShopWatermarkPosition::topLeft << true << ShopWatermarkPosition::topLeft << 1;
        QTest::newRow("both topRight") << ShopWatermarkPosition::topRight << true << ShopWatermarkPosition::topRight
                                       << 1;
        QTest::newRow("other corner") << ShopWatermarkPosition::topLeft << true << ShopWatermarkPosition::bottomLeft
                                      << 0;
        QTest::newRow("disabled") << ShopWatermarkPosition::bottomRight << false << ShopWatermarkPosition::bottomRight
                                  << 0;
    }

    void badgeKeepsClearOfTheWatermark()
    {
        QFETCH(ShopWatermarkPosition, position);
        QFETCH(bool, watermarkOn);
        QFETCH(ShopWatermarkPosition, watermarkAt);
        QFETCH(int, direction);
        const QSizeF canvas(720, 540);
        const auto alone = Layout::layoutProductCodeStamp(QStringLiteral("A-7"), badge(position), std::nullopt, canvas);
        const auto moved = Layout::layoutProductCodeStamp(QStringLiteral("A-7"), badge(position),
                                                          watermark(watermarkOn, watermarkAt), canvas);
        QCOMPARE(moved.box.x(), alone.box.x());
        // The step is the badge's own height plus 6.48 units: a badge 18 high moves by 24.48.
        const double shift = alone.box.height() + 6.48;
        QVERIFY(qAbs(moved.box.y() - (alone.box.y() + direction * shift)) < 1e-9);
    }

    void badgeColours_data()
    {
        QTest::addColumn<ProductCodeBadgeStyle>("style");
        // Over white, with the badge's own shadow (black at 0.24) showing through the translucent fill.
        QTest::addColumn<QColor>("fill");
        QTest::newRow("darkGlass") << ProductCodeBadgeStyle::darkGlass << QColor(51, 55, 63);
        QTest::newRow("cleanWhite") << ProductCodeBadgeStyle::cleanWhite << QColor(250, 250, 250);
        QTest::newRow("coralTag") << ProductCodeBadgeStyle::coralTag << QColor(251, 112, 61);
    }

    void badgeColours()
    {
        QFETCH(ProductCodeBadgeStyle, style);
        QFETCH(QColor, fill);
        ProductCodeConfig config = badge();
        config.badgeStyle = style;
        const Image result = OverlayStamper::applyProductCodeStamp(filled(900, 720, Qt::white), QStringLiteral("B-9"),
                                                                   config, std::nullopt, DloLanguage::en);
        const auto stamp = Layout::layoutProductCodeStamp(QStringLiteral("B-9"), config, std::nullopt, {900, 720});
        const double unit = Layout::unitFor({900, 720});
        // Inside the fill, between the text's end and the right edge.
        const QPointF probe(stamp.box.right() - 0.34 * stamp.fontSize, stamp.box.center().y());
        const QColor seen = result.bitmap().pixelColor((probe * unit).toPoint());
        // Blending and rounding may shift a channel slightly, so each may be off by 2; the message
        // gives the colour seen.
        QVERIFY2(qAbs(seen.red() - fill.red()) <= 2 && qAbs(seen.green() - fill.green()) <= 2
                     && qAbs(seen.blue() - fill.blue()) <= 2,
                 qPrintable(seen.name()));
    }

    void singleStamps()
    {
        const Image input = filled(400, 300, Qt::gray);
        QCOMPARE(OverlayStamper::applyWatermark(input, watermark(false), DloLanguage::en).bitmap().cacheKey(),
                 input.bitmap().cacheKey());
        QCOMPARE(OverlayStamper::applyProductCodeStamp(input, QStringLiteral(" \n"), badge(), std::nullopt,
                                                       DloLanguage::en)
                     .bitmap()
                     .cacheKey(),
                 input.bitmap().cacheKey());
        const Image marked = OverlayStamper::applyWatermark(input, watermark(), DloLanguage::en);
        QVERIFY(changedPixels(marked, Layout::layoutWatermark(watermark(), {400, 300})->box, Qt::gray) > 50);
    }

    // A code far longer than the photo is wide costs no more memory than the photo does: the
    // badge's shadow is made only where it can land. The part on the photo looks as it always does.
    void veryLongCodeIsStampedWithinThePhoto_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("photo") << false;
        QTest::newRow("corner overlay") << true;
    }
    void veryLongCodeIsStampedWithinThePhoto()
    {
        QFETCH(bool, preview);
        // With 40,004 characters the badge runs far past the right edge of the 480-unit canvas.
        const QString code = QStringLiteral("SKU-") + QString(40000, QLatin1Char('7'));
        const QSizeF canvas(1200, 900);
        // The peak is reset first, then the current use is read, then the drawing runs. In another
        // order, the peak of earlier tests could count against this one.
        resetPeakMemory();
        const long before = readStatusKb("VmRSS");
        Image stamped;
        if (preview) {
            const auto overlay = OverlayStamper::renderCornerStampsOverlay(canvas, std::nullopt, code, badge(), 1,
                                                                           DloLanguage::en);
            QVERIFY(overlay);
            stamped = *overlay;
        } else {
            stamped = OverlayStamper::renderCombinedOverlays(filled(1200, 900, Qt::white), std::nullopt, code, badge(),
                                                             {}, false, DloLanguage::en);
        }
        // VmHWM is the peak resident memory of the process and VmRSS the current one, so the
        // difference is the most this drawing added at any time. The photo itself, 1200 x 900 x 4
        // bytes, is about 4 MB of it.
        const long grownKb = readStatusKb("VmHWM") - before;
#ifndef __SANITIZE_ADDRESS__ // the sanitizer keeps freed memory aside
        // Unclipped, the shadow alone is about 200 MB.
        QVERIFY2(grownKb < 48 * 1024, qPrintable(QStringLiteral("%1 MB").arg(grownKb / 1024)));
#endif
        const auto stamp = Layout::layoutProductCodeStamp(code, badge(), std::nullopt, canvas);
        const double unit = Layout::unitFor(canvas);
        const QImage &pixels = stamped.bitmap();
        QCOMPARE(pixels.size(), QSize(1200, 900));
        // The badge from its left end to the photo's right edge (below its text), with its shadow under it.
        for (const double x : {stamp.box.left() + stamp.fontSize, 300.0, 1199 / unit}) {
            // Samples the strip under the text, where the fill shows without letters over it.
            const double belowText = stamp.box.bottom() - 0.15 * stamp.fontSize;
            const QColor fill = pixels.pixelColor(QPointF(x * unit, belowText * unit).toPoint());
            QVERIFY2(fill.alpha() > 200 && fill.lightness() < 100, qPrintable(fill.name(QColor::HexArgb)));
            // Two pixels under the badge, where only the shadow falls. The overlay has a clear
            // background, so the shadow shows as alpha; on the white photo it shows as darkening.
            const QColor shadow = pixels.pixelColor(QPointF(x * unit, stamp.box.bottom() * unit + 2).toPoint());
            QVERIFY2(preview ? shadow.alpha() > 10 : shadow.lightness() < 250, qPrintable(shadow.name(QColor::HexArgb)));
        }
    }

    void cornerStampsOverlay()
    {
        // There is no result at all, rather than an empty picture, when both stamps are off or
        // blank, and also when the canvas is too narrow to stamp.
        QVERIFY(!OverlayStamper::renderCornerStampsOverlay({390, 844}, watermark(false), QStringLiteral("  "), badge(),
                                                           2, DloLanguage::en));
        QVERIFY(!OverlayStamper::renderCornerStampsOverlay({16, 844}, watermark(), QStringLiteral("A-1"), badge(), 2,
                                                           DloLanguage::en));
        const auto overlay = OverlayStamper::renderCornerStampsOverlay({390, 844}, std::nullopt, QStringLiteral("A-1"),
                                                                       badge(), 2, DloLanguage::en);
        QVERIFY(overlay);
        // The scale multiplies the given size into pixels: 390 x 844 at 2 is 780 x 1688, whose
        // centre (390, 844) has to stay clear.
        QCOMPARE(overlay->bitmap().size(), QSize(780, 1688));
        QCOMPARE(overlay->scale(), 2.0);
        QCOMPARE(overlay->bitmap().pixelColor(390, 844).alpha(), 0);
        const auto stamp = Layout::layoutProductCodeStamp(QStringLiteral("A-1"), badge(), std::nullopt, {390, 844});
        // 390 / 360 x 2 is about 2.17 pixels per unit; leaving out the scale would sample a point
        // halfway towards the top left corner.
        const double pixelsPerUnit = Layout::unitFor({390, 844}) * 2;
        QVERIFY(overlay->bitmap().pixelColor((stamp.box.center() * pixelsPerUnit).toPoint()).alpha() > 150);
    }
};

RUDIRU_TEST(OverlayStamperTest);

#include "tst_overlaystamper.moc"
