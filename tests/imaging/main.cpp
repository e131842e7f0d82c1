// Runs every imaging test class in one executable.
#include <QGuiApplication>
#include <QTest>

#include <memory>
#include <vector>

QObject* makeImageKitTest();
QObject* makePresetCatalogTest();
QObject* makeColorCubeTest();
QObject* makeImageHelpersTest();

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    tests.emplace_back(makeImageKitTest());
    tests.emplace_back(makePresetCatalogTest());
    tests.emplace_back(makeColorCubeTest());
    tests.emplace_back(makeImageHelpersTest());
    int failures = 0;
    for (const auto& test : tests)
        failures += QTest::qExec(test.get(), argc, argv);
    return failures;
}
