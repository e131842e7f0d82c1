#include "RudiruTest.h"
#include "ShellFixture.h"

#include "app/SingleInstance.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// What the shell asks of the capture and level services, and the single-instance channel.
class ShellServicesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;

private slots:
    void init() { f = std::make_unique<ShellFixture>(RudiruTest::runRoot()); }
    void cleanup() { f.reset(); }

    void cameraAuthorisation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("denied");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("running");
        QTest::newRow("authorised") << int(CameraAuthorization::Authorized) << true << false << false << true;
        QTest::newRow("asked, granted") << int(CameraAuthorization::NotDetermined) << true << false << false << true;
        QTest::newRow("asked, refused") << int(CameraAuthorization::NotDetermined) << false << true << true << false;
        QTest::newRow("denied") << int(CameraAuthorization::Denied) << false << true << true << false;
        QTest::newRow("restricted") << int(CameraAuthorization::Restricted) << false << true << true << false;
    }

    void cameraAuthorisation()
    {
        QFETCH(int, status);
        QFETCH(bool, granted);
        QFETCH(bool, denied);
        QFETCH(bool, fallback);
        QFETCH(bool, running);
        f->cameraDevice.setAuthorization(CameraAuthorization(status));
        f->cameraDevice.setHoldRequests(true);
        CameraService camera;
        camera.configureAndStart(false);
        f->cameraDevice.answerPendingRequest(granted);
        QCoreApplication::processEvents(); // the answer comes back on the main thread
        camera.waitForSessionQueue();
        QCoreApplication::processEvents();
        QCOMPARE(camera.permissionDenied(), denied);
        QCOMPARE(camera.isSimulatorFallback(), fallback);
        QCOMPARE(f->cameraDevice.record().running, running);
        QCOMPARE(f->cameraDevice.record().audioConfigurations, QList<bool>{false});
    }

    // Without a camera the service works from the sample photo and ignores suspension.
    void noCameraFallsBack()
    {
        f->cameraDevice.setHasCamera(false);
        CameraService camera;
        QSignalSpy spy(&camera, &CameraService::isSimulatorFallbackChanged);
        camera.configureAndStart(true);
        camera.waitForSessionQueue();
        QTRY_VERIFY(camera.isSimulatorFallback());
        QVERIFY(!camera.permissionDenied());
        camera.setPreviewSuspended(true);
        camera.waitForSessionQueue();
        QCOMPARE(f->cameraDevice.record().stops, 0);
        QCOMPARE(f->cameraDevice.record().starts, 0);
    }

    void startingAgainDoesNotReconfigure()
    {
        CameraService camera;
        camera.configureAndStart(true);
        camera.configureAndStart(false);
        camera.waitForSessionQueue();
        const FakeCameraDevice::Record record = f->cameraDevice.record();
        QCOMPARE(record.sessionsCreated, 1);
        QCOMPARE(record.configures, 1);
        QCOMPARE(record.starts, 1);
    }

    void motionUnavailablePublishesRest()
    {
        f->deviceMotion.setAvailable(false);
        MotionLevelService motion;
        QSignalSpy spy(&motion, &MotionLevelService::levelChanged);
        motion.start();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(motion.rollDegrees(), 0.0);
        QVERIFY(motion.isLevelAligned());
        QVERIFY(!motion.isFlatTopView90());
        QCOMPARE(motion.lockedOrientation(), imagekit::Orientation::Up);
        QVERIFY(!f->deviceMotion.updating());
    }

    void motionUpdatesArriveOnTheMainThread()
    {
        MotionLevelService motion;
        motion.start();
        QVERIFY(f->deviceMotion.updating());
        QCOMPARE(f->deviceMotion.requestedIntervalSeconds(), 1.0 / 30);
        // Upright, turned 30 degrees: the first sample moves the smoothed roll by 22 %.
        f->deviceMotion.deliver(MotionGravity{0.5, -std::sqrt(3.0) / 2, 0});
        motion.waitForQueue();
        QTRY_COMPARE(qRound(motion.rollDegrees() * 100), 660);
        QVERIFY(!motion.isLevelAligned());
    }

    void secondInstanceForwardsLinks()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("rudiru-test.sock"));
        SingleInstance first(name);
        QVERIFY(first.claimOrForward({}));
        QSignalSpy spy(&first, &SingleInstance::messagesReceived);

        SingleInstance second(name);
        QVERIFY(!second.claimOrForward({QStringLiteral("rudiru://recipe?r=abc"), QStringLiteral("RUDIRU:x")}));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toStringList(),
                 (QStringList{QStringLiteral("rudiru://recipe?r=abc"), QStringLiteral("RUDIRU:x")}));
    }

    // A socket file left by a crashed instance must not keep the next start from running.
    void staleSocketIsReplaced()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("rudiru-test.sock"));
        QFile leftover(name);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        SingleInstance instance(name);
        QVERIFY(instance.claimOrForward({}));
        QSignalSpy spy(&instance, &SingleInstance::messagesReceived);
        SingleInstance next(name);
        QVERIFY(!next.claimOrForward({QStringLiteral("rudiru://a")}));
        QTRY_COMPARE(spy.count(), 1);
    }
};

RUDIRU_TEST(ShellServicesTest);

#include "tst_shell_services.moc"
