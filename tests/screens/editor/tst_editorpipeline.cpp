/*
 * These tests drive the photo editor's controller without a window, on a fake engine that logs its
 * calls and a runner that holds jobs until told to run them. An edit goes into the store or the
 * controller, the controller queues jobs, and each job's result comes back to it as an event on
 * the test's thread. Running a job and delivering its result are therefore separate steps, and
 * several tests put an edit between the two. Call counts show what was made again and what was
 * reused; a few tests check sizes and placement directly.
 */
#include "RudiruTest.h"
#include "support/TestData.h"

#include "EditorFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

QByteArray pngBytes(int w, int h)
{
    return TestData::encoded(TestData::filled({w, h}, QColor(10, 20, 30, 128), QImage::Format_RGBA8888));
}

} // namespace

class EditorPipelineTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made anew for every test, so jobs, logged calls and store edits do not carry over; only the
    // folder is shared by the whole class.
    std::unique_ptr<EditorFixture> f;

    AppStateStore &store() { return *f->store; }

    // Brings the opening work to rest, mask, preview and pre-render included, then forgets the
    // logged calls so that later counts cover only the test's own edits. Only the call log is
    // emptied: lists such as exportShown keep what the opening added.
    void settle()
    {
        f->runner->runAll();
        f->engine->calls.clear();
    }
    // Goes through the store, as a panel would; the controller learns of the change from there and
    // queues its own render.
    void setStrength(double value)
    {
        DloRecipe recipe = store().activeRecipe();
        recipe.strength = value;
        store().setActiveRecipe(recipe);
    }

