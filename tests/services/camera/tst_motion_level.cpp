#include "support/RudiruTest.h"
#include "platform/DeviceMotion.h"
#include "services/MotionLevelService.h"

#include <QtTest>

#include <cmath>
#include <memory>
#include <numbers>

Q_DECLARE_METATYPE(MotionGravity)

struct MotionLevelServiceProbe
{
    static void setSmoothedPitch(MotionLevelService &service, double degrees) { service.m_smoothedPitch = degrees; }
};

namespace {

MotionGravity uprightRolled(double degrees)
{
    const double r = degrees * std::numbers::pi / 180;
    return {std::sin(r), -std::cos(r), 0};
}

const MotionGravity kFlat{0, 0, -1};

} // namespace

class MotionLevelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeDeviceMotion> sensor;
    std::unique_ptr<MotionLevelService> motion;

    // One sample through the sensor queue and the hop to the main thread.
    void feed(const std::optional<MotionGravity> &gravity, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            sensor->deliver(gravity);
            motion->waitForQueue();
            QCoreApplication::processEvents();
        }
    }

private slots:
    void init()
    {
        sensor = std::make_unique<FakeDeviceMotion>();
        DeviceMotion::setCurrent(sensor.get());
        motion = std::make_unique<MotionLevelService>();
        motion->start();
    }
    void cleanup()
    {
        motion.reset();
        DeviceMotion::setCurrent(nullptr);
        sensor.reset();
    }

    void anglesFromGravity_data()
    {
        QTest::addColumn<double>("gx");
        QTest::addColumn<double>("gy");
        QTest::addColumn<double>("gz");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("roll");
        QTest::newRow("upright") << 0.0 << -1.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("flat, screen up") << 0.0 << -1e-9 << -1.0 << 90.0 << 0.0;
        QTest::newRow("flat, screen down") << 0.0 << -1e-9 << 1.0 << 90.0 << 0.0;
        QTest::newRow("turned right") << 1.0 << 0.0 << 0.0 << 0.0 << 90.0;
        QTest::newRow("half tilted back") << 0.0 << -std::sqrt(0.5) << -std::sqrt(0.5) << 45.0 << 0.0;
    }
    void anglesFromGravity()
    {
        QFETCH(double, gx);
        QFETCH(double, gy);
        QFETCH(double, gz);
        const MotionLevelService::Angles angles = MotionLevelService::anglesFromGravity({gx, gy, gz});
        QFETCH(double, pitch);
        QFETCH(double, roll);
        QVERIFY(std::abs(angles.pitchDegrees - pitch) < 1e-6);
        QVERIFY(std::abs(angles.rollDegrees - roll) < 1e-6);
    }

    // Smoothing 0.22 per sample: 74.19 degrees after the 7th, 77.67 after the 8th.
    void flatAtTheEighthSample()
    {
        QSignalSpy spy(motion.get(), &MotionLevelService::levelChanged);
        feed(kFlat, 7);
        QCOMPARE(spy.count(), 7);
        QVERIFY(!motion->isFlatTopView90());
        feed(kFlat);
        QVERIFY(motion->isFlatTopView90());
        QCOMPARE(motion->rollDegrees(), 0.0); // gx x 90 once flat
        QVERIFY(motion->isLevelAligned());
        QCOMPARE(motion->lockedOrientation(), imagekit::Orientation::Up);
    }

    void levelTable_data()
    {
        QTest::addColumn<MotionGravity>("gravity");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("level");
        QTest::addColumn<double>("roll");
        QTest::newRow("upright, roll 2.7: level") << uprightRolled(2.7) << false << true << 2.7;
        QTest::newRow("upright, roll 2.9: not level") << uprightRolled(2.9) << false << false << 2.9;
        QTest::newRow("upright, roll -2.9: not level") << uprightRolled(-2.9) << false << false << -2.9;
        QTest::newRow("flat, gravity within 0.06") << MotionGravity{0.05, -0.05, -1} << true << true << 4.5;
        QTest::newRow("flat, gravity x 0.07") << MotionGravity{0.07, 0, -1} << true << false << 6.3;
        QTest::newRow("flat, gravity y -0.07") << MotionGravity{0, -0.07, -1} << true << false << 0.0;
    }
    void levelTable()
    {
        QFETCH(MotionGravity, gravity);
        feed(gravity, 80); // long enough for the smoothing to settle
        QTEST(motion->isFlatTopView90(), "flat");
        QTEST(motion->isLevelAligned(), "level");
        QFETCH(double, roll);
        QVERIFY2(std::abs(motion->rollDegrees() - roll) < 1e-3, qPrintable(QString::number(motion->rollDegrees())));
        QCOMPARE(motion->lockedOrientation(), imagekit::Orientation::Up);
    }

    // The roll threshold is crossed by the smoothed roll, not by the first sample.
    void levelChangesOnceTheSmoothedRollPasses()
    {
        feed(uprightRolled(2.9), 5); // smoothed 2.9 x (1 - 0.78^5) = 2.06
        QVERIFY(motion->isLevelAligned());
        feed(uprightRolled(2.9), 20);
        QVERIFY(!motion->isLevelAligned());
    }

    void flatRangeBounds_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<bool>("flat");
        QTest::newRow("74.99 upright") << 74.99 << false;
        QTest::newRow("75 flat") << 75.0 << true;
        QTest::newRow("90 flat") << 90.0 << true;
    }
    void flatRangeBounds()
    {
        // A sample equal to the smoothed pitch leaves it exactly where it is.
        QFETCH(double, pitch);
        MotionLevelService service;
        MotionLevelServiceProbe::setSmoothedPitch(service, pitch);
        service.applySample({pitch, 0}, 0, 0);
        QTEST(service.isFlatTopView90(), "flat");
    }

    void updatesWithoutDataAreIgnored()
    {
        QSignalSpy spy(motion.get(), &MotionLevelService::levelChanged);
        feed(std::nullopt, 3);
        QCOMPARE(spy.count(), 0);
        QVERIFY(motion->isLevelAligned());
    }

    void noSensorsKeepTheRestingValues()
    {
        motion.reset();
        sensor->setAvailable(false);
        motion = std::make_unique<MotionLevelService>();
        motion->start();
        feed(MotionGravity{0.5, 0, -1}, 10);
        QVERIFY(motion->isLevelAligned());
        QVERIFY(!motion->isFlatTopView90());
        QCOMPARE(motion->rollDegrees(), 0.0);
    }
};

QTEST_MAIN(MotionLevelTest)
#include "tst_motion_level.moc"
