/*
 * Checks that StudioBackdropPainter reads hex colour text with fixed fallbacks and turns a preset
 * and a canvas size into a repeatable image with the expected tones. Presets come from one local
 * helper rather than the catalogue, so a test decides id, style and colours itself. Qt Test runs a
 * slot once per row of the slot with the same name plus _data, so such pairs must be renamed
 * together and QFETCH names must match the columns.
 */
#include "RudiruTest.h"
#include "data/StudioBackdropPainter.h"
#include "models/StudioBackdropPreset.h"

#include <QtTest>

namespace {
// Calls that leave out the colours share one light pair, so images of two styles differ only
// through the style.
StudioBackdropPreset preset(const QString &id, const QString &style,
                            const QString &primary = QStringLiteral("#F2F0EB"),
                            const QString &secondary = QStringLiteral("#DCD8CF"))
{
    StudioBackdropPreset p;
    p.id = id;
    p.nameKey = QStringLiteral("bg.test");
    p.primaryHex = primary;
    p.secondaryHex = secondary;
    p.styleKind = style;
    p.warmthKelvinOffset = 0;
    return p;
}
} // namespace

class BackdropPainterTest : public QObject
{
    Q_OBJECT
private slots:
    void hexColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        const QColor coral = QColor::fromRgb(255, 107, 53);
        const QColor grey = QColor::fromRgbF(0.95f, 0.95f, 0.95f);
        QTest::newRow("with #") << "#FF6B35" << coral;
        QTest::newRow("bare") << "FF6B35" << coral;
        QTest::newRow("lower, spaced") << "  #ff6b35 " << coral;
        // Three digits are not widened to FFFFFF; they end in the same light grey as empty text.
        QTest::newRow("short form") << "#FFF" << grey;
        QTest::newRow("empty") << "" << grey;
        // Reading stops at the first non-hex character: 0x12AB yields just the leading 0, hence
        // black, while 12345G yields 0x012345, so red is 0x01 and not 0x12.
        QTest::newRow("no 0x prefix") << "0x12AB" << QColor::fromRgb(0, 0, 0);
        QTest::newRow("scan stops at non-hex") << "12345G" << QColor::fromRgb(0x01, 0x23, 0x45);
    }
    void hexColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        // rgba() packs both sides to 8 bits per channel. Comparing the QColor objects would also
        // compare their finer stored components, which can differ between a colour made from
        // floats and one made from integers.
        QCOMPARE(StudioBackdropPainter::colorFromHex(text).rgba(), expected.rgba());
    }

    void sizeHasAMinimumAndPureWhiteIsWhite()
    {
        const QImage tiny = StudioBackdropPainter::renderBackdropImage(
            preset(QStringLiteral("studio_terrazzo"), QStringLiteral("terrazzo")), QSize(10, 10));
        QCOMPARE(tiny.size(), QSize(32, 32));

        const QImage white = StudioBackdropPainter::renderBackdropImage(
            preset(QStringLiteral("studio_pure_white"), QStringLiteral("solid"),
                   QStringLiteral("#FFFFFF"), QStringLiteral("#FFFFFF")),
            QSize(300, 200));
        QCOMPARE(white.size(), QSize(300, 200));
        QVERIFY(!white.hasAlphaChannel());
        for (int y = 0; y < white.height(); y += 7)
            for (int x = 0; x < white.width(); x += 7)
                QCOMPARE(white.pixel(x, y), qRgb(255, 255, 255));
    }

    // Large canvases are painted in parallel bands; the result must not depend on timing.
    void paintingIsDeterministic_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QSize>("size");
        QTest::newRow("terrazzo small") << "terrazzo" << QSize(400, 300);
        QTest::newRow("terrazzo banded") << "terrazzo" << QSize(1600, 2000);
        QTest::newRow("marble banded") << "marble_podium" << QSize(1200, 1600);
        QTest::newRow("gobos banded") << "sunlit_window" << QSize(1000, 1400);
    }
    void paintingIsDeterministic()
    {
        QFETCH(QString, style);
        QFETCH(QSize, size);
        const StudioBackdropPreset p = preset(QStringLiteral("studio_x"), style);
        const QImage a = StudioBackdropPainter::renderBackdropImage(p, size);
        const QImage b = StudioBackdropPainter::renderBackdropImage(p, size);
        // Two null images would also compare equal, so the size check has to come before the pixel
        // comparison.
        QCOMPARE(a.size(), size);
        QVERIFY(a == b);
    }

    void unknownStyleIsPlainBase()
    {
        // The id and colours stay the same in all three images, leaving the style as the only
        // variable. The terrazzo image is the control: without it, a painter that ignored styles
        // altogether would pass.
        const QImage solid = StudioBackdropPainter::renderBackdropImage(
            preset(QStringLiteral("studio_a"), QStringLiteral("solid")), QSize(200, 200));
        const QImage unknown = StudioBackdropPainter::renderBackdropImage(
            preset(QStringLiteral("studio_a"), QStringLiteral("no_such_style")), QSize(200, 200));
        const QImage terrazzo = StudioBackdropPainter::renderBackdropImage(
            preset(QStringLiteral("studio_a"), QStringLiteral("terrazzo")), QSize(200, 200));
        QVERIFY(solid == unknown);
        QVERIFY(solid != terrazzo);
    }

    // The base runs from the primary colour at the top to the secondary one at the bottom,
    // and the podium body stands out from the floor behind it.
    void gradientAndPodiumProbes()
    {
        const StudioBackdropPreset espresso = preset(QStringLiteral("studio_espresso"), QStringLiteral("solid"),
                                                     QStringLiteral("#61493B"), QStringLiteral("#392920"));
        // The primary colour has a qGray of 79 and the secondary one of 45, so a base painted
        // upside down would fail.
        const QImage img = StudioBackdropPainter::renderBackdropImage(espresso, QSize(400, 400));
        QVERIFY(qGray(img.pixel(380, 5)) > qGray(img.pixel(380, 395)));

        const StudioBackdropPreset marble = preset(QStringLiteral("studio_marble_podium"),
                                                   QStringLiteral("marble_podium"),
                                                   QStringLiteral("#F2F4F7"), QStringLiteral("#DCE2EA"));
        const QImage podium = StudioBackdropPainter::renderBackdropImage(marble, QSize(400, 400));
        // Centre of the podium top (ty = 0.775 H) is lighter than the floor beside the podium.
        QVERIFY(qGray(podium.pixel(200, 310)) > qGray(podium.pixel(20, 390)));
    }
};

RUDIRU_TEST(BackdropPainterTest);

#include "tst_backdrop_painter.moc"
