#include "support/RudiruTest.h"
#include "support/QuickItems.h"

#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "support/StoreFixture.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <memory>

// The real viewfinder and guides sheet QML in the sample-photo fallback: clicks reach the view
// model, and pictures of the split, level pill, code chip and every guide.
class ViewfinderUiTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    FakeCameraDevice device;
    FakeDeviceMotion motionDevice;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<MotionLevelService> motion;
    AppStateStore *store = nullptr;
    std::unique_ptr<QQuickView> view;

    void show(QSize size, bool sheet = false, bool rightToLeft = false)
    {
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/"));
        TextArtBadgeImageProvider::installOn(view->engine());
        view->setInitialProperties({{QStringLiteral("store"), QVariant::fromValue(store)},
                                    {QStringLiteral("camera"), QVariant::fromValue(camera.get())},
                                    {QStringLiteral("motion"), QVariant::fromValue(motion.get())},
                                    {QStringLiteral("showSheet"), sheet},
                                    {QStringLiteral("rightToLeft"), rightToLeft}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        view->setSource(QUrl::fromLocalFile(QStringLiteral(RUDIRU_TEST_SOURCE_DIR "/ViewfinderHarness.qml")));
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().isEmpty() ? QString()
                                                                 : view->errors().first().toString()));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        if (!sheet) {
            auto *model = viewfinderModel();
            QVERIFY(model);
            QTRY_VERIFY(!model->renderedPreview().isNull());
        }
        QTest::qWait(30);
    }
    QQuickItem *item(const QString &name) const { return QuickItems::find(view->rootObject(), name); }
    LiveViewfinderModel *viewfinderModel() const
    {
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        return canvas ? canvas->property("model").value<LiveViewfinderModel *>() : nullptr;
    }
    void save(const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/grabs");
        QDir().mkpath(dir);
        const QImage image = view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot() + QStringLiteral("/viewfinder-ui"));
        CameraDevice::setCurrent(&device);
        DeviceMotion::setCurrent(&motionDevice);
        store = &f->start();
        camera = std::make_unique<CameraService>();
        motion = std::make_unique<MotionLevelService>();
        device.setHasCamera(false);
        camera->configureAndStart(false);
        QCoreApplication::processEvents();
        camera->waitForSessionQueue();
        QCoreApplication::processEvents();
        QVERIFY(camera->isSimulatorFallback());
    }
    void init()
    {
        store->setLanguage(DloLanguage::en);
        store->setSplitBeforeAfterEnabled(true);
        store->setLiveSplitRatio(0.42);
        store->setCameraCodeStampEnabled(true);
        store->setSelectedGuide(FramingGuideType::cosmeticBottle);
        store->setActiveSheet(std::nullopt);
    }
    void cleanupTestCase()
    {
        view.reset();
        camera.reset();
        motion.reset();
        f.reset();
        DeviceMotion::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }

    void clicksReachTheModel()
    {
        show({430, 932});
        QQuickItem *canvas = item(QStringLiteral("liveViewfinderCanvas"));
        QVERIFY(canvas);

        // The split knob follows the finger and stops at 92 %.
        QQuickItem *knob = item(QStringLiteral("splitKnob"));
        const QPointF from = QuickItems::sceneCentre(knob);
        const QPointF right = canvas->mapToScene(QPointF(canvas->width() + 40, canvas->height() / 2));
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from.toPoint());
        QTest::mouseMove(view.get(), ((from + right) / 2).toPoint());
        QTest::mouseMove(view.get(), right.toPoint());
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, right.toPoint());
        QCOMPARE(store->liveSplitRatio(), 0.92);
        QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::optional<double>(0.92));

        // A tap in the picture focuses there and brings the exposure row.
        const QPointF tap = canvas->mapToScene(QPointF(canvas->width() * 0.25, canvas->height() * 0.6));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, tap.toPoint());
        QTRY_VERIFY(camera->focusIndicatorPoint().has_value());
        QVERIFY(std::abs(camera->focusIndicatorPoint()->x() - 0.25) < 0.01);
        QTRY_VERIFY(item(QStringLiteral("exposureRow"))->isVisible());
        save(QStringLiteral("viewfinder-focus-430x932-en"));

        const bool crisp = store->activeRecipe().autoCrispEnabled;
        QuickItems::clickCentre(view.get(), item(QStringLiteral("autoCrispPill")));
        QCOMPARE(store->activeRecipe().autoCrispEnabled, !crisp);
        QuickItems::clickCentre(view.get(), item(QStringLiteral("codeChip")));
        QCOMPARE(store->activeCameraDropdown(), std::optional<CameraTopDropdown>(CameraTopDropdown::productCode));
        QuickItems::clickCentre(view.get(), item(QStringLiteral("guidesChip")));
        QCOMPARE(store->activeSheet()->kind, DloActiveSheetKind::framingGuides);
    }

    void grabs_data()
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
    void grabs()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(int, guide);
        store->setLanguage(DloLanguage(language));
        store->setSelectedGuide(FramingGuideType(guide));
        show(size, false, DloLanguage(language) == DloLanguage::ar);
        QVERIFY(item(QStringLiteral("levelPill")) && item(QStringLiteral("codeChip")));
        QVERIFY(item(QStringLiteral("levelPill"))->isVisible());
        QVERIFY(item(QStringLiteral("codeChip"))->isVisible());
        QVERIFY(item(QStringLiteral("splitGroup"))->isVisible());
        QCOMPARE(item(QStringLiteral("framingGuide"))->property("isLevelAligned").toBool(), true);
        save(QStringLiteral("viewfinder-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    void sheetClicksAndGrabs_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("430x932-en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("1280x800-en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("430x932-ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("430x932-vi") << QSize(430, 932) << int(DloLanguage::vi);
        QTest::newRow("430x932-de") << QSize(430, 932) << int(DloLanguage::de);
    }
    void sheetClicksAndGrabs()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        store->setLanguage(DloLanguage(language));
        show(size, true, DloLanguage(language) == DloLanguage::ar);
        QuickItems::clickCentre(view.get(), item(QStringLiteral("guideCard") + QString::number(int(FramingGuideType::flatlay90Lock))));
        QCOMPARE(store->selectedGuide(), FramingGuideType::flatlay90Lock);
        QCOMPARE(store->selectedZoom(), 1.0);
        const bool lock = store->antiFlipTopView90Lock();
        QuickItems::clickCentre(view.get(), item(QStringLiteral("antiFlipSwitch")));
        QCOMPARE(store->antiFlipTopView90Lock(), !lock);
        if (lock == false) {
            QuickItems::clickCentre(view.get(), item(QStringLiteral("antiFlipSwitch")));
            QCOMPARE(store->antiFlipTopView90Lock(), true);
        }
        QTest::qWait(30);
        save(QStringLiteral("guides-sheet-") + QString::fromLatin1(QTest::currentDataTag()));
        store->setAntiFlipTopView90Lock(true);
    }
};

RUDIRU_TEST(ViewfinderUiTest);

#include "tst_viewfinder_ui.moc"
