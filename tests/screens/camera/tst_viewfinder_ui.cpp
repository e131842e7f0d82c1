/*
 * Clicks and drags on the real viewfinder QML, then checks what reached the store and the camera
 * service. The services are built once and shared by the whole class, while the screen is built
 * anew for each test, so init() has to put back the store values that the tests start from. A test
 * sets language and guide in the store first and then calls show(), which loads the harness page
 * and, unless the sheet is asked for, waits for a rendered preview. Items are then found by object
 * name, so renaming one in QML breaks the lookups here.
 */
#include "support/RudiruTest.h"
#include "support/CameraFixture.h"
#include "support/ScreenHarness.h"

#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "support/StoreFixture.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

// The real viewfinder and guides sheet QML in the sample-photo fallback: clicks reach the view
// model; the split, level pill, code chip and every guide in both reading directions.
class ViewfinderUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CameraFixture::Services> f;
    // Both pointers are borrowed from f and stay valid only until cleanupTestCase() resets it.
    AppStateStore *store = nullptr;
    CameraService *camera = nullptr;
    // Declared after f and therefore destroyed before it, so the page never outlives the services
    // it was given.
    std::unique_ptr<ScreenHarness> screen;

    // Reading direction is passed in separately from the language, so callers must keep the two in
    // step. A failed QVERIFY in here returns from show() only; the calling test goes on with its
    // next line.
    void show(QSize size, bool sheet = false, bool rightToLeft = false)
    {
        QVariantMap properties = f->properties();
        properties.insert(QStringLiteral("showSheet"), sheet);
        properties.insert(QStringLiteral("rightToLeft"), rightToLeft);
        // The path is built by joining adjacent literals, so RUDIRU_TEST_SOURCE_DIR must expand to
        // a string literal. The callback gets the page's engine, which is where the badge image
        // provider has to be registered.
        QVERIFY(screen->show(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/ViewfinderHarness.qml"), properties, size,
                             [](QQmlEngine *engine) { TextArtBadgeImageProvider::installOn(engine); }));
        if (!sheet) {
            auto *model = viewfinderModel();
            QVERIFY(model);
            // The preview can arrive some turns of the event loop later, so this polls while
            // events keep running. Without the wait a test could click on a canvas that has no
            // picture yet.
            QTRY_VERIFY(!model->renderedPreview().isNull());
            screen->settle();
        }
    }
    QQuickItem *item(const QString &name) const { return screen->anyItem(name); }
    // Takes the model from the canvas item's "model" property. The result is null when the canvas
    // is not found, and also when the property holds an object of another type.
    LiveViewfinderModel *viewfinderModel() const
    {
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        return canvas ? canvas->property("model").value<LiveViewfinderModel *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<CameraFixture::Services>(RudiruTest::runRoot() + QStringLiteral("/viewfinder-ui"));
        store = f->store.get();
        camera = f->camera.get();
        // The tests count on the sample photo as their picture source. If this check fails, Qt
        // Test runs none of the test functions.
        QVERIFY(camera->isSimulatorFallback());
    }
    // Qt Test calls this before every data row too, so a row never inherits the language, guide or
    // sheet of the row before it.
    void init()
    {
        screen = std::make_unique<ScreenHarness>();
        store->setLanguage(DloLanguage::en);
        store->setSplitBeforeAfterEnabled(true);
        // Well away from 0.92, so the limit checked in clicksReachTheModel() can only come from
        // the drag.
        store->setLiveSplitRatio(0.42);
        store->setCameraCodeStampEnabled(true);
        store->setSelectedGuide(FramingGuideType::cosmeticBottle);
        store->setActiveSheet(std::nullopt);
    }
    // Only the screen goes after each test; the services stay until cleanupTestCase().
    void cleanup() { screen.reset(); }
    void cleanupTestCase() { f.reset(); }

    void clicksReachTheModel()
    {
        show({430, 932});
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);

        // The split knob follows the finger and stops at 92 %.
        QQuickItem *knob = item(QStringLiteral("splitKnob"));
        // The drag ends 40 pixels past the right edge. On a canvas 400 wide that would be a ratio
        // of 1.1, so 0.92 shows that the limit was applied.
        screen->drag(ScreenHarness::sceneCentre(knob), canvas->mapToScene(QPointF(canvas->width() + 40, canvas->height() / 2)), 2);
        QCOMPARE(store->liveSplitRatio(), 0.92);
        // The camera renders from its own snapshot, so the limited value has to arrive there as
        // well as in the store.
        QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::optional<double>(0.92));

        // A tap in the picture focuses there and brings the exposure row.
        screen->click(canvas, QPointF(canvas->width() * 0.25, canvas->height() * 0.6));
        // The focus point is a fraction of the canvas, not a pixel position: a tap at x = 100 on a
        // canvas 400 wide gives 0.25. The tolerance of 0.01 would be 4 pixels there.
        QTRY_VERIFY(camera->focusIndicatorPoint().has_value());
        QVERIFY(std::abs(camera->focusIndicatorPoint()->x() - 0.25) < 0.01);
        QTRY_VERIFY(item(QStringLiteral("exposureRow"))->isVisible());
        QVERIFY(screen->insideWindow(item(QStringLiteral("exposureRow"))));
        // Its slider is made with it and sets the bias.
        const QQuickItem *exposure = item(QStringLiteral("exposureSlider"));
        // Looked up only now that the row is visible, because the slider does not exist before the
        // row is made.
        QVERIFY(exposure);
        // One pixel in from the right end still hits the slider and asks for nearly its highest
        // value.
        screen->click(exposure, QPointF(exposure->width() - 1, exposure->height() / 2));
        QTRY_VERIFY(camera->exposureBias() > 1.5f);

        // init() does not reset the active recipe, so the check is for a flip from whatever value
        // is found.
        const bool crisp = store->activeRecipe().autoCrispEnabled;
        screen->click(item(QStringLiteral("autoCrispPill")));
        QCOMPARE(store->activeRecipe().autoCrispEnabled, !crisp);
        screen->click(item(QStringLiteral("codeChip")));
        QCOMPARE(store->activeCameraDropdown(), std::optional<CameraTopDropdown>(CameraTopDropdown::productCode));
        screen->click(item(QStringLiteral("guidesChip")));
        // init() cleared the active sheet, so a sheet found here was opened by the click on the
        // chip.
        QCOMPARE(store->activeSheet()->kind, DloActiveSheetKind::framingGuides);
    }

    // The first five rows show each guide once in English at phone size. The other five show each
    // guide again with a wider window or another language, and the Arabic row is the one that runs
    // right to left.
    void overlaysOfEveryGuide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("guide");
        QTest::newRow("430x932-en-bottle") << QSize(430, 932) << int(DloLanguage::en) << int(FramingGuideType::cosmeticBottle);
        QTest::newRow("430x932-en-bag") << QSize(430, 932) << int(DloLanguage::en) << int(FramingGuideType::apparelBag45);
        QTest::newRow("430x932-en-jewelry") << QSize(430, 932) << int(DloLanguage::en) << int(FramingGuideType::jewelryMacro2x);
        QTest::newRow("430x932-en-flatlay") << QSize(430, 932) << int(DloLanguage::en) << int(FramingGuideType::flatlay90Lock);
        QTest::newRow("430x932-en-food") << QSize(430, 932) << int(DloLanguage::en) << int(FramingGuideType::foodCafeLFrame);
        QTest::newRow("1280x800-en-bottle") << QSize(1280, 800) << int(DloLanguage::en) << int(FramingGuideType::cosmeticBottle);
        QTest::newRow("430x932-ar-flatlay") << QSize(430, 932) << int(DloLanguage::ar) << int(FramingGuideType::flatlay90Lock);
        QTest::newRow("430x932-vi-food") << QSize(430, 932) << int(DloLanguage::vi) << int(FramingGuideType::foodCafeLFrame);
        QTest::newRow("430x932-de-jewelry") << QSize(430, 932) << int(DloLanguage::de) << int(FramingGuideType::jewelryMacro2x);
        QTest::newRow("1280x800-ru-bag") << QSize(1280, 800) << int(DloLanguage::ru) << int(FramingGuideType::apparelBag45);
    }
    // The level pill, the code chip and the split stand over every guide, inside the picture.
    void overlaysOfEveryGuide()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(int, guide);
        store->setLanguage(DloLanguage(language));
        store->setSelectedGuide(FramingGuideType(guide));
        show(size, false, DloLanguage(language) == DloLanguage::ar);
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        // One pixel of slack on each side absorbs rounding when item positions are mapped to the
        // scene: a picture from 0 to 430 accepts overlays from -1 to 431.
        const QRectF picture = ScreenHarness::sceneRect(canvas).adjusted(-1, -1, 1, 1);
        // Plain char names, because QVERIFY2 prints them as the message and so tells which overlay
        // failed.
        for (const char *name : {"levelPill", "codeChip", "splitGroup"}) {
            QQuickItem *overlay = item(QString::fromLatin1(name));
            QVERIFY2(overlay && overlay->isVisible(), name);
            QVERIFY2(picture.contains(ScreenHarness::sceneRect(overlay)), name);
        }
        QCOMPARE(item(QStringLiteral("framingGuide"))->property("isLevelAligned").toBool(), true);
    }

    // There is no guide column, since the test itself picks a guide by clicking its card.
    void sheetClicks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("430x932-en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("1280x800-en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("430x932-ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("430x932-vi") << QSize(430, 932) << int(DloLanguage::vi);
        QTest::newRow("430x932-de") << QSize(430, 932) << int(DloLanguage::de);
    }
    void sheetClicks()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        store->setLanguage(DloLanguage(language));
        const bool rightToLeft = DloLanguage(language) == DloLanguage::ar;
        show(size, true, rightToLeft);
        // The card's object name ends in the integer value of the enum, so the QML names and the
        // enum values have to stay in step. init() selected the bottle guide, which makes this
        // click a real change.
        screen->click(item(QStringLiteral("guideCard") + QString::number(int(FramingGuideType::flatlay90Lock))));
        QCOMPARE(store->selectedGuide(), FramingGuideType::flatlay90Lock);
        QCOMPARE(store->selectedZoom(), 1.0);
        // The lock is not among the values init() resets, so the first click is compared with the
        // state found here.
        const bool lock = store->antiFlipTopView90Lock();
        screen->click(item(QStringLiteral("antiFlipSwitch")));
        QCOMPARE(store->antiFlipTopView90Lock(), !lock);
        if (lock == false) {
            screen->click(item(QStringLiteral("antiFlipSwitch")));
            QCOMPARE(store->antiFlipTopView90Lock(), true);
        }
        // The title runs from the reading side; the switch stays inside the window.
        QVERIFY(ScreenHarness::readsBefore(item(QStringLiteral("guidesTitle")), item(QStringLiteral("guidesClose")), rightToLeft));
        QVERIFY(screen->insideWindow(item(QStringLiteral("antiFlipSwitch"))));
        // Puts the lock in a known state for the next row, as the store lives on between rows.
        store->setAntiFlipTopView90Lock(true);
    }
};

RUDIRU_TEST(ViewfinderUiTest);

#include "tst_viewfinder_ui.moc"
