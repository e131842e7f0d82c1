// What the application's start-up is measured against: the emptiest Qt Quick window, shown the
// same way (an application engine, one QML window of the phone size).
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { visible: true; width: 390; height: 844; color: \"black\" }");
    if (engine.rootObjects().isEmpty())
        return 1;
    return app.exec();
}
