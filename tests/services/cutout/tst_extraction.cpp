/*
 * Checks how the compositor turns a photo and a mask into a cutout: how far the edge moves, which
 * colours survive and what size comes out. Most tests build a mask by hand, wrap it in a session
 * through sessionFor and pass that to extractForegroundCutout, so the mask's exact pixels are
 * known. One test lets createMaskSession make the session from a fake segmenter's map, one calls
 * the decontamination step directly, and one passes no session. Several tests run twice, with the
 * compositor's kernels flag on and off, and hold both runs to the same numbers.
 */
#include "RudiruTest.h"
#include "CutoutFixtures.h"

#include "platform/SubjectSegmenter.h"
#include "services/ProductCutoutCompositor.h"

#include <QtTest>

using namespace CutoutFixtures;
using imagekit::Image;

namespace {

// Builds a session holding one detected and selected instance, number 1, and a one-cell grid
// carrying that same label. The working image and the mask should have the same size, as they do
// in these tests. The opaque bounds are computed from the mask itself, so the two cannot disagree.
CutoutMaskSession sessionFor(const Image &working, const QImage &mask)
{
    CutoutMaskSession s;
    s.sourceSize = QSizeF(working.width(), working.height());
    s.workingImage = working;
    s.rawMaskCG = mask;
    s.detectedInstances = {1};
    s.selectedInstances = {1};
    s.instanceGrid = QByteArray(1, char(1));
    s.opaqueBoundsNormalized = ProductCutoutCompositor::computeNormalizedMaskBounds(mask);
    return s;
}

// Sums the alpha of one row in units of whole pixels: 600 opaque pixels give 600.0, and a
// half-covered edge pixel adds about 0.5. That makes shifts smaller than a pixel measurable, which
// counting opaque pixels would miss.
double rowAlpha(const Image &image, int y)
{
    double sum = 0;
    const std::uint8_t *row = image.view().row(y);
    for (int x = 0; x < image.width(); ++x)
        sum += row[4 * x + 3];
    return sum / 255.0;
}

} // namespace

