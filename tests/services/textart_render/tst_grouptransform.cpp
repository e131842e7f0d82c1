
/*
 * Checks how a group of layers is moved, scaled and turned as one. A snapshot records the members,
 * their pivot and the scale limits; applying a drag, a factor and an angle to it then writes new
 * positions, scales and rotations into the layer list. The remaining tests cover the corner and
 * bounds geometry. Positions are fractions of the canvas in the layers but points in the snapshot,
 * so expected values convert between the two.
 */
#include "RudiruTest.h"
#include "services/GroupTransformEngine.h"
#include "services/TextArtRenderer.h"

#include <QtTest>

namespace {

// The sides differ, so mixing up width and height, or turning in fractions instead of points,
// gives wrong numbers.
const QSizeF kCanvas(400, 600);
const QUuid kGroup = QUuid::createUuid();

TextArtLayer member(double x, double y, double scale = 1, double rotation = 0)
{
    TextArtLayer l;
    l.text = QStringLiteral("Item");
    l.groupId = kGroup;
    l.normalizedX = x;
    l.normalizedY = y;
    l.scale = scale;
    l.rotationDegrees = rotation;
    return l;
}

using namespace GroupTransformEngine;

} // namespace

class TestGroupTransform : public QObject
{
    Q_OBJECT
private slots:
    void noSnapshotWithoutMembersOrCanvas()
    {
        QList<TextArtLayer> layers{member(0.5, 0.5)};
        // With its group cleared the layer is no longer a member, and a group without members has
        // no snapshot.
        layers[0].groupId.reset();
        QVERIFY(!makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en));
        QVERIFY(!makeSnapshot(kGroup, {member(0.5, 0.5)}, QSizeF(1, 500), DloLanguage::en));
        QVERIFY(makeSnapshot(kGroup, {member(0.5, 0.5)}, kCanvas, DloLanguage::en));
    }

    void snapshotLimitsAndPivot()
    {
        const QList<TextArtLayer> layers{member(0.3, 0.5, 0.7), member(0.7, 0.5, 1.4)};
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        QVERIFY(snap);
        QCOMPARE(snap->members.size(), 2);
        // The factor is bounded by the member that reaches a limit first. The largest scale, 1.4,
        // allows growing by 3.5 / 1.4 = 2.5; the smallest, 0.7, allows shrinking by 0.35 / 0.7 =
        // 0.5.
        QVERIFY(qFuzzyCompare(snap->kMax, 3.5 / 1.4));
        QVERIFY(qFuzzyCompare(snap->kMin, 0.35 / 0.7));
        QCOMPARE(snap->members[0].centerPt, QPointF(120, 300));
        // Text is measured on a canvas 360 wide, here 360 x 540 in the same proportions, and
        // enlarged by 400 / 360. The member's own scale of 0.7 is left out of the base size.
        const qreal unit = 400.0 / 360;
        const QSizeF box = TextArtRenderer::measure(layers[0], QSizeF(360, 540), DloLanguage::en).boxSize * unit;
        QVERIFY(qAbs(snap->members[0].baseBoxSizePt.width() - box.width()) < 1e-9);
        QVERIFY(qAbs(snap->pivotPt.y() - 300) < 1e-9);
    }

    // One member alone reaches the whole scale range and every point between the 4 % lines.
    void singleMemberRange_data()
    {
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("scale");
        // The layer starts at scale 2, so a factor of 100 would give 200 and stops at 3.5, while
        // 0.01 would give 0.02 and stops at 0.35.
        QTest::newRow("grow") << QPointF() << 100.0 << QPointF(0.5, 0.5) << 3.5;
        QTest::newRow("shrink") << QPointF() << 0.01 << QPointF(0.5, 0.5) << 0.35;
        QTest::newRow("drag far right down") << QPointF(5000, 5000) << 1.0 << QPointF(0.96, 0.96) << 2.0;
        QTest::newRow("drag far left up") << QPointF(-5000, -5000) << 1.0 << QPointF(0.04, 0.04) << 2.0;
    }

    void singleMemberRange()
    {
        QFETCH(QPointF, drag);
        QFETCH(double, factor);
        QFETCH(QPointF, centre);
        QFETCH(double, scale);
        QList<TextArtLayer> layers{member(0.5, 0.5, 2)};
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        applyTransform(*snap, drag, factor, 0, layers);
        QVERIFY(qFuzzyCompare(layers[0].normalizedX, centre.x()));
        QVERIFY(qFuzzyCompare(layers[0].normalizedY, centre.y()));
        QVERIFY(qFuzzyCompare(layers[0].scale, scale));
    }

    void spreadGroupStopsAtTheFit()
    {
        QList<TextArtLayer> layers{member(0.1, 0.5), member(0.9, 0.5), member(0.5, 0.2)};
        layers[2].groupId.reset(); // not a member: untouched
        const TextArtLayer outsider = layers[2];
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        applyTransform(*snap, QPointF(), 3, 0, layers);
        // The centres are 0.8 of the width apart and have 0.96 - 0.04 = 0.92 to fill, so the
        // factor 3 is cut to 1.15 although the scale limit would allow 3.5. The outer centres then
        // land on the 4 % lines.
        QVERIFY(qFuzzyCompare(layers[0].scale, 0.92 / 0.8));
        QVERIFY(qAbs(layers[0].normalizedX - 0.04) < 1e-9);
        QVERIFY(qAbs(layers[1].normalizedX - 0.96) < 1e-9);
        QCOMPARE(layers[2], outsider);
    }

    // The members' minimum scale beats the fit; the pivot then has no room and goes to the middle.
    void minimumScaleBeatsTheFit()
    {
        QList<TextArtLayer> layers{member(0.01, 0.3, 0.35), member(0.99, 0.3, 0.35)};
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        // Both members are already at 0.35, so the factor can't go below 1, while fitting a spread
        // of 0.98 into 0.92 would need about 0.94.
        QCOMPARE(snap->kMin, 1.0);
        applyTransform(*snap, QPointF(50, 0), 1, 0, layers);
        QCOMPARE(layers[0].scale, 0.35);
        // The sideways drag of 50 has no effect: the midpoint stays in the middle.
        QVERIFY(qAbs((layers[0].normalizedX + layers[1].normalizedX) / 2 - 0.5) < 1e-9);
    }

    void rotationWraps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("result");
        // Angles stay above -180 and go up to 180 inclusive: 190 becomes -170, -180 becomes 180,
        // and 725 loses two turns to leave 5.
        QTest::newRow("past 180") << 170.0 << 20.0 << -170.0;
        QTest::newRow("exactly 180") << 170.0 << 10.0 << 180.0;
        QTest::newRow("exactly -180") << -170.0 << -10.0 << 180.0;
        QTest::newRow("several turns") << 0.0 << 725.0 << 5.0;
    }

    void rotationWraps()
    {
        QFETCH(double, start);
        QFETCH(double, delta);
        QFETCH(double, result);
        QList<TextArtLayer> layers{member(0.5, 0.5, 1, start)};
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        applyTransform(*snap, QPointF(), 1, delta, layers);
        QVERIFY(qFuzzyCompare(layers[0].rotationDegrees, result));
    }

    void rotatingTheGroupTurnsMembersAboutThePivot()
    {
        QList<TextArtLayer> layers{member(0.4, 0.5), member(0.6, 0.5)};
        const auto snap = makeSnapshot(kGroup, layers, kCanvas, DloLanguage::en);
        applyTransform(*snap, QPointF(), 1, 90, layers);
        // 80 points apart on x become 80 points apart on y, clockwise.
        QVERIFY(qAbs(layers[0].normalizedX - 0.5) < 1e-9);
        // The centres start at x = 160 and 240. Turned in points they stay 80 apart; turned in
        // fractions they would end 0.2 x 600 = 120 apart. The signed difference also fixes the
        // direction, with the left member ending on top.
        QVERIFY(qAbs((layers[1].normalizedY - layers[0].normalizedY) * 600 - 80) < 1e-9);
        QCOMPARE(layers[0].rotationDegrees, 90.0);
    }

    void rotatedCornersOrder()
    {
        // The size 4 x 2 at scale 2 reaches 4 and 2 from the centre. Order is top left, top right,
        // bottom right, bottom left before turning: the first offset (-4, -2) turns clockwise into
        // (2, -4), giving (12, 16).
        const auto corners = rotatedCorners(QPointF(10, 20), QSizeF(4, 2), 2, 90);
        const QList<QPointF> expected{{12, 16}, {12, 24}, {8, 24}, {8, 16}};
        for (int i = 0; i < 4; ++i)
            QVERIFY(qAbs(corners[i].x() - expected[i].x()) < 1e-9 && qAbs(corners[i].y() - expected[i].y()) < 1e-9);
    }

    void bounds()
    {
        QCOMPARE(computeBounds({}, kCanvas, DloLanguage::en).rect, QRectF());
        TextArtLayer l = member(0.5, 0.25, 1.5);
        const QSizeF box = TextArtRenderer::measure(l, QSizeF(360, 540), DloLanguage::en).boxSize * (400.0 / 360) * 1.5;
        const GroupBounds upright = computeBounds({l}, kCanvas, DloLanguage::en);
        QVERIFY(qAbs(upright.rect.width() - box.width()) < 1e-9);
        QVERIFY(qAbs(upright.rect.height() - box.height()) < 1e-9);
        QVERIFY(qAbs(upright.center.x() - 200) < 1e-9 && qAbs(upright.center.y() - 150) < 1e-9);
        l.rotationDegrees = 90;
        const GroupBounds turned = computeBounds({l}, kCanvas, DloLanguage::en);
        // A quarter turn swaps width and height. The tolerance is wider than for the upright box,
        // since sine and cosine bring in small rounding errors.
        QVERIFY(qAbs(turned.rect.width() - box.height()) < 1e-6);
        QVERIFY(qAbs(turned.rect.height() - box.width()) < 1e-6);
    }
};

RUDIRU_TEST(TestGroupTransform);
#include "tst_grouptransform.moc"
