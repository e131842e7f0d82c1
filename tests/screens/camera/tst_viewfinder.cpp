/*
 * Checks the viewfinder model, the guide painter and the guides sheet model directly in C++, with
 * a store fixture and fake camera and motion devices in place of hardware. The viewfinder tests
 * change the store or call the model, then read the outcome from the camera service's live render
 * snapshot, the sample render signal or the store itself. What reaches the snapshot depends on the
 * model being active and on its render fingerprint, so the fingerprint rows and the push rows
 * describe the same rule from two sides. The painter tests draw onto a clear image and read pixels
 * back at calculated points.
 */
#include "support/ModelRows.h"
#include "support/RudiruTest.h"
#include "support/CameraFixture.h"
#include "models/DloRecipe.h"
#include "platform/CameraDevice.h"
#include "platform/DeviceMotion.h"
#include "platform/PhotoPicker.h"
#include "services/CameraService.h"
#include "services/ImageHelpers.h"
#include "services/MotionLevelService.h"
#include "support/StoreFixture.h"
#include "ui/DloTheme.h"
#include "screens/camera/FramingGuidePainter.h"
#include "screens/camera/FramingGuidesSheetModel.h"
#include "screens/camera/LiveViewfinderModel.h"
#include "platform/BackgroundTask.h"

#include <QBuffer>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(ShopWatermarkPosition)
Q_DECLARE_METATYPE(FramingGuideType)

namespace {

// Starts from the default product recipe, so a row differs from the base only in what its lambda
// sets. The preset id stays the default one unless the lambda changes it, which the expected
// fingerprints rely on.
DloRecipe recipeWith(const std::function<void(DloRecipe &)> &change)
{
    DloRecipe recipe = DloRecipe::defaultProductRecipe();
    change(recipe);
    return recipe;
}

// The fingerprint's tail when no hue is changed: eight channels split by bars, each with three
// whole numbers. A row that changes one channel has to spell out the whole tail.
const QString kZeroHues = QStringLiteral("0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0|0_0_0");

} // namespace

// The viewfinder's rules, its live render pushes and its sample render, without QML.
class ViewfinderModelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    std::unique_ptr<StoreFixture> fixture;
    FakeCameraDevice device;
    FakeDeviceMotion motionDevice;
    std::unique_ptr<CameraService> camera;
    std::unique_ptr<MotionLevelService> motion;
    AppStateStore *store = nullptr;

    // The device is told whether it has a camera before the service configures itself, so the
    // start already meets the right answer. With false the service goes to its sample fallback;
    // settle() comes last so that tests look at the outcome of the start.
    void startCamera(bool hasCamera)
    {
        device.setHasCamera(hasCamera);
        camera->configureAndStart(false);
        CameraFixture::settle(*camera);
    }
    // The model comes back wired but not active, so a test can prepare the store first and choose
    // when the first push happens. It holds plain pointers to the store and services; the test's
    // local pointer ends before cleanup() destroys them.
    std::unique_ptr<LiveViewfinderModel> model()
    {
        auto m = std::make_unique<LiveViewfinderModel>();
        m->setStore(store);
        m->setCamera(camera.get());
        m->setMotion(motion.get());
        return m;
    }
    // A look no viewfinder pushes, to see whether the next change pushed anything.
    void markSnapshot()
    {
        camera->updateLiveRenderState(recipeWith([](DloRecipe &r) { r.presetId = QStringLiteral("marker"); }), 0.33);
    }
    // A push replaces the whole recipe, so the preset id alone tells whether one came after
    // markSnapshot(). This also notices a push whose other values equal the earlier ones.
    bool pushedSinceMark() const { return camera->liveRenderSnapshot().recipe.presetId != QLatin1String("marker"); }

