
/*
 * Checks how badges are keyed, rendered, priced and dropped from the cache. The appearance key is
 * compared as text, split at its bars, to show which layer fields count and how finely. The other
 * tests ask a fresh cache for badges, so one test's entries can't disturb the next, then look at
 * the returned picture and at the counters. Two limits are told apart: the pin empties itself in
 * one go, while the store stays at its count and cost limits.
 */
#include "RudiruTest.h"
#include "services/StudioBadgeCache.h"

#include <QtTest>

namespace {

const QSizeF kCanvas(360, 480);

TextArtLayer sample()
{
    TextArtLayer l;
    l.text = QStringLiteral("Matcha");
    return l;
}

// Canvas and language are fixed here, so two keys differ through the layer or the raster scale
// alone.
QString key(const TextArtLayer &l, qreal rasterScale = 3)
{
    return StudioBadgeCache::appearanceKey(l, kCanvas, rasterScale, DloLanguage::vi);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the slot it
// is named after, which runs once per row and reads it with QFETCH.
class TestBadgeCache : public QObject
{
    Q_OBJECT
private slots:
    void keyIgnoresPlacement()
    {
        const TextArtLayer base = sample();
        TextArtLayer moved = base;
        moved.id = QUuid::createUuid();
        moved.normalizedX = 0.1;
        moved.normalizedY = 0.9;
        moved.rotationDegrees = 45;
        moved.scale = 2;
        moved.opacity = 0.3;
        moved.groupId = QUuid::createUuid();
        moved.bindsLiveSKU = true;
        moved.isCustomUserText = false;
        moved.activePresetId = QStringLiteral("neon_glow");
        QCOMPARE(key(moved), key(base));
        // Later checks read parts 22 and 23 by position, so a part added or removed must fail here
        // first.
        QCOMPARE(key(base).split(u'|').size(), 25);
    }

    void keyPrecision_data()
    {
        QTest::addColumn<TextArtLayer>("other");
        QTest::addColumn<bool>("same");
        TextArtLayer l = sample();
        // At four decimals 0.05004 becomes 0.0500, the same as 0.05, while 0.0501 stays apart.
        l.fontSizeRatio = 0.05004;
        QTest::newRow("size within four decimals") << l << true;
        l.fontSizeRatio = 0.0501;
        QTest::newRow("size a ten-thousandth apart") << l << false;
        l = sample();
        // Compared with the default radius, which has to round to 6.0 for this row: 6.04 does too,
        // 6.1 doesn't.
        l.shadowRadius = 6.04;
        QTest::newRow("shadow within one decimal") << l << true;
        l.shadowRadius = 6.1;
        QTest::newRow("shadow a tenth apart") << l << false;
        l = sample();
        l.isUppercase = true;
        QTest::newRow("upper-cased text") << l << false;
        l = sample();
        // A strike colour left unset is keyed as the text colour, so naming that colour must not
        // make a second badge.
        l.strikethroughColorHex = l.textColorHex;
        QTest::newRow("strike colour spelled out") << l << true;
        l = sample();
        l.customLogoPNGData = QByteArray("0123456789abcdefXYZ");
        QTest::newRow("logo bytes") << l << false;
    }

    // PNG files share their first 16 bytes; logos of one byte size must still get their own badge.
    void logosOfOneSizeDiffer()
    {
        // The explicit length is needed because the header holds zero bytes; without it the array
        // would end at the first one, after 8 bytes.
        const QByteArray header("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        TextArtLayer a = sample(), b = sample();
        a.kind = b.kind = CanvasLayerKind::logoDecoration;
        a.customLogoPNGData = header + QByteArray(200, 'a');
        b.customLogoPNGData = header + QByteArray(200, 'b');
        QVERIFY(key(a) != key(b));
        // Part 22 starts with the byte count, 16 + 200 = 216. Both logos share that, so what
        // follows the underscore has to depend on bytes past the header.
        QCOMPARE(key(a).split(u'|').at(22).section(u'_', 0, 0), QStringLiteral("216"));
        QCOMPARE(key(sample()).split(u'|').at(22), QStringLiteral("0_0"));
    }

    void keyPrecision()
    {
        QFETCH(TextArtLayer, other);
        QFETCH(bool, same);
        TextArtLayer base = sample();
        // Rows about the font size are measured against 0.05; the others keep the default size on
        // both sides.
        if (other.fontSizeRatio != base.fontSizeRatio)
            base.fontSizeRatio = 0.05;
        QCOMPARE(key(other) == key(base), same);
    }

    void rasterScaleIsClampedButKeyedAsAsked_data()
    {
        QTest::addColumn<qreal>("requested");
        QTest::addColumn<qreal>("used");
        QTest::addColumn<QString>("canvasPart");
        // The scale used is held between 1 and 6, but the key carries ten times the scale asked
        // for, so 10 gives 100 and 0.5 gives 5. The canvas sides are doubled: 360 x 480 reads
        // 720x960.
        QTest::newRow("above") << 10.0 << 6.0 << "720x960@100";
        QTest::newRow("below") << 0.5 << 1.0 << "720x960@5";
        QTest::newRow("canvas default") << 3.0 << 3.0 << "720x960@30";
    }

    void rasterScaleIsClampedButKeyedAsAsked()
    {
        QFETCH(qreal, requested);
        QFETCH(qreal, used);
        QFETCH(QString, canvasPart);
        StudioBadgeCache cache;
        const auto badge = cache.badge(sample(), kCanvas, requested, DloLanguage::vi);
        QVERIFY(badge);
        QCOMPARE(badge->rasterScale, used);
        QCOMPARE(badge->image.devicePixelRatio(), used);
        QCOMPARE(key(sample(), requested).split(u'|').at(23), canvasPart);
        const auto metrics = TextArtRenderer::measure(sample(), kCanvas, DloLanguage::vi);
        QCOMPARE(badge->logicalBoxSize, metrics.boxSize);
        QCOMPARE(badge->logicalPad, std::ceil(metrics.shadowPadding + metrics.strokePadding + 6));
        // The pad lies on both sides of the box, hence twice. The image size is taken after
        // dividing by the pixel ratio, so both sides of the check are in logical units.
        QVERIFY(badge->image.deviceIndependentSize().width() >= metrics.boxSize.width() + 2 * badge->logicalPad);
    }

    void onlyRenderableLayersGetBadges()
    {
        StudioBadgeCache cache;
        TextArtLayer blank = sample();
        blank.text = QStringLiteral("  ");
        QVERIFY(!cache.badge(blank, kCanvas, 3, DloLanguage::vi));
        TextArtLayer logo;
        logo.kind = CanvasLayerKind::logoDecoration;
        logo.customLogoPNGData = QByteArray("not a picture");
        QVERIFY(cache.badge(logo, kCanvas, 3, DloLanguage::vi)); // drawn as the text badge
    }

    void hitsReturnTheStoredPicture()
    {
        StudioBadgeCache cache;
        const auto first = cache.badge(sample(), kCanvas, 3, DloLanguage::vi);
        TextArtLayer moved = sample();
        moved.rotationDegrees = 30;
        const auto second = cache.badge(moved, kCanvas, 3, DloLanguage::vi);
        // QImage gives copies that share pixels one cacheKey, so equal keys mean the badge was not
        // drawn again.
        QCOMPARE(second->image.cacheKey(), first->image.cacheKey());
        QCOMPARE(cache.storedCount(), 1);
    }

    void cost_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qint64>("cost");
        // Four bytes per device pixel: 120 x 60 x 4 = 28800. The second row needs 20 x 14 x 4 =
        // 1120 and is raised to the 4096 floor.
        QTest::newRow("40 x 20 at 3") << QSize(120, 60) << 3.0 << qint64(28800);
        QTest::newRow("minimum") << QSize(20, 14) << 1.0 << qint64(4096);
    }

    void cost()
    {
        QFETCH(QSize, pixels);
        QFETCH(qreal, scale);
        QFETCH(qint64, cost);
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        QCOMPARE(StudioBadgeCache::cost(CachedLayerBadge{image, {}, 0, scale}), cost);
    }

    void pinEmptiesPastItsLimit()
    {
        StudioBadgeCache cache;
        TextArtLayer l = sample();
        for (int i = 0; i < 37; ++i) {
            l.text = QStringLiteral("code %1").arg(i);
            QVERIFY(cache.badge(l, kCanvas, 1, DloLanguage::vi));
        }
        // The limit is tested before adding: 37 badges may be held, and the next new one clears
        // them and stays alone.
        QCOMPARE(cache.pinnedCount(), 37);
        l.text = QStringLiteral("one more");
        cache.badge(l, kCanvas, 1, DloLanguage::vi);
        QCOMPARE(cache.pinnedCount(), 1);
    }

    void storeKeepsItsCountLimit()
    {
        StudioBadgeCache cache;
        TextArtLayer l = sample();
        // Ten more texts than fit. A store that emptied itself like the pin would end with just
        // the latest few, not with the exact limit.
        for (int i = 0; i < StudioBadgeCache::kCountLimit + 10; ++i) {
            l.text = QString::number(i);
            cache.badge(l, kCanvas, 1, DloLanguage::vi);
        }
        QCOMPARE(cache.storedCount(), StudioBadgeCache::kCountLimit);
        QVERIFY(cache.storedCost() <= StudioBadgeCache::kTotalCostLimit);
    }

    void storeKeepsItsCostLimit()
    {
        StudioBadgeCache cache;
        TextArtLayer l = sample();
        l.fontSizeRatio = 0.2; // large badges at the top raster scale
        for (int i = 0; i < 40; ++i) {
            l.text = QStringLiteral("Big %1").arg(i);
            cache.badge(l, kCanvas, 6, DloLanguage::vi);
        }
        QVERIFY(cache.storedCost() <= StudioBadgeCache::kTotalCostLimit);
        // Without this check the test would also pass if all 40 badges fitted and nothing had been
        // dropped.
        QVERIFY(cache.storedCount() < 40);
    }
};

RUDIRU_TEST(TestBadgeCache);
#include "tst_badgecache.moc"
