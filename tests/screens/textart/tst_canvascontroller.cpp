/*
 * Drives TextArtCanvasController through its gesture methods and reads back the layers, the
 * selection, the snap flags, the angle text and the layer model. The fakes for haptics and time go
 * in before a controller is built, so ticks can be counted and the double-tap wait passes without
 * real time. Gesture calls carry totals measured from the start of a gesture, not steps, and the
 * matching end call closes it so that the next one measures afresh. The first tests handle single
 * layers, the later ones groups, which move, turn and scale as one around a common pivot. The last
 * test counts how often layer pictures are requested and published.
 */
#include "RudiruTest.h"

#include "platform/Clock.h"
#include "platform/Haptics.h"
#include "screens/textart/TextArtBadgeImageProvider.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// With 1000 points a side, one point of translation is 0.001 in normalized position, so 221 points
// read directly as 0.221.
const QSizeF kCanvas(1000, 1000);

// Leaves the id, scale, rotation and group at their defaults. The tests tell layers apart by id,
// so they depend on each new layer having its own.
TextArtLayer layerAt(double x, double y, const QString &text = QStringLiteral("Sale"))
{
    TextArtLayer layer;
    layer.text = text;
    layer.normalizedX = x;
    layer.normalizedY = y;
    layer.fontSizeRatio = 0.04;
    return layer;
}

// The gesture methods take ids in this brace-free form, and editLayerTextRequested reports them in
// the same form.
QString idOf(const TextArtLayer &layer)
{
    return layer.id.toString(QUuid::WithoutBraces);
}

// Counts a single kind, so a check on selection ticks does not depend on which other haptics were
// played.
int count(const QList<HapticFeedback> &played, HapticFeedback kind)
{
    return int(std::count(played.cbegin(), played.cend(), kind));
}

} // namespace

// The canvas rules without QML: snapping, clamps, selection, groups and the badge budget.
class CanvasControllerTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<FakeHaptics> haptics;
    std::unique_ptr<FakeClock> clock;
    // Declared after the fakes, so it is also destroyed before them.
    std::unique_ptr<TextArtCanvasController> canvas;

    // Replaces the controller, so a second call within a test begins with no selection and no open
    // gesture. Signal spies must be created after it, since they attach to the current controller.
    TextArtCanvasController &start(const QList<TextArtLayer> &layers)
    {
        canvas = std::make_unique<TextArtCanvasController>();
        canvas->setCanvasSize(kCanvas);
        canvas->setLayers(layers);
        return *canvas;
    }
    // Refers into the controller's current list. Take a copy when a layer is needed after a call
    // that adds, removes or replaces layers, because the index may then name another layer.
    const TextArtLayer &at(int index) const { return canvas->layers().at(index); }
    // A single tap takes effect once the double-tap wait has run out, so the clock must move on
    // before the selection can be checked.
    void tap(const TextArtLayer &layer)
    {
        canvas->tapLayer(idOf(layer));
        clock->advance(TextArtCanvasController::kDoubleTapWaitMs);
    }
    // Places the members 80 points apart on the middle line: group(3, 0.3) gives x at 0.30, 0.38
    // and 0.46. The default id is made anew at each call, so two calls give two separate groups.
    QList<TextArtLayer> group(int members, double x0, const QUuid &groupId = QUuid::createUuid())
    {
        QList<TextArtLayer> layers;
        for (int i = 0; i < members; ++i) {
            layers.append(layerAt(x0 + 0.08 * i, 0.5));
            layers.last().groupId = groupId;
        }
        return layers;
    }

