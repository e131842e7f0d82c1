#include "support/RudiruTest.h"
#include "support/CameraFixture.h"
#include "support/ScreenHarness.h"

#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "support/StoreFixture.h"
#include "ui/DloTheme.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "screens/camera/TabletopProductStudioModel.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <cmath>
#include <memory>

// The real tabletop QML without a camera: clicks reach the model, the ring follows the shoot, and
// the panel's texts fit both orientations in four languages.
class TabletopUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CameraFixture::Services> f;
    AppStateStore *store = nullptr;
    CameraService *camera = nullptr;
    std::unique_ptr<ScreenHarness> screen;

    void show(QSize size, bool rightToLeft = false)
    {
        QVariantMap properties = f->properties();
        properties.insert(QStringLiteral("rightToLeft"), rightToLeft);
        QVERIFY(screen->show(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/TabletopHarness.qml"), properties, size,
                             [](QQmlEngine *engine) { TextArtBadgeImageProvider::installOn(engine); }));
    }
    QQuickItem *item(const QString &name) const { return screen->item(name); }
    TabletopProductStudioModel *model() const
    {
        QQuickItem *view = item(QStringLiteral("tabletopView"));
        return view ? view->property("model").value<TabletopProductStudioModel *>() : nullptr;
    }
    void click(const QString &name) { screen->click(name); }
    // The ring's colour on its circle at `degrees` (0 is three o'clock, clockwise).
    QColor ringColorAt(qreal degrees)
    {
        QQuickItem *ring = item(QStringLiteral("countdownRing"));
        if (!ring)
            return {};
        const QImage shot = screen->grab();
        const QPointF centre = ScreenHarness::sceneCentre(ring);
        const qreal rad = qDegreesToRadians(degrees);
        const QPointF point = centre + QPointF(std::cos(rad), std::sin(rad)) * 39.5;
        return shot.pixelColor((point * shot.devicePixelRatio()).toPoint());
    }
    static int distance(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    // Every text of the panel fits its own width and stays inside the window.
    void checkTextsFit()
    {
        const QRectF window(QPointF(0, 0), QSizeF(screen->size()));
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *node) {
            if (!node->isVisible())
                return;
            // The chips scroll; the strip itself must fit.
            if (node->objectName() == QLatin1String("presetStrip")) {
                const QRectF strip = node->mapRectToScene(QRectF(0, 0, node->width(), node->height()));
                QVERIFY(window.adjusted(-1, -1, 1, 1).contains(strip));
                return;
            }
            if (node->inherits("QQuickText") && !node->property("text").toString().isEmpty()) {
                const QRectF box = node->mapRectToScene(QRectF(0, 0, node->width(), node->height()));
                QVERIFY2(window.adjusted(-1, -1, 1, 1).contains(box), qPrintable(node->property("text").toString()));
                QVERIFY2(!node->property("truncated").toBool(), qPrintable(node->property("text").toString()));
            }
            for (QQuickItem *child : node->childItems())
                walk(child);
        };
        walk(screen->root());
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<CameraFixture::Services>(RudiruTest::runRoot() + QStringLiteral("/tabletop-ui"));
        store = f->store.get();
        camera = f->camera.get();
        QVERIFY(camera->isSimulatorFallback());
    }
    void init()
    {
        store->setLanguage(DloLanguage::en);
        store->setTabletopFlexMode(true);
        store->setCatalogItems({});
        screen = std::make_unique<ScreenHarness>();
    }
    void cleanup() { screen.reset(); }
    void cleanupTestCase() { f.reset(); }

    void startShootsAndExitDuringItTakesNone()
    {
        show(QSize(430, 932));
        TabletopProductStudioModel *vm = model();
        QVERIFY(vm);
        QCOMPARE(item(QStringLiteral("countdownText"))->property("text").toString(), QStringLiteral("3s"));
        click(QStringLiteral("startShootButton"));
        QVERIFY(vm->isCountingDown());
        // Disabled while it runs: a second click does not restart it.
        f->clock.advance(1000);
        click(QStringLiteral("startShootButton"));
        QCOMPARE(vm->countdownRemaining(), 2);
        QCOMPARE(item(QStringLiteral("countdownText"))->property("text").toString(), QStringLiteral("2s"));
        click(QStringLiteral("exitTabletopButton"));
        QVERIFY(!store->tabletopFlexMode());
        f->clock.advance(5000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(store->catalogItems().size(), 0);

        // Back again: at rest, and a whole shoot gives one photo.
        store->setTabletopFlexMode(true);
        QTRY_VERIFY(item(QStringLiteral("startShootButton")));
        QVERIFY(!vm->isCountingDown());
        click(QStringLiteral("startShootButton"));
        for (int i = 0; i < 4; ++i)
            f->clock.advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(store->catalogItems().size(), 1, RudiruTest::kWaitLimitMs);
    }

    void tilesAndChipsTakeClicks()
    {
        show(QSize(1280, 800));
        store->setAspectRatio(DloAspectRatio::oneToOne);
        click(QStringLiteral("tile_aspect"));
        QCOMPARE(store->aspectRatio(), DloAspectRatio::threeToFour);
        const bool torch = store->torchEnabled();
        click(QStringLiteral("tile_torch"));
        QCOMPARE(store->torchEnabled(), !torch);
        const QString preset = TabletopProductStudioModel::stripPresets().at(1).id;
        click(QStringLiteral("presetChip_") + preset);
        QCOMPARE(store->activeRecipe().presetId, preset);
        QTRY_VERIFY(item(QStringLiteral("presetChip_") + preset)->property("color").value<QColor>()
                    == DloTheme::coralAccent());
        click(QStringLiteral("tile_torch"));
    }

    // A chip picked at the far end of the scrolled strip stays in view: the chips are updated in
    // place, so the picked one is the same delegate and the strip does not jump back to its start.
    void presetStripKeepsItsScrollOnPick()
    {
        show(QSize(430, 932));
        QQuickItem *strip = item(QStringLiteral("presetStrip"));
        QVERIFY(strip);
        QVERIFY(strip->property("contentWidth").toReal() > strip->width());
        QMetaObject::invokeMethod(strip, "positionViewAtEnd");
        const qreal scrolled = strip->property("contentX").toReal();
        QVERIFY(scrolled > 0);
        const QString preset = TabletopProductStudioModel::stripPresets().last().id;
        QVERIFY(store->activeRecipe().presetId != preset);
        const QPointer<QQuickItem> chip = item(QStringLiteral("presetChip_") + preset);
        QVERIFY(chip);
        click(QStringLiteral("presetChip_") + preset);
        QCOMPARE(store->activeRecipe().presetId, preset);
        QTRY_VERIFY(chip && chip->property("color").value<QColor>() == DloTheme::coralAccent());
        QCOMPARE(item(QStringLiteral("presetChip_") + preset), chip.data());
        // The picked chip's bolder text and the old one's lighter text may move the end by a pixel.
        QVERIFY2(std::abs(strip->property("contentX").toReal() - scrolled) <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(scrolled).arg(strip->property("contentX").toReal())));
        // (Its bolder text when picked may widen it past the end by a pixel or two.)
        const QRectF shown = chip->mapRectToItem(strip, QRectF(0, 0, chip->width(), chip->height()));
        QVERIFY2(shown.left() >= 0 && shown.right() <= strip->width() + 4,
                 qPrintable(QStringLiteral("%1..%2").arg(shown.left()).arg(shown.right())));
    }

    // Two equal halves: one above the other on a phone or a tall window, side by side on a wide
    // landscape window (the viewfinder on the reading side's start), so the product shows whole.
    void halvesFollowTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("phone") << QSize(430, 932) << false << false;
        QTest::newRow("wide but tall") << QSize(700, 1000) << false << false;
        QTest::newRow("narrow landscape") << QSize(560, 400) << false << false;
        QTest::newRow("laptop") << QSize(1280, 800) << false << true;
        QTest::newRow("laptop, Arabic") << QSize(1280, 800) << true << true;
    }
    void halvesFollowTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, arabic);
        QFETCH(bool, sideBySide);
        QCOMPARE(TabletopProductStudioModel::sideBySide(size), sideBySide);
        show(size, arabic);
        const auto rect = [&](const char *name) {
            QQuickItem *half = item(QString::fromLatin1(name));
            return half ? half->mapRectToScene(QRectF(0, 0, half->width(), half->height())) : QRectF();
        };
        const QRectF finder = rect("tabletopViewfinderHalf");
        const QRectF panel = rect("tabletopPanel");
        QVERIFY(!finder.isEmpty() && !panel.isEmpty());
        QVERIFY(!finder.intersects(panel));
        if (sideBySide) {
            QCOMPARE(finder.height(), qreal(size.height()));
            QCOMPARE(panel.height(), qreal(size.height()));
            QVERIFY(qAbs(finder.width() - panel.width()) < 1);
            QCOMPARE(finder.center().x() > panel.center().x(), arabic);
        } else {
            QCOMPARE(finder.width(), qreal(size.width()));
            QVERIFY(qAbs(finder.height() - panel.height()) < 1);
            QVERIFY(finder.bottom() <= panel.top());
        }
        // The ring stays over the viewfinder.
        QVERIFY(finder.contains(ScreenHarness::sceneCentre(item(QStringLiteral("countdownRing")))));
    }

    // Space or Enter is the start button: the shoot begins, and does not restart while it runs.
    void keysStartTheShoot_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void keysStartTheShoot()
    {
        QFETCH(int, keyCode);
        show(QSize(1280, 800));
        screen->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(screen->window()));
        TabletopProductStudioModel *vm = model();
        screen->key(Qt::Key(keyCode));
        QVERIFY(vm->isCountingDown());
        f->clock.advance(1000);
        screen->key(Qt::Key(keyCode));
        QCOMPARE(vm->countdownRemaining(), 2);
        vm->setActive(false);
        QVERIFY(!vm->isCountingDown());
    }

    void ringFollowsTheShoot_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<DloLanguage>("language");
        for (const QSize size : {QSize(430, 932), QSize(1280, 800)})
            for (const DloLanguage language : {DloLanguage::en, DloLanguage::ar, DloLanguage::vi, DloLanguage::de})
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(Dlo::rawValue(language)))
                    << size << language;
    }
    // At rest the ring is full and every text fits; during the shoot the arc runs down clockwise.
    void ringFollowsTheShoot()
    {
        QFETCH(QSize, size);
        QFETCH(DloLanguage, language);
        store->setLanguage(language);
        show(size, language == DloLanguage::ar);
        TabletopProductStudioModel *vm = model();
        QVERIFY(vm);
        // At rest the ring is full; at 2 of 3 seconds the arc runs clockwise from the top to
        // eight o'clock, so the upper left shows only the faint track.
        screen->settle();
        const QColor fullUpperLeft = ringColorAt(-135);
        QVERIFY(distance(ringColorAt(-135), DloTheme::coralAccent()) < 40);
        vm->startTabletopTimerShoot();
        f->clock.advance(1000);
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);
        auto *finder = canvas->property("model").value<LiveViewfinderModel *>();
        QVERIFY(finder);
        QTRY_VERIFY_WITH_TIMEOUT(!finder->renderedPreview().isNull(), RudiruTest::kWaitLimitMs);
        screen->settle();
        checkTextsFit();
        QVERIFY(distance(ringColorAt(0), DloTheme::coralAccent()) < 40);
        // (The wide feed shows the orange bottle behind that spot.)
        if (size.height() > size.width())
            QVERIFY2(distance(ringColorAt(-135), fullUpperLeft) > 60, qPrintable(ringColorAt(-135).name()));
        vm->setActive(false);
    }
};

RUDIRU_TEST(TabletopUiTest);

#include "tst_tabletop_ui.moc"
