/*
 * Pins down which entries LockedCache drops, in what order, and how its cost total follows. A
 * table-driven test fills a cache until its count or cost limit bites, while two plain tests cover
 * emptying it in one go and replacing a key. Each run builds its own cache, so no state passes
 * between them.
 */
#include "RudiruTest.h"
#include "services/LockedCache.h"

#include <QtTest>

// The eviction rules every cache of the application relies on.
class LockedCacheTest : public QObject
{
    Q_OBJECT

    using Cache = LockedCache<QString, int>;

private slots:
    void evictsLeastRecentWithinCountAndCost_data()
    {
        QTest::addColumn<qsizetype>("countLimit");
        QTest::addColumn<qint64>("costLimit");
        QTest::addColumn<QList<int>>("costs"); // of "a", "b", "c", … in insertion order
        QTest::addColumn<QStringList>("left"); // least recently used first, after "a" was read

        const qint64 noCost = std::numeric_limits<qint64>::max();
        QTest::newRow("count") << qsizetype(2) << noCost << QList<int>{1, 1, 1} << QStringList{"a", "c"};
        QTest::newRow("cost") << qsizetype(10) << qint64(5) << QList<int>{2, 2, 2} << QStringList{"a", "c"};
        QTest::newRow("one too costly stays alone") << qsizetype(10) << qint64(5) << QList<int>{1, 1, 9}
                                                    << QStringList{"c"};
    }
    // In the cost row "a" and "b" cost 4 together, and the read puts "a" behind "b". Adding "c"
    // makes 6 against a limit of 5, so "b" goes and 4 remains.
    void evictsLeastRecentWithinCountAndCost()
    {
        QFETCH(qsizetype, countLimit);
        QFETCH(qint64, costLimit);
        QFETCH(QList<int>, costs);
        QFETCH(QStringList, left);
        Cache cache({countLimit, costLimit});
        for (int i = 0; i < costs.size(); ++i) {
            const QString key(QChar(u'a' + i));
            cache.insert(key, i, costs[i]);
            if (i == 1)
                QCOMPARE(cache.object(QStringLiteral("a")), 0); // a read refreshes "a"
        }
        QCOMPARE(cache.keysLeastRecentFirst(), left);
        qint64 cost = 0;
        for (const QString &key : left)
            cost += costs[key.at(0).unicode() - u'a'];
        QCOMPARE(cache.totalCost(), cost);
    }

    void clearAllEmptiesOnlyWhenAlreadyOver()
    {
        Cache cache({2, std::numeric_limits<qint64>::max(), Cache::Overflow::clearAll});
        for (const char *key : {"a", "b", "c"})
            cache.insert(QString::fromLatin1(key), 1);
        QCOMPARE(cache.count(), 3);
        // Two entries were at the limit but not over it, so "c" still went in. This insert finds 3
        // against 2 and drops them all.
        cache.insert(QStringLiteral("d"), 4);
        QCOMPARE(cache.keysLeastRecentFirst(), QStringList{QStringLiteral("d")});
    }

    void replacingKeepsOneEntry()
    {
        Cache cache({4, 10});
        cache.insert(QStringLiteral("a"), 1, 3);
        cache.insert(QStringLiteral("a"), 2, 4);
        QCOMPARE(cache.count(), 1);
        // Adding the costs instead of replacing them would give 7, still under the limit of 10.
        QCOMPARE(cache.totalCost(), 4);
        QCOMPARE(cache.objectOr(QStringLiteral("a"), [] { return -1; }), 2);
        // The value made for a missing key is also stored, as the next check shows.
        QCOMPARE(cache.objectOr(QStringLiteral("b"), [] { return 7; }), 7);
        QVERIFY(cache.contains(QStringLiteral("b")));
    }
};

RUDIRU_TEST(LockedCacheTest);

#include "tst_lockedcache.moc"