private slots:
    // Runs before each test and each data row, so the played haptics and the time start over every
    // time.
    void init()
    {
        haptics = std::make_unique<FakeHaptics>();
        clock = std::make_unique<FakeClock>();
        Haptics::setCurrent(haptics.get());
        Clock::setCurrent(clock.get());
    }
    // The controller goes first, while the fakes are still installed. The global pointers are then
    // cleared, because the next init destroys the old fakes.
    void cleanup()
    {
        canvas.reset();
        Clock::setCurrent(nullptr);
        Haptics::setCurrent(nullptr);
    }

    // Results lie above -180 and up to and including 180: 190 - 360 = -170, 540 - 360 = 180, -539
    // + 360 = -179. Of the two names for a half turn, the positive one is kept.
    void wrapTable_data()
    {
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("180 stays") << 180.0 << 180.0;
        QTest::newRow("-180 becomes 180") << -180.0 << 180.0;
        QTest::newRow("190") << 190.0 << -170.0;
        QTest::newRow("-190") << -190.0 << 170.0;
        QTest::newRow("full turn") << 360.0 << 0.0;
        QTest::newRow("540") << 540.0 << 180.0;
        QTest::newRow("-539") << -539.0 << -179.0;
    }
    void wrapTable()
    {
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(TextArtCanvasController::wrapDegrees(in), out);
    }

    void readoutRoundsHalfAwayFromZero()
    {
        // Rounding half to even would give 44 here.
        QCOMPARE(TextArtCanvasController::angleReadout(44.5), QStringLiteral("45°"));
        QCOMPARE(TextArtCanvasController::angleReadout(-44.5), QStringLiteral("-45°"));
        // This rounds to zero from below, and the minus sign must not survive into the text.
        QCOMPARE(TextArtCanvasController::angleReadout(-0.4), QStringLiteral("0°"));
        QCOMPARE(TextArtCanvasController::angleReadout(180), QStringLiteral("180°"));
    }

    // Successive changes of one two-finger turn of a layer starting at 0°.
    void snapTable_data()
    {
        // Each turn is the total since the gesture began, and stored is the layer's angle after
        // that change. The ticks are counted over the whole gesture; the readout is the one after
        // the last change.
        QTest::addColumn<QList<double>>("turns");
        QTest::addColumn<QList<double>>("stored");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("readout");
        // 178.5 and 179.5 both land on 180, but only arriving there ticks. 176 is 4° away and is
        // stored as it is.
        QTest::newRow("enter 180 once") << QList<double>{178.5, 179.5, 176} << QList<double>{180, 180, 176} << 1
                                        << QStringLiteral("176°");
        // A snapped angle is stored unwrapped: -180 stays -180 here, although wrapDegrees would
        // turn it into 180.
        QTest::newRow("-178 takes the first entry") << QList<double>{-178} << QList<double>{-180} << 1
                                                    << QStringLiteral("-180°");
        QTest::newRow("190 wraps") << QList<double>{190} << QList<double>{-170} << 0 << QStringLiteral("-170°");
        // 100 leaves the snap angle, so coming back at 91 ticks a second time.
        QTest::newRow("leave and re-enter") << QList<double>{90, 100, 91} << QList<double>{90, 100, 90} << 2
                                            << QStringLiteral("90°");
        // 47.7 is 2.7° from 45 and snaps, while 47.81 is 2.81° away and does not. The limit lies
        // between the two.
        QTest::newRow("just inside, then out") << QList<double>{47.7, 47.81} << QList<double>{45, 47.81} << 1
                                       << QStringLiteral("48°");
    }
    void snapTable()
    {
        QFETCH(QList<double>, turns);
        QFETCH(QList<double>, stored);
        QFETCH(int, ticks);
        QFETCH(QString, readout);
        start({layerAt(0.5, 0.5)});
        const QString id = idOf(at(0));
        for (int i = 0; i < turns.size(); ++i) {
            canvas->rotateLayer(id, turns[i]);
            QCOMPARE(at(0).rotationDegrees, stored[i]);
        }
        QCOMPARE(count(haptics->played(), HapticFeedback::Selection), ticks);
        QCOMPARE(canvas->angleText(), readout);
        // Ending the turn clears both the readout and the remembered snap angle, so neither
        // carries over into the next turn.
        canvas->endRotate(id);
        QVERIFY(canvas->angleText().isEmpty());
        QVERIFY(!canvas->lastSnappedCardinal());
    }

    // Positions are kept within 0.04 and 0.96, and an axis snaps to 0.5 when it comes closer than
    // 0.022. Each axis is judged by itself, so one can snap while the other moves freely.
    void dragClamps_data()
    {
        QTest::addColumn<QPointF>("stored");
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<QPointF>("written");
        QTest::addColumn<bool>("snapX");
        QTest::addColumn<bool>("snapY");
        // Even a drag of zero length applies the clamp. A layer loaded outside the limits is
        // pulled in as soon as it is dragged.
        QTest::newRow("clamped low on the first change") << QPointF(0.01, 0.01) << QPointF(0, 0) << QPointF(0.04, 0.04)
                                                         << false << false;
        QTest::newRow("clamped high") << QPointF(0.9, 0.9) << QPointF(500, 500) << QPointF(0.96, 0.96) << false << false;
        // 0.3 + 0.221 = 0.521 is 0.021 from the centre and snaps; the next row ends at 0.522,
        // exactly on the limit, and stays.
        QTest::newRow("snaps x within 0.022") << QPointF(0.3, 0.3) << QPointF(221, 0) << QPointF(0.5, 0.3) << true << false;
        QTest::newRow("0.022 itself does not snap") << QPointF(0.3, 0.3) << QPointF(0, 222) << QPointF(0.3, 0.522)
                                                    << false << false;
        QTest::newRow("both axes") << QPointF(0.45, 0.55) << QPointF(40, -40) << QPointF(0.5, 0.5) << true << true;
    }
    void dragClamps()
    {
        QFETCH(QPointF, stored);
        QFETCH(QPointF, translation);
        QFETCH(QPointF, written);
        QFETCH(bool, snapX);
        QFETCH(bool, snapY);
        start({layerAt(stored.x(), stored.y())});
        const QString id = idOf(at(0));
        canvas->dragLayer(id, translation.x(), translation.y());
        QVERIFY(qAbs(at(0).normalizedX - written.x()) < 1e-9);
        QVERIFY(qAbs(at(0).normalizedY - written.y()) < 1e-9);
        QCOMPARE(canvas->isSnappedX(), snapX);
        QCOMPARE(canvas->isSnappedY(), snapY);
        // No tap came before, so it is the drag that selected the layer.
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
        canvas->endDrag(id);
        QVERIFY(!canvas->isSnappedX() && !canvas->isSnappedY());
    }

    void dragMeasuresFromItsStart()
    {
        start({layerAt(0.2, 0.2)});
        const QString id = idOf(at(0));
        canvas->dragLayer(id, 100, 0);
        // Both translations count from the same start: 0.2 + 0.150 = 0.35. Adding them up would
        // give 0.45.
        canvas->dragLayer(id, 150, 0);
        QVERIFY(qFuzzyCompare(at(0).normalizedX, 0.35));
        canvas->endDrag(id);
        // After the end call the start is the stored 0.35, so 10 points lead to 0.36.
        canvas->dragLayer(id, 10, 0);
        QVERIFY(qFuzzyCompare(at(0).normalizedX, 0.36));
    }

    void pinchClamps_data()
    {
        QTest::addColumn<double>("startScale");
        QTest::addColumn<QList<double>>("magnifications");
        QTest::addColumn<double>("scale");
        QTest::newRow("10 gives 3.5") << 1.0 << QList<double>{10} << 3.5;
        QTest::newRow("0.01 gives 0.35") << 1.0 << QList<double>{0.01} << 0.35;
        // 1.2 × 1.5 = 1.8. Building on the previous change would give 2.4 × 1.5 = 3.6, cut to 3.5.
        QTest::newRow("from the start, not the last change") << 1.2 << QList<double>{2, 1.5} << 1.8;
    }
    void pinchClamps()
    {
        QFETCH(double, startScale);
        QFETCH(QList<double>, magnifications);
        QFETCH(double, scale);
        TextArtLayer layer = layerAt(0.5, 0.5);
        layer.scale = startScale;
        start({layer});
        // No end call comes between the changes, so all of them belong to one pinch.
        for (double m : magnifications)
            canvas->pinchLayer(idOf(at(0)), m);
        QVERIFY(qFuzzyCompare(at(0).scale, scale));
    }

    // The scale handle measures from the press (at least 18 points) and the scale the drag began
    // with, never from the previous change.
    void scaleHandleFromStartSnapshot()
    {
        start({layerAt(0.5, 0.5)});
        const QString id = idOf(at(0));
        // The layer's centre is at (500, 500), and the first call of a drag fixes the press
        // distance that later calls are divided by.
        canvas->scaleHandle(id, 505, 500); // 5 points: counts as 18
        // 36 points from the centre over the counted 18 gives a factor of 2; the 27 points further
        // down give 1.5.
        canvas->scaleHandle(id, 536, 500);
        QVERIFY(qFuzzyCompare(at(0).scale, 2.0));
        canvas->scaleHandle(id, 527, 500);
        QVERIFY(qFuzzyCompare(at(0).scale, 1.5));
        canvas->scaleHandle(id, 502, 500); // ratio 1/9: factor 0.25 at most
        QVERIFY(qFuzzyCompare(at(0).scale, 0.35));
        canvas->endScaleHandle(id);

        // A new drag begins at the stored scale 0.35 with a press 40 points out. The next call
        // gives 500 / 40 = 12.5, and 0.35 × 12.5 = 4.375 is cut to 3.5.
        canvas->scaleHandle(id, 500, 540);
        canvas->scaleHandle(id, 500, 1000);
        QCOMPARE(at(0).scale, 3.5);
    }

    void rotateHandleAccumulatesTurns()
    {
        TextArtLayer layer = layerAt(0.5, 0.5);
        layer.rotationDegrees = 10;
        start({layer});
        const QString id = idOf(at(0));
        const QPointF c(500, 500);
        // Puts the pointer 100 points from the centre at the given angle. The lambda hides the
        // member function of the same name, which is why the checks below write this->at.
        const auto at = [&](double degrees) {
            const double rad = degrees / 57.29577951308232;
            canvas->rotateHandle(id, c.x() + 100 * std::cos(rad), c.y() + 100 * std::sin(rad));
        };
        at(0);
        at(60);
        at(120);
        QVERIFY(qAbs(this->at(0).rotationDegrees - 130) < 1e-9);
        // 10 + 170 is exactly 180, and it stays positive. The next pointer angle, -150, counts as
        // a step of +40 from 170, not as -320, which brings the total turn to 210.
        at(170);
        QCOMPARE(this->at(0).rotationDegrees, 180.0); // 180 snapped
        at(-150); // past the half turn: 10 + 210 wraps to -140
        QVERIFY(qAbs(this->at(0).rotationDegrees + 140) < 1e-9);
        QCOMPARE(canvas->angleText(), QStringLiteral("-140°"));
        canvas->endRotateHandle(id);
        QVERIFY(canvas->angleText().isEmpty());
    }

    void deleteSelectsTheLastLeft()
    {
        start({layerAt(0.2, 0.2), layerAt(0.4, 0.4), layerAt(0.6, 0.6)});
        // Copies, because the deletion shifts the indexes and the ids are still needed afterwards.
        const TextArtLayer middle = at(1);
        const TextArtLayer last = at(2);
        tap(middle);
        canvas->deleteLayer(idOf(middle));
        QCOMPARE(canvas->layers().size(), 2);
        QCOMPARE(canvas->selectedLayerID(), last.id);
        QVERIFY(!canvas->selectedLayerIDs().contains(middle.id));

        start({layerAt(0.5, 0.5)});
        tap(at(0));
        canvas->deleteLayer(idOf(at(0)));
        QVERIFY(canvas->layers().isEmpty());
        QVERIFY(!canvas->selectedLayerID());

        // Deleting a layer that is not the primary keeps the primary.
        start({layerAt(0.2, 0.2), layerAt(0.4, 0.4)});
        tap(at(0));
        canvas->deleteLayer(idOf(at(1)));
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
    }

    void duplicateOffsetsAndUngroups()
    {
        // Close enough to the edge that the copy's offset is cut at 0.9 on both axes. That limit
        // is tighter than the 0.96 of a drag.
        TextArtLayer source = layerAt(0.88, 0.87);
        source.groupId = QUuid::createUuid();
        source.rotationDegrees = 30;
        start({source});
        canvas->duplicateLayer(idOf(source));
        QCOMPARE(canvas->layers().size(), 2);
        const TextArtLayer &copy = at(1);
        QVERIFY(copy.id != source.id);
        QCOMPARE(copy.normalizedX, 0.9);
        QCOMPARE(copy.normalizedY, 0.9);
        // The copy of a single layer leaves the group its source belongs to, while rotation and
        // text are carried over.
        QVERIFY(!copy.groupId);
        QCOMPARE(copy.rotationDegrees, 30.0);
        QCOMPARE(copy.text, source.text);
        QCOMPARE(canvas->selectedLayerID(), copy.id);
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{copy.id});
        QCOMPARE(count(haptics->played(), HapticFeedback::Selection), 1);
    }

    void multiSelectBlocksTransformsAndTogglesMembers()
    {
        start({layerAt(0.2, 0.2), layerAt(0.4, 0.4), layerAt(0.6, 0.6)});
        const TextArtLayer a = at(0), b = at(1), c = at(2);
        QSignalSpy edits(canvas.get(), &TextArtCanvasController::editLayerTextRequested);
        canvas->longPressLayer(idOf(c));
        QVERIFY(canvas->isMultiSelectMode());
        QCOMPARE(canvas->selectedLayerID(), c.id);

        // While multi-select is on, drags, pinches, turns, both handles and double taps must leave
        // the layers as they are and request no text edit.
        const QList<TextArtLayer> before = canvas->layers();
        canvas->dragLayer(idOf(c), 120, 80);
        canvas->pinchLayer(idOf(c), 2);
        canvas->rotateLayer(idOf(c), 45);
        canvas->rotateHandle(idOf(c), 0, 0);
        canvas->scaleHandle(idOf(c), 0, 0);
        canvas->doubleTapLayer(idOf(c));
        QCOMPARE(canvas->layers(), before);
        QCOMPARE(edits.count(), 0);
        QVERIFY(!canvas->groupBoxShown());

        // Taps now add or remove a layer, and a layer just added becomes the primary.
        tap(a);
        tap(b);
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{a.id, b.id, c.id}));
        QCOMPARE(canvas->selectedLayerID(), b.id);
        // Removing the primary moves it to the first remaining member in layer order.
        tap(b);
        QCOMPARE(canvas->selectedLayerID(), a.id);
        tap(a);
        QCOMPARE(canvas->selectedLayerID(), c.id);
        // Emptying the selection does not leave multi-select mode; the tap on the bare canvas
        // below does.
        tap(c);
        QVERIFY(!canvas->selectedLayerID());
        QVERIFY(canvas->selectedLayerIDs().isEmpty());
        QVERIFY(canvas->isMultiSelectMode());

        tap(a);
        canvas->tapCanvas();
        QVERIFY(!canvas->isMultiSelectMode());
        QVERIFY(!canvas->selectedLayerID());
        QVERIFY(canvas->selectedLayerIDs().isEmpty());
    }

    void doubleTapWinsOverSingleTap()
    {
        TextArtLayer logo = layerAt(0.7, 0.7);
        logo.kind = CanvasLayerKind::logoDecoration;
        TextArtLayer other = layerAt(0.3, 0.3);
        start({layerAt(0.5, 0.5), logo, other});
        // Gives the multi-selection a known content, so that a single tap running by mistake would
        // show as a change.
        tap(at(2));
        QSignalSpy edits(canvas.get(), &TextArtCanvasController::editLayerTextRequested);
        canvas->tapLayer(idOf(at(0)));
        canvas->doubleTapLayer(idOf(at(0)));
        clock->advance(1000);
        // The primary and the multi-selection are separate state: a double tap moves the first and
        // leaves the second alone.
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
        // The single tap never ran: the multi-selection is left as it was.
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{at(2).id});
        QCOMPARE(edits.count(), 1);
        QCOMPARE(edits.at(0).at(0).toString(), idOf(at(0)));

        // A logo layer is selected by a double tap but has no text editor to open, so the signal
        // count stays at 1.
        canvas->doubleTapLayer(idOf(at(1)));
        QCOMPARE(canvas->selectedLayerID(), at(1).id);
        QCOMPARE(edits.count(), 1);
    }

    void tapOnMemberSelectsItsGroup()
    {
        QList<TextArtLayer> layers = group(3, 0.3);
        layers.append(layerAt(0.8, 0.8));
        start(layers);
        tap(at(1));
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{at(0).id, at(1).id, at(2).id}));
        QVERIFY(canvas->groupBoxShown());
        QCOMPARE(canvas->groupMemberCount(), 3);
        TextArtLayerListModel *model = canvas->layerModel();
        for (int i = 0; i < 4; ++i) {
            const QModelIndex row = model->index(i);
            // While the group box is up, no layer is marked as selected by itself. The member
            // frame goes to the tapped member, which is the primary.
            QVERIFY(!row.data(TextArtLayerListModel::IsSelectedRole).toBool());
            QCOMPARE(row.data(TextArtLayerListModel::ShowsMemberFrameRole).toBool(), i == 1);
        }
        // The box covers the members' bounds plus 10 points each side.
        const auto bounds = GroupTransformEngine::computeBounds(layers.mid(0, 3), kCanvas, DloLanguage::en);
        QCOMPARE(canvas->groupBox().center(), bounds.center);
        // 10 points on both sides add 20 to the width, and 44 is the least the box may be.
        QCOMPARE(canvas->groupBox().width(), std::max(bounds.rect.width() + 20, 44.0));

        tap(at(3));
        QVERIFY(!canvas->groupBoxShown());
        QVERIFY(model->index(3).data(TextArtLayerListModel::IsSelectedRole).toBool());
    }

    void oneMemberGroupActsAsSingleLayer()
    {
        TextArtLayer lone = layerAt(0.3, 0.3);
        lone.groupId = QUuid::createUuid();
        start({lone, layerAt(0.7, 0.7)});
        tap(at(0));
        QVERIFY(!canvas->groupBoxShown());
        QVERIFY(canvas->layerModel()->index(0).data(TextArtLayerListModel::IsSelectedRole).toBool());
        const QString id = idOf(at(0));
        canvas->dragLayer(id, 100, 0);
        QVERIFY(qFuzzyCompare(at(0).normalizedX, 0.4));
        canvas->pinchLayer(id, 2);
        QCOMPARE(at(0).scale, 2.0);
        // A group shows 200° for the same turn, as groupTwoFingerTurnIsNotWrapped checks.
        canvas->rotateLayer(id, 200); // a single layer shows its wrapped angle
        QCOMPARE(at(0).rotationDegrees, -160.0);
        QCOMPARE(canvas->angleText(), QStringLiteral("-160°"));
        QCOMPARE(at(1).normalizedX, 0.7);
    }

    void groupDragSelectsAndSnapsThePivot()
    {
        QList<TextArtLayer> layers = group(2, 0.2);
        layers.append(layerAt(0.8, 0.8));
        start(layers);
        // Worked out here to learn where the group's pivot is, so the drag can be aimed at the
        // centre line.
        const auto snap = GroupTransformEngine::makeSnapshot(*at(0).groupId, layers, kCanvas, DloLanguage::en);
        QVERIFY(snap);
        // An unselected member: the whole group gets selected on the first change.
        const double towardsCentre = 500 - snap->pivotPt.x() - 15; // within 22 points of the line
        // Brings the pivot to 485, and the snap adds the missing 15 points to the whole group. The
        // second member is dragged, yet the first one becomes the primary.
        canvas->dragLayer(idOf(at(1)), towardsCentre, 0);
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{at(0).id, at(1).id}));
        QVERIFY(canvas->isSnappedX());
        const auto moved = GroupTransformEngine::computeBounds(canvas->layers().mid(0, 2), kCanvas, DloLanguage::en);
        QVERIFY(qAbs(moved.center.x() - 500) < 1e-6);
        QCOMPARE(at(2).normalizedX, 0.8);
        canvas->endDrag(idOf(at(1)));

        // A selected member keeps the primary.
        canvas->setSelectedLayerID(at(1).id);
        canvas->dragLayer(idOf(at(0)), 0, 60);
        QCOMPARE(canvas->selectedLayerID(), at(1).id);
        canvas->endDrag(idOf(at(0)));
    }

    void groupTwoFingerTurnIsNotWrapped()
    {
        start(group(2, 0.4));
        tap(at(0));
        const QList<TextArtLayer> before = canvas->layers();
        canvas->rotateLayer(idOf(at(0)), 200);
        // The readout follows the turn of the group as a whole, while each member's own angle is
        // stored wrapped: 200 - 360 = -160.
        QCOMPARE(canvas->angleText(), QStringLiteral("200°"));
        QCOMPARE(at(0).rotationDegrees, -160.0);
        // Each change starts again from the snapshot.
        canvas->rotateLayer(idOf(at(0)), 10);
        QVERIFY(qAbs(at(0).rotationDegrees - 10) < 1e-9);
        // The turn is still open and the pinch comes through the other member. Both work on the
        // group together, so the scale changes while the angle of 10° is kept.
        canvas->pinchLayer(idOf(at(1)), 1.5);
        QVERIFY(qAbs(at(0).scale - 1.5) < 1e-9);
        QVERIFY(qAbs(at(0).rotationDegrees - 10) < 1e-9);
        canvas->endRotate(idOf(at(0)));
        canvas->endPinch(idOf(at(1)));
        QVERIFY(canvas->angleText().isEmpty());
        Q_UNUSED(before);
    }

    void groupHandlesMeasureFromTheirGrab()
    {
        start(group(2, 0.45));
        tap(at(0));
        const auto snap = GroupTransformEngine::makeSnapshot(*at(0).groupId, canvas->layers(), kCanvas, DloLanguage::en);
        // Also used for the second group below, whose members stand at the same places.
        const QPointF pivot = snap->pivotPt;
        // The first call only records the grab, 40 points out. The following ones give 80 / 40 = 2
        // and 60 / 40 = 1.5, each applied to the scale at the grab.
        canvas->groupScaleHandle(pivot.x() + 40, pivot.y());
        canvas->groupScaleHandle(pivot.x() + 80, pivot.y());
        QVERIFY(qAbs(at(0).scale - 2) < 1e-9);
        canvas->groupScaleHandle(pivot.x() + 60, pivot.y());
        QVERIFY(qAbs(at(0).scale - 1.5) < 1e-9);
        canvas->groupScaleHandle(pivot.x(), pivot.y());
        QVERIFY(qAbs(at(0).scale - 0.35) < 1e-9); // factor 0.25, then the member's minimum
        canvas->endGroupScaleHandle();

        // Grabbed 10 points from the pivot: the start counts as 24 points.
        start(group(2, 0.45));
        tap(at(0));
        canvas->groupScaleHandle(pivot.x() + 10, pivot.y());
        // 36 / 24 = 1.5; dividing by the real 10 points would give 3.6.
        canvas->groupScaleHandle(pivot.x() + 36, pivot.y());
        QVERIFY(qAbs(at(0).scale - 1.5) < 1e-9);
        canvas->endGroupScaleHandle();

        // A little more than a quarter turn gives exactly 90° and reads 90°.
        const auto turn = [&](double degrees) {
            const double rad = degrees / 57.29577951308232;
            canvas->groupRotateHandle(pivot.x() + 100 * std::cos(rad), pivot.y() + 100 * std::sin(rad));
        };
        turn(0);
        turn(45);
        // 2.5° past the quarter turn is still within snapping distance.
        turn(92.5);
        QCOMPARE(canvas->angleText(), QStringLiteral("90°"));
        QVERIFY(qAbs(at(0).rotationDegrees - 90) < 1e-9);
        canvas->endGroupRotateHandle();
        QVERIFY(canvas->angleText().isEmpty());
    }

    void groupDeleteAndDuplicate()
    {
        QList<TextArtLayer> layers = group(3, 0.3);
        layers.prepend(layerAt(0.8, 0.2));
        start(layers);
        tap(at(2));
        // The layer outside the group is at index 0, the originals at 1 to 3, and the copies are
        // appended as 4 to 6 in the same order. Hence i - 3 below.
        canvas->duplicateGroup();
        QCOMPARE(canvas->layers().size(), 7);
        const QUuid copyGroup = *at(4).groupId;
        // The copies share a new group id; with the old one they would join the originals in a
        // single group of six.
        QVERIFY(copyGroup != *at(1).groupId);
        for (int i = 4; i < 7; ++i) {
            QCOMPARE(at(i).groupId, copyGroup);
            QVERIFY(qFuzzyCompare(at(i).normalizedX, std::min(at(i - 3).normalizedX + 0.04, 0.9)));
            QVERIFY(qFuzzyCompare(at(i).normalizedY, 0.55));
        }
        QCOMPARE(canvas->selectedLayerID(), at(4).id);
        QCOMPARE(canvas->selectedLayerIDs(), (QSet<QUuid>{at(4).id, at(5).id, at(6).id}));
        QCOMPARE(canvas->groupMemberCount(), 3);

        const QUuid lastOriginal = at(3).id;
        canvas->deleteGroup();
        QCOMPARE(canvas->layers().size(), 4);
        QCOMPARE(canvas->selectedLayerID(), lastOriginal);
        // The set holds one layer only, yet the box is shown and the next deleteGroup removes all
        // three originals: both go by the primary's group, not by the set.
        QCOMPARE(canvas->selectedLayerIDs(), QSet<QUuid>{lastOriginal});
        QVERIFY(canvas->groupBoxShown()); // the last left is a member of the first group
        canvas->deleteGroup();
        QCOMPARE(canvas->layers().size(), 1);
        QCOMPARE(canvas->selectedLayerID(), at(0).id);
        QVERIFY(!canvas->groupBoxShown());
    }

    void tinyGroupBoxHasItsMinimum()
    {
        QList<TextArtLayer> layers = group(2, 0.5);
        for (TextArtLayer &layer : layers) {
            layer.text = QStringLiteral(" "); // not drawable: 60 × 32 units, tiny on a small canvas
            layer.normalizedX = 0.5;
        }
        // Built by hand because start uses the large canvas. Here 60 units are 60 × 40 / 360 = 6.7
        // points, and with 20 points of margin the box would be 26.7 wide without its minimum of
        // 44.
        canvas = std::make_unique<TextArtCanvasController>();
        canvas->setCanvasSize(QSizeF(40, 40));
        canvas->setLayers(layers);
        tap(at(0));
        QVERIFY(canvas->groupBoxShown());
        QVERIFY(canvas->groupBox().width() >= 44 && canvas->groupBox().height() >= 36);
    }

    void notInteractiveIgnoresEverything()
    {
        QList<TextArtLayer> layers = group(2, 0.3);
        start(layers);
        canvas->setSelectedLayerID(at(0).id);
        canvas->setMultiSelectMode(false);
        QVERIFY(canvas->groupBoxShown());
        canvas->setInteractive(false);
        QVERIFY(!canvas->groupBoxShown());
        // Created after interaction was switched off, so a signal sent by the switch itself would
        // not be counted.
        QSignalSpy selection(canvas.get(), &TextArtCanvasController::selectionChanged);
        tap(at(1));
        canvas->longPressLayer(idOf(at(1)));
        canvas->tapCanvas();
        canvas->dragLayer(idOf(at(1)), 50, 50);
        QCOMPARE(selection.count(), 0);
        QCOMPARE(canvas->layers(), layers);
        for (int i = 0; i < 2; ++i) {
            const QModelIndex row = canvas->layerModel()->index(i);
            QVERIFY(!row.data(TextArtLayerListModel::IsSelectedRole).toBool());
            QVERIFY(!row.data(TextArtLayerListModel::ShowsMemberFrameRole).toBool());
        }
    }

    // Gestures move cached pictures; only crossing the raster-scale threshold asks for a new one.
    void gesturesDoNotReRasterise()
    {
        // A layer with empty text has no picture, so its badge source stays empty.
        TextArtLayer blank = layerAt(0.6, 0.6, QString());
        start({layerAt(0.3, 0.3), blank});
        TextArtLayerListModel *model = canvas->layerModel();
        QVERIFY(!model->index(0).data(TextArtLayerListModel::BadgeSourceRole).toString().isEmpty());
        QVERIFY(model->index(1).data(TextArtLayerListModel::BadgeSourceRole).toString().isEmpty());
        // An undrawable layer still has its 60 × 32 unit hit area.
        const qreal unit = kCanvas.width() / 360;
        QCOMPARE(model->index(1).data(TextArtLayerListModel::HitWidthRole).toReal(), 60 * unit);

        const QString id = idOf(at(0));
        const QString source = model->index(0).data(TextArtLayerListModel::BadgeSourceRole).toString();
        // Requests are compared with this starting count, since loading the layers may already
        // have asked for pictures.
        const int requests = model->badgeRequests();
        for (int i = 1; i <= 10; ++i)
            canvas->dragLayer(id, 10 * i, 5 * i);
        canvas->endDrag(id);
        for (int i = 1; i <= 10; ++i)
            canvas->rotateLayer(id, 7 * i);
        canvas->endRotate(id);
        // There is no end call between these pinches, so each factor applies to scale 1. Up to 1.8
        // the first picture is kept, and 1.9 asks for a larger one.
        canvas->pinchLayer(id, 1.5);
        canvas->pinchLayer(id, 1.8);
        QCOMPARE(model->badgeRequests(), requests);
        QCOMPARE(model->index(0).data(TextArtLayerListModel::BadgeSourceRole).toString(), source);
        canvas->pinchLayer(id, 1.9);
        // The picture requested at 1.9 also serves 2.5 and 3; going back to 1 below asks once
        // more.
        canvas->pinchLayer(id, 2.5);
        canvas->pinchLayer(id, 3);
        QCOMPARE(model->badgeRequests(), requests + 1);
        QVERIFY(model->index(0).data(TextArtLayerListModel::BadgeSourceRole).toString() != source);
        canvas->pinchLayer(id, 1);
        QCOMPARE(model->badgeRequests(), requests + 2);
        QCOMPARE(model->index(0).data(TextArtLayerListModel::CenterXRole).toReal(),
                 kCanvas.width() * at(0).normalizedX);

        // A new text does ask again; a layer that goes away withdraws its picture.
        QList<TextArtLayer> edited = canvas->layers();
        edited[0].text = QStringLiteral("New");
        // The count is static, so only the difference counts. It is taken before the text changes:
        // the new picture must replace the old one, not add to it, for the deletion to end one
        // lower.
        const int published = TextArtBadgeImageProvider::publishedCount();
        canvas->setLayers(edited);
        QCOMPARE(model->badgeRequests(), requests + 3);
        canvas->deleteLayer(id);
        QCOMPARE(TextArtBadgeImageProvider::publishedCount(), published - 1);
    }
};

RUDIRU_TEST(CanvasControllerTest);

#include "tst_canvascontroller.moc"
