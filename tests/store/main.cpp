#include "StoreTests.h"

#include <QGuiApplication>
#include <QtTest>

#include <QTemporaryDir>

#include <memory>

namespace {
QTemporaryDir *g_root = nullptr;
}

QString storeTestRoot()
{
    return g_root->path();
}

// The store's test classes share one executable; each runs with its own fakes.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTemporaryDir root;
    g_root = &root;
    int failures = 0;
    for (auto make : {makeStoreRulesTest, makeStorePersistenceTest, makeStoreActionsTest,
                      makeStoreCatalogueTest}) {
        std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
