#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"

#include <QQuickItem>
#include <QtTest>

// The editor in a real window: the tab bar in both reading directions over the cut-out render, the
// split and spot clean, and the cut-out's drag.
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
};

RUDIRU_TEST(EditorUiTest);
#include "tst_editorui.moc"
