#include "support/RudiruTest.h"
#include "support/ScreenHarness.h"

#include "support/ShellFixture.h"

#include "screens/camera/CameraCaptureFlow.h"
#include "screens/camera/LiveCameraViewModel.h"
#include "ui/DloTheme.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Control = LiveCameraViewModel::Control;

bool inside(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

} // namespace

// The camera screen driven from the keyboard and the mouse wheel in the real window: Space and
// Enter take the shot through the shutter's own path, Tab walks the visible controls with the
// accent ring, a focused button takes Space or Enter, a focused slider moves one step per arrow
// key, the wheel over the viewfinder steps the zoom chips.
class CameraDesktopInputTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    std::unique_ptr<ScreenHarness> harness;
    QQuickWindow *window = nullptr;

    AppStateStore &store() { return f->state(); }
    QQuickItem *item(const QString &name) const { return harness->item(name); }
    CameraCaptureFlow *flow() const { return window->findChild<CameraCaptureFlow *>(QStringLiteral("cameraCaptureFlow")); }
    void resize(QSize size) { harness->resize(size); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { harness->key(k, modifiers); }
    // Tab until `target` (or an item inside it) has the focus; false after a whole round.
    bool tabTo(QQuickItem *target)
    {
        for (int i = 0; i < 80; ++i) {
            key(Qt::Key_Tab);
            if (inside(window->activeFocusItem(), target))
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot() + QStringLiteral("/camera-desktop"));
        f->cameraDevice.setHasCamera(false);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window, RudiruTest::kWaitLimitMs));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        harness = std::make_unique<ScreenHarness>(window);
        QTRY_VERIFY(f->app->camera().isSimulatorFallback());
    }
    void cleanup()
    {
        harness.reset();
        f.reset();
        window = nullptr;
    }

    // Each key is a shutter tap: with a self-timer it starts the countdown of that length.
    void shutterKeysStartTheSelfTimer_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<DloTimerOption>("timer");
        QTest::newRow("Space, 3 s") << int(Qt::Key_Space) << DloTimerOption::three;
        QTest::newRow("Return, 5 s") << int(Qt::Key_Return) << DloTimerOption::five;
        QTest::newRow("keypad Enter, 10 s") << int(Qt::Key_Enter) << DloTimerOption::ten;
    }
    void shutterKeysStartTheSelfTimer()
    {
        QFETCH(int, keyCode);
        QFETCH(DloTimerOption, timer);
        store().setTimerOption(timer);
        key(Qt::Key(keyCode));
        QCOMPARE(flow()->activeCountdown(), int(timer));
        QCOMPARE(f->haptics.played().count(HapticFeedback::MediumImpact), 1); // as the shutter's tap
        flow()->cancelCountdown();
    }

    // Without a timer Space takes the still at once; it lands in the catalogue.
    void spaceTakesTheStill()
    {
        const int items = store().catalogItems().size();
        key(Qt::Key_Space);
        QTRY_VERIFY(store().catalogItems().size() == items + 1);
    }

    // Where a click could not reach the shutter, neither does the key.
    void noShotWhereTheShutterIsCovered_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dropdown");
        QTest::addColumn<int>("modal");
        QTest::newRow("drop-down, portrait") << QSize(430, 932) << int(CameraTopDropdown::timer) << -1;
        QTest::newRow("drop-down, wide") << QSize(1280, 800) << int(CameraTopDropdown::productCode) << -1;
        QTest::newRow("settings sheet") << QSize(430, 932) << -1 << int(DloActiveSheetKind::settings);
        QTest::newRow("editor cover") << QSize(1280, 800) << -1 << int(DloActiveSheetKind::photoEditor);
    }
    void noShotWhereTheShutterIsCovered()
    {
        QFETCH(QSize, size);
        QFETCH(int, dropdown);
        QFETCH(int, modal);
        resize(size);
        store().setTimerOption(DloTimerOption::three);
        if (dropdown >= 0)
            store().setActiveCameraDropdown(CameraTopDropdown(dropdown));
        if (modal >= 0)
            store().setActiveSheet(DloActiveSheet{DloActiveSheetKind(modal), EditorBottomTab::autoCrisp});
        harness->settle();
        key(Qt::Key_Space);
        key(Qt::Key_Return);
        QCOMPARE(flow()->activeCountdown(), -1);
        QCOMPARE(f->haptics.played().count(HapticFeedback::MediumImpact), 0);
    }

    // Tab reaches the screen's buttons one after the other, each drawn with the ring in the
    // accent; Return on the focused torch switches it, Space on the focused shutter shoots once.
    void tabWalksTheControls_data() { ScreenHarness::addSizeRows(); }
    void tabWalksTheControls()
    {
        QFETCH(QSize, size);
        resize(size);
        const bool wide = size.width() >= 600;
        QQuickItem *screen = item(QStringLiteral("liveCameraView"));
        QQuickItem *torch = item((wide ? QStringLiteral("deckButton%1") : QStringLiteral("topControl%1"))
                                     .arg(int(Control::torch)));
        QVERIFY(screen && torch);

        QVERIFY(tabTo(torch));
        QQuickItem *focused = window->activeFocusItem();
        QQuickItem *ring = harness->anyItem(QStringLiteral("focusRing"), focused);
        QVERIFY(ring && ring->isVisible());
        QCOMPARE(ring->property("border").value<QObject *>()->property("color").value<QColor>(),
                 DloTheme::coralAccent());
        const QRectF ringRect = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        QVERIFY(ringRect.contains(torch->mapRectToScene(QRectF(0, 0, torch->width(), torch->height()))));
        const bool torchWas = store().torchEnabled();
        key(Qt::Key_Return);
        QCOMPARE(store().torchEnabled(), !torchWas);
        QCOMPARE(window->activeFocusItem(), focused);

        // Onwards: every stop is a shown control of this screen, and one of them the shutter.
        QSet<QQuickItem *> visited{focused};
        QQuickItem *shutter = item(QStringLiteral("shutterButton"));
        store().setTimerOption(DloTimerOption::three);
        for (int i = 0; i < 60 && !inside(window->activeFocusItem(), shutter); ++i) {
            key(Qt::Key_Tab);
            QQuickItem *at = window->activeFocusItem();
            QVERIFY(at && at->isVisible() && inside(at, screen));
            visited.insert(at);
        }
        QVERIFY(inside(window->activeFocusItem(), shutter));
        QVERIFY(visited.size() >= 6);
        key(Qt::Key_Space); // the focused shutter's own press, not a second one from the screen
        QCOMPARE(flow()->activeCountdown(), 3);
        QCOMPARE(f->haptics.played().count(HapticFeedback::MediumImpact), 1);
        flow()->cancelCountdown();
    }

    // On the side deck an arrow key moves a focused slider by one; in Arabic the slider is
    // mirrored, so the right arrow moves it towards the left end.
    void arrowsStepAFocusedSlider_data()
    {
        QTest::addColumn<DloLanguage>("language");
        QTest::newRow("en") << DloLanguage::en;
        QTest::newRow("ar") << DloLanguage::ar;
    }
    void arrowsStepAFocusedSlider()
    {
        QFETCH(DloLanguage, language);
        store().setLanguage(language);
        resize({1280, 800});
        DloRecipe recipe = store().activeRecipe();
        recipe.backdropBright = 40;
        store().setActiveRecipe(recipe);
        harness->settle();
        QVERIFY(tabTo(item(QStringLiteral("backdropBrightSlider"))));
        const double sign = language == DloLanguage::ar ? -1 : 1;
        key(Qt::Key_Right);
        QCOMPARE(store().activeRecipe().backdropBright, 40 + sign);
        key(Qt::Key_Right);
        key(Qt::Key_Up);
        QCOMPARE(store().activeRecipe().backdropBright, 40 + sign * 2 + 1);
        key(Qt::Key_Left);
        key(Qt::Key_Down);
        QCOMPARE(store().activeRecipe().backdropBright, 40 + sign);
    }

    // One notch per chip, up zooming in, as a tap on that chip; finer touchpad steps add up to a
    // notch; nothing happens past the last chip.
    void wheelStepsTheZoomChips_data() { ScreenHarness::addSizeRows(); }
    void wheelStepsTheZoomChips()
    {
        QFETCH(QSize, size);
        resize(size);
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);
        const QPointF at = ScreenHarness::sceneCentre(canvas);
        const auto wheel = [&](int delta) { harness->wheel(at, delta); };
        store().setSelectedZoom(1.5);
        wheel(120);
        QCOMPARE(store().selectedZoom(), 2.0);
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 1);
        QTRY_VERIFY(f->app->camera().isMacroActive()); // the camera zoomed too (2x focuses close)
        wheel(240);
        QCOMPARE(store().selectedZoom(), 3.0);
        wheel(120);
        QCOMPARE(store().selectedZoom(), 3.0);
        QCOMPARE(f->haptics.played().count(HapticFeedback::Selection), 2);
        wheel(-60);
        QCOMPARE(store().selectedZoom(), 3.0);
        wheel(-60);
        QCOMPARE(store().selectedZoom(), 2.0);
        wheel(-120 * 6);
        QCOMPARE(store().selectedZoom(), 0.5);
        QVERIFY(item(QStringLiteral("zoomChip0"))->property("selected").toBool());
        QTRY_VERIFY(!f->app->camera().isMacroActive());
    }

    // The aspect panel's platform names are whole in the long languages too.
    void aspectPanelNamesAreWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<DloLanguage>("language");
        for (const QSize size : {QSize(430, 932), QSize(1280, 800)})
            for (const DloLanguage language :
                 {DloLanguage::en, DloLanguage::ar, DloLanguage::vi, DloLanguage::de, DloLanguage::ru})
                QTest::addRow("%dx%d %s", size.width(), size.height(), qPrintable(Dlo::rawValue(language)))
                    << size << language;
    }
    void aspectPanelNamesAreWhole()
    {
        QFETCH(QSize, size);
        QFETCH(DloLanguage, language);
        resize(size);
        store().setLanguage(language);
        store().setActiveCameraDropdown(CameraTopDropdown::aspectRatio);
        harness->settle();
        QQuickItem *panel = item(QStringLiteral("dropdownPanel"));
        QVERIFY(panel);
        int names = 0;
        const std::function<void(QQuickItem *)> walk = [&](QQuickItem *node) {
            if (node->objectName() == QLatin1String("aspectSubtitle")) {
                ++names;
                QVERIFY2(!node->property("truncated").toBool(), qPrintable(node->property("text").toString()));
            }
            for (QQuickItem *child : node->childItems())
                walk(child);
        };
        walk(panel);
        QCOMPARE(names, 5);
    }

    // While a sheet or a cover stands over the screen, Tab stays inside it, and its buttons
    // show the ring there too.
    void tabStaysOnTheModal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::newRow("settings sheet") << int(DloActiveSheetKind::settings) << "sheetPanel";
        QTest::newRow("filter deck") << int(DloActiveSheetKind::filtersDeck) << "sheetPanel";
        QTest::newRow("batch cover") << int(DloActiveSheetKind::batchStudio) << "coverPanel";
        QTest::newRow("editor cover") << int(DloActiveSheetKind::photoEditor) << "coverPanel";
    }
    void tabStaysOnTheModal()
    {
        QFETCH(int, kind);
        QFETCH(QString, host);
        resize({1280, 800});
        store().setActiveSheet(DloActiveSheet{DloActiveSheetKind(kind), EditorBottomTab::autoCrisp});
        harness->settle();
        QQuickItem *panel = item(host);
        QVERIFY(panel);
        // The filter deck rests low with the camera live around it: there Tab reaches both.
        const bool alsoScreen = kind == int(DloActiveSheetKind::filtersDeck);
        QQuickItem *screen = item(QStringLiteral("liveCameraView"));
        int stops = 0;
        int rings = 0;
        // Past the camera screen's thirty-odd controls too, where they stay reachable.
        for (int i = 0; i < (alsoScreen ? 80 : 30); ++i) {
            key(Qt::Key_Tab);
            QQuickItem *at = window->activeFocusItem();
            if (!at || at == window->contentItem())
                continue;
            QVERIFY2(inside(at, panel) || (alsoScreen && inside(at, screen)),
                     qPrintable(at->objectName() + u' ' + at->metaObject()->className()));
            ++stops;
            if (inside(at, panel)) {
                QQuickItem *ring = harness->anyItem(QStringLiteral("focusRing"), at);
                rings += ring && ring->isVisible() ? 1 : 0;
            }
        }
        QVERIFY(stops > 0);
        QVERIFY(rings > 0);
    }
};

RUDIRU_TEST(CameraDesktopInputTest);

#include "tst_camera_desktop.moc"
