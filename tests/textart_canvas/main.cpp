#include "CanvasTests.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {
QTemporaryDir *g_root = nullptr;
}

QString canvasTestRoot()
{
    return g_root->path();
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir root;
    g_root = &root;
    int failures = 0;
    for (auto make : {makeCanvasControllerTest, makeTemplateSheetsTest, makeCanvasUiTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
