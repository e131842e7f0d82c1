/*
 * Drives ProductCutoutCompositor with small synthetic cut-outs and measures the result by pixel,
 * since placement, reflection and shadow can only be seen in the finished image. Most tests start
 * from a config with the effects off, switch on the one under test, and then find the subject
 * again by its colour or compare against a plain backdrop. The static helpers for light match,
 * warmth, trimming, cropping and foot contact are also tested directly. The last test ties the
 * parts together by rebuilding the backdrop and matched cut-out from those helpers and demanding
 * the same pixels as the one-shot call.
 */
#include "RudiruTest.h"
#include "CutoutFixtures.h"

#include "data/FilterPresetCatalog.h"
#include "data/StudioBackdropPainter.h"
#include "platform/SubjectSegmenter.h"
#include "services/ProductCutoutCompositor.h"

#include <QPainter>
#include <QtTest>

using namespace CutoutFixtures;
using imagekit::Image;

namespace {

// With shadow, reflection and light match at 0 the subject keeps its exact colour, which boxOf
// relies on to find it. Tests that need an effect raise that field afterwards.
BackdropCompositeConfig plainConfig(BackdropSourceType source)
{
    BackdropCompositeConfig c;
    c.sourceType = source;
    c.contactShadow = 0;
    c.mirrorReflection = 0;
    c.lightMatch = 0;
    return c;
}

// Bounding box of the pixels close to `colour`.
QRect boxOf(const Image &image, QColor colour)
{
    // The minima start high and the maxima at -1, so the first match sets all four, and a maxX
    // still at -1 means that nothing matched.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = colourAt(image, x, y);
            // The limit of 24 keeps soft edges out: kSubject has red 30, so over white an edge
            // pixel needs about 90 % coverage to count. The box may therefore be slightly smaller
            // than the drawn shape, and callers allow for 2 pixels.
            if (c.alpha() < 128 || std::abs(c.red() - colour.red()) > 24 || std::abs(c.green() - colour.green()) > 24
                || std::abs(c.blue() - colour.blue()) > 24)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    // QRect built from two points includes both corners, so a single matching pixel gives a 1 x 1
    // box. No match gives an empty rectangle.
    return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

// Returns the largest difference in one red, green or blue channel; alpha is not compared. The
// area must lie inside both images, and an empty area gives 0.
int maxDifference(const Image &a, const Image &b, const QRect &area)
{
    int worst = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = colourAt(a, x, y), q = colourAt(b, x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

const QColor kSubject(30, 90, 200);

} // namespace

class CompositingTest : public QObject
{
    Q_OBJECT
private slots:
    // The expected boxes follow one rule: the subject fits within 0.68 of the canvas width and
    // 0.66 of its height, is centred, and stands with its foot at 0.785 of the height. For the
    // bottle, 660 high at aspect 0.3 is 198 wide, so left is 500 - 99 = 401 and top is 785 - 660 =
    // 125.
    void subjectBox_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("subject");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QRectF>("expected");
        const QSize bottle(90, 300); // aspect 0.3
        QTest::newRow("tall bottle") << QSize(1000, 1000) << bottle << 1.0 << QPointF()
                                     << QRectF(401, 125, 198, 660);
        // At 1.45 the subject is 957 high and its top would lie at -172. The foot stays put while
        // scaling, so the visible part runs from 0 to 785.
        QTest::newRow("scale 2 acts as 1.45")
            << QSize(1000, 1000) << bottle << 2.0 << QPointF() << QRectF(500 - 143.55, 0, 287.1, 785);
        QTest::newRow("scale 0.3 acts as 0.6")
            << QSize(1000, 1000) << bottle << 0.3 << QPointF() << QRectF(500 - 59.4, 785 - 396, 118.8, 396);
        // Height alone would allow 528 x 2112 wide at aspect 4, so the width limit decides: 680
        // wide, 170 high, foot at 0.785 * 800 = 628.
        QTest::newRow("wide box fills the width") << QSize(1000, 800) << QSize(400, 100) << 1.0 << QPointF()
                                                  << QRectF(160, 628 - 170, 680, 170);
        // An offset is a fraction of the canvas, here 350 pixels. The box then starts at y = -225,
        // and the check compares only the part that is still on the canvas.
        QTest::newRow("offsets of 0.5 act as 0.35") << QSize(1000, 1000) << bottle << 1.0 << QPointF(0.5, -0.5)
                                                    << QRectF(401 + 350, 125 - 350, 198, 660);
        QTest::newRow("30 x 30 canvas is 64 x 64") << QSize(30, 30) << bottle << 1.0 << QPointF()
                                                   << QRectF(32 - 6.336, 50.24 - 42.24, 12.672, 42.24);
    }
    void subjectBox()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, subject);
        QFETCH(double, scale);
        QFETCH(QPointF, offset);
        QFETCH(QRectF, expected);
        BackdropCompositeConfig config = plainConfig(BackdropSourceType::pureWhite);
        config.subjectScale = scale;
        config.subjectOffsetX = offset.x();
        config.subjectOffsetY = offset.y();
        const Image out = ProductCutoutCompositor::shared().composite(
            {}, solid(subject.width(), subject.height(), kSubject), nullptr, config, {}, canvas);
        const QSize size(std::max(canvas.width(), 64), std::max(canvas.height(), 64));
        QCOMPARE(out.pixelSize(), size);
        // toAlignedRect rounds outwards to whole pixels, and the intersection drops what the
        // canvas cuts off, because boxOf can only see pixels that exist.
        const QRect want = expected.toAlignedRect().intersected(QRect(QPoint(0, 0), size));
        const QRect got = boxOf(out, kSubject);
        QVERIFY2(std::abs(got.left() - want.left()) <= 2 && std::abs(got.top() - want.top()) <= 2
                     && std::abs(got.right() - want.right()) <= 2 && std::abs(got.bottom() - want.bottom()) <= 2,
                 qPrintable(QStringLiteral("got %1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    // The effects and a warm preset are deliberately turned up here: transparent output has to
    // ignore them. Any shadow or reflection would leave alpha outside the box, and a light match
    // would shift the colour away from kSubject.
    void transparentOutputHasOnlyTheCentredSubject()
    {
        BackdropCompositeConfig config;
        config.sourceType = BackdropSourceType::transparentPNG;
        config.contactShadow = 100;
        config.mirrorReflection = 100;
        config.lightMatch = 100;
        config.presetId = QStringLiteral("studio_light_oak");
        const Image out = ProductCutoutCompositor::shared().composite(
            {}, solid(90, 300, kSubject), nullptr, config, {}, QSize(1000, 1000));
        const QRect box = boxOf(out, kSubject); // not colour-matched either
        // Without a floor the subject is centred vertically too: (1000 - 660) / 2 = 170, instead
        // of the 125 it has when standing on a backdrop.
        const QRect want = QRectF(401, 170, 198, 660).toAlignedRect();
        QVERIFY(std::abs(box.left() - want.left()) <= 2 && std::abs(box.top() - want.top()) <= 2
                && std::abs(box.bottom() - want.bottom()) <= 2);
        for (int y = 0; y < 1000; y += 3)
            for (int x = 0; x < 1000; x += 3)
                if (!box.adjusted(-2, -2, 2, 2).contains(x, y))
                    QCOMPARE(colourAt(out, x, y).alpha(), 0);
    }

    void reflectionStrength_data()
    {
        QTest::addColumn<double>("reflection");
        QTest::addColumn<int>("expectedBelowFoot");
        QTest::newRow("none") << 0.0 << 255;
        QTest::newRow("1 % counts as none") << 1.0 << 255;
        // Black at alpha 0.4 over white leaves 255 * 0.6 = 153.
        QTest::newRow("full: alpha 0.4 at the foot") << 100.0 << int(255 * 0.6);
    }
    void reflectionStrength()
    {
        QFETCH(double, reflection);
        QFETCH(int, expectedBelowFoot);
        BackdropCompositeConfig config = plainConfig(BackdropSourceType::pureWhite);
        config.mirrorReflection = reflection;
        const Image out = ProductCutoutCompositor::shared().composite(
            {}, solid(200, 200, Qt::black), nullptr, config, {}, QSize(1000, 1000));
        // The foot lies at y = 785; just below it the mirrored foot shows.
        QVERIFY(std::abs(colourAt(out, 500, 788).red() - expectedBelowFoot) <= 8);
        // The square subject is 660 wide and spans x = 170 to 830, so this point lies beside its
        // reflection and must stay white.
        QCOMPARE(colourAt(out, 100, 900).red(), 255);
    }

    void shadowsStayOnThePodiumTop_data()
    {
        QTest::addColumn<QString>("presetId");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("marble") << "studio_marble_podium" << true;
        QTest::newRow("travertine") << "studio_travertine" << true;
        QTest::newRow("grey, free shadow") << "studio_minimal_grey" << false;
    }
    void shadowsStayOnThePodiumTop()
    {
        QFETCH(QString, presetId);
        QFETCH(bool, clipped);
        const QSize canvas(800, 800);
        BackdropCompositeConfig config = plainConfig(BackdropSourceType::studioPodium);
        config.presetId = presetId;
        config.contactShadow = 100;
        // A wide, low subject whose shadows reach beyond the podium's sides.
        const Image out = ProductCutoutCompositor::shared().composite(
            {}, solid(700, 120, kSubject), nullptr, config, {}, canvas);
        const Image plain(StudioBackdropPainter::renderBackdropImage(FilterPresetCatalog::backdrop(presetId), canvas));
        // These fractions describe the ellipse of the podium top and have to agree with what the
        // painter draws. On 800 x 800 it is centred at (400, 622) with half axes of 296 and 50.
        const QRectF podiumTop(0.13 * 800, 0.715 * 800, 0.74 * 800, 0.125 * 800);
        int changedOutside = 0, changedInside = 0;
        const QRect subject = boxOf(out, kSubject);
        for (int y = 0; y < 800; y += 2)
            for (int x = 0; x < 800; x += 2) {
                // The subject hides the backdrop, so it is skipped along with one pixel of soft
                // edge; what still differs from the plain backdrop is shadow.
                if (subject.adjusted(-1, -1, 1, 1).contains(x, y))
                    continue;
                const bool changed = maxDifference(out, plain, QRect(x, y, 1, 1)) > 2;
                const QPointF c = podiumTop.center();
                // Scaled by the half axes, a point is inside the ellipse when the sum of squares
                // is at most 1; 1.02 leaves room for the soft rim. Pixel (400, 670) gives dy =
                // 48.5 / 50 = 0.97 and counts as inside.
                const double dx = (x + 0.5 - c.x()) / (podiumTop.width() / 2), dy = (y + 0.5 - c.y()) / (podiumTop.height() / 2);
                (dx * dx + dy * dy <= 1.02 ? changedInside : changedOutside) += changed;
            }
        QVERIFY(changedInside > 0);
        // The free-standing preset is the counter-check: it proves that this shadow really reaches
        // past the ellipse, so a count of 0 on the podiums comes from clipping.
        if (clipped)
            QCOMPARE(changedOutside, 0);
        else
            QVERIFY(changedOutside > 0);
    }

    void lightMatchLimits_data()
    {
        QTest::addColumn<double>("warmth");
        QTest::addColumn<double>("strength");
        QTest::addColumn<bool>("changes");
        // Strength is a fraction from 0 to 1 here, while the config's lightMatch runs to 100. The
        // first three rows pin the dead zones, in which a small warmth or strength leaves the
        // subject alone.
        QTest::newRow("pure white, warmth 0") << 0.0 << 1.0 << false;
        QTest::newRow("warmth 15") << 15.0 << 1.0 << false;
        QTest::newRow("strength 2 %") << 340.0 << 0.02 << false;
        QTest::newRow("oak at full strength") << 340.0 << 1.0 << true;
        QTest::newRow("cool backdrop") << -140.0 << 0.86 << true;
    }
    void lightMatchLimits()
    {
        QFETCH(double, warmth);
        QFETCH(double, strength);
        QFETCH(bool, changes);
        const Image subject = solid(40, 40, QColor(120, 160, 200));
        const Image out = ProductCutoutCompositor::applyLightAndWarmthMatch(subject, warmth, strength);
        QCOMPARE(maxDifference(out, subject, QRect(0, 0, 40, 40)) > 1, changes);
    }

    void warmthEstimate_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("expected");
        QTest::newRow("grey") << QColor(128, 128, 128) << 0.0;
        // The value equals six times red minus blue: (150 - 110) * 6 = 240. Pure red and pure blue
        // would go far beyond the limits, which differ by side: 360 for warm and -300 for cool.
        QTest::newRow("warm") << QColor(150, 120, 110) << 240.0;
        QTest::newRow("red clamps") << QColor(255, 0, 0) << 360.0;
        QTest::newRow("blue clamps") << QColor(0, 0, 255) << -300.0;
    }
    void warmthEstimate()
    {
        QFETCH(QColor, colour);
        QFETCH(double, expected);
        QCOMPARE(ProductCutoutCompositor::estimateWarmthOffset(solid(50, 30, colour)), expected);
    }

    void trimmingAndCropping()
    {
        // An opaque run of 8 columns or fewer is left as it is.
        const Image thin = shapeOn(100, 100, Qt::transparent, Qt::black, QRectF(40, 10, 8, 80));
        QCOMPARE(ProductCutoutCompositor::trimToOpaqueBounds(thin).pixelSize(), QSize(100, 100));
        // A larger one is cut to its bounds with a margin of 4.
        const Image block = shapeOn(100, 100, Qt::transparent, Qt::black, QRectF(30, 20, 40, 50));
        // The opaque columns are 30 to 69 and the rows 20 to 69. The size counts the distance from
        // first to last, 39 and 49, plus 4 on each side, giving 47 x 57.
        QCOMPARE(ProductCutoutCompositor::trimToOpaqueBounds(block).pixelSize(), QSize(39 + 8, 49 + 8));
        // Crops by fractions keep at least 8 pixels.
        const auto crop = ProductCutoutCompositor::cropUsingNormalizedBounds(block, QRectF(0.5, 0.5, 0.01, 0.9));
        QVERIFY(crop);
        // One percent of 100 is 1 pixel, raised to 8. The height of 0.9 starting at 0.5 would
        // leave the image, so it is cut to the remaining 50.
        QCOMPARE(crop->pixelSize(), QSize(8, 50));
        QVERIFY(!ProductCutoutCompositor::cropUsingNormalizedBounds(Image(), QRectF(0, 0, 1, 1)));
    }

    void bottomContact()
    {
        const auto none = ProductCutoutCompositor::analyzeCutoutBottomContact(solid(96, 96, Qt::transparent));
        // With no opaque pixel to measure, fixed fallback ratios come back instead of zeros.
        QCOMPARE(none.bottomRatio, 0.98);
        QCOMPARE(none.leftEdge, 0.15);
        const Image foot = shapeOn(96, 96, Qt::transparent, Qt::black, QRectF(24, 10, 48, 62));
        const auto contact = ProductCutoutCompositor::analyzeCutoutBottomContact(foot);
        // Edges are counted past the last opaque pixel: the rows run from 10 to 71, so the bottom
        // is 72 / 96 = 0.75, not 71 / 96.
        QCOMPARE(contact.bottomRatio, 72 / 96.0);
        QCOMPARE(contact.leftEdge, 24 / 96.0);
        QCOMPARE(contact.rightEdge, 72 / 96.0);
    }

    void aspectFillCropsTheCentre()
    {
        // The green band fills columns 150 to 249, exactly the centre crop. Squeezing the whole
        // width instead would put source columns 20 to 23 at x = 5, which are red.
        const Image wide = shapeOn(400, 100, Qt::red, Qt::green, QRectF(150, 0, 100, 100));
        const Image filled = ProductCutoutCompositor::aspectFillImage(wide, QSize(100, 100));
        QCOMPARE(filled.pixelSize(), QSize(100, 100));
        QCOMPARE(colourAt(filled, 5, 50), QColor(Qt::green));
        QCOMPARE(colourAt(filled, 95, 50), QColor(Qt::green));
    }

    void customPhotoWithoutAPhotoUsesThePreset()
    {
        BackdropCompositeConfig config = plainConfig(BackdropSourceType::customPhoto);
        config.presetId = QStringLiteral("studio_sage_studio");
        const Image out = ProductCutoutCompositor::shared().composite({}, solid(50, 50, kSubject), nullptr, config,
                                                                      {}, QSize(300, 300));
        const Image sage(StudioBackdropPainter::renderBackdropImage(
            FilterPresetCatalog::backdrop(QStringLiteral("studio_sage_studio")), QSize(300, 300)));
        // The subject is 198 high with its foot at 235.5, so it starts near row 37 and the top 30
        // rows show nothing but backdrop.
        QVERIFY(maxDifference(out, sage, QRect(0, 0, 300, 30)) <= 1);
        const Image photo = solid(600, 300, QColor(250, 200, 0));
        const Image onPhoto = ProductCutoutCompositor::shared().composite({}, solid(50, 50, kSubject), nullptr,
                                                                          config, photo, QSize(300, 300));
        QCOMPARE(colourAt(onPhoto, 10, 10), QColor(250, 200, 0));
    }

    // A custom photo has no backdrop preset, yet the subject still casts its shadow on it.
    void customPhotoGetsTheShadow()
    {
        BackdropCompositeConfig config = plainConfig(BackdropSourceType::customPhoto);
        const Image photo = solid(400, 400, QColor(240, 240, 240));
        const QSize canvas(400, 400);
        const Image bare = ProductCutoutCompositor::shared().composite({}, solid(200, 100, kSubject), nullptr,
                                                                       config, photo, canvas);
        // Only the shadow changes between the two composites, so a difference between them cannot
        // come from placement or from the photo.
        config.contactShadow = 100;
        const Image shaded = ProductCutoutCompositor::shared().composite({}, solid(200, 100, kSubject), nullptr,
                                                                         config, photo, canvas);
        const QRect subject = boxOf(shaded, kSubject);
        // An empty box would make the strip below the foot empty as well, and the comparisons
        // after this would say nothing about the shadow.
        QVERIFY(!subject.isEmpty());
        // The ground just below the foot darkens; the top of the photo stays as it was.
        const QRect ground(subject.left(), subject.bottom() + 2, subject.width(), 6);
        QVERIFY(maxDifference(shaded, bare, ground) > 8);
        QVERIFY(maxDifference(shaded, bare, QRect(0, 0, 400, 40)) <= 1);
        QVERIFY(colourAt(shaded, subject.center().x(), subject.bottom() + 3).red()
                < colourAt(bare, subject.center().x(), subject.bottom() + 3).red());
    }

    // The two-step composite a caller keeps between moves draws exactly what the one-shot call
    // draws, also placed anew and with the caller's own backdrop and light-matched cut-out.
    void preparedSubjectPlacesLikeOneShot_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("customPhoto");
        QTest::newRow("marble podium") << int(BackdropSourceType::studioPodium) << "studio_marble_podium" << false;
        QTest::newRow("sunlit window") << int(BackdropSourceType::studioPodium) << "studio_sunlit_window" << false;
        QTest::newRow("pure white") << int(BackdropSourceType::pureWhite) << "studio_light_oak" << false;
        QTest::newRow("custom photo") << int(BackdropSourceType::customPhoto) << "studio_light_oak" << true;
        QTest::newRow("transparent") << int(BackdropSourceType::transparentPNG) << "studio_light_oak" << false;
    }
    void preparedSubjectPlacesLikeOneShot()
    {
        QFETCH(int, source);
        QFETCH(QString, preset);
        QFETCH(bool, customPhoto);
        const auto &compositor = ProductCutoutCompositor::shared();
        // A subject with transparent room around it, so the trim crops.
        QImage drawn(160, 220, QImage::Format_RGBA8888_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is handed on.
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(kSubject);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(30, 20, 100, 180));
        }
        const Image cutout(drawn);
        // The white strip is there to be cropped away: filling 390 x 480 scales the photo by 1.6
        // and cuts 205 pixels from the left, while the strip is only 128 wide by then.
        const Image photo = customPhoto ? shapeOn(500, 300, QColor(240, 210, 160), Qt::white, QRectF(0, 0, 80, 300))
                                        : Image();
        const QSize canvas(390, 480);
        BackdropCompositeConfig first;
        first.sourceType = BackdropSourceType(source);
        first.presetId = preset;
        first.lightMatch = 90;
        // Source, preset and light match stay as they were at preparation; only placement, shadow
        // and reflection differ. Those are the settings a prepared subject must take from the
        // later config.
        BackdropCompositeConfig moved = first;
        moved.subjectOffsetX = 0.21;
        moved.subjectOffsetY = -0.08;
        moved.subjectScale = 1.3;
        moved.contactShadow = 100;
        moved.mirrorReflection = 60;

        const ProductCutoutCompositor::StudioSubject prepared =
            compositor.prepareStudioSubject({}, cutout, nullptr, first, photo, canvas);
        const Image oneShot = compositor.composite({}, cutout, nullptr, moved, photo, canvas);
        const Image placed = ProductCutoutCompositor::composite(prepared, moved);
        QCOMPARE(placed.pixelSize(), oneShot.pixelSize());
        QCOMPARE(maxDifference(placed, oneShot, placed.bitmap().rect()), 0);

        // Transparent output has no backdrop to supply, so the second half does not apply.
        if (first.sourceType == BackdropSourceType::transparentPNG)
            return;
        // Pure white has its own preset and ignores the one in the row, so the light oak named
        // there must not influence the result.
        const StudioBackdropPreset &look = FilterPresetCatalog::backdrop(
            first.sourceType == BackdropSourceType::pureWhite ? QStringLiteral("studio_pure_white") : preset);
        const Image backdrop = customPhoto ? ProductCutoutCompositor::aspectFillImage(photo, canvas)
                                           : Image(StudioBackdropPainter::renderBackdropImage(look, canvas));
        // For a photo the warmth is measured on the filled canvas, not on the photo as supplied,
        // whose white strip would change the estimate.
        const double warmth = customPhoto ? ProductCutoutCompositor::estimateWarmthOffset(backdrop)
                                          : look.warmthKelvinOffset;
        // 0.9 is the config's lightMatch of 90 as a fraction; another value here would no longer
        // match the one-shot image.
        const Image matched = ProductCutoutCompositor::applyLightAndWarmthMatch(cutout, warmth, 0.9);
        const Image fromReady = ProductCutoutCompositor::composite(
            compositor.prepareStudioSubject({}, cutout, nullptr, first, photo, canvas, backdrop, matched), moved);
        QCOMPARE(maxDifference(fromReady, oneShot, oneShot.bitmap().rect()), 0);
    }
};

RUDIRU_TEST(CompositingTest);

#include "tst_compositing.moc"