private slots:
    // The fake devices become current before the store starts and the services are built, so
    // whatever looks up the current device during construction finds the fakes.
    void init()
    {
        fixture = std::make_unique<StoreFixture>(root.path());
        CameraDevice::setCurrent(&device);
        DeviceMotion::setCurrent(&motionDevice);
        store = &fixture->start();
        camera = std::make_unique<CameraService>();
        motion = std::make_unique<MotionLevelService>();
    }
    // Takes things down in the opposite direction: the services go first, then the store, and only
    // then are the current devices cleared. Clearing them earlier would leave live services with
    // no current device.
    void cleanup()
    {
        camera.reset();
        motion.reset();
        fixture.reset();
        DeviceMotion::setCurrent(nullptr);
        CameraDevice::setCurrent(nullptr);
    }

    // The expected text runs in this order: sample name, preset id, strength, the two switches,
    // five sliders, the split flag, the split ratio in percent and the hues. Each number is cut to
    // a whole one, so changes too small to matter leave the text alone.
    void fingerprint_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<DloRecipe>("recipe");
        QTest::addColumn<bool>("split");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("expected");
        const DloRecipe base = DloRecipe::defaultProductRecipe();
        const QString head = QStringLiteral("SampleSerum_") + base.presetId + QStringLiteral("_88_");
        // Built from the base recipe's own values, so new defaults for these switches and sliders
        // need no edit here. The strength of 88 in the head is fixed text and does need one.
        const QString middle = QStringLiteral("%1_%2_%3_%4_%5_%6_%7")
                                   .arg(base.autoCrispEnabled ? "true" : "false", base.trueColorLock ? "true" : "false")
                                   .arg(qint64(base.backdropBright)).arg(qint64(base.crispClarity))
                                   .arg(qint64(base.smoothPolish)).arg(qint64(base.deYellow)).arg(qint64(base.shadowErase));
        QTest::newRow("default product, split off") << int(DloShootingMode::product) << base << false << 0.5
                                                    << head + middle + QStringLiteral("_false_50_") + kZeroHues;
        QTest::newRow("video keeps the serum") << int(DloShootingMode::video) << base << false << 0.5
                                               << head + middle + QStringLiteral("_false_50_") + kZeroHues;
        // 0.505 is 50.5 percent and is cut to 50, the same text a ratio of exactly 0.5 gives.
        QTest::newRow("split ratio truncates") << int(DloShootingMode::product) << base << true << 0.505
                                               << head + middle + QStringLiteral("_true_50_") + kZeroHues;
        QTest::newRow("exposure and warmth are left out")
            << int(DloShootingMode::product) << recipeWith([](DloRecipe &r) { r.exposure = 1.3; r.warmth = -40; r.name = "x"; })
            << false << 0.5 << head + middle + QStringLiteral("_false_50_") + kZeroHues;
        // Aqua is the fifth group. Its -12.7 becomes -12 rather than -13, 30.9 becomes 30, and
        // -0.4 becomes a plain 0 without a minus sign.
        QTest::newRow("negative hue truncates toward zero")
            << int(DloShootingMode::product)
            << recipeWith([](DloRecipe &r) { r.hsl[HSLChannel::aqua] = {-12.7, 30.9, -0.4}; })
            << false << 0.5
            << head + middle + QStringLiteral("_false_50_0_0_0|0_0_0|0_0_0|0_0_0|-12_30_0|0_0_0|0_0_0|0_0_0");
        // Only the start is checked for the food mode: it grades another sample picture, which is
        // what makes a switch from product to food a new fingerprint while product to video is
        // not.
        const QString food = LiveViewfinderModel::renderFingerprint(DloShootingMode::foodCafe, base, false, 0.5);
        QVERIFY(food.startsWith(QStringLiteral("SampleCroissantLatte_")));
        // Strength 88.9 still gives the 88 in the head, backdrop -3.99 gives -3 and shadow 41.2
        // gives 41; the sliders between them keep their base values.
        QTest::newRow("sliders as whole numbers")
            << int(DloShootingMode::product)
            << recipeWith([](DloRecipe &r) { r.strength = 88.9; r.backdropBright = -3.99; r.shadowErase = 41.2; })
            << false << 0.5
            << head + QStringLiteral("%1_%2_-3_%3_%4_%5_41")
                          .arg(base.autoCrispEnabled ? "true" : "false", base.trueColorLock ? "true" : "false")
                          .arg(qint64(base.crispClarity)).arg(qint64(base.smoothPolish)).arg(qint64(base.deYellow))
                   + QStringLiteral("_false_50_") + kZeroHues;
    }
    void fingerprint()
    {
        QFETCH(int, mode);
        QFETCH(DloRecipe, recipe);
        QFETCH(bool, split);
        QFETCH(double, ratio);
        QTEST(LiveViewfinderModel::renderFingerprint(DloShootingMode(mode), recipe, split, ratio), "expected");
    }

    // The focus point is the tap as a share of the view, held within 0.05 to 0.95 on both axes.
    // The row centre is that point back in view units, held 44 from the left, 54 from the right
    // and 56 from top and bottom. For the first corner, 0.05 of 300 by 400 is (15, 20), which is
    // moved to (44, 56).
    void focusAndSplitClamps_data()
    {
        QTest::addColumn<QPointF>("tap");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("focus");
        QTest::addColumn<QPointF>("rowCentre");
        QTest::newRow("top-left corner") << QPointF(0, 0) << QSizeF(300, 400) << QPointF(0.05, 0.05) << QPointF(44, 56);
        // The share 1.0 is held at 0.95, which is (285, 380) in the view; the row centre then
        // stops at 300 - 54 = 246 and 400 - 56 = 344.
        QTest::newRow("bottom-right corner") << QPointF(300, 400) << QSizeF(300, 400) << QPointF(0.95, 0.95)
                                             << QPointF(246, 344);
        QTest::newRow("middle") << QPointF(150, 100) << QSizeF(300, 400) << QPointF(0.5, 0.25) << QPointF(150, 100);
        QTest::newRow("zero width takes x itself") << QPointF(0.4, 0.7) << QSizeF(0, 0) << QPointF(0.4, 0.7)
                                                   << QPointF(-54, -56);
    }
    void focusAndSplitClamps()
    {
        QFETCH(QPointF, tap);
        QFETCH(QSizeF, size);
        QFETCH(QPointF, focus);
        const QPointF point = LiveViewfinderModel::focusPoint(tap, size);
        QCOMPARE(point, focus);
        // The right-hand limit is applied last and wins when the view is too narrow for both. At
        // width 0 the left limit gives 44 and the right one then gives -54, so this check holds
        // for the empty view too.
        QCOMPARE(LiveViewfinderModel::focusRowCentre(point, size).x(),
                 std::min(std::max(point.x() * size.width(), 44.0), size.width() - 54));
        if (size.width() >= 1)
            QTEST(LiveViewfinderModel::focusRowCentre(point, size), "rowCentre");
    }

    // The drag stores exactly the clamped ratio and pushes it; the exposure slider goes to the
    // service, which clamps it.
    void dragAndExposure()
    {
        // Drags are x over width, held within 0.08 to 0.92: -20 of 300 lands on the lower end and
        // 900 of 300 on the upper. The split has to be on, as the snapshot carries no ratio
        // otherwise.
        startCamera(false);
        auto m = model();
        m->setActive(true);
        store->setSplitBeforeAfterEnabled(true);
        m->dragSplit(-20, 300);
        QCOMPARE(store->liveSplitRatio(), 0.08);
        QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::optional<double>(0.08));
        m->dragSplit(900, 300);
        QCOMPARE(store->liveSplitRatio(), 0.92);
        m->dragSplit(151.5, 300);
        // The service gets the exact 0.505 although the fingerprint shows only 50. The push
        // happens because the whole percent moved from 92 to 50.
        QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::optional<double>(0.505));
        QVERIFY(m->renderFingerprint().contains(QStringLiteral("_true_50_")));

        // The exposure control is hidden until a tap sets a focus point, so the tap has to come
        // before the slider is used.
        QVERIFY(!m->showEVControl());
        m->tapToFocus(0, 0, 300, 400);
        QVERIFY(m->showEVControl());
        QCOMPARE(camera->focusIndicatorPoint(), std::optional<QPointF>(QPointF(0.05, 0.05)));
        m->setExposureBias(5);
        QCOMPARE(camera->exposureBias(), 2.0f);
        QCOMPARE(m->exposureText(), QStringLiteral("+2.0"));
        // The text has one rounded decimal and a sign even for zero; -1.26 therefore reads -1.3.
        QCOMPARE(LiveViewfinderModel::exposureText(0), QStringLiteral("+0.0"));
        QCOMPARE(LiveViewfinderModel::exposureText(-1.26f), QStringLiteral("-1.3"));
    }

    // The expected answers follow the fingerprint. Video shares the product sample, exposure and
    // warmth are left out, 0.4 added to a whole strength is cut off again, and 0.503 is still 50
    // percent, so none of these push.
    void pushRules_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("pushes");
        QTest::newRow("product to video") << "video" << false;
        QTest::newRow("product to food") << "food" << true;
        QTest::newRow("exposure only") << "exposure" << false;
        QTest::newRow("strength by a fraction") << "strengthFraction" << false;
        QTest::newRow("strength by one") << "strength" << true;
        QTest::newRow("auto crisp pill") << "autoCrisp" << true;
        QTest::newRow("split on") << "split" << true;
        QTest::newRow("ratio below a percent") << "ratioFraction" << false;
    }
    void pushRules()
    {
        QFETCH(QString, change);
        startCamera(true);
        auto m = model();
        // The mode's own rule on the true-colour lock is not what this looks at.
        store->setTrueColorLockInProductMode(false);
        // A known ratio before activation gives the ratio row its starting point of 50 percent and
        // the split row the 0.5 it expects in the snapshot.
        store->setLiveSplitRatio(0.5);
        m->setActive(true);
        // Becoming active pushes at once, with no ratio while the split is off. The marker can
        // only be set after this, or the activation's own push would replace it.
        QCOMPARE(camera->liveRenderSnapshot().recipe, store->activeRecipe());
        QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::nullopt);
        markSnapshot();
        // A copy from before the change, so the rows alter one value at a time and the crisp check
        // below can compare the pushed switch with its old state.
        DloRecipe recipe = store->activeRecipe();
        if (change == "video")
            store->setShootingMode(DloShootingMode::video);
        else if (change == "food")
            store->setShootingMode(DloShootingMode::foodCafe);
        else if (change == "exposure")
            store->setActiveRecipe([r = recipe]() mutable { r.exposure = 0.7; r.warmth = 9; return r; }());
        else if (change == "strengthFraction")
            store->setActiveRecipe([r = recipe]() mutable { r.strength += 0.4; return r; }());
        else if (change == "strength")
            store->setActiveRecipe([r = recipe]() mutable { r.strength += 1; return r; }());
        else if (change == "autoCrisp")
            m->toggleAutoCrisp();
        else if (change == "split")
            store->setSplitBeforeAfterEnabled(true);
        else if (change == "ratioFraction")
            store->setLiveSplitRatio(0.503);
        QTEST(pushedSinceMark(), "pushes");
        if (change == "split")
            QCOMPARE(camera->liveRenderSnapshot().splitBeforeAfterRatio, std::optional<double>(0.5));
        if (change == "autoCrisp")
            QCOMPARE(camera->liveRenderSnapshot().recipe.autoCrispEnabled, !recipe.autoCrispEnabled);

        // Off screen nothing is pushed; coming back pushes once.
        m->setActive(false);
        // The marker goes in while the model is inactive. The strength of 12 that follows is a
        // whole-number change that would push on screen, so an untouched marker shows that
        // inactivity held it back.
        markSnapshot();
        store->setActiveRecipe(recipeWith([](DloRecipe &r) { r.strength = 12; }));
        QVERIFY(!pushedSinceMark());
        m->setActive(true);
        QCOMPARE(camera->liveRenderSnapshot().recipe.strength, 12.0);
    }

    // The usual start without a camera: the fallback begins after the viewfinder is up, and the
    // sample is still graded without waiting for the next change.
    void fallbackLateStillGradesTheSample()
    {
        auto m = model();
        // The spy is attached before activation so that it cannot miss a render; the model's
        // counter tells separately whether one was started.
        QSignalSpy rendered(m.get(), &LiveViewfinderModel::sampleRendered);
        m->setActive(true);
        QVERIFY(!m->feedIsSample());
        QVERIFY(m->sampleImage().isNull()); // nothing decoded before the camera has answered
        QCOMPARE(m->rendersStarted(), 0);
        startCamera(false);
        QVERIFY(m->feedIsSample());
        // The store has not changed since activation, so this one render can only come from the
        // camera service entering its fallback.
        QCOMPARE(m->rendersStarted(), 1);
        QVERIFY(rendered.wait(RudiruTest::kWaitLimitMs));
        QVERIFY(!m->renderedPreview().isNull());
        // Graded, not the catalogue picture as it was, at about a live frame's size rather than
        // the photo's own 1500 x 2000.
        QImage raw = ImageHelpers::applicationSample(QStringLiteral("SampleSerum"), LiveViewfinderModel::kSampleMaxSide)
                         .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // The catalogue photo of 1500 x 2000 is halved by the limit on its longer side. Sizes are
        // compared before pixels, because images of different sizes are unequal anyway and the
        // grading check would then prove nothing.
        QCOMPARE(raw.size(), QSize(750, 1000));
        QCOMPARE(m->renderedPreview().size(), raw.size());
        QVERIFY(m->renderedPreview() != raw);
        QCOMPARE(m->sampleImage(), m->renderedPreview());
    }

    // A denied camera shows the sample too; only the newest of a burst publishes, and never more
    // than two renders run at once.
    void burstPublishesOnlyTheNewest()
    {
        device.setAuthorization(CameraAuthorization::Denied);
        startCamera(true);
        QVERIFY(camera->permissionDenied());
        auto m = model();
        QList<int> strengths;
        // Replaces the catalogue picture with a small flat one, so the test does not depend on an
        // asset. The short sleep stretches each load, giving the burst time to overtake renders
        // that are still unfinished.
        m->setAssetLoader([](const QString &) {
            QImage image(64, 64, QImage::Format_RGBA8888_Premultiplied);
            image.fill(QColor(180, 160, 140));
            QThread::msleep(15);
            return image;
        });
        QSignalSpy rendered(m.get(), &LiveViewfinderModel::sampleRendered);
        m->setActive(true);
        // The strengths run from 5 to 60 in steps of 5, so every step is a new fingerprint and
        // asks for a render. With the one from activation that makes 13, all counted before this
        // thread returns to its event loop.
        for (int s = 1; s <= 12; ++s)
            store->setActiveRecipe(recipeWith([s](DloRecipe &r) { r.strength = s * 5; }));
        QCOMPARE(m->rendersStarted(), 13);
        // Waiting for the workers is not enough, as results are published through the event loop.
        // QTRY_COMPARE lets the first signal arrive, and the extra round of events afterwards
        // would reveal an outdated render that also published.
        BackgroundTask::waitForIdle();
        QTRY_COMPARE(rendered.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(rendered.count(), 1);
        QVERIFY(m->maxRendersSeen() <= LiveViewfinderModel::kMaxRendersAtOnce);
        QCOMPARE(m->rendersRunning(), 0);
    }

    // The chip is the shorter side times 0.032 times the scale, with the scale held within 0.7 to
    // 1.4 and the result at least 10. A side of 280 at 100 percent gives 8.96 and so becomes 10;
    // 600 at 200 percent gives 1.4 * 600 * 0.032 = 26.88.
    void chipSizeAndPlacement_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("chip");
        QTest::newRow("short side 280 at 100 is the minimum") << 100.0 << QSizeF(280, 500) << 10.0;
        QTest::newRow("50 clamps to 0.7") << 50.0 << QSizeF(600, 800) << 0.7 * 600 * 0.032;
        QTest::newRow("200 clamps to 1.4") << 200.0 << QSizeF(800, 600) << 1.4 * 600 * 0.032;
        QTest::newRow("120 as it is") << 120.0 << QSizeF(500, 500) << 1.2 * 500 * 0.032;
    }
    void chipSizeAndPlacement()
    {
        QFETCH(double, scale);
        QFETCH(QSizeF, size);
        ProductCodeConfig config;
        config.sizeScale = scale;
        QVERIFY(qFuzzyCompare(LiveViewfinderModel::chipSize(config, size), [] {
            QFETCH(double, chip);
            return chip;
        }()));

        using P = LiveViewfinderModel::ChipPlacement;
        // The first flag asks for space before the chip and the second for space after it, so a
        // chip at the right has only the first and a centred one has both. Qt mirrors leading and
        // trailing in right-to-left layouts.
        QCOMPARE(LiveViewfinderModel::chipPlacement(ShopWatermarkPosition::bottomRight),
                 (P{true, false, Qt::AlignBottom | Qt::AlignTrailing}));
        QCOMPARE(LiveViewfinderModel::chipPlacement(ShopWatermarkPosition::bottomLeft),
                 (P{false, true, Qt::AlignBottom | Qt::AlignLeading}));
        QCOMPARE(LiveViewfinderModel::chipPlacement(ShopWatermarkPosition::topLeft),
                 (P{false, true, Qt::AlignTop | Qt::AlignLeading}));
        QCOMPARE(LiveViewfinderModel::chipPlacement(ShopWatermarkPosition::topRight),
                 (P{true, false, Qt::AlignTop | Qt::AlignTrailing}));
        QCOMPARE(LiveViewfinderModel::chipPlacement(ShopWatermarkPosition::bottomCenter),
                 (P{true, true, Qt::AlignBottom | Qt::AlignHCenter}));
    }

    // Seconds are cut, not rounded, and minutes never roll over into hours: 62 * 60 + 5.9 gives
    // 62:05, and 7500 seconds give 125:00.
    void formatDuration_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        QTest::newRow("truncates seconds") << 59.99 << "00:59";
        QTest::newRow("minutes past two digits") << 62 * 60 + 5.9 << "62:05";
        QTest::newRow("hours as minutes") << 125 * 60.0 << "125:00";
    }
    void formatDuration()
    {
        QFETCH(double, seconds);
        QTEST(LiveViewfinderModel::formatDuration(seconds), "text");
    }

    // Any one of fallback, aligned or flat makes the pill read level, whatever the roll; the first
    // row has a roll of 14. Otherwise the tilt is shown without its sign and rounded, so -2.5
    // reads 3 and 7.49 reads 7.
    void levelPill_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<double>("roll");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("fallback whatever the posture") << true << false << false << 14.0 << int(DloLanguage::en)
                                                       << QStringLiteral("90° LEVEL");
        QTest::newRow("aligned") << false << true << false << 1.0 << int(DloLanguage::en) << QStringLiteral("90° LEVEL");
        QTest::newRow("flat top view") << false << false << true << 9.0 << int(DloLanguage::en)
                                       << QStringLiteral("90° LEVEL");
        QTest::newRow("half away from zero") << false << false << false << -2.5 << int(DloLanguage::en)
                                             << QStringLiteral("Tilt 3°");
        QTest::newRow("rounds down") << false << false << false << 7.49 << int(DloLanguage::en)
                                     << QStringLiteral("Tilt 7°");
    }
    void levelPill()
    {
        QFETCH(bool, fallback);
        QFETCH(bool, aligned);
        QFETCH(bool, flat);
        QFETCH(double, roll);
        QFETCH(int, language);
        const bool level = LiveViewfinderModel::levelFlag(fallback, aligned, flat);
        QTEST(LiveViewfinderModel::levelPillText(level, roll, DloLanguage(language)), "text");
        // The translated text has a place for the number, and this makes sure it was filled in
        // rather than shown as it stands.
        QVERIFY(!LiveViewfinderModel::levelPillText(false, 4, DloLanguage::vi).contains(QLatin1String("%d")));
    }

    void overlayTextsFollowTheStore()
    {
        startCamera(false);
        auto m = model();
        QVERIFY(m->levelFlag()); // the fallback is always level
        ProductCodeConfig config = store->productCodeConfig();
        config.codeTemplate = QStringLiteral("SKU-<xxxx>");
        config.nextSequence = 42;
        config.position = ShopWatermarkPosition::topRight;
        store->setProductCodeConfig(config);
        // The number is padded with zeros to the width of the placeholder: four x and sequence 42
        // give 0042.
        QCOMPARE(m->codeChipText(), QStringLiteral("SKU-0042"));
        QVERIFY(m->chipSpaceBefore());
        QVERIFY(!m->chipSpaceAfter());
        // Called twice on purpose: the call opens the panel and does not toggle it, so a second
        // tap must leave it open.
        m->openProductCodePanel();
        m->openProductCodePanel();
        QCOMPARE(store->activeCameraDropdown(), std::optional<CameraTopDropdown>(CameraTopDropdown::productCode));
        m->openFramingGuides();
        QCOMPARE(store->activeSheet()->kind, DloActiveSheetKind::framingGuides);

        store->setCameraTemplateEnabled(true);
        store->setSelectedTemplateID(QStringLiteral("builtin_ecom_price_sku"));
        QVERIFY(m->templatePreviewShown());
        QVERIFY(!m->templatePreview()->layers().isEmpty());
        QVERIFY(!m->templatePreview()->isInteractive());
        // An id that matches no template hides the preview even though templates are still
        // switched on.
        store->setSelectedTemplateID(QStringLiteral("no_such_template"));
        QVERIFY(!m->templatePreviewShown());
    }

    void quickCutoutHandsOverOnlyReadablePhotos()
    {
        auto m = model();
        store->setActiveSheet(std::nullopt);
        m->handOverCutoutData(QByteArray("not an image"));
        // The decode runs on the pool and would hand its result back as a posted event. Both steps
        // are needed before the check, or it would pass merely because the decode had not
        // finished.
        QThreadPool::globalInstance()->waitForDone(); // the decode, which hands nothing back
        QCoreApplication::sendPostedEvents();
        QVERIFY(!store->activeSheet());

        // Larger than the editor takes: the longer side is brought down from 3000 to 2400, and the
        // same factor of 0.8 turns 1500 into 1200.
        QImage photo(3000, 1500, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        // An id left from an earlier edit, planted so that the check at the end shows the
        // hand-over clears it instead of finding it empty by chance.
        store->setCurrentEditingAnnotationID(QStringLiteral("old"));
        m->handOverCutoutData(png);
        QTRY_VERIFY(store->activeSheet().has_value());
        QCOMPARE(store->activeSheet()->kind, DloActiveSheetKind::photoEditor);
        QCOMPARE(store->activeSheet()->initialTab, EditorBottomTab::backdrop);
        QCOMPARE(store->editorTab(), EditorBottomTab::backdrop);
        QCOMPARE(store->currentEditingImage().size(), QSize(2400, 1200));
        QVERIFY(store->currentEditingImageID().startsWith(QStringLiteral("img_")));
        QVERIFY(!store->currentEditingAnnotationID());
        QVERIFY(!store->currentEditingAssignedCode());
    }
};

