#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"

#include "platform/SubjectSegmenter.h"

#include <QQuickItem>
#include <QtTest>

namespace {

// Pixels of `area` whose colour differs between the two pictures by more than a resampling step.
double differingShare(const QImage &a, const QImage &b, const QRect &area)
{
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            differing += qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 30;
        }
    return double(differing) / std::max<qint64>(1, qint64(area.width()) * area.height());
}

} // namespace

// The editor in a real window: the tab bar in both reading directions over the cut-out render, the
// split and spot clean, and the cut-out's drag and taps.
class EditorUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<ScreenHarness> screen;

    PhotoEditorController *editor() const { return editorIn(*screen); }
    QQuickItem *item(const QString &name) const { return screen->anyItem(name); }
    QQuickItem *tab(EditorBottomTab t) const { return screen->item(QStringLiteral("editorTab_%1").arg(int(t))); }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/editorui"));
        f->useFakeFinder(); // about the screen, not the finder
        f->start();
    }
    void init() { screen = std::make_unique<ScreenHarness>(); }
    void cleanup() { screen.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

    void everyTabOverTheCutout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("wide-en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("phone-en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("wide-ar") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("phone-ar") << QSize(430, 932) << int(DloLanguage::ar);
    }
    // The composite lands at its canvas size; the tabs read in the language's direction inside the
    // window, and each click switches to its tab over the cut-out.
    void everyTabOverTheCutout()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        const bool rightToLeft = language == int(DloLanguage::ar);
        f->store->setLanguage(DloLanguage(language));
        f->store->setCurrentEditingImageID(QUuid::createUuid().toString());
        QVERIFY(showEditor(*screen, f->store.get(), size, EditorBottomTab::backdrop, rightToLeft));
        waitForEditorIdle(*screen);
        QVERIFY(editor()->compositeEnabled());
        QCOMPARE(editor()->photoImage().size(), QSize(780, 780));
        const QList<EditorBottomTab> tabs = Dlo::allCases<EditorBottomTab>();
        for (int i = 0; i + 1 < tabs.size(); ++i)
            QVERIFY(ScreenHarness::readsBefore(tab(tabs[i]), tab(tabs[i + 1]), rightToLeft));
        for (const EditorBottomTab t : tabs) {
            QVERIFY(screen->insideWindow(tab(t)));
            screen->click(tab(t));
            QCOMPARE(editor()->activeTab(), t);
            waitForEditorIdle(*screen);
            QVERIFY(!editor()->photoImage().isNull());
            QVERIFY(editor()->compositeEnabled());
        }
    }

    void splitAndSpotClean()
    {
        f->store->setLanguage(DloLanguage::en);
        QVERIFY(showEditor(*screen, f->store.get(), QSize(1280, 800), EditorBottomTab::clean));
        waitForEditorIdle(*screen);
        QQuickItem *card = item(QStringLiteral("editorCard"));
        QVERIFY(card);
        // Drag the divider to the far left: it stops at 8 %.
        const QPointF handle = ScreenHarness::sceneCentre(item(QStringLiteral("splitHandle")));
        screen->drag(handle, handle - QPointF(2000, 0), 1);
        QCOMPARE(editor()->splitRatio(), 0.08);
        screen->click(QStringLiteral("spotCleanChip"));
        QVERIFY(editor()->spotCleanMode());
        const qint64 shown = editor()->photoImage().cacheKey();
        screen->clickAt(card->mapToScene(QPointF(1, 1)));
        QCOMPARE(editor()->spotCleanPoints().size(), 1);
        waitForEditorIdle(*screen);
        QVERIFY(editor()->photoImage().cacheKey() != shown);
        // The hold pill is not on the split tabs.
        QVERIFY(!item(QStringLiteral("holdOriginal"))->isVisible());
    }

    void cutoutGestures()
    {
        f->store->setLanguage(DloLanguage::en);
        QVERIFY(showEditor(*screen, f->store.get(), QSize(430, 932), EditorBottomTab::backdrop));
        waitForEditorIdle(*screen);
        const QPointF from = ScreenHarness::sceneCentre(item(QStringLiteral("editorCard")));
        QTest::mousePress(screen->window(), Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(screen->window(), (from + QPointF(i * 12, 0)).toPoint());
        QVERIFY(editor()->interactingCutout());
        QVERIFY(item(QStringLiteral("liveCutoutLayer"))->isVisible());
        QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, (from + QPointF(72, 0)).toPoint());
        QVERIFY(f->store->backdropConfig().subjectOffsetX > 0.1);
        waitForEditorIdle(*screen);
        QVERIFY(!editor()->interactingCutout());
        screen->click(QStringLiteral("resetPosition"));
        QCOMPARE(f->store->backdropConfig().subjectOffsetX, 0.0);
        screen->click(QStringLiteral("editorClose"));
        QCOMPARE(screen->root()->property("closeCount").toInt(), 1);
    }

    // Dragged past the card's corner, the live cut-out stays inside the card and looks like the
    // render it waits for (reflection and contact shadow included); a nudge that snaps back to
    // where the subject stood starts no render and gives the rendered composite back at once.
    void cutoutDragKeepsTheStudioLook()
    {
        f->store->setLanguage(DloLanguage::en);
        f->store->setCurrentEditingImageID(QUuid::createUuid().toString());
        BackdropCompositeConfig backdrop = f->store->backdropConfig();
        backdrop.subjectOffsetX = backdrop.subjectOffsetY = 0;
        backdrop.subjectScale = 1.45;
        backdrop.snapToCenter = true;
        f->store->setBackdropConfig(backdrop);
        QVERIFY(showEditor(*screen, f->store.get(), QSize(430, 932), EditorBottomTab::backdrop));
        waitForEditorIdle(*screen);
        QVERIFY(editor()->compositeEnabled());
        const QRectF card = ScreenHarness::sceneRect(item(QStringLiteral("editorCard")));
        const QImage before = screen->grab();

        const QPointF from = card.center();
        const QPointF to = from + QPointF(card.width(), -card.height());
        QTest::mousePress(screen->window(), Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(screen->window(), (from + (to - from) * (i / 8.0)).toPoint());
        screen->settle();
        QVERIFY(editor()->showsLiveCutout());
        const QImage live = screen->grab();
        QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, to.toPoint());
        QCOMPARE(f->store->backdropConfig().subjectOffsetX, 0.35);
        QCOMPARE(f->store->backdropConfig().subjectOffsetY, -0.35);
        waitForEditorIdle(*screen);
        QVERIFY(!editor()->interactingCutout());
        const QImage rendered = screen->grab();

        // The subject reaches past the card's top right; above and beside the card nothing changed.
        const QRect above = QRectF(QPointF(0, 0), QPointF(screen->size().width() - 1, card.top() - 2)).toRect();
        const QRect beside = QRectF(QPointF(card.right() + 2, card.top()), QPointF(screen->size().width() - 1,
                                                                                    card.bottom())).toRect();
        QCOMPARE(differingShare(before, live, above), 0.0);
        QCOMPARE(differingShare(before, live, beside), 0.0);
        const QRect inside = card.adjusted(3, 3, -3, -3).toRect();
        const double share = differingShare(live, rendered, inside);
        QVERIFY2(share < 0.01, qPrintable(QString::number(share)));

        screen->click(QStringLiteral("resetPosition"));
        waitForEditorIdle(*screen);
        // Moved 11 points, a drag yet within the snap of the centre: it lands where it was.
        const int nudge = 11;
        QVERIFY(nudge < 0.03 * card.width());
        QTest::mousePress(screen->window(), Qt::LeftButton, {}, from.toPoint());
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(screen->window(), (from + QPointF(std::min(3 * i, nudge), 0)).toPoint());
        QVERIFY(editor()->interactingCutout());
        QTest::mouseRelease(screen->window(), Qt::LeftButton, {}, (from + QPointF(nudge, 0)).toPoint());
        screen->settle();
        QCOMPARE(f->store->backdropConfig().subjectOffsetX, 0.0);
        QVERIFY(!editor()->interactingCutout());
        QVERIFY(!item(QStringLiteral("liveCutoutLayer"))->isVisible());
    }

    // With the cut-out on, an object left out of it keeps its place beside the subject at the
    // subject's scale: a click there, outside the drawn subject, adds it.
    void clickBesideTheCutoutAddsAnObject()
    {
        const FakeSubjectSegmenter twoObjects(
            FakeSubjectSegmenter::mapFromRows({"........", "..1122..", "..1122..", "........"}));
        SubjectSegmenter::setCurrent(&twoObjects);
        const auto restore = qScopeGuard([&] {
            BackgroundTask::waitForIdle();
            f->useFakeFinder();
        });
        f->store->setLanguage(DloLanguage::en);
        f->store->setCurrentEditingImageID(QUuid::createUuid().toString());
        BackdropCompositeConfig backdrop = f->store->backdropConfig();
        backdrop.subjectOffsetX = backdrop.subjectOffsetY = 0;
        backdrop.subjectScale = 1;
        f->store->setBackdropConfig(backdrop);
        QVERIFY(showEditor(*screen, f->store.get(), QSize(430, 932), EditorBottomTab::backdrop));
        waitForEditorIdle(*screen);
        const std::optional<CutoutMaskSession> session = editor()->previewMaskSession();
        QVERIFY(session);
        QCOMPARE(session->detectedInstances.size(), 2);
        QCOMPARE(session->selectedInstances.size(), 1);

        // Where the other object's centre lands on the card, placed as the subject is.
        const QRectF bounds = session->opaqueBoundsNormalized;
        const QPointF other(bounds.center().x() < 0.5 ? 0.625 : 0.375, 0.5);
        QQuickItem *card = item(QStringLiteral("editorCard"));
        const QSizeF subject(bounds.width() * session->sourceSize.width(), bounds.height() * session->sourceSize.height());
        const QRectF placed = PhotoEditorController::liveCutoutPlacement(card->size(), subject, {0, 0}, 1, false);
        const QPointF at(placed.x() + (other.x() - bounds.x()) / bounds.width() * placed.width(),
                         placed.y() + (other.y() - bounds.y()) / bounds.height() * placed.height());
        QVERIFY(!placed.contains(at));
        QVERIFY(QRectF(QPointF(0, 0), card->size()).contains(at));
        screen->clickAt(card->mapToScene(at));
        waitForEditorIdle(*screen);
        QCOMPARE(editor()->previewMaskSession()->selectedInstances.size(), 2);
    }
};

RUDIRU_TEST(EditorUiTest);
#include "tst_editorui.moc"
