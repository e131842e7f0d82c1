#include "RudiruTest.h"
#include "app/ZezidaVoz.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundTask.h"
#include "platform/CameraDevice.h"
#include "platform/FFmpegLibraries.h"
#include "platform/HeifLibrary.h"
#include "platform/KeyValueStore.h"
#include "platform/OpenCvDnnLibrary.h"
#include "platform/PhotoLibrary.h"
#include "services/ZXingLibrary.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The application window must come up headless on the software scene graph, with its root view,
// and leave the libraries opened on first use closed.
class SmokeTest : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowLoads()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QTemporaryDir root;
        FakeAppPaths paths(root.path());
        FakeKeyValueStore defaults;
        FakePhotoLibrary library;
        FakeCameraDevice camera;
        AppPaths::setCurrent(&paths);
        KeyValueStore::setCurrent(&defaults);
        PhotoLibrary::setCurrent(&library);
        CameraDevice::setCurrent(&camera);
        {
            ZezidaVoz app;
            QVERIFY(app.showWindow());
            QVERIFY(QTest::qWaitForWindowExposed(app.window(), RudiruTest::kWaitLimitMs));
            QVERIFY(app.window()->findChild<QQuickItem *>(QStringLiteral("adaptiveRootView")));

            // Nothing the first screen shows, nor the work it starts, needs the libraries kept for
            // first use.
            QSignalSpy frames(app.window(), &QQuickWindow::frameSwapped);
            app.window()->update();
            QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), RudiruTest::kWaitLimitMs);
            BackgroundTask::waitForIdle();
            QVERIFY(!FFmpegLibraries::anyOpened());
            QVERIFY(!HeifLibrary::isOpen());
            QVERIFY(!OpenCvDnnLibrary::isOpen());
            QVERIFY(!ZXingLibrary::isOpen());
        }
        CameraDevice::setCurrent(nullptr);
        PhotoLibrary::setCurrent(nullptr);
        KeyValueStore::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
    }
};

RUDIRU_TEST(SmokeTest);
#include "tst_smoke.moc"
