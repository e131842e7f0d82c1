#include "RudiruTest.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <vector>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {

std::vector<RudiruTest::Factory> &factories()
{
    static std::vector<RudiruTest::Factory> list;
    return list;
}

std::size_t g_firstCount = 0;
QTemporaryDir *g_root = nullptr;

}

void RudiruTest::add(Factory make, bool first)
{
    auto &list = factories();
    if (first)
        list.insert(list.begin() + std::ptrdiff_t(g_firstCount++), make);
    else
        list.push_back(make);
}

QString RudiruTest::runRoot()
{
    return g_root->path();
}

// An area whose file defines its own main (QTEST_MAIN) links this library too: nothing it uses
// lives here, so this main is never pulled in.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir root;
    g_root = &root;
    bool failed = false;
    for (const RudiruTest::Factory make : factories()) {
        const std::unique_ptr<QObject> test = make();
        failed |= QTest::qExec(test.get(), argc, argv) != 0;
    }
    return failed ? 1 : 0;
}
