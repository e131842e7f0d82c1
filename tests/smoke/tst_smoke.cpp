#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

// The window must come up headless on the software scene graph.
class SmokeTest : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowLoads()
    {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/Rudiru/views/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->findChild<QObject *>(QStringLiteral("placeholderTitle")));
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
