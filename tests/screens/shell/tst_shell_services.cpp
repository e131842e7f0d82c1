#include "RudiruTest.h"
#include "support/ShellFixture.h"

#include "app/SingleInstance.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The first instance, recording what later starts send it.
struct RunningInstance
{
    QTemporaryDir dir;
    QString name = dir.filePath(QStringLiteral("rudiru-test.sock"));
    SingleInstance instance{name};
    SingleInstance::Start start = instance.claimOrForward({});
    QList<std::optional<QStringList>> received;
    bool applied = true;

    RunningInstance()
    {
        instance.setHandler([this](const std::optional<QStringList> &message) {
            received.append(message);
            return applied;
        });
    }
};

} // namespace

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

    // The running instance answers each later start with whether it applied every link.
    void secondInstanceForwardsLinks_data()
    {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("start");
        const QStringList two{QStringLiteral("rudiru://recipe?r=abc"), QStringLiteral("RUDIRU:x")};
        QTest::newRow("applied") << two << true << int(SingleInstance::Start::forwarded);
        QTest::newRow("refused") << two << false << int(SingleInstance::Start::refused);
        QTest::newRow("no links") << QStringList() << true << int(SingleInstance::Start::forwarded);
    }
    void secondInstanceForwardsLinks()
    {
        QFETCH(QStringList, links);
        QFETCH(bool, applied);
        QFETCH(int, start);
        RunningInstance first;
        QCOMPARE(first.start, SingleInstance::Start::primary);
        first.applied = applied;
        QCOMPARE(startAgain(first.name, links), SingleInstance::Start(start));
        QCOMPARE(first.received, (QList<std::optional<QStringList>>{links}));
    }

    // A message past the size limit is not read, and the later start hears it was refused.
    void overLongMessageIsRefused()
    {
        RunningInstance first;
        const QString huge = QStringLiteral("rudiru://recipe?r=")
                             + QString(int(SingleInstance::kMaxMessageBytes), QLatin1Char('A'));
        QCOMPARE(startAgain(first.name, {huge}), SingleInstance::Start::refused);
        QCOMPARE(first.received, (QList<std::optional<QStringList>>{std::nullopt}));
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
        QCOMPARE(instance.claimOrForward({}), SingleInstance::Start::primary);
        int messages = 0;
        instance.setHandler([&](const std::optional<QStringList> &) { return ++messages > 0; });
        QCOMPARE(startAgain(name, {QStringLiteral("rudiru://a")}), SingleInstance::Start::forwarded);
        QCOMPARE(messages, 1);
    }

    // Connections that say nothing cannot shut the channel: beyond the cap they wait, idle ones
    // are dropped, and a server that ran out of descriptors listens again; a later start's link
    // still reaches the window. The flood comes from another process, as it would, and this
    // process has few descriptors to spare: once as many as the channel may hold, once fewer.
    void floodOfIdleConnectionsCannotShutTheChannel_data()
    {
        QTest::addColumn<int>("spareDescriptors");
        const int held = SingleInstance::kMaxConnections + SingleInstance::kMaxPendingConnections;
        QTest::newRow("room for the cap") << held + 10;
        QTest::newRow("fewer than the cap") << SingleInstance::kMaxConnections / 2;
    }
    void floodOfIdleConnectionsCannotShutTheChannel()
    {
        QFETCH(int, spareDescriptors);
        RunningInstance first;
        QCOMPARE(first.start, SingleInstance::Start::primary);
        const int flood = SingleInstance::kMaxConnections + SingleInstance::kMaxPendingConnections + 20;
        const pid_t flooder = connectAndHold(first.name, flood);
        QVERIFY(flooder > 0);
        const auto reap = qScopeGuard([flooder] {
            ::kill(flooder, SIGKILL);
            ::waitpid(flooder, nullptr, 0);
        });
        rlimit saved = {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(openDescriptors() + spareDescriptors);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        const auto restore = qScopeGuard([saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
        // The flood comes in as far as it can and is dropped; the channel then listens (again).
        QTRY_VERIFY(first.instance.openConnections() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(first.instance.openConnections() == 0 && first.instance.isListening()
                                     && QFile::exists(first.name),
                                 60000);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(startAgain(first.name, {QStringLiteral("rudiru://recipe?r=flood")}), SingleInstance::Start::forwarded);
        QCOMPARE(first.received.last(), std::optional(QStringList{QStringLiteral("rudiru://recipe?r=flood")}));
    }

private:
    // Descriptors this process has open.
    static int openDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

    // A child process that opens `count` connections to the server and holds them, saying nothing,
    // until it is killed. Only system calls run in the child.
    static pid_t connectAndHold(const QString &name, int count)
    {
        const QByteArray path = QFile::encodeName(name);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return -1;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const pid_t child = ::fork();
        if (child != 0)
            return child;
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                break;
        }
        for (;;)
            ::pause();
    }

    // A later start, on its own thread: it blocks until this thread's loop has answered it.
    static SingleInstance::Start startAgain(const QString &name, const QStringList &links)
    {
        QFuture<SingleInstance::Start> later = QtConcurrent::run([name, links] {
            SingleInstance next(name);
            return next.claimOrForward(links);
        });
        QDeadlineTimer deadline(20000);
        while (!later.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return later.result();
    }
};

RUDIRU_TEST(ShellServicesTest);

#include "tst_shell_services.moc"
