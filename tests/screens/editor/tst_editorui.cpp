#include "RudiruTest.h"
#include "platform/BackgroundTask.h"

#include "support/StoreFixture.h"

#include "EditorWindow.h"
#include "support/QuickItems.h"
#include "screens/editor/PhotoEditorController.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>


class EditorUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<QQuickView> view;

    void show(QSize size, EditorBottomTab tab, bool rightToLeft)
    {
        QString error;
        view = showEditor(f->store.get(), size, tab, rightToLeft, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QQuickItem *item(const QString &name) const { return QuickItems::find(view->rootObject(), name); }
    PhotoEditorController *editor() const
    {
        return view->rootObject()->findChild<PhotoEditorController *>(QStringLiteral("photoEditorController"));
    }
    QPoint centreOf(const QString &name) const
    {
        QQuickItem *it = item(name);
        return it ? QuickItems::sceneCentre(it).toPoint() : QPoint();
    }
    void click(const QString &name)
    {
        QQuickItem *it = item(name);
        QVERIFY2(it && it->isVisible(), qPrintable(name));
        QuickItems::clickCentre(view.get(), it);
    }
    // Until a render has landed in place of the photo that showed when `shown` was read (the
    // source photo shows until the first one lands) and no mask is being made. The machine is
    // loaded: generously.
    void waitForRender(qint64 shown = 0)
    {
        PhotoEditorController *e = editor();
        const qint64 source = e->sourceImage().bitmap().cacheKey();
        QTRY_VERIFY_WITH_TIMEOUT(!e->extractingMask() && e->photoImage().cacheKey() != source
                                     && e->photoImage().cacheKey() != shown,
                                 60000);
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(!e->extractingMask(), 60000);
    }
    qint64 shownPhoto() const { return editor()->photoImage().cacheKey(); }
    void grab(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
        QDir().mkpath(dir);
        QVERIFY(view->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/editorui"));
        f->start();
    }
    void cleanup() { view.reset(); }
    void cleanupTestCase()
    {
        BackgroundTask::waitForIdle();
        f.reset();
    }

    void cutoutOnBackdropEveryTab_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("wide-en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("phone-en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("wide-ar") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("phone-ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("wide-vi") << QSize(1280, 800) << int(DloLanguage::vi);
        QTest::newRow("phone-vi") << QSize(430, 932) << int(DloLanguage::vi);
        QTest::newRow("wide-ru") << QSize(1280, 800) << int(DloLanguage::ru);
        QTest::newRow("phone-ru") << QSize(430, 932) << int(DloLanguage::ru);
    }
    void cutoutOnBackdropEveryTab()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        f->store->setLanguage(DloLanguage(language));
        f->store->setCurrentEditingImageID(QUuid::createUuid().toString());
        show(size, EditorBottomTab::backdrop, language == int(DloLanguage::ar));
        waitForRender();
        QVERIFY(editor()->compositeEnabled());
        // On a loaded machine the composite can land after the first wait.
        QTRY_COMPARE_WITH_TIMEOUT(editor()->photoImage().size(), QSize(780, 780), 20000);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        grab(tag + QStringLiteral("-backdrop"));
        for (const char *tab : {"autoCrisp", "clean", "filters", "textArt", "logo"}) {
            const qint64 shown = shownPhoto();
            click(QStringLiteral("editorTab_") + QString::number(int(*Dlo::fromRawValue<EditorBottomTab>(QLatin1String(tab)))));
            QCOMPARE(Dlo::rawValue(editor()->activeTab()), QLatin1String(tab));
            waitForRender(shown);
            grab(tag + QLatin1Char('-') + QLatin1String(tab));
        }
    }

    void splitAndSpotClean()
    {
        f->store->setLanguage(DloLanguage::en);
        show(QSize(1280, 800), EditorBottomTab::clean, false);
        waitForRender();
        QQuickItem *card = item(QStringLiteral("editorCard"));
        QVERIFY(card);
        // Drag the divider to the far left: it stops at 8 %.
        const QPoint handle = centreOf(QStringLiteral("splitHandle"));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, handle);
        QTest::mouseMove(view.get(), handle - QPoint(2000, 0));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, handle - QPoint(2000, 0));
        QCOMPARE(editor()->splitRatio(), 0.08);
        click(QStringLiteral("spotCleanChip"));
        QVERIFY(editor()->spotCleanMode());
        const QPoint topLeft = card->mapToScene(QPointF(1, 1)).toPoint();
        const qint64 shown = shownPhoto();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, topLeft);
        QCOMPARE(editor()->spotCleanPoints().size(), 1);
        waitForRender(shown);
        grab(QStringLiteral("wide-en-spotclean"));
        // The hold pill is not on the split tabs.
        QVERIFY(!item(QStringLiteral("holdOriginal"))->isVisible());
    }

    void cutoutGestures()
    {
        f->store->setLanguage(DloLanguage::en);
        show(QSize(430, 932), EditorBottomTab::backdrop, false);
        waitForRender();
        const QPoint from = centreOf(QStringLiteral("editorCard"));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 6; ++i)
            QTest::mouseMove(view.get(), from + QPoint(i * 12, 0));
        QVERIFY(editor()->interactingCutout());
        QVERIFY(item(QStringLiteral("liveCutoutLayer"))->isVisible());
        grab(QStringLiteral("phone-en-dragging"));
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, from + QPoint(72, 0));
        QVERIFY(f->store->backdropConfig().subjectOffsetX > 0.1);
        QTRY_VERIFY_WITH_TIMEOUT(!editor()->interactingCutout(), 60000);
        click(QStringLiteral("resetPosition"));
        QCOMPARE(f->store->backdropConfig().subjectOffsetX, 0.0);
        click(QStringLiteral("editorClose"));
        QCOMPARE(view->rootObject()->property("closeCount").toInt(), 1);
    }
};

RUDIRU_TEST(EditorUiTest);
#include "tst_editorui.moc"