RUDIRU_TEST(ViewfinderModelTest);

// The guide painter, probed pixel by pixel.
class FramingGuidePainterTest : public QObject
{
    Q_OBJECT

    static QImage draw(FramingGuideType guide, bool aligned, double opacity = 1, QSize size = {300, 400})
    {
        // The image starts fully clear, so any alpha found later was painted by the guide. With
        // the default 300 x 400 the centre is (150, 200), which the probes below count from.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        FramingGuidePainter::paintLines(painter, QSizeF(size), guide, aligned, opacity);
        return image;
    }
    static int alphaAt(const QImage &image, QPointF p) { return qAlpha(image.pixel(p.toPoint())); }
    // Returns the strongest alpha in a square of 2r + 1 pixels. The default of 1 forgives rounding
    // and soft edges when looking for a line; 0 is for gaps between dashes, where a neighbouring
    // dash would otherwise count. The point must lie at least r pixels inside the image.
    static int maxAlphaAround(const QImage &image, QPointF p, int r = 1)
    {
        int best = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                best = std::max(best, qAlpha(image.pixel(p.toPoint() + QPoint(dx, dy))));
        return best;
    }

private slots:
    void onlyTheFlatLayFollowsTheLevel_data()
    {
        QTest::addColumn<FramingGuideType>("guide");
        QTest::addColumn<bool>("follows");
        QTest::newRow("bottle") << FramingGuideType::cosmeticBottle << false;
        QTest::newRow("bag") << FramingGuideType::apparelBag45 << false;
        QTest::newRow("jewellery") << FramingGuideType::jewelryMacro2x << false;
        QTest::newRow("flat lay") << FramingGuideType::flatlay90Lock << true;
        QTest::newRow("food") << FramingGuideType::foodCafeLFrame << false;
    }
    void onlyTheFlatLayFollowsTheLevel()
    {
        QFETCH(FramingGuideType, guide);
        const QImage aligned = draw(guide, true);
        const QImage tilted = draw(guide, false);
        QTEST(aligned != tilted, "follows");
        // Every guide draws something, in the guide green.
        int green = 0;
        for (int y = 0; y < aligned.height(); y += 2)
            for (int x = 0; x < aligned.width(); x += 2) {
                const QRgb p = aligned.pixel(x, y);
                // Faint edge pixels are passed over, and the count at the end keeps the colour
                // check from passing on an empty drawing. Only every second pixel each way is
                // looked at.
                if (qAlpha(p) > 100) {
                    ++green;
                    QVERIFY(qGreen(p) > qRed(p) && qGreen(p) > qBlue(p));
                }
            }
        QVERIFY(green > 20);
    }

