#include "RudiruTest.h"
#include "support/ModelRows.h"
#include "support/ScreenHarness.h"

#include "ui/DloListModel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Rows of {name, selected}: "a-" marks a row selected.
QVariantList rowsOf(const QStringList &names)
{
    QVariantList rows;
    for (const QString &name : names)
        rows.append(QVariantMap{{QStringLiteral("name"), QString(name).remove(u'-')},
                                {QStringLiteral("selected"), name.endsWith(u'-')}});
    return rows;
}

// What one setRows reported, in order: "changed 1 selected", "insert 3-4", "remove 2-2", "reset".
class ChangeLog : public QObject
{
public:
    explicit ChangeLog(DloListModel *model)
    {
        const QHash<int, QByteArray> names = model->roleNames();
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this, names](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    QStringList roleNames;
                    for (const int role : roles)
                        roleNames.append(QString::fromLatin1(names.value(role)));
                    roleNames.sort();
                    entries.append(from.row() == to.row()
                                       ? QStringLiteral("changed %1 %2").arg(from.row()).arg(roleNames.join(u','))
                                       : QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row()));
                });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
            entries.append(QStringLiteral("insert %1-%2").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int last) {
            entries.append(QStringLiteral("remove %1-%2").arg(first).arg(last));
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { entries.append(QStringLiteral("reset")); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { entries.append(QStringLiteral("layout")); });
    }
    QStringList entries;
};

} // namespace

// The list model every screen repeats: updates land in place (no reset), so views keep their
// delegates and scroll.
class ListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void updatesInPlace_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("reported");
        const QStringList three{"a-", "b", "c"};
        QTest::newRow("same rows") << three << three << QStringList{};
        QTest::newRow("one role of two rows") << three << QStringList{"a", "b-", "c"}
                                              << QStringList{"changed 0 selected", "changed 1 selected"};
        QTest::newRow("both roles of one row") << three << QStringList{"a-", "x-", "c"}
                                               << QStringList{"changed 1 name,selected"};
        QTest::newRow("longer") << three << QStringList{"a-", "b", "c", "d", "e"} << QStringList{"insert 3-4"};
        QTest::newRow("shorter, one changed") << three << QStringList{"a"}
                                              << QStringList{"changed 0 selected", "remove 1-2"};
        QTest::newRow("from empty") << QStringList{} << three << QStringList{"insert 0-2"};
        QTest::newRow("to empty") << three << QStringList{} << QStringList{"remove 0-2"};
    }

    void updatesInPlace()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, reported);
        DloListModel model({"name", "selected"});
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        ChangeLog log(&model);
        QSignalSpy counts(&model, &DloListModel::countChanged);
        model.setRows(rowsOf(after));
        QCOMPARE(log.entries, reported);
        QCOMPARE(RudiruTest::modelRows(&model), rowsOf(after));
        QCOMPARE(model.count(), after.size());
        QCOMPARE(counts.size(), before.size() == after.size() ? 0 : 1);
    }

    // A role whose value changes type (a number becomes text) is reported even where the two
    // compare equal; a role a row leaves out reads as nothing.
    void typeChangesAndMissingRoles()
    {
        DloListModel model({"value", "label"});
        model.setRows({QVariantMap{{QStringLiteral("value"), 1}}});
        QVERIFY(!model.data(model.index(0), Qt::UserRole + 2).isValid());
        ChangeLog log(&model);
        model.setRows({QVariantMap{{QStringLiteral("value"), QStringLiteral("1")}}});
        QCOMPARE(log.entries, QStringList{"changed 0 value"});
        QCOMPARE(model.data(model.index(0), Qt::UserRole + 1), QVariant(QStringLiteral("1")));
    }

    // A scrolled list view over the model: a changed row updates its delegate's required
    // properties in place, so every delegate is the same object and the view stays where it was.
    void viewKeepsDelegatesAndScroll()
    {
        DloListModel model({"name", "selected"});
        QStringList names;
        for (int i = 0; i < 40; ++i)
            names.append(QString::number(i));
        model.setRows(rowsOf(names));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            ListView {
                width: 100; height: 200
                delegate: Rectangle {
                    required property string name
                    required property bool selected
                    objectName: "row_" + name
                    width: 100; height: 40
                    color: selected ? "red" : "white"
                }
            })", QUrl());
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        auto *view = qobject_cast<QQuickItem *>(root.get());
        view->setParentItem(window.contentItem());
        window.resize(100, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, RudiruTest::kWaitLimitMs));
        const ScreenHarness screen(&window);

        QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, 30), Q_ARG(int, 1 /* Beginning */));
        const qreal scrolled = view->property("contentY").toReal();
        QVERIFY(scrolled > 0);
        QQuickItem *row = screen.anyItem(QStringLiteral("row_31"), view);
        QVERIFY(row);
        QCOMPARE(row->property("color").value<QColor>(), QColor(Qt::white));

        names[31] += u'-';
        model.setRows(rowsOf(names));
        QCOMPARE(screen.anyItem(QStringLiteral("row_31"), view), row);
        QCOMPARE(row->property("color").value<QColor>(), QColor(Qt::red));
        QCOMPARE(view->property("contentY").toReal(), scrolled);
    }
};

RUDIRU_TEST(ListModelTest);

#include "tst_list_model.moc"
