#include "tst_enums.h"
#include "tst_recipe.h"
#include "tst_records.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    {
        EnumsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        RecipeTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        RecordsTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures ? 1 : 0;
}
