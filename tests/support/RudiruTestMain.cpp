#include "RudiruTest.h"
#include "platform/HeapTuning.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(RudiruPlugin)

namespace {

// What Qt Test runs as a test function: a private slot without arguments that is not a fixture
// hook or a data function.
QStringList testFunctions(const QMetaObject &type)
{
    static const QStringList hooks{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                   QStringLiteral("init"), QStringLiteral("cleanup")};
    QStringList names;
    for (int i = type.methodOffset(); i < type.methodCount(); ++i) {
        const QMetaMethod method = type.method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || method.returnMetaType().id() != QMetaType::Void
            || name.endsWith(QLatin1String("_data")) || hooks.contains(name))
            continue;
        names.append(name);
    }
    return names;
}

// The options of Qt Test that take a value, so that the value is not read as a function name.
bool takesValue(const QByteArray &option)
{
    static const QList<QByteArray> options{"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay",
                                           "-eventcounter", "-minimumvalue", "-minimumtotal", "-iterations",
                                           "-median", "-perfcounter", "-seed"};
    return options.contains(option);
}

int runQtTest(QObject *test, const QByteArray &program, const QList<QByteArray> &arguments)
{
    std::vector<QByteArray> storage{program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return QTest::qExec(test, int(storage.size()), argv.data());
}

} // namespace

// An area whose file defines its own main (QTEST_MAIN) links this library too: nothing it uses
// lives here, so this main is never pulled in.
int main(int argc, char **argv)
{
    HeapTuning::returnLargeBuffersWhenFreed(); // as the application does
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QList<QByteArray> options;
    QList<QByteArray> picks;
    bool listFunctions = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-functions") {
            listFunctions = true;
        } else if (argument.startsWith('-')) {
            options.append(argument);
            if (takesValue(argument) && i + 1 < argc)
                options.append(QByteArray(argv[++i]));
        } else {
            picks.append(argument);
        }
    }

    if (listFunctions) {
        for (const RudiruTest::Registered &entry : RudiruTest::registered())
            for (const QString &name : testFunctions(*entry.type))
                std::printf("%s::%s()\n", entry.type->className(), qPrintable(name));
        return 0;
    }

    // Which picks each class runs: `Class` (all of it), `Class::function[:tag]`, or
    // `function[:tag]` for every class that has such a function.
    std::vector<QList<QByteArray>> chosen(RudiruTest::registered().size());
    std::vector<bool> whole(RudiruTest::registered().size(), false);
    for (const QByteArray &pick : picks) {
        const qsizetype scope = pick.indexOf("::");
        const QByteArray className = scope < 0 ? QByteArray() : pick.left(scope);
        const QByteArray function = scope < 0 ? pick : pick.mid(scope + 2);
        const qsizetype tag = function.indexOf(':');
        const QString functionName = QString::fromLatin1(tag < 0 ? function : function.left(tag));
        bool found = false;
        for (std::size_t i = 0; i < RudiruTest::registered().size(); ++i) {
            const QMetaObject &type = *RudiruTest::registered()[i].type;
            if (scope < 0 && pick == type.className()) {
                whole[i] = found = true;
            } else if ((scope < 0 || className == type.className())
                       && testFunctions(type).contains(functionName)) {
                chosen[i].append(function);
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "No test class or function named %s (-functions lists them)\n", pick.constData());
            return 1;
        }
    }

    bool failed = false;
    for (std::size_t i = 0; i < RudiruTest::registered().size(); ++i) {
        if (!picks.isEmpty() && !whole[i] && chosen[i].isEmpty())
            continue;
        const std::unique_ptr<QObject> test = RudiruTest::registered()[i].make();
        failed |= runQtTest(test.get(), argv[0], options + (whole[i] ? QList<QByteArray>() : chosen[i])) != 0;
    }
    return failed ? 1 : 0;
}
