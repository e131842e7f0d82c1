#include "TestRegistry.h"

#include <QGuiApplication>
#include <QtTest>

std::vector<TestFactory> &testFactories()
{
    static std::vector<TestFactory> factories;
    return factories;
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    for (const TestFactory &factory : testFactories()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
