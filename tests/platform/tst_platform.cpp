#include "RudiruTest.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"

#include <QBuffer>
#include <QFile>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// The Linux stand-ins that the store's fakes replace in its own tests.
class PlatformTest : public QObject
{
    Q_OBJECT
private slots:
    void fileStoreKeepsEveryKeyInItsFolder_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << QStringLiteral("rudiru.appstate.v1");
        QTest::newRow("slashes") << QStringLiteral("../../escape/attempt");
        QTest::newRow("dot-dot") << QStringLiteral("..");
        QTest::newRow("unicode") << QStringLiteral("cửa hàng");
    }
    void fileStoreKeepsEveryKeyInItsFolder()
    {
        QFETCH(QString, key);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/defaults");
        {
            FileKeyValueStore store(folder);
            QVERIFY(!store.value(key).has_value());
            QVERIFY(store.setValue(key, QByteArrayLiteral("first")));
            QVERIFY(store.setValue(key, QByteArrayLiteral("second")));
        }
        FileKeyValueStore reopened(folder);
        QCOMPARE(reopened.value(key).value_or(QByteArray()), QByteArrayLiteral("second"));
        // One file, inside the folder, and no temporary left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("defaults")});
        QVERIFY(reopened.remove(key));
        QVERIFY(!reopened.value(key).has_value());
    }

    void systemClockFiresUnlessCancelled()
    {
        SystemClock clock;
        QObject context;
        int fired = 0;
        ScheduledTask kept = clock.schedule(5, &context, [&] { ++fired; });
        ScheduledTask dropped = clock.schedule(5, &context, [&] { fired += 100; });
        dropped.cancel();
        QTRY_COMPARE(fired, 1);
        QVERIFY(!kept.isPending());
        auto gone = std::make_unique<QObject>();
        clock.schedule(1, gone.get(), [&] { fired += 1000; });
        gone.reset();
        // Tasks run in time order: once the later one ran, the dropped one had its turn.
        bool later = false;
        clock.schedule(2, &context, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(fired, 1);
    }

    void fakeClockRunsDueTasksInOrder()
    {
        FakeClock clock;
        QObject context;
        QStringList order;
        clock.schedule(300, &context, [&] { order << QStringLiteral("c"); });
        clock.schedule(100, &context, [&] {
            order << QStringLiteral("a");
            clock.schedule(100, &context, [&] { order << QStringLiteral("b"); });
        });
        const QDateTime start = clock.now();
        clock.advance(250);
        QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(start.msecsTo(clock.now()), 250);
        clock.advance(50);
        QCOMPARE(order.size(), 3);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void folderLibraryAddsAndLists()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path() + QStringLiteral("/Pictures"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPEG"));
        const QString first = library.addPhoto(jpeg).localIdentifier;
        QVERIFY(!first.isEmpty());
        const QString second = library.addPhoto(jpeg).localIdentifier;
        const QList<PhotoAsset> assets = library.fetchNewestAssets(10);
        QCOMPARE(assets.size(), 2);
        QCOMPARE(assets.first().localIdentifier, second);
        QCOMPARE(assets.first().mediaType, PhotoMediaType::Image);
        const QImage cover = library.requestImage(first, QSize(32, 32));
        QCOMPARE(cover.height(), 32); // aspect fill: the short side meets the target
        QVERIFY(cover.width() >= 32);
        QCOMPARE(library.fetchNewestAssets(1).size(), 1);

        // An identifier never reaches outside the library folder.
        QVERIFY(QFile(dir.path() + QStringLiteral("/outside.jpg")).open(QIODevice::WriteOnly));
        QVERIFY(library.requestImage(QStringLiteral("../outside.jpg"), QSize()).isNull());
    }
};

RUDIRU_TEST(PlatformTest);
#include "tst_platform.moc"