    void flatLayCircleStyles()
    {
        // Centre (150, 200): the aligned circle has radius 22, the tilted one 26.
        const QImage aligned = draw(FramingGuideType::flatlay90Lock, true);
        const QImage tilted = draw(FramingGuideType::flatlay90Lock, false);
        // The two radii are 4 pixels apart, so a probe one pixel wide around one circle does not
        // reach the other.
        QVERIFY(maxAlphaAround(aligned, {150, 200 - 22}) > 150);
        QCOMPARE(maxAlphaAround(aligned, {150, 200 - 26}), 0);
        QCOMPARE(maxAlphaAround(tilted, {150, 200 - 22}), 0);
        // The tilted one is dashed: gaps along its length, the aligned one has none.
        int alignedGaps = 0, tiltedGaps = 0;
        // 72 steps of 5 degrees go once round. The solid circle is probed with its neighbours, so
        // rounding makes no false gap; the dashed one is probed at single pixels, so the dashes
        // beside a gap do not hide it.
        for (int i = 0; i < 72; ++i) {
            const double a = i * M_PI / 36;
            alignedGaps += maxAlphaAround(aligned, {150 + 22 * std::cos(a), 200 + 22 * std::sin(a)}) < 20;
            tiltedGaps += maxAlphaAround(tilted, {150 + 26 * std::cos(a), 200 + 26 * std::sin(a)}, 0) < 20;
        }
        QCOMPARE(alignedGaps, 0);
        QVERIFY(tiltedGaps > 10);
    }

