/*
 * Tests the thumbnail memory cache: the limits of the shared instance, which entry is dropped when
 * a cache is full, and use from several threads at once. Apart from the limits, the tests work on
 * local caches, so the shared one is not filled.
 */
#include "RudiruTest.h"
#include "services/StudioThumbnailCache.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtTest>

class ThumbnailCacheTest : public QObject
{
    Q_OBJECT
private slots:
    void limitsAndLookups()
    {
        StudioThumbnailCache &cache = StudioThumbnailCache::shared();
        QCOMPARE(cache.filterCache.countLimit(), 80);
        QCOMPARE(cache.backdropCache.countLimit(), 24);
        QCOMPARE(&cache, &StudioThumbnailCache::shared());

        ThumbnailMemoryCache small(3);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(!small.object(QStringLiteral("a")));
        for (const char *key : {"a", "b", "c"})
            small.setObject(QString::fromLatin1(key), image);
        // This read also counts as a use: the order becomes b, c, a, so storing d drops b and not
        // a.
        QCOMPARE(small.object(QStringLiteral("a"))->pixel(0, 0), qRgb(255, 0, 0));
        small.setObject(QStringLiteral("d"), image);
        QCOMPARE(small.count(), 3);
        QVERIFY(!small.object(QStringLiteral("b"))); // oldest unused entry went first
        QVERIFY(small.object(QStringLiteral("a")));
    }

    void usableFromManyThreads()
    {
        ThumbnailMemoryCache cache(24);
        QList<int> keys;
        for (int i = 0; i < 400; ++i)
            keys << i;
        // 30 keys compete for 24 places, so entries are dropped while other threads look them up.
        // blockingMap returns after the last call, which makes the count below final.
        QtConcurrent::blockingMap(keys, [&](int i) {
            const QString key = QString::number(i % 30);
            if (!cache.object(key)) {
                QImage image(8, 8, QImage::Format_RGB32);
                image.fill(QColor(i % 256, 0, 0));
                cache.setObject(key, image);
            }
        });
        QVERIFY(cache.count() <= 24);
    }
};

RUDIRU_TEST(ThumbnailCacheTest);

#include "tst_thumbnail_cache.moc"
