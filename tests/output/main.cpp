#include "OutputTests.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    for (auto create : {createPhotoLibraryTest, createPhotoExporterTest, createOverlayStamperTest}) {
        std::unique_ptr<QObject> test(create());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