    // 6 on and 5 off in points, whatever the pen width: the first dash of the jewellery circle
    // covers 3 points along the path and the gap after it 8.5.
    void dashLengthsAreInPoints()
    {
        // Qt measures dash patterns in pen widths, so the painter has to convert to get lengths in
        // points. The probes walk an equal circle by distance: the pattern repeats every 11
        // points, so 3 and 14 fall inside dashes, and 8.5 and 19.5 in the middle of gaps.
        const QImage image = draw(FramingGuideType::jewelryMacro2x, false);
        QPainterPath outer;
        outer.addEllipse(QPointF(150, 200), 90, 90);
        const double length = outer.length();
        const auto along = [&](double s) { return outer.pointAtPercent(s / length); };
        QVERIFY(maxAlphaAround(image, along(3)) > 120);
        QCOMPARE(maxAlphaAround(image, along(8.5), 0), 0);
        QVERIFY(maxAlphaAround(image, along(14)) > 120);
        QCOMPARE(maxAlphaAround(image, along(19.5), 0), 0);
    }

    void faintAndStrongOpacity()
    {
        // The food guide's L is faint and solid.
        const QImage full = draw(FramingGuideType::foodCafeLFrame, false, 1.0);
        const QImage half = draw(FramingGuideType::foodCafeLFrame, false, 0.5);
        const QImage none = draw(FramingGuideType::foodCafeLFrame, false, 0.0);
        const QPointF faint(0.14 * 300, 150); // the L's upright
        // The L is painted at no more than 0.45 of full strength, which is 114 of 255, with 2
        // allowed for rounding. The lower bound on the next line shows it is there at all.
        QVERIFY(maxAlphaAround(full, faint) <= int(0.45 * 255) + 2);
        QVERIFY(maxAlphaAround(full, faint) > 60);
        // The caller's opacity multiplies the line's own faintness, so half opacity gives half the
        // alpha found at full, within rounding.
        QVERIFY(std::abs(maxAlphaAround(half, faint) - maxAlphaAround(full, faint) / 2) <= 2);
        QImage empty(300, 400, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        // Zero opacity leaves the image untouched, and so does the switched-off guide even at full
        // opacity.
        QCOMPARE(none, empty);
        QCOMPARE(draw(FramingGuideType::guideOff, true), empty);
    }

    // Circles follow the shorter side; positions and straight lines follow each side.
    void wideFrame()
    {
        // A frame three times as wide as it is high separates the two rules: a size taken from the
        // wrong side would land far from the probes.
        const QImage image = draw(FramingGuideType::foodCafeLFrame, false, 1, {600, 200});
        // Big circle: centre (264, 120), radius 0.24 * 200 = 48; its path starts at angle 0.
        QVERIFY(maxAlphaAround(image, {264 + 48, 120 - 2}) > 120);
        // 0.24 of the width would be a radius of 144, putting the edge at x = 408. Nothing may be
        // painted there.
        QCOMPARE(maxAlphaAround(image, {264 + 0.24 * 600, 120}), 0);
        // The L's corner sits at (0.14 W, 0.84 H).
        QVERIFY(maxAlphaAround(image, {84, 168}) > 40);
    }
};

RUDIRU_TEST(FramingGuidePainterTest);

// The guides sheet: cards, picks with their zoom, and the anti-flip switch.
class FramingGuidesSheetModelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir root;

private slots:
    void cardsPicksAndSwitch()
    {
        StoreFixture fixture(root.path());
        FakeCameraDevice device;
        CameraDevice::setCurrent(&device);
        AppStateStore &store = fixture.start();
        {
            // The inner block ends the sheet and the camera service while the store is still alive
            // and the fake device is still the current one; the device is cleared only after it.
            CameraService camera;
            FramingGuidesSheetModel sheet;
            sheet.setStore(&store);
            sheet.setCamera(&camera);

            const QVariantList cards = RudiruTest::modelRows(sheet.cards());
            QCOMPARE(cards.size(), 6);
            QStringList badges, titles;
            for (const QVariant &card : cards) {
                badges << card.toMap().value("badge").toString();
                titles << card.toMap().value("title").toString();
            }
            // The badges are the zooms that come with the guides. The last card turns the guide
            // off and has no zoom, hence its empty badge.
            QCOMPARE(badges, (QStringList{"1.5x", "1x", "2x", "1x", "1.5x", ""}));
            QCOMPARE(titles.first(), QStringLiteral("Cosmetic & Bottle"));
            QCOMPARE(titles.last(), QStringLiteral("Guide Off"));
            QVERIFY(cards.first().toMap().value("selected").toBool());

            sheet.selectGuide(int(FramingGuideType::jewelryMacro2x));
            QCOMPARE(store.selectedGuide(), FramingGuideType::jewelryMacro2x);
            QCOMPARE(store.selectedZoom(), 2.0);
            // The zoom is moved away while the guide stays the same, so the next pick changes no
            // guide and still has to bring 2x back.
            store.setSelectedZoom(1.0);
            sheet.selectGuide(int(FramingGuideType::jewelryMacro2x));
            QCOMPARE(store.selectedZoom(), 2.0); // chosen again, zoomed again
            sheet.selectGuide(int(FramingGuideType::guideOff));
            QCOMPARE(store.selectedGuide(), FramingGuideType::guideOff);
            // Turning the guide off leaves the zoom where the last guide put it.
            QCOMPARE(store.selectedZoom(), 2.0);
            QVERIFY(RudiruTest::modelRows(sheet.cards()).last().toMap().value("selected").toBool());

            const bool before = store.antiFlipTopView90Lock();
            sheet.toggleAntiFlip();
            QCOMPARE(store.antiFlipTopView90Lock(), !before);
            QCOMPARE(sheet.antiFlipOn(), !before);
            sheet.toggleAntiFlip();
            QCOMPARE(store.antiFlipTopView90Lock(), before);

            // Whole zooms are written without a decimal, others with one.
            QCOMPARE(FramingGuidesSheetModel::zoomLabel(3), QStringLiteral("3x"));
            QCOMPARE(FramingGuidesSheetModel::zoomLabel(0.5), QStringLiteral("0.5x"));
        }
        CameraDevice::setCurrent(nullptr);
    }
};

RUDIRU_TEST(FramingGuidesSheetModelTest);

#include "tst_viewfinder.moc"