class ExtractionTest : public QObject
{
    Q_OBJECT
private slots:
    void edgeShrinkScalesWithTheWorkingSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("shrink");
        QTest::addColumn<double>("erodedPerSide");
        QTest::addColumn<bool>("kernels");
        for (const bool kernels : {true, false}) {
            const char *path = kernels ? "kernels" : "per-pixel";
            QTest::addRow("2400 px, %s", path) << 2400 << 1.0 << 1.0 << kernels;
            // The shrink is scaled by width / 2400, so 1.0 becomes 0.5 at 1200 px and 0.35 at 840
            // px.
            QTest::addRow("1200 px, %s", path) << 1200 << 1.0 << 0.5 << kernels;
            QTest::addRow("840 px, %s", path) << 840 << 1.0 << 0.35 << kernels;
            // Plain scaling would give 400 / 2400, about 0.17 px; the scale stops falling at 0.35.
            QTest::addRow("400 px keeps the floor, %s", path) << 400 << 1.0 << 0.35 << kernels;
            QTest::addRow("radius capped at 8, %s", path) << 2400 << 20.0 << 8.0 << kernels;
            QTest::addRow("negative grows, %s", path) << 2400 << -3.0 << -3.0 << kernels;
            // Scaled, this is 0.1 * 0.35 = 0.035 px per side, which counts as no shrink. Applying
            // it would narrow the row by 0.07, more than the 0.05 the test tolerates.
            QTest::addRow("tiny shrink is ignored, %s", path) << 840 << 0.1 << 0.0 << kernels;
        }
    }
    void edgeShrinkScalesWithTheWorkingSize()
    {
        QFETCH(int, width);
        QFETCH(double, shrink);
        QFETCH(double, erodedPerSide);
        QFETCH(bool, kernels);
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing, kernels);
        const int h = 24;
        const Image working = solid(width, h, QColor(200, 40, 30));
        // The band fills the full height, so only its left and right edges cross the measured
        // middle row.
        const QRect band(width / 4, 0, width / 2, h);
        const CutoutMaskSession session = sessionFor(working, rectMask(width, h, band));
        const Image cut = compositor.extractForegroundCutout(working, shrink, 0.0, &session);
        QCOMPARE(cut.pixelSize(), QSize(width, h));
        // Both sides move: at 1200 px the band is 600 wide and 0.5 per side leaves 599. A negative
        // value widens it, so the -3 row expects 1200 + 6 = 1206.
        const double expected = band.width() - 2 * erodedPerSide;
        QVERIFY2(std::abs(rowAlpha(cut, h / 2) - expected) < 0.05,
                 qPrintable(QStringLiteral("%1 vs %2").arg(rowAlpha(cut, h / 2)).arg(expected)));
    }

    void outsideIsClearAndInteriorKeepsItsColour_data()
    {
        QTest::addColumn<bool>("kernels");
        QTest::newRow("kernels") << true;
        QTest::newRow("per-pixel") << false;
    }
    void outsideIsClearAndInteriorKeepsItsColour()
    {
        QFETCH(bool, kernels);
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing, kernels);
        const Image photo = shapeOn(200, 100, QColor(20, 200, 40), QColor(210, 60, 50), QRectF(50, 20, 100, 60));
        QImage mask = rectMask(200, 100, QRect(50, 20, 100, 60));
        mask.scanLine(50)[20] = 2; // at or below 2: gone
        const CutoutMaskSession session = sessionFor(photo, mask);
        const Image cut = compositor.extractForegroundCutout(photo, 0.0, 0.0, &session);
        QCOMPARE(colourAt(cut, 100, 50), QColor(210, 60, 50));
        // Five pixels in from the left and top edges, where edge treatment that reached too far
        // inwards would show.
        QCOMPARE(colourAt(cut, 55, 25), QColor(210, 60, 50));
        QCOMPARE(colourAt(cut, 20, 50).alpha(), 0);
        QCOMPARE(colourAt(cut, 180, 90).alpha(), 0);
    }

    void blendedEdgeLosesTheOldBackground_data()
    {
        QTest::addColumn<bool>("kernels");
        QTest::newRow("kernels") << true;
        QTest::newRow("per-pixel") << false;
    }
    void blendedEdgeLosesTheOldBackground()
    {
        // A red product against green with a blended edge narrower than the 5 x 5 window.
        QFETCH(bool, kernels);
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing, kernels);
        const int w = 120, h = 80, edge = 60;
        QImage photo(w, h, QImage::Format_RGBA8888_Premultiplied);
        QImage mask(w, h, QImage::Format_Grayscale8);
        const QColor red(200, 30, 30), green(30, 180, 60);
        for (int x = 0; x < w; ++x) {
            // The blend takes two pixels: m is 1 at x = 58, 2/3 at 59, 1/3 at 60 and 0 at 61.
            // Photo and mask share m, so the mask states exactly how much red each pixel holds.
            const double m = std::clamp((edge + 1 - x) / 3.0, 0.0, 1.0);
            const QColor c = QColor::fromRgbF(float(m * red.redF() + (1 - m) * green.redF()),
                                              float(m * red.greenF() + (1 - m) * green.greenF()),
                                              float(m * red.blueF() + (1 - m) * green.blueF()));
            for (int y = 0; y < h; ++y) {
                photo.setPixelColor(x, y, c);
                mask.scanLine(y)[x] = uchar(std::lround(m * 255));
            }
        }
        const CutoutMaskSession session = sessionFor(Image(photo), mask);
        const Image cut = compositor.extractForegroundCutout(Image(photo), 0.0, 0.0, &session);
        for (int x = edge - 2; x <= edge + 1; ++x) {
            const QColor c = colourAt(cut, x, h / 2);
            // Almost transparent pixels keep too little colour to judge; x = 61, where the mask is
            // 0, is one of them.
            if (c.alpha() < 20)
                continue;
            // Untreated, x = 59 would have a green of 30 * 2/3 + 180 * 1/3 = 80 and x = 60 one of
            // 130, so both would fail; pure product red has 30.
            QVERIFY2(c.green() < 70, qPrintable(QStringLiteral("x %1: %2 %3 %4 a %5")
                                                    .arg(x).arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha())));
        }
    }

    // The odd pixel is surrounded by fully opaque mask, so there is no background nearby to
    // subtract. Its colour is instead mixed, 65 percent from the red neighbours and 35 percent
    // from its own blue.
    void edgeWithOnlyForegroundNeighboursMovesTowardsThem()
    {
        QImage photo(40, 40, QImage::Format_RGBA8888_Premultiplied);
        photo.fill(QColor(255, 0, 0));
        photo.setPixelColor(20, 20, QColor(0, 0, 255));
        QImage mask(40, 40, QImage::Format_Grayscale8);
        mask.fill(255);
        mask.scanLine(20)[20] = 200;
        const Image out = ProductCutoutCompositor::applyUnpremultipliedDecontamination(Image(photo), mask, mask, 1.0);
        const std::uint8_t *p = out.view().pixel(20, 20);
        const double v = 200.0 / 255.0;
        // The output is premultiplied: with alpha 200, red is 0.65 * 200 = 130 and blue 0.35 * 200
        // = 70. One level of slack covers rounding, while alpha must match exactly.
        QVERIFY(std::abs(int(p[0]) - int(0.65 * v * 255)) <= 1);
        QCOMPARE(int(p[1]), 0);
        QVERIFY(std::abs(int(p[2]) - int(0.35 * v * 255)) <= 1);
        QCOMPARE(int(p[3]), int(std::lround(v * 255)));
    }

    void largePhotoIsResampledToTheExportMask()
    {
        // Each of the 8 x 6 cells covers 504 px of the photo, so the block of ones spans x 1008 to
        // 3024 and y 504 to 2520, exactly the drawn shape.
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows(
            {"........", "..1111..", "..1111..", "..1111..", "..1111..", "........"}));
        const ProductCutoutCompositor compositor(&fake);
        const Image photo = shapeOn(4032, 3024, QColor(230, 230, 230), QColor(90, 20, 120),
                                    QRectF(1008, 504, 2016, 2016));
        const auto session = compositor.createMaskSession(photo, false);
        QVERIFY(session);
        const Image cut = compositor.extractForegroundCutout(photo, 1.0, 0.8, &*session);
        // The long side comes down from 4032 to 2400 and the short side follows: 3024 * 2400 /
        // 4032 = 1800. The points checked below are therefore in output pixels; (1200, 900) is the
        // photo's centre.
        QCOMPARE(cut.pixelSize(), QSize(2400, 1800));
        QCOMPARE(colourAt(cut, 1200, 900), QColor(90, 20, 120));
        QCOMPARE(colourAt(cut, 100, 100).alpha(), 0);
    }

    // A null session is accepted. The photo then comes back at its own size and still opaque,
    // since comparing QColor values includes alpha.
    void noMaskGivesThePhotoBack()
    {
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing);
        const Image tiny = solid(8, 8, QColor(10, 20, 30));
        const Image out = compositor.extractForegroundCutout(tiny, 1.0, 0.8, nullptr);
        QCOMPARE(out.pixelSize(), QSize(8, 8));
        QCOMPARE(colourAt(out, 4, 4), QColor(10, 20, 30));
    }
};

RUDIRU_TEST(ExtractionTest);

#include "tst_extraction.moc"
