#include "tst_l10n.h"
#include "tst_l10nqml.h"
#include "tst_localeformatter.h"

#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

// The text-table tests run first so that their first lookup is the process's first.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    {
        L10nTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        LocaleFormatterTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        L10nQmlTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures ? 1 : 0;
}