private slots:
    void init()
    {
        f = std::make_unique<EditorFixture>(m_dir.path());
    }
    void cleanup()
    {
        f.reset();
    }

    void burstOfEditsRunsOneChain()
    {
        f->open(EditorBottomTab::autoCrisp);
        // All ten edits arrive before any job runs, so each replaces the render asked for by the
        // one before, and only the last look (strength 59) is graded.
        for (int i = 0; i < 10; ++i)
            setStrength(50 + i);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("gradePreview")), 1);
        // The runner notes each requested pause, which shows that both the preview and the
        // pre-render waited for the edits to settle.
        QVERIFY(f->runner->sleeps.contains(PhotoEditorController::kRenderSettleMs));
        QVERIFY(f->runner->sleeps.contains(PhotoEditorController::kPrewarmSettleMs));
        QVERIFY(!f->editor->photoImage().isNull());
    }

    void subjectMoveComposesOnly()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        settle();
        // A moved subject needs neither a new grade, nor a new cut-out, nor new studio layers: the
        // kept ones are put together once more. 780x780 is the preview canvas at 1:1.
        editor.dragCutout(30, 0);
        QVERIFY(editor.interactingCutout());
        editor.endDragCutout();
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("gradePreview")), 0);
        QCOMPARE(f->engine->count(QStringLiteral("extractCutout")), 0);
        QCOMPARE(f->engine->count(QStringLiteral("prepareStudio:780x780")), 0);
        QCOMPARE(f->engine->count(QStringLiteral("composite:780x780")), 1);
        QVERIFY(!editor.interactingCutout());
    }

    // A cancelled job's settle pause ends at once, so its worker is free for the next render.
    void cancelledSleepEndsEarly()
    {
        ThreadPoolTaskRunner runner;
        std::atomic_bool cancelled{false};
        QElapsedTimer timer;
        timer.start();
        std::thread canceller([&] {
            QThread::msleep(20);
            cancelled = true;
        });
        // This is the real runner, sleeping on the test's own thread. The pause is two minutes and
        // the flag is set after about 20 ms; the 60 second limit is loose so that a slow machine
        // does not fail the test.
        runner.sleepFor(120000, cancelled);
        // The thread holds references to locals of this test and must be joined before they go;
        // destroying a joinable std::thread ends the program.
        canceller.join();
        QVERIFY(timer.elapsed() < 60000);
    }

    // The photo keeps the store's format until a job asks for the engine's; copies share one
    // conversion, and its size is known before it.
    void sourcePhotoConvertsOnce()
    {
        QImage stored(40, 30, QImage::Format_RGB32);
        stored.fill(Qt::red);
        const EditorSourcePhoto photo(stored);
        // Copied before anything is converted, so the equal cache keys at the end can only come
        // from a conversion that both share. Copying after it would prove less.
        const EditorSourcePhoto copy = photo;
        QCOMPARE(photo.bitmap().format(), QImage::Format_RGB32);
        QCOMPARE(photo.pointSize(), copy.image().pointSize());
        // The first call to image() has already happened in the size check above, so from here on
        // the converted picture is only looked up.
        QCOMPARE(photo.image().bitmap().format(), QImage::Format_RGBA8888_Premultiplied);
        QCOMPARE(photo.image().bitmap().cacheKey(), copy.image().bitmap().cacheKey());
    }

    // A new cut-out is placed from layers made for it, never from the ones kept for the old one.
    void edgeChangeCutsOutAgain()
    {
        f->open(EditorBottomTab::backdrop);
        settle();
        BackdropCompositeConfig config = store().backdropConfig();
        // The edge setting changes the cut-out itself, so unlike a move, which composes only, this
        // makes one of everything: grade, cut-out, studio layers and composite.
        config.edgeShrink += 0.5;
        store().setBackdropConfig(config);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("gradePreview")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("extractCutout")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("prepareStudio:780x780")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("composite:780x780")), 1);
    }

    void tabSwitchWithCutoutGradesNothing()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        settle();
        editor.tapTab(EditorBottomTab::logo);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("gradePreview")), 0);
        QCOMPARE(f->engine->count(QStringLiteral("prepareStudio:780x780")), 0);
        // The new tab gets its composite drawn once from the layers already kept.
        QCOMPARE(f->engine->count(QStringLiteral("composite:780x780")), 1);
        // The pre-render still matches: nothing full-size is made again.
        QCOMPARE(f->engine->count(QStringLiteral("renderGradedStill")), 0);
    }

    void maskMadeOncePerPhoto()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        QVERIFY(editor.extractingMask());
        // Three edits arrive while the mask is still being made. None of them may start a second
        // one, since the mask depends on the photo and not on strength or shape.
        setStrength(30);
        setStrength(31);
        store().setAspectRatio(DloAspectRatio::fourToFive);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("maskSession:preview")), 1);
        QVERIFY(!editor.extractingMask());
        QVERIFY(editor.previewMaskSession().has_value());
        // The last shape set is the one drawn: 4:5 at a long side of 780 is 780 * 4 / 5 = 624
        // wide.
        QVERIFY(f->engine->count(QStringLiteral("composite:624x780")) >= 1);
    }

    // A composite render does not wait inside a job for the mask job: the mask's hand-back
    // starts it, so the two never hold two workers of one pool.
    void compositeRenderStartsFromTheMaskHandBack()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        setStrength(40);
        // One job although an edit was made as well: the render is held back until the mask is
        // there.
        QCOMPARE(int(f->runner->jobs.size()), 1);
        QVERIFY(f->runner->runNext());
        QCOMPARE(f->engine->calls, QStringList{QStringLiteral("maskSession:preview")});
        QVERIFY(f->runner->jobs.empty());
        // runNext does only the worker's half. The mask reaches the controller as a queued event,
        // and handling that event is what queues the render, so the job list is empty before this
        // line and holds one job after it.
        QCoreApplication::processEvents();
        QVERIFY(!editor.extractingMask());
        QCOMPARE(int(f->runner->jobs.size()), 1);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("maskSession:preview")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("composite:780x780")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("gradePreview")), 1);
    }

    // The export's mask session is made once per photo and subject selection.
    void exportMaskSessionPerSelection_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("sessions");
        // The number is how many further export sessions the edit causes. Strength, shape and tab
        // leave the subject as it was; another selection or another photo does not.
        QTest::newRow("strength") << "strength" << 0;
        QTest::newRow("aspect") << "aspect" << 0;
        QTest::newRow("tab") << "tab" << 0;
        QTest::newRow("selection") << "selection" << 1;
        QTest::newRow("photo") << "photo" << 1;
    }
    void exportMaskSessionPerSelection()
    {
        QFETCH(QString, edit);
        QFETCH(int, sessions);
        auto &editor = f->open(EditorBottomTab::backdrop);
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("maskSession:export")), 1);
        QVERIFY(!editor.prewarmedExportKey().isEmpty());
        // The session made on opening was checked above; clearing the log leaves only those made
        // by the edit.
        f->engine->calls.clear();
        if (edit == u"strength") {
            setStrength(20);
        } else if (edit == u"aspect") {
            store().setAspectRatio(DloAspectRatio::fourToFive);
        } else if (edit == u"tab") {
            editor.tapTab(EditorBottomTab::filters);
        } else if (edit == u"selection") {
            CutoutMaskSession toggled = *editor.previewMaskSession();
            // The fake engine answers a tap with toggleResult. It is a copy of the current session
            // that differs only in its selection, so nothing else can account for a new export
            // session.
            toggled.selectedInstances = {1, 2};
            f->engine->toggleResult = toggled;
            editor.setCanvasSize({400, 400});
            // The subject measures 30 by 20, half of the 60 by 40 photo each way. Tapping the
            // centre of its drawn box is sure to hit it.
            const QRectF placed = PhotoEditorController::liveCutoutPlacement({400, 400}, {30, 20}, {0, 0}, 1, false);
            editor.tapCutout(placed.center().x(), placed.center().y());
        } else {
            store().setCurrentEditingImage(solidImage(50, 50).bitmap());
            store().setCurrentEditingImageID(QStringLiteral("photo-B"));
        }
        f->runner->runAll();
        QCOMPARE(f->engine->count(QStringLiteral("maskSession:export")), sessions);
        // Whatever was edited, the pre-render has caught up: its key is the one a save would ask
        // for now.
        QCOMPARE(editor.prewarmedExportKey(), editor.baseExportKey());
    }

    // Six tab switches, each arriving while the pre-render is still finding the subject at export
    // size, make one export session: the finder runs once for the preview and once for the export.
    void tabSwitchesDuringThePreRenderFindTheSubjectOnce()
    {
        // A map of 6 by 4 cells with one 2 by 2 object, labelled 1. The compositor built on it
        // does the real work behind the fake engine, which lets the finder's own runs be counted.
        const FakeSubjectSegmenter finder(FakeSubjectSegmenter::mapFromRows({"......", "..11..", "..11..", "......"}));
        const ProductCutoutCompositor compositor(&finder);
        f->engine->compositor = &compositor;
        auto &editor = f->open(EditorBottomTab::backdrop);
        const EditorBottomTab tabs[] = {EditorBottomTab::logo, EditorBottomTab::filters, EditorBottomTab::textArt,
                                        EditorBottomTab::clean, EditorBottomTab::autoCrisp, EditorBottomTab::backdrop};
        int switched = 0;
        // Runs inside the job, just after the export session is made and before the rest of the
        // pre-render, so each switch makes the running pre-render out of date at its most costly
        // point.
        f->engine->afterExportSession = [&] {
            if (switched < 6)
                editor.tapTab(tabs[switched++]);
        };
        f->runner->runAll();
        // A kept session is not made again, so the hook may fire fewer than six times. The
        // switches left over are made here one by one, and all six happen either way.
        while (switched < 6) {
            editor.tapTab(tabs[switched++]);
            f->runner->runAll();
        }
        QCOMPARE(finder.findCalls.load(), 2);
        QCOMPARE(editor.prewarmedExportKey(), editor.baseExportKey());
    }

    void staleHandBackIsDropped()
    {
        auto &editor = f->open(EditorBottomTab::autoCrisp);
        QSignalSpy handBacks(&editor, &PhotoEditorController::renderHandedBack);
        // runNext delivers no events, unlike runAll, so this empties the job list and leaves the
        // last result waiting in the event queue.
        while (f->runner->runNext()) {
        }
        // The render of photo A has finished; its hand-back is still queued when the photo changes.
        store().setCurrentEditingImage(solidImage(30, 30).bitmap());
        store().setCurrentEditingImageID(QStringLiteral("photo-B"));
        QCoreApplication::processEvents();
        QCOMPARE(handBacks.count(), 0);
        f->runner->runAll();
        // The one hand-back accepted belongs to photo B, as the 30 by 30 size confirms.
        QCOMPARE(handBacks.count(), 1);
        QCOMPARE(editor.photoImage().size(), QSize(30, 30));
    }

    void canvasSizes_data()
    {
        QTest::addColumn<int>("aspect");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<QSize>("exported");
        // The long side is fixed at 780 or 2400 and the other follows from the shape, rounded to
        // whole pixels: 9:16 gives 780 * 9 / 16 = 438.75, so 439, and 2400 * 9 / 16 = 1350
        // exactly.
        QTest::newRow("1:1") << int(DloAspectRatio::oneToOne) << QSize(780, 780) << QSize(2400, 2400);
        QTest::newRow("3:4") << int(DloAspectRatio::threeToFour) << QSize(585, 780) << QSize(1800, 2400);
        QTest::newRow("4:5") << int(DloAspectRatio::fourToFive) << QSize(624, 780) << QSize(1920, 2400);
        QTest::newRow("9:16") << int(DloAspectRatio::nineToSixteen) << QSize(439, 780) << QSize(1350, 2400);
        QTest::newRow("4:3") << int(DloAspectRatio::fourToThree) << QSize(780, 585) << QSize(2400, 1800);
    }
    void canvasSizes()
    {
        QFETCH(int, aspect);
        QFETCH(QSize, preview);
        QFETCH(QSize, exported);
        QCOMPARE(ProductCutoutCompositor::compositeCanvasSize(780, DloAspectRatio(aspect)), preview);
        QCOMPARE(ProductCutoutCompositor::compositeCanvasSize(2400, DloAspectRatio(aspect)), exported);
    }

    void cardSize_data()
    {
        QTest::addColumn<QSizeF>("room");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<QSizeF>("card");
        // The largest card of the given shape that fits the room, in whole units. At 9:16 in 390
        // by 500 the height decides: 500 * 9 / 16 = 281.25, so 281. No side goes below 60, even
        // when the room is smaller, as in the tiny row.
        QTest::newRow("1:1") << QSizeF(390, 500) << int(DloAspectRatio::oneToOne) << QSizeF(390, 390);
        QTest::newRow("9:16") << QSizeF(390, 500) << int(DloAspectRatio::nineToSixteen) << QSizeF(281, 500);
        QTest::newRow("tiny") << QSizeF(10, 20) << int(DloAspectRatio::oneToOne) << QSizeF(60, 60);
        QTest::newRow("4:3 wide") << QSizeF(1000, 300) << int(DloAspectRatio::fourToThree) << QSizeF(400, 300);
    }
    void cardSize()
    {
        QFETCH(QSizeF, room);
        QFETCH(int, aspect);
        QFETCH(QSizeF, card);
        QCOMPARE(PhotoEditorController::aspectFittedCanvasSize(room, DloAspectRatio(aspect)), card);
    }

    void splitAndLiveLayer()
    {
        // The split stays within 0.08 to 0.92, so neither side of the comparison can shrink to
        // nothing.
        QCOMPARE(PhotoEditorController::clampSplit(-3), 0.08);
        QCOMPARE(PhotoEditorController::clampSplit(0.08), 0.08);
        QCOMPARE(PhotoEditorController::clampSplit(0.5), 0.5);
        QCOMPARE(PhotoEditorController::clampSplit(1.4), 0.92);
        // A 1:20 cut-out is laid out as 1:10; offsets and scale are clamped; it stands on the floor.
        const QRectF thin = PhotoEditorController::liveCutoutPlacement({400, 400}, {10, 200}, {0.9, 0}, 3, false);
        // With scale 3 held to 1.45, the height is 0.66 * 400 * 1.45 = 382.8 and the width a tenth
        // of that, 38.28. The offset 0.9 is held to 0.35, which puts the centre at 200 + 140 =
        // 340, and the bottom edge rests at 0.785 * 400 = 314.
        QCOMPARE(thin.height(), 0.66 * 400 * 1.45);
        QCOMPARE(thin.width(), 0.66 * 400 * 0.1 * 1.45);
        QCOMPARE(thin.center().x(), 200 + 0.35 * 400);
        QCOMPARE(thin.bottom(), 0.785 * 400);
        // With the last argument true the floor is left out and the subject sits in the middle of
        // the canvas.
        const QRectF centred = PhotoEditorController::liveCutoutPlacement({400, 400}, {100, 100}, {0, 0}, 1, true);
        QCOMPARE(centred.center(), QPointF(200, 200));
    }

    void tabsAndTitles()
    {
        auto &editor = f->open(EditorBottomTab::clean);
        QVERIFY(!editor.compositeEnabled());
        editor.setSpotCleanMode(true);
        // Tapping the tab already open keeps spot cleaning on; only moving to another tab ends it.
        editor.tapTab(EditorBottomTab::clean);
        QVERIFY(editor.spotCleanMode());
        editor.tapTab(EditorBottomTab::autoCrisp);
        QVERIFY(!editor.spotCleanMode());
        QCOMPARE(editor.panelHeightLimit(), 240.0);
        editor.tapTab(EditorBottomTab::backdrop);
        QVERIFY(editor.compositeEnabled());
        QCOMPARE(editor.headerTitle(), QStringLiteral("Backdrop Studio"));
        QCOMPARE(editor.panelHeightLimit(), 356.0);
        QCOMPARE(store().editorTab(), EditorBottomTab::backdrop);
        editor.tapTab(EditorBottomTab::filters);
        // The backdrop tab turned compositing on, and it stays on when the user goes elsewhere. A
        // new photo ID, below, is what turns it off.
        QVERIFY(editor.compositeEnabled());
        QCOMPARE(editor.headerTitle(), QStringLiteral("Clean & Crisp"));
        store().setCurrentEditingImageID(QStringLiteral("photo-C"));
        QVERIFY(!editor.compositeEnabled());
    }

    void spotPointsFollowTheCrop()
    {
        // A 3:2 photo shown 1:1: the card's left edge is a sixth into the photo.
        auto &editor = f->open(EditorBottomTab::clean, QSize(60, 40));
        settle();
        editor.setCanvasSize({100, 100});
        editor.setSpotCleanMode(true);
        editor.tapSpotClean(0, 50);
        // Points are kept as fractions of the card and held to its edges: 150 of 100 becomes 1 and
        // -5 becomes 0.
        editor.tapSpotClean(150, -5);
        QCOMPARE(editor.spotCleanPoints(), (QList<QPointF>{{0, 0.5}, {1, 0}}));
        f->runner->runAll();
        QVERIFY(!f->engine->healedPoints.isEmpty());
        const QList<QPointF> healed = f->engine->healedPoints.first();
        QCOMPARE(healed.size(), 2);
        // The square crop of a 60 by 40 photo is 40 wide and starts at x = 10. Card fraction 0 is
        // therefore 10 / 60 of the photo, and card fraction 1 is (10 + 40) / 60. The engine gets
        // photo fractions, while the controller keeps card fractions.
        QCOMPARE(healed[0], QPointF(10.0 / 60, 0.5));
        QCOMPARE(healed[1], QPointF(50.0 / 60, 0));
    }

    void cutoutDragClampsAndSnaps()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        editor.setCanvasSize({200, 200});
        // Distances become fractions of the canvas and are then held to 0.35 either way: 100 / 200
        // = 0.5 gives 0.35, and -500 / 200 = -2.5 gives -0.35.
        editor.dragCutout(100, -500);
        editor.endDragCutout();
        QCOMPARE(store().backdropConfig().subjectOffsetX, 0.35);
        QCOMPARE(store().backdropConfig().subjectOffsetY, -0.35);
        editor.resetCutoutPosition();
        // An axis snaps to the centre while its offset is under 0.03: 4 / 200 = 0.02 and 5.98 /
        // 200 = 0.0299 both snap, but 6 / 200 = 0.03 does not.
        editor.dragCutout(4, 5.98);
        QVERIFY(editor.snappedCenterX());
        QVERIFY(editor.snappedCenterY());
        // A drag reports the whole distance since it began, not the step since the last call.
        // Added together, the two calls would give about 0.06 instead of the 0.03 stored below.
        editor.dragCutout(4, 6);
        QVERIFY(!editor.snappedCenterY());
        editor.endDragCutout();
        QCOMPARE(store().backdropConfig().subjectOffsetX, 0.0);
        QCOMPARE(store().backdropConfig().subjectOffsetY, 0.03);
        // A pinch to twice the size is held to the largest scale, 1.45.
        editor.pinchCutout(2);
        editor.endPinchCutout();
        QCOMPARE(store().backdropConfig().subjectScale, 1.45);
    }

    void cutoutTapMapsThroughPlacement()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        settle();
        editor.setCanvasSize({400, 400});
        CutoutMaskSession toggled = *editor.previewMaskSession();
        toggled.selectedInstances = {1, 2};
        f->engine->toggleResult = toggled;
        // Session bounds 0.25...0.75 of a 3:2 photo: the subject is drawn in the box on the floor.
        const QSizeF subject(0.5 * 60, 0.5 * 40);
        const QRectF placed = PhotoEditorController::liveCutoutPlacement({400, 400}, subject, {0, 0}, 1, false);
        // A quarter of the way across the drawn box is a quarter of the way across the session's
        // bounds: 0.25 + 0.25 * 0.5 = 0.375 of the photo. Halfway down is 0.25 + 0.5 * 0.5 = 0.5.
        editor.tapCutout(placed.left() + placed.width() / 4, placed.center().y());
        f->runner->runAll();
        QCOMPARE(f->engine->toggledAt.size(), 1);
        QCOMPARE(f->engine->toggledAt.first(), QPointF(0.375, 0.5));
        QCOMPARE(editor.previewMaskSession()->selectedInstances, (QSet<int>{1, 2}));
        // Beside the drawn subject lies the rest of the photo at the subject's scale: a tap there
        // reaches an object left out of the cut-out; one beyond the photo's edge reaches nothing.
        editor.tapCutout(placed.right() + placed.width() / 4, placed.center().y());
        f->runner->runAll();
        QCOMPARE(f->engine->toggledAt.size(), 2);
        QCOMPARE(f->engine->toggledAt.last(), QPointF(0.875, 0.5));
        editor.tapCutout(placed.right() + 2 * placed.width(), placed.center().y());
        f->runner->runAll();
        QCOMPARE(f->engine->toggledAt.size(), 2);
        // A result that arrives after the photo changed is dropped.
        editor.tapCutout(placed.center().x(), placed.center().y());
        // Only the worker's half runs; the photo changes before the result is delivered.
        f->runner->runNext();
        store().setCurrentEditingImageID(QStringLiteral("photo-D"));
        QCoreApplication::processEvents();
        // The session already held {1, 2} from the earlier taps, so this also shows that the photo
        // change itself let go of the old session.
        QVERIFY(!editor.previewMaskSession() || editor.previewMaskSession()->selectedInstances != (QSet<int>{1, 2}));
    }

    // The export's session is handed the preview's own, taps included: its labels come from
    // another look and mean nothing to the export's.
    void exportShowsThePreviewsSubjects()
    {
        auto &editor = f->open(EditorBottomTab::backdrop);
        settle();
        // settle leaves this list alone, so it holds the one entry from the pre-render made on
        // opening: the preview's first selection, object 1.
        QCOMPARE(f->engine->exportShown, (QList<std::optional<QSet<int>>>{QSet<int>{1}}));
        editor.setCanvasSize({400, 400});
        CutoutMaskSession toggled = *editor.previewMaskSession();
        toggled.selectedInstances = {2};
        f->engine->toggleResult = toggled;
        editor.tapCutout(200, 200);
        f->runner->runAll();
        QCOMPARE(editor.previewMaskSession()->selectedInstances, QSet<int>{2});
        QCOMPARE(f->engine->exportShown.last(), std::optional<QSet<int>>(QSet<int>{2}));
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(f->engine->exportShown.last(), std::optional<QSet<int>>(QSet<int>{2}));
    }

    // The product code a save stamps and records.
    void productCode_data()
    {
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("raw");
        // The typed text is trimmed before it is compared. Equal to the assigned code, it keeps
        // that code's raw form, 0007; any other text serves as both display and raw form.
        QTest::newRow("assigned, typed equal") << true << " SP-0007 " << "SP-0007" << "0007";
        QTest::newRow("assigned, typed other") << true << "A12" << "A12" << "A12";
        QTest::newRow("none assigned, typed") << false << "B5" << "B5" << "B5";
    }
    void productCode()
    {
        QFETCH(bool, assigned);
        QFETCH(QString, typed);
        QFETCH(QString, display);
        QFETCH(QString, raw);
        // Set before the editor opens, because appearing is when an assigned code is taken up.
        if (assigned)
            store().setCurrentEditingAssignedCode(AssignedProductCode{QStringLiteral("SP-0007"), QStringLiteral("0007")});
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        editor.setStampProductCodeOnSave(true);
        editor.setEditorCustomCodeText(typed);
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(f->engine->records.size(), 1);
        QCOMPARE(f->engine->records[0].codeDisplay, display);
        QCOMPARE(f->engine->records[0].codeRaw, raw);
        // A typed code goes into the record but never becomes the photo's assigned code, so a
        // photo without one still has none.
        QCOMPARE(store().currentEditingAssignedCode().has_value(), assigned);
    }

    void consumedCodeIsKept()
    {
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        const qint64 next = store().productCodeConfig().nextSequence;
        editor.setStampProductCodeOnSave(true);
        // With nothing typed and nothing assigned, the save takes the next code in the sequence
        // and assigns it to the photo.
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(store().productCodeConfig().nextSequence, next + 1);
        QVERIFY(store().currentEditingAssignedCode());
        QCOMPARE(editor.editorCustomCodeText(), store().currentEditingAssignedCode()->display);
        const QString recordID = *store().currentEditingAnnotationID();
        editor.saveEditedPhoto();
        f->runner->runAll();
        // The second save finds that code assigned, so it uses up no further number and writes its
        // record under the same ID.
        QCOMPARE(store().productCodeConfig().nextSequence, next + 1);
        QCOMPARE(f->engine->records.size(), 2);
        QCOMPARE(f->engine->records[1].id, recordID);
        // Stamping off: no code, no record.
        editor.setStampProductCodeOnSave(false);
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(f->engine->records.size(), 2);
    }

    void formatAndToast_data()
    {
        QTest::addColumn<bool>("composite");
        QTest::addColumn<bool>("png");
        QTest::addColumn<QString>("toast");
        QTest::newRow("transparent") << true << true << "Saved Transparent PNG to Photos library";
        // The store still says transparent PNG here, but with compositing off no background is
        // removed, so the photo is saved in its ordinary format with the ordinary message.
        QTest::newRow("composite off") << false << false << "Saved to Photos library (EXIF Preserved)";
    }
    void formatAndToast()
    {
        QFETCH(bool, composite);
        QFETCH(bool, png);
        QFETCH(QString, toast);
        BackdropCompositeConfig b = store().backdropConfig();
        b.sourceType = BackdropSourceType::transparentPNG;
        store().setBackdropConfig(b);
        auto &editor = f->open(EditorBottomTab::logo);
        editor.setCompositeEnabled(composite);
        settle();
        editor.saveEditedPhoto();
        // Set as soon as the save is asked for, before any job runs.
        QVERIFY(editor.saving());
        f->runner->runAll();
        QVERIFY(!editor.saving());
        QCOMPARE(f->engine->savedAsPNG, QList<bool>{png});
        QCOMPARE(store().toastMessage().value_or(QString()), toast);
    }

    void failureToasts_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("toast");
        // A refused permission has its own message; otherwise the detail is appended if there is
        // one, and the plain message is what remains.
        QTest::newRow("denied") << true << QString()
                                << "Unable to save photo — please allow Photos library access in Settings";
        QTest::newRow("detail") << false << "Image encoding failed" << "Failed to save photo: Image encoding failed";
        QTest::newRow("plain") << false << QString() << "Failed to save photo to Photos library";
    }
    void failureToasts()
    {
        QFETCH(bool, denied);
        QFETCH(QString, detail);
        QFETCH(QString, toast);
        // An empty cell becomes a missing detail and not an empty one, so the plain row covers the
        // case where no reason was given.
        f->engine->outcome = {std::nullopt, denied, detail.isEmpty() ? std::nullopt : std::optional(detail)};
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(store().toastMessage().value_or(QString()), toast);
    }

    void recordOrNot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("text") << "Sale" << true;
        // Text made up only of spaces draws nothing and so earns no record. The photo keeps its
        // earlier record ID in both rows: a new record is written under it, and a save without one
        // does not clear it.
        QTest::newRow("spaces only") << "   " << false;
    }
    void recordOrNot()
    {
        QFETCH(QString, text);
        QFETCH(bool, recorded);
        TextArtLayer layer;
        layer.text = text;
        store().setCurrentEditingTextLayers({layer});
        store().setCurrentEditingAnnotationID(QStringLiteral("old-record"));
        auto &editor = f->open(EditorBottomTab::logo);
        editor.setStampProductCodeOnSave(false);
        settle();
        editor.saveEditedPhoto();
        f->runner->runAll();
        QCOMPARE(f->engine->records.size(), recorded ? 1 : 0);
        QCOMPARE(store().currentEditingAnnotationID().value_or(QString()), QStringLiteral("old-record"));
    }

    void preRenderReusedOrNot()
    {
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        QVERIFY(!editor.prewarmedExportKey().isEmpty());
        editor.saveEditedPhoto();
        f->runner->runAll();
        // settle cleared the pre-render's own call from the log, so zero means that the save used
        // the finished picture.
        QCOMPARE(f->engine->count(QStringLiteral("renderGradedStill")), 0);
        // An edit whose render has not yet run: the key no longer matches, the save renders itself.
        setStrength(12);
        editor.saveEditedPhoto();
        f->runner->runAll();
        // At least one, because the pre-render for the new look may render as well.
        QVERIFY(f->engine->count(QStringLiteral("renderGradedStill")) >= 1);
    }

    void saveDuringPreRenderSleep()
    {
        auto &editor = f->open(EditorBottomTab::logo);
        // The preview lands and queues the pre-render, which has not woken up yet.
        while (f->runner->runNext()) {
        }
        QCoreApplication::processEvents();
        QCOMPARE(f->runner->jobs.size(), size_t(1));
        // One job is left, the sleeping pre-render. Whatever is rendered after this line comes
        // from it or from the save.
        f->engine->calls.clear();
        editor.saveEditedPhoto();
        f->runner->runAll();
        // The save does the only full-size render. The pre-render wakes up cancelled, renders
        // nothing and leaves no key behind.
        QCOMPARE(f->engine->count(QStringLiteral("renderGradedStill")), 1);
        QVERIFY(editor.prewarmedExportKey().isEmpty());
    }

    // A render or stamp that fails on the worker is a failed save, told; nothing is recorded, and
    // a failed pre-render only leaves the save to render for itself.
    void failedRenderIsAFailedSave()
    {
        TextArtLayer layer;
        layer.text = QStringLiteral("Sale");
        store().setCurrentEditingTextLayers({layer});
        // Set before the editor opens, so the pre-render fails too and leaves its key empty.
        f->engine->renderRunsOutOfMemory = true;
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        QVERIFY(editor.prewarmedExportKey().isEmpty());
        editor.saveEditedPhoto();
        f->runner->runAll();
        // The save did try to render for itself and stopped there, with nothing passed on to the
        // photo library.
        QCOMPARE(f->engine->count(QStringLiteral("renderGradedStill")), 1);
        QCOMPARE(f->engine->count(QStringLiteral("saveToLibrary")), 0);
        QVERIFY(f->engine->records.isEmpty());
        QCOMPARE(store().toastMessage().value_or(QString()), QStringLiteral("Failed to save photo to Photos library"));
        QVERIFY(!editor.saving());
    }

    void saveOutlivesTheEditor()
    {
        TextArtLayer layer;
        layer.text = QStringLiteral("Sale");
        store().setCurrentEditingTextLayers({layer});
        auto &editor = f->open(EditorBottomTab::logo);
        settle();
        editor.saveEditedPhoto();
        // The reference above is dead from here on. The queued save has to carry what it needs and
        // report to the store, which lives on in the fixture.
        f->editor.reset();
        f->runner->runAll();
        QCOMPARE(f->engine->records.size(), 1);
        QVERIFY(store().currentEditingAnnotationID());
        QCOMPARE(store().toastMessage().value_or(QString()), QStringLiteral("Saved to Photos library (EXIF Preserved)"));
    }

    void newestSourcePickWins()
    {
        auto &editor = f->open(EditorBottomTab::clean);
        settle();
        editor.loadSourcePhotoData("first");
        editor.loadSourcePhotoData("second");
        QVERIFY(editor.loadingPickedPhoto());
        const QString before = store().currentEditingImageID();
        f->runner->runNext(); // the first load finishes first and is dropped
        QCoreApplication::processEvents();
        QVERIFY(editor.loadingPickedPhoto());
        QCOMPARE(store().currentEditingImageID(), before);
        f->runner->runAll();
        QVERIFY(!editor.loadingPickedPhoto());
        QVERIFY(store().currentEditingImageID() != before);
        QCOMPARE(store().currentEditingImage().size(), QSize(80, 53));
        // The preview base made by the pick survives the photo change.
        QCOMPARE(f->engine->count(QStringLiteral("downscale:1080")), 0);
        editor.loadSourcePhotoData("bad data");
        f->runner->runAll();
        // A load that fails has to end the loading state as well, or the editor would stay busy.
        QVERIFY(!editor.loadingPickedPhoto());
    }

    void backdropAndLogoPicks()
    {
        auto &editor = f->open(EditorBottomTab::clean);
        settle();
        const QString key = editor.baseExportKey();
        store().setCustomBackdropImage(solidImage(10, 10).bitmap());
        editor.loadBackdropPhotoData("one");
        f->runner->runAll();
        QVERIFY(editor.compositeEnabled());
        QCOMPARE(store().backdropConfig().sourceType, BackdropSourceType::customPhoto);
        const QString afterFirst = editor.baseExportKey();
        QVERIFY(afterFirst != key);
        // The source type is the same after both picks, so the key has to tell the pictures
        // themselves apart; otherwise a pre-render with the first backdrop could be taken for the
        // second.
        editor.loadBackdropPhotoData("two");
        f->runner->runAll();
        QVERIFY(editor.baseExportKey() != afterFirst);

        ShopWatermarkConfig w = store().shopWatermark();
        // Switched off first, so that the check below shows the pick turning the watermark on.
        w.enabled = false;
        store().setShopWatermark(w);
        editor.loadLogoData(pngBytes(3000, 1500));
        editor.loadLogoData(pngBytes(200, 100));
        f->runner->runNext(); // the older pick lands first and is dropped
        QCoreApplication::processEvents();
        QVERIFY(!store().shopWatermark().customLogoPNGData);
        f->runner->runAll();
        QVERIFY(store().shopWatermark().enabled);
        QVERIFY(store().shopWatermark().useCustomLogoImage);
        QCOMPARE(QImage::fromData(*store().shopWatermark().customLogoPNGData).size(), QSize(200, 100));
        editor.loadLogoData(pngBytes(3000, 1500));
        f->runner->runAll();
        // A large logo is scaled down to a long side of 1024: 1500 * 1024 / 3000 = 512. The 200 by
        // 100 logo above was under the limit and kept its size.
        QCOMPARE(QImage::fromData(*store().shopWatermark().customLogoPNGData).size(), QSize(1024, 512));
    }

    void appearDefaults()
    {
        store().setCurrentEditingAssignedCode(AssignedProductCode{QStringLiteral("SP-0009"), QStringLiteral("0009")});
        auto &editor = f->open(EditorBottomTab::textArt);
        // No text was set beforehand, so opening on this tab adds one layer to start with. The
        // assigned code likewise fills the code field and turns stamping on.
        QCOMPARE(editor.textLayers().size(), 1);
        QVERIFY(editor.stampProductCodeOnSave());
        QCOMPARE(editor.editorCustomCodeText(), QStringLiteral("SP-0009"));
        // A field with only spaces counts as empty, and the assigned code is shown in its place.
        editor.setEditorCustomCodeText(QStringLiteral("   "));
        QCOMPARE(editor.activeEditorSKUDisplayText(), QStringLiteral("SP-0009"));
        // Appearing again (the cover shown anew) does not run the steps twice.
        editor.appear();
        QCOMPARE(editor.textLayers().size(), 1);
    }
};

RUDIRU_TEST(EditorPipelineTest);
#include "tst_editorpipeline.moc"
