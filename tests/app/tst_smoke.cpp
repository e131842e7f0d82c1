#include "RudiruTest.h"
#include "app/ZezidaVoz.h"
#include "platform/AppPaths.h"
#include "platform/CameraDevice.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// The application window must come up headless on the software scene graph, with its root view.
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
        }
        CameraDevice::setCurrent(nullptr);
        PhotoLibrary::setCurrent(nullptr);
        KeyValueStore::setCurrent(nullptr);
        AppPaths::setCurrent(nullptr);
    }
};

RUDIRU_TEST(SmokeTest);
#include "tst_smoke.moc"
