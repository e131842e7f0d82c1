#include "tst_l10n.h"
#include "tst_localeformatter.h"

#include <QCoreApplication>
#include <QtTest>

// The text-table tests run first so that their first lookup is the process's first.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        L10nTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    {
        LocaleFormatterTest test;
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures ? 1 : 0;
}
