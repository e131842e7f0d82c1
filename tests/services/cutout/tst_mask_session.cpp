/*
 * Tests how ProductCutoutCompositor turns a subject finder's label map into a mask session, and
 * how that session is toggled, carried over to another pass or replaced by a fallback. A fake
 * finder built from text rows puts each label at a known place, so mask patches can be checked at
 * exact pixels; the last test runs the OpenCV finder on a drawn scene. The finder goes into the
 * compositor by address, the compositor makes a session from a photo, and a toggle takes that
 * session together with the same photo. No test leaves state behind for another.
 */
#include "RudiruTest.h"
#include "CutoutFixtures.h"

#include "platform/SubjectSegmenter.h"
#include "services/ProductCutoutCompositor.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QtTest>

using namespace CutoutFixtures;
using imagekit::Image;

namespace {

// 20 x 10 cells: instance 1 touches the left edge, instance 2 of the same size is centred and
// instance 3 is the single bottom-right cell.
const QStringList kGrid = {
    "....................", "....................", "....................", "1111....2222........",
    "1111....2222........", "1111....2222........", "1111....2222........", "....................",
    "....................", "...................3",
};

// A photo matching the grid (20 px per cell), so the guided upsampling has edges to follow.
Image gridPhoto()
{
    QImage image(400, 200, QImage::Format_RGBA8888_Premultiplied);
    image.fill(QColor(225, 222, 215));
    QPainter p(&image);
    // Cells times 20 px: instance 1 is columns 0 to 3 and rows 3 to 6, so x runs from 0 to 80 and
    // y from 60 to 140. If kGrid changes, these rectangles and the patches measured in the tests
    // must move with it.
    p.fillRect(QRect(0, 60, 80, 80), QColor(40, 90, 160));
    p.fillRect(QRect(160, 60, 80, 80), QColor(170, 60, 40));
    p.fillRect(QRect(380, 180, 20, 20), QColor(30, 30, 30));
    return Image(image);
}

// Mean grey of the area, from 0 to 255. QRect's right() and bottom() are the last pixels inside,
// hence the <= in both loops: a rectangle at 20 of width 40 sums columns 20 to 59, which matches
// the divisor. The area must not be empty and must lie inside the mask.
double maskMean(const QImage &mask, QRect area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += grayAt(mask, x, y);
    return sum / (area.width() * area.height());
}

} // namespace

