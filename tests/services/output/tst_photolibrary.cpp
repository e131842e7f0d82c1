
/*
 * Tests FolderPhotoLibrary, which keeps photos and movies as plain files in one folder and uses
 * their file names as identifiers. Most tests add media through the library or drop files straight
 * into its folder, then list them with fetchNewestAssets and ask for pictures with requestImage.
 * The folder is the shared state: a second instance over it must see the same assets, and several
 * threads may add to it at once. Each test that touches files works in its own temporary
 * directory.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "platform/PhotoLibrary.h"
#include "support/HeicFixture.h"
#include "support/HostileImages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

QByteArray encoded(const QSize &size, const char *format, QColor colour = Qt::red)
{
    return TestData::encoded(TestData::filled(size, colour), format);
}

QStringList visibleFiles(const QString &directory)
{
    // Without QDir::Hidden, dot files are left out, and the staging area is a directory, so
    // neither shows up here. Sorting by name makes the list comparable.
    return QDir(directory).entryList(QDir::Files, QDir::Name);
}

} // namespace

class PhotoLibraryTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultFolderFollowsTheOverride()
    {
        qputenv("RUDIRU_PHOTO_LIBRARY_DIR", "/tmp/rudiru-library-override");
        QCOMPARE(FolderPhotoLibrary::defaultDirectory(), QStringLiteral("/tmp/rudiru-library-override"));
        // The second call must give a different answer, so the variable has to be read anew on
        // each call and not remembered from the first.
        qunsetenv("RUDIRU_PHOTO_LIBRARY_DIR");
        QVERIFY(FolderPhotoLibrary::defaultDirectory().endsWith(QStringLiteral("/Rudiru")));
    }

    // Newest first, by the order of adding, with the identifiers the additions returned; the
    // same identifiers and dates come back from a fresh instance over the folder.
    void fetchesNewestFirstWithStableIdentifiers()
    {
        QTemporaryDir dir;
        // The temporary directory exists but its lib subfolder does not, so the library has to
        // create it.
        FolderPhotoLibrary library(dir.path() + QStringLiteral("/lib"));
        QStringList added;
        added << library.addPhoto(encoded({40, 30}, "JPG")).localIdentifier;
        added << library.addPhoto(encoded({40, 30}, "PNG")).localIdentifier;
        QFile movie(dir.path() + QStringLiteral("/clip.mp4"));
        QVERIFY(movie.open(QIODevice::WriteOnly));
        // Three megabytes of filler, 3145728 bytes, and not a playable movie: adding a video does
        // not depend on being able to decode it.
        movie.write(QByteArray(3 << 20, 'v'));
        // Closing flushes the buffered bytes; the library opens the file by its name and would
        // otherwise see it cut short.
        movie.close();
        added << library.addVideo(movie.fileName()).localIdentifier;
        added << library.addPhoto(encoded({40, 30}, "JPG")).localIdentifier;
        for (const QString &id : added)
            QVERIFY(!id.isEmpty());
        QVERIFY(added[0].endsWith(QStringLiteral(".jpg")));
        QVERIFY(added[1].endsWith(QStringLiteral(".png")));
        QVERIFY(added[2].endsWith(QStringLiteral(".mp4")));

        const QList<PhotoAsset> assets = library.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 4);
        // The last addition comes first, so listing index 0 matches added[3] and index 1, the
        // movie, matches added[2].
        for (int i = 0; i < 4; ++i)
            QCOMPARE(assets[i].localIdentifier, added[3 - i]);
        QCOMPARE(assets[1].mediaType, PhotoMediaType::Video);
        QCOMPARE(assets[0].mediaType, PhotoMediaType::Image);
        // Strictly later, not equal: additions made in quick succession still need dates at least
        // a millisecond apart, which is the finest step both the date and the name can express.
        for (int i = 1; i < 4; ++i)
            QVERIFY(assets[i - 1].creationDate > assets[i].creationDate);
        // The creation date is the one in the name, so it survives copies and touched files.
        QVERIFY(assets[0].localIdentifier.contains(
            assets[0].creationDate.toUTC().toString(QStringLiteral("yyyyMMdd_HHmmsszzz"))));
        const QList<PhotoAsset> newestTwo = library.fetchNewestAssets(2);
        QCOMPARE(newestTwo.size(), 2);
        QCOMPARE(newestTwo[1].localIdentifier, assets[1].localIdentifier);

        // This instance shares nothing with the first but the folder, so order, names and dates
        // have to be recovered from disk.
        FolderPhotoLibrary reopened(library.directory());
        const QList<PhotoAsset> again = reopened.fetchNewestAssets(0);
        QCOMPARE(again.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(again[i].localIdentifier, assets[i].localIdentifier);
            QCOMPARE(again[i].creationDate, assets[i].creationDate);
        }
        QCOMPARE(QFile(reopened.videoFilePath(added[2])).size(), qint64(3 << 20));
    }

    // Files the user put there count by their file date; other files and the staging area don't.
    void listsOnlyMediaFiles()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        // The upper-case suffix is intended: it must be recognised as a photo, and the identifier
        // must keep the user's spelling.
        QFile dropped(dir.path() + QStringLiteral("/holiday.JPG"));
        QVERIFY(dropped.open(QIODevice::WriteOnly));
        dropped.write(encoded({20, 20}, "JPG"));
        dropped.close();
        QFile notes(dir.path() + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/.staging")));
        QFile part(dir.path() + QStringLiteral("/.staging/abc.part"));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.close();

        const QList<PhotoAsset> assets = library.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 1);
        QCOMPARE(assets[0].localIdentifier, QStringLiteral("holiday.JPG"));
        QCOMPARE(assets[0].mediaType, PhotoMediaType::Image);
        // This name holds no time stamp to read, so the date has to come from somewhere else and
        // still be valid.
        QVERIFY(assets[0].creationDate.isValid());
    }

    void requestsImagesAtACoveringSize()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        const QString id = library.addPhoto(encoded({400, 200}, "PNG")).localIdentifier;
        // The picture must cover the cell, so the larger ratio wins: 100 / 200 = 0.5 against 100 /
        // 400 = 0.25, giving 200 x 100. An invalid QSize, as in the next check, means full size.
        QCOMPARE(library.requestImage(id, QSize(100, 100)).size(), QSize(200, 100));
        QCOMPARE(library.requestImage(id, QSize()).size(), QSize(400, 200));
        // An identifier is a bare file name. One that leads out of the folder gives a null image,
        // just like one that does not exist.
        QVERIFY(library.requestImage(QStringLiteral("../") + id, QSize()).isNull());
        QVERIFY(library.requestImage(QStringLiteral("missing.jpg"), QSize()).isNull());
        QVERIFY(library.videoFilePath(id).isEmpty());
    }

    // Phone and web formats show in the grid upright, reduced to cover the cell.
    void requestsPhonePhotos_data()
    {
        // 300 x 200 with a red top-left quarter, stored to show after a quarter turn clockwise.
        QImage stored(300, 200, QImage::Format_RGB32);
        stored.fill(Qt::white);
        // The painter is a temporary and ends with this statement, so painting is finished before
        // the image is read below.
        QPainter(&stored).fillRect(0, 0, 150, 100, Qt::red);
        QByteArray webp;
        QBuffer buffer(&webp);
        buffer.open(QIODevice::WriteOnly);
        // The WebP gets its pixels already turned, with no orientation to apply: 200 x 300 with
        // the red quarter at the top right.
        stored.transformed(QTransform().rotate(90)).save(&buffer, "WEBP");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        // The fixture states the quarter turn twice, yet it must be applied once: 200 x 300 is
        // expected, and two turns would give 300 x 200.
        QTest::newRow("heic") << QStringLiteral("IMG_0001.HEIC") << heicfixture::encode(stored, {.orientation = 6, .exifOrientation = 6});
        QTest::newRow("webp") << QStringLiteral("shared.webp") << webp;
    }
    void requestsPhonePhotos()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        QFile file(dir.path() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        QCOMPARE(library.fetchNewestAssets(0).size(), 1);
        QCOMPARE(library.fetchNewestAssets(0)[0].mediaType, PhotoMediaType::Image);

        const QImage thumb = library.requestImage(name, QSize(100, 100));
        // The upright picture is 200 x 300; covering 100 x 100 takes a factor of 0.5, hence 100 x
        // 150.
        QCOMPARE(thumb.size(), QSize(100, 150));
        // In the thumbnail the red quarter spans columns 50 to 99 and rows 0 to 74, so (80, 20) is
        // well inside it and (20, 20) is in the white. The loose limits allow for lossy encoding.
        const QColor topRight = thumb.pixelColor(80, 20), topLeft = thumb.pixelColor(20, 20);
        QVERIFY(topRight.red() > 200 && topRight.green() < 60);
        QVERIFY(topLeft.green() > 200);
        QCOMPARE(library.requestImage(name, QSize()).size(), QSize(200, 300));

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Half a file must give no picture instead of a partly decoded one. The same name and size
        // succeeded just before, so an earlier thumbnail may not be handed out either.
        file.write(data.left(data.size() / 2));
        file.close();
        QVERIFY(library.requestImage(name, QSize(100, 100)).isNull());
    }

    // Files anyone can drop into the folder: a header that promises more than the bound, or more
    // than its data holds, gives no thumbnail and no full picture (rather than gigabytes, or grey).
    void hostileFilesGiveNoPicture_data()
    {
        QTest::addColumn<QByteArray>("data");
        // 20000 x 20000 is 400 million pixels, or 1.6 GB at four bytes each, so the size has to be
        // judged before the pixels are allocated.
        QTest::newRow("2 kB progressive jpeg claiming 20000 x 20000") << hostile::progressiveJpegBomb(QSize(20000, 20000));
        QTest::newRow("65500 x 65500 over 3000 x 2000") << hostile::lyingJpeg(QSize(3000, 2000), QSize(65500, 65500));
        // The claim of 27 million pixels is a believable camera size, but the data holds 1.92
        // million, about a fourteenth, so it is the shortage of data that must be noticed.
        QTest::newRow("6000 x 4500 over 1600 x 1200") << hostile::lyingJpeg(QSize(1600, 1200), QSize(6000, 4500));
    }
    void hostileFilesGiveNoPicture()
    {
        QFETCH(QByteArray, data);
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        QFile file(dir.filePath(QStringLiteral("dropped.jpg")));
        // The written length is checked because a short write would damage the file by itself and
        // let the test pass for the wrong reason.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(data) == data.size());
        file.close();
        // The file is still listed, since it has a photo's name; only its picture is refused.
        QCOMPARE(library.fetchNewestAssets(0).size(), 1);
        QVERIFY(library.requestImage(QStringLiteral("dropped.jpg"), QSize(300, 300)).isNull());
        QVERIFY(library.requestImage(QStringLiteral("dropped.jpg"), QSize()).isNull());
    }

    // A movie lists with its length and shows its first picture.
    void videosHaveDurationAndPoster()
    {
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("color=c=red:size=160x120:rate=10"), QStringLiteral("-t"),
                      QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), movie});
        // waitForFinished also returns false when the program cannot be started, so a machine
        // without the tool skips the test instead of failing it.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            QSKIP("the ffmpeg tool is not installed");
        FolderPhotoLibrary library(dir.filePath(QStringLiteral("lib")));
        const QString id = library.addVideo(movie).localIdentifier;
        QVERIFY(!id.isEmpty());
        const QList<PhotoAsset> assets = library.fetchNewestAssets(0);
        QCOMPARE(assets.size(), 1);
        // The clip has 2 seconds at 10 frames each, and the tolerance of 0.2 leaves room for two
        // frames of rounding in the container.
        QVERIFY(qAbs(assets[0].durationSeconds - 2.0) < 0.2);
        const QImage poster = library.requestImage(id, QSize(40, 40));
        // Covering 40 x 40 from 160 x 120 takes the factor 40 / 120, so the width is 53.3, rounded
        // to 53, and the centre lies near (26, 20).
        QCOMPARE(poster.size(), QSize(53, 40));
        const QColor centre = poster.pixelColor(26, 20);
        QVERIFY(centre.red() > 200 && centre.green() < 60);
    }

    void refusesWithoutAccessOrImageData()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path() + QStringLiteral("/lib"));
        QVERIFY(!library.addPhoto("not an image").succeeded());
        QVERIFY(!library.addPhoto("not an image").errorDetail.isEmpty());
        QVERIFY(!library.addVideo(dir.path() + QStringLiteral("/none.mov")).succeeded());

        // Stored while access is still granted, so the empty answers below come from the denial
        // and not from an empty folder.
        const QString id = library.addPhoto(encoded({8, 8}, "PNG")).localIdentifier;
        library.setAuthorization(PhotoAccessLevel::ReadWrite, PhotoAuthorization::Denied);
        QVERIFY(library.fetchNewestAssets(0).isEmpty());
        QVERIFY(library.requestImage(id, QSize()).isNull());

        library.setAuthorization(PhotoAccessLevel::AddOnly, PhotoAuthorization::Denied);
        // Asking again must not lift a denial that has already been given.
        QCOMPARE(library.requestAuthorization(PhotoAccessLevel::AddOnly), PhotoAuthorization::Denied);
        const PhotoLibraryAddition refused = library.addPhoto(encoded({8, 8}, "PNG"));
        QVERIFY(!refused.succeeded());
        QVERIFY(!refused.errorDetail.isEmpty());
        // Just the one valid photo is there: neither the rejected data, the absent movie nor the
        // refused addition left a file behind.
        QCOMPARE(visibleFiles(library.directory()), QStringList{id});
    }

    // Several threads adding at once: every photo arrives whole under its own name, and nothing
    // is left in the staging area.
    void concurrentAddsLoseNothing()
    {
        QTemporaryDir dir;
        FolderPhotoLibrary library(dir.path());
        constexpr int kThreads = 8, kEach = 12;
        // Sized before the threads start, so each one appends to its own list without a lock and
        // the vector does not move underneath them.
        std::vector<QStringList> ids(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The thread number is captured by value because the loop goes on changing it; the
            // rest is captured by reference and stays alive until the joins below.
            threads.emplace_back([&, t] {
                const QByteArray bytes = encoded({64, 48}, "JPG", QColor::fromHsv(t * 40, 200, 200));
                for (int i = 0; i < kEach; ++i)
                    ids[size_t(t)] << library.addPhoto(bytes).localIdentifier;
            });
        }
        // Everything after this reads the lists the threads were writing, so all of them must have
        // ended first.
        for (std::thread &thread : threads)
            thread.join();

        QSet<QString> all;
        for (const QStringList &list : ids) {
            for (const QString &id : list) {
                QVERIFY(!id.isEmpty());
                // A set drops duplicates, so two photos given the same name would leave fewer than
                // 8 * 12 = 96 entries.
                all.insert(id);
                QVERIFY(!library.requestImage(id, QSize()).isNull());
            }
        }
        QCOMPARE(all.size(), kThreads * kEach);
        QCOMPARE(library.fetchNewestAssets(0).size(), kThreads * kEach);
        QVERIFY(QDir(dir.path() + QStringLiteral("/.staging")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

RUDIRU_TEST(PhotoLibraryTest);

#include "tst_photolibrary.moc"