// QtTest runs each private slot as a test and first calls the slot of the same name ending in
// _data, if there is one, for its rows. QVERIFY and QCOMPARE return from the slot on failure, so a
// check that a session exists also guards the dereferences below it.
class MaskSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void centredInstanceIsSelectedAndTogglesFollowTheGrid()
    {
        // The factor 4 widens the 20 columns to a grid 80 wide, as checked below. The compositor
        // holds on to nothing but an address here, so the finder is declared first and destroyed
        // last.
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows(kGrid, 4));
        const ProductCutoutCompositor compositor(&fake);
        const Image photo = gridPhoto();
        const auto session = compositor.createMaskSession(photo, true);
        QVERIFY(session);
        QCOMPARE(session->detectedInstances, QList<int>({1, 2, 3}));
        // The left object has the same size, so the first choice depends on position and not on
        // area alone.
        QCOMPARE(session->selectedInstances, QSet<int>({2}));
        QCOMPARE(session->instanceGridWidth, 80);
        QCOMPARE(session->rawMaskCG.size(), QSize(400, 200));
        // Both patches lie 20 px inside their object, clear of edges the upsampling may soften:
        // the first covers x 180 to 219 of object 2, the second the same part of the unselected
        // object 1.
        QVERIFY(maskMean(session->rawMaskCG, QRect(180, 80, 40, 40)) > 240);
        QVERIFY(maskMean(session->rawMaskCG, QRect(20, 80, 40, 40)) < 15);
        // Object 2 starts at 160 of 400 px, which is 0.4, and the bounds keep a margin of 1/64
        // around it, giving about 0.384.
        QVERIFY(std::abs(session->opaqueBoundsNormalized.x() - (0.4 - 1.0 / 64)) < 0.02);

        // Background and the only selected instance change nothing.
        QVERIFY(!compositor.toggleInstance(QPointF(0.7, 0.1), *session, photo));
        // x 0.5 of 20 columns is column 10 and y 0.45 of 10 rows is row 4, a cell of object 2.
        // Removing it would leave nothing selected, so the result is empty.
        QVERIFY(!compositor.toggleInstance(QPointF(0.5, 0.45), *session, photo));

        // Tapping the border instance adds it and the bounds grow to cover both.
        const auto both = compositor.toggleInstance(QPointF(0.05, 0.45), *session, photo);
        QVERIFY(both);
        QCOMPARE(both->selectedInstances, QSet<int>({1, 2}));
        // Object 1 begins at x = 0, where there is no room for a margin. Object 2 ends at 240 of
        // 400 px, or 0.6, and its margin takes the right edge past that.
        QVERIFY(both->opaqueBoundsNormalized.x() < 0.01);
        QVERIFY(both->opaqueBoundsNormalized.right() > 0.6);
        QVERIFY(maskMean(both->rawMaskCG, QRect(20, 80, 40, 40)) > 240);
        QCOMPARE(fake.findCalls.load(), 1); // the cached grid was reused

        // ... and removing it again is allowed while another stays selected.
        const auto back = compositor.toggleInstance(QPointF(0.05, 0.45), *both, photo);
        QVERIFY(back);
        QCOMPARE(back->selectedInstances, QSet<int>({2}));

        // (1, 1) is the last cell.
        const auto corner = compositor.toggleInstance(QPointF(1.0, 1.0), *session, photo);
        QVERIFY(corner);
        // This tap starts from the first session again, so object 1 is absent: a toggle returns a
        // new session and leaves the one it was given as it was.
        QCOMPARE(corner->selectedInstances, QSet<int>({2, 3}));
    }

    void coarseGridTogglesByAskingTheFinderAgain()
    {
        // A grid under 5 cells wide cannot be rebuilt locally.
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows({"....", "1.2.", "1.2.", "...."}));
        const ProductCutoutCompositor compositor(&fake);
        const Image photo = solid(400, 400, QColor(200, 200, 200));
        const auto session = compositor.createMaskSession(photo, true);
        QVERIFY(session);
        const QSet<int> first = session->selectedInstances;
        QCOMPARE(first.size(), 1);
        // The test does not rely on which object is picked first and taps the other one: x 0.6 of
        // 4 columns is column 2 (object 2), x 0.1 is column 0 (object 1), and y 0.4 is row 1 for
        // both.
        const QPointF other = first.contains(1) ? QPointF(0.6, 0.4) : QPointF(0.1, 0.4);
        const auto both = compositor.toggleInstance(other, *session, photo);
        QVERIFY(both);
        QCOMPARE(both->selectedInstances, QSet<int>({1, 2}));
        // One call made the session and one served the toggle.
        QCOMPARE(fake.findCalls.load(), 2);
    }

    void selectionOverrideKeepsOnlyKnownLabels()
    {
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows(kGrid, 4));
        const ProductCutoutCompositor compositor(&fake);
        auto session = compositor.createMaskSession(gridPhoto(), false, QSet<int>({1, 9}));
        QVERIFY(session);
        // Label 9 is not in the map, so it is dropped from the request and 1 stays.
        QCOMPARE(session->selectedInstances, QSet<int>({1}));
        session = compositor.createMaskSession(gridPhoto(), false, QSet<int>({9}));
        QVERIFY(session);
        // With 9 dropped nothing remains of the request, and the session then selects every
        // detected object rather than none.
        QCOMPARE(session->selectedInstances, QSet<int>({1, 2, 3}));
    }

    void pickCarriedByWhereItLies_data()
    {
        // Another look of the same photo numbers the same objects otherwise: its 1 is the centre
        // object (the preview's 2), its 2 the left one, and it splits the centre object in two.
        QTest::addColumn<QRect>("shownArea"); // in the 400 x 200 photo
        QTest::addColumn<QSet<int>>("selected");
        QTest::newRow("left object") << QRect(0, 60, 80, 80) << QSet<int>{2};
        QTest::newRow("centre object, both halves") << QRect(160, 60, 80, 80) << QSet<int>{1, 4};
        // The area also spans the background between the objects (x 80 to 159), which adds no
        // label.
        QTest::newRow("both objects") << QRect(0, 60, 240, 80) << QSet<int>{1, 2, 4};
        // 28 of the object's 80 pixel rows are covered, or 35 %, which is still enough to carry
        // the pick.
        QTest::newRow("a third of the left object") << QRect(0, 60, 80, 28) << QSet<int>{2};
        // Nothing found lies there: ranked afresh (the centre's lower half sits nearest the middle).
        QTest::newRow("only background") << QRect(300, 0, 60, 40) << QSet<int>{4};
    }

    void pickCarriedByWhereItLies()
    {
        QFETCH(QRect, shownArea);
        QFETCH(QSet<int>, selected);
        const QStringList relabelled = {
            "....................", "....................", "....................", "2222....1111........",
            "2222....1111........", "2222....4444........", "2222....4444........", "....................",
            "....................", "...................3",
        };
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows(relabelled, 4));
        const ProductCutoutCompositor compositor(&fake);
        // Just the mask and the labels of the earlier session are filled in. In the row for the
        // centre object, following label 2 would select the left object, while the area under the
        // mask leads to 1 and 4.
        CutoutMaskSession shown;
        shown.rawMaskCG = rectMask(400, 200, shownArea);
        shown.selectedInstances = {2}; // labels of another look, which mean nothing here
        const auto session = compositor.createMaskSession(gridPhoto(), false, shown);
        QVERIFY(session);
        QCOMPARE(session->selectedInstances, selected);
    }

    void saveKeepsWhatThePreviewShowed()
    {
        // The save's look sees only the top half of the centre object the preview showed whole
        // (its lower half read as the table): the save shows the preview's finding.
        const QStringList topHalfOnly = {
            "....................", "....................", "....................", "2222....1111........",
            "2222....1111........", "2222................", "2222................", "....................",
            "....................", "....................",
        };
        const FakeSubjectSegmenter previewLook(FakeSubjectSegmenter::mapFromRows(kGrid));
        const FakeSubjectSegmenter saveLook(FakeSubjectSegmenter::mapFromRows(topHalfOnly));
        const auto shown = ProductCutoutCompositor(&previewLook).createMaskSession(gridPhoto(), true);
        QVERIFY(shown);
        QCOMPARE(shown->selectedInstances, QSet<int>{2});
        const auto saved = ProductCutoutCompositor(&saveLook).createMaskSession(gridPhoto(), false, *shown);
        QVERIFY(saved);
        // Rebuilt from the preview's label grid (this finder gives no confidence), so softer.
        QVERIFY(maskMean(saved->rawMaskCG, QRect(170, 70, 60, 20)) > 200);
        // y 110 to 129 falls in rows 5 and 6, where the save's own map has background at the
        // centre, so a bright patch here has to come from the preview's finding.
        QVERIFY(maskMean(saved->rawMaskCG, QRect(170, 110, 60, 20)) > 200);
        // The left object is in both maps but was not selected in the preview, so it must stay
        // out.
        QVERIFY(maskMean(saved->rawMaskCG, QRect(10, 70, 60, 60)) < 5);
        QCOMPARE(saved->selectedInstances, QSet<int>{2});
        // The preview's grid comes along with its selection, so label 2 still names the centre
        // object; in the save's own grid 2 is the left one.
        QCOMPARE(saved->instanceGrid, shown->instanceGrid);
    }

    void tinyFinderMaskFallsBackToTheColourFillOrWhatWasShown()
    {
        // One cell of 200 covers 0.5 %: refused, so the border-colour fill takes over.
        QStringList rows(10, QString(20, QLatin1Char('.')));
        rows[5][10] = QLatin1Char('1');
        const FakeSubjectSegmenter fake(FakeSubjectSegmenter::mapFromRows(rows));
        const ProductCutoutCompositor compositor(&fake);
        const Image photo = shapeOn(300, 200, QColor(230, 230, 226), QColor(60, 40, 30), QRectF(110, 50, 80, 100));
        const auto session = compositor.createMaskSession(photo, true);
        QVERIFY(session);
        QCOMPARE(session->detectedInstances, QList<int>({1}));
        QCOMPARE(session->selectedInstances, QSet<int>({1}));
        // The fallback has no label map, so the whole image becomes one cell with label 1. A tap
        // anywhere then lands on the sole selected object and changes nothing.
        QCOMPARE(session->instanceGridWidth, 1);
        QCOMPARE(session->instanceGrid, QByteArray(1, char(1)));
        // The fill keeps the dark box and drops the surface, so it is not the ellipse.
        QVERIFY(maskMean(session->rawMaskCG, QRect(130, 70, 40, 60)) > 250);
        QVERIFY(maskMean(session->rawMaskCG, QRect(10, 10, 60, 40)) < 5);
        // The box ends at x = 190, so this patch begins 10 px to its right and shows that the mask
        // stops at the box's edge.
        QVERIFY(maskMean(session->rawMaskCG, QRect(200, 60, 20, 20)) < 5);
        // Neither session has more than one instance to toggle.
        QVERIFY(!compositor.toggleInstance(QPointF(0.5, 0.5), *session, photo));

        // A session showing what another showed keeps that instead of the fill, at its own size.
        CutoutMaskSession shown;
        // This mask is half the size of the new session's: 40 x 30 at 10, 10 becomes 80 x 60 at
        // 20, 20 in the 300 x 200 result. The bright patch checked below lies inside that.
        shown.rawMaskCG = rectMask(150, 100, QRect(10, 10, 40, 30));
        const auto kept = compositor.createMaskSession(photo, false, shown);
        QVERIFY(kept);
        QCOMPARE(kept->rawMaskCG.size(), QSize(300, 200));
        QCOMPARE(kept->detectedInstances, QList<int>({1}));
        QVERIFY(maskMean(kept->rawMaskCG, QRect(30, 30, 60, 40)) > 250);
        // This is the middle of the dark box, which the colour fill would have kept, so a dark
        // patch shows that the fill was not used.
        QVERIFY(maskMean(kept->rawMaskCG, QRect(130, 70, 40, 60)) < 5);
    }

    void flatGreyGivesTheSoftEllipseAndTinyImagesNothing()
    {
        // Built without a map, this finder reports no object, which sends the compositor to its
        // fallback masks.
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing);
        const auto session = compositor.createMaskSession(solid(300, 200, QColor(128, 128, 128)), true);
        QVERIFY(session);
        const QImage &mask = session->rawMaskCG;
        // The ellipse is centred here with a horizontal radius of 0.34 x 300 = 102 px. The two
        // corner points lie 145 px to the side, 1.42 radii away and so beyond the end of the
        // falloff.
        QCOMPARE(grayAt(mask, 150, 108), 255);
        QCOMPARE(grayAt(mask, 5, 5), 0);
        QCOMPARE(grayAt(mask, 295, 195), 0);
        // Between d = 0.88 and 1.05 the edge falls off softly (here d is about 0.96).
        const int soft = grayAt(mask, 150 + int(0.96 * 0.34 * 300), 108);
        QVERIFY2(soft > 40 && soft < 215, qPrintable(QString::number(soft)));

        // An image 8 px wide is too small even for the fallback, which gives a null mask. The
        // session is then empty as well, so callers must test for it.
        QVERIFY(ProductCutoutCompositor::buildFallbackGrayscaleMaskCG(solid(8, 100, Qt::gray)).isNull());
        QVERIFY(!compositor.createMaskSession(solid(8, 100, Qt::gray), true));
    }

    void workingSize_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QSize>("working");
        // The longer side comes down to 1200 for a preview and 2400 for an export: taking 4032 to
        // 1200 takes 3024 to 900.
        QTest::newRow("12 MP preview") << QSize(4032, 3024) << true << QSize(1200, 900);
        QTest::newRow("12 MP export") << QSize(4032, 3024) << false << QSize(2400, 1800);
        QTest::newRow("small stays") << QSize(800, 600) << false << QSize(800, 600);
        // 6000 to 1200 is a fifth, which would leave 20 px of height. The shorter side is held at
        // 32, so the proportions are not kept here.
        QTest::newRow("panorama keeps 32 px") << QSize(6000, 100) << true << QSize(1200, 32);
    }
    void workingSize()
    {
        QFETCH(QSize, photo);
        QFETCH(bool, preview);
        QFETCH(QSize, working);
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing);
        const auto session = compositor.createMaskSession(
            shapeOn(photo.width(), photo.height(), Qt::white, Qt::darkRed,
                    QRectF(photo.width() * 0.35, photo.height() * 0.3, photo.width() * 0.3, photo.height() * 0.4)),
            preview);
        QVERIFY(session);
        QCOMPARE(session->workingImage.pixelSize(), working);
        QCOMPARE(session->rawMaskCG.size(), working);
        // sourceSize holds the size of the reduced image, not that of the photo passed in.
        QCOMPARE(session->sourceSize, QSizeF(working));
    }

    void maskBounds_data()
    {
        QTest::addColumn<QRect>("blob");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("empty") << QRect() << QRectF(0, 0, 1, 1);
        // The line is 3 of 1000 rows high, too thin to count as an object, and gives the whole
        // unit square just as an empty mask does.
        QTest::newRow("thin line") << QRect(100, 500, 800, 3) << QRectF(0, 0, 1, 1);
        // The origin moves out by one margin of 1/64 and the size grows by two: x is 0.5 - 0.0156
        // = 0.4844 and the width 0.2 + 0.03125 = 0.23125.
        QTest::newRow("blob") << QRect(500, 250, 200, 400)
                              << QRectF(500 / 1000.0 - 1 / 64.0, 250 / 1000.0 - 1 / 64.0, 0.2 + 1 / 32.0, 0.4 + 1 / 32.0);
        QTest::newRow("tiny blob") << QRect(300, 300, 40, 40) << QRectF(0.284, 0.284, 0.0625, 0.0625);
    }
    void maskBounds()
    {
        QFETCH(QRect, blob);
        QFETCH(QRectF, expected);
        const QRectF bounds = ProductCutoutCompositor::computeNormalizedMaskBounds(rectMask(1000, 1000, blob));
        QVERIFY(bounds.width() >= 0.05 && bounds.height() >= 0.05);
        // 2 / 128 is 0.0156, or about 16 px of the 1000 px mask.
        const double tolerance = 2.0 / 128;
        QVERIFY2(std::abs(bounds.x() - expected.x()) <= tolerance && std::abs(bounds.y() - expected.y()) <= tolerance
                     && std::abs(bounds.width() - expected.width()) <= tolerance
                     && std::abs(bounds.height() - expected.height()) <= tolerance,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
    }

    void protectionMaskIsReduced()
    {
        const FakeSubjectSegmenter nothing;
        const ProductCutoutCompositor compositor(&nothing);
        // The limit of 512 applies to the longer side: the factor is 0.256, so 1500 becomes 384.
        // The point 256, 200 maps back to about 1000, 781, inside the shape, and 10, 10 to about
        // 39, 39 on the surface.
        const Image mask = compositor.extractFastProtectionMaskCI(
            shapeOn(2000, 1500, QColor(235, 235, 235), QColor(20, 80, 40), QRectF(700, 450, 600, 700)), 512);
        QCOMPARE(mask.pixelSize(), QSize(512, 384));
        QVERIFY(colourAt(mask, 256, 200).red() > 250);
        QVERIFY(colourAt(mask, 10, 10).red() < 5);
    }

    void openCvFinderCutsAProductFromAStudioSurface()
    {
        // An amber bottle with a soft shadow on a graded sweep.
        QImage scene(1200, 900, QImage::Format_RGBA8888_Premultiplied);
        QPainter p(&scene);
        QLinearGradient sweep(0, 0, 0, 900);
        sweep.setColorAt(0, QColor(226, 228, 232));
        sweep.setColorAt(1, QColor(200, 204, 210));
        // A new QImage has undefined pixels, so this fill must cover the whole scene before
        // anything is drawn over it.
        p.fillRect(scene.rect(), sweep);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 50));
        // The shadow is left out of the truth mask, so a result that takes it in loses score.
        p.drawEllipse(QRectF(470, 700, 300, 50));
        QPainterPath bottle;
        bottle.addRoundedRect(QRectF(500, 300, 200, 420), 40, 40);
        bottle.addRect(QRectF(560, 220, 80, 100));
        // simplified() joins body and neck into one outline. They overlap from y 300 to 320, and
        // the path's default odd-even rule would leave a hole there.
        p.fillPath(bottle.simplified(), QColor(176, 98, 36));
        p.end();
        QImage truth(1200, 900, QImage::Format_Grayscale8);
        truth.fill(0);
        {
            QPainter t(&truth);
            t.setRenderHint(QPainter::Antialiasing);
            t.fillPath(bottle.simplified(), Qt::white);
        }
        const OpenCvSubjectSegmenter openCv;
        const ProductCutoutCompositor compositor(&openCv);
        const auto session = compositor.createMaskSession(Image(scene), true);
        QVERIFY(session);
        QVERIFY(session->instanceGridWidth > 1); // the finder's result, not the fallback
        // Overlap is scored as shared pixels over pixels in either mask. The bottle covers about
        // 89,000 px, so a mask that holds all of it may add about 7,700 more before the score
        // falls to 0.92.
        long long both = 0, either = 0;
        for (int y = 0; y < 900; ++y)
            for (int x = 0; x < 1200; ++x) {
                // The comparison is pixel by pixel, so it needs a mask of 1200 x 900; a preview
                // leaves a scene of this size unreduced.
                const bool a = grayAt(session->rawMaskCG, x, y) > 127, b = truth.constScanLine(y)[x] > 127;
                both += a && b;
                either += a || b;
            }
        const double iou = double(both) / double(either);
        QVERIFY2(iou > 0.92, qPrintable(QString::number(iou)));
    }
};

RUDIRU_TEST(MaskSessionTest);

#include "tst_mask_session.moc"
