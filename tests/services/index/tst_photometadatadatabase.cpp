/*
 * Exercises PhotoMetadataDatabase against real files: SQLite rows, JPEG thumbnails and clean
 * source images, with the app paths pointed at a temporary folder made afresh for each test and
 * each data row. Many tests save through a helper and then read back by id, by library identifier
 * or by search, since the record a save returns can differ from the one stored. Others put a
 * folder, garbage bytes or unreadable JSON in the way and check what callers still get. Paths have
 * to be current before a database is built, and the database goes first at teardown.
 */
#include "RudiruTest.h"
#include "support/TestData.h"
#include "models/PhotoAnnotationRecord.h"
#include "platform/AppPaths.h"
#include "services/PhotoMetadataDatabase.h"

#include <QDirIterator>
#include <QImageReader>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// A fixed UTC start plus an offset keeps timestamps independent of the clock and time zone.
// Results come back newest first, so the offset decides a record's place in them; a negative one
// puts it behind the records with positive offsets.
QDateTime at(int seconds)
{
    return QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc()).addSecs(seconds);
}

// Width and height are those of the stored bitmap; the orientation is only a tag beside it. A 4000
// x 3000 bitmap tagged Right is shown as 3000 x 4000.
imagekit::Image solidImage(int width, int height, imagekit::Orientation orientation = imagekit::Orientation::Up)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(QColor(200, 120, 40));
    return imagekit::Image(bitmap, 1.0, orientation);
}

QStringList idsOf(const QList<PhotoAnnotationRecord> &records) { return TestData::fieldOf(records, &PhotoAnnotationRecord::id); }

QStringList jpegFilesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}
} // namespace

class PhotoMetadataDatabaseTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeAppPaths> m_paths;
    std::unique_ptr<PhotoMetadataDatabase> m_db;

    // The same string serves as raw and display product code, and no clean source is passed.
    PhotoAnnotationRecord save(const QString &id, const QStringList &texts, const QString &display = {},
                               int seconds = 0, const std::optional<QString> &assetID = std::nullopt,
                               const imagekit::Image &thumbnail = {})
    {
        return m_db->saveRecord(id, assetID, display, display, TestData::layersWithTexts(texts), thumbnail, imagekit::Image(),
                                QStringLiteral("1:1"), QStringLiteral("shop_pure_flagship"), at(seconds));
    }

private slots:
    void init()
    {
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_paths = std::make_unique<FakeAppPaths>(m_root->path());
        AppPaths::setCurrent(m_paths.get());
        m_db = std::make_unique<PhotoMetadataDatabase>();
    }

    void cleanup()
    {
        // Teardown runs against the order of init: the database goes first, then the current
        // pointer is cleared before the object behind it is destroyed, and the folder is removed
        // last.
        m_db.reset();
        AppPaths::setCurrent(nullptr);
        m_paths.reset();
        m_root.reset();
    }

    void savedRecordReadsBackAndSurvivesReopening()
    {
        const PhotoAnnotationRecord saved = m_db->saveRecord(
            QStringLiteral("6F1C2D1E-0000-4000-8000-000000000001"), QStringLiteral("PH/asset-1"),
            QStringLiteral("0012"), QStringLiteral("SKU-0012"),
            TestData::layersWithTexts({QStringLiteral("  Đầm Lụa \n"), QStringLiteral("   "), QStringLiteral("Giá 299k")}),
            solidImage(64, 48), imagekit::Image(), QStringLiteral("9:16"), QStringLiteral("cafe_warm"), at(5));

        // Texts are trimmed, blank ones dropped and the rest joined with a bullet, so the layer
        // holding only spaces leaves no empty slot in the joined text.
        QCOMPARE(saved.insertedTexts, QStringList({QStringLiteral("Đầm Lụa"), QStringLiteral("Giá 299k")}));
        QCOMPARE(saved.combinedText, QStringLiteral("Đầm Lụa • Giá 299k"));
        QCOMPARE(saved.thumbFilename, QStringLiteral("6F1C2D1E-0000-4000-8000-000000000001.jpg"));
        QCOMPARE(m_db->recordByID(saved.id), saved);

        // The new object is built before the old one is released, but the reads below run after
        // the old one has gone, so the data has to come from disk.
        m_db = std::make_unique<PhotoMetadataDatabase>();
        QCOMPARE(m_db->recordByID(saved.id), saved);
        QCOMPARE(m_db->totalCount(), 1);
        QVERIFY(QFileInfo(m_root->path() + QStringLiteral("/data/rudiru_catalog.sqlite3")).isFile());
    }

    void upsertKeepsLibraryIdAndThumbnail()
    {
        const QString id = QStringLiteral("A1");
        save(id, {QStringLiteral("Old text")}, QStringLiteral("SKU-1"), 1, QStringLiteral("PH-1"), solidImage(40, 40));
        // No library identifier and no thumbnail are given this time. The returned record mirrors
        // those arguments while the stored row keeps the earlier values, so a caller that needs
        // the kept values has to read the row again.
        const PhotoAnnotationRecord second = save(id, {QStringLiteral("New text")}, QStringLiteral("SKU-2"), 9);
        QVERIFY(!second.phAssetLocalIdentifier);
        QVERIFY(!second.thumbFilename);

        QCOMPARE(m_db->totalCount(), 1);
        const auto stored = m_db->recordByID(id);
        QVERIFY(stored);
        QCOMPARE(stored->phAssetLocalIdentifier, QStringLiteral("PH-1"));
        QCOMPARE(stored->thumbFilename, QStringLiteral("A1.jpg"));
        QCOMPARE(stored->productCodeDisplay, QStringLiteral("SKU-2"));
        QCOMPARE(stored->insertedTexts, QStringList{QStringLiteral("New text")});
        QCOMPARE(stored->createdAt, at(9));

        // The kept identifier stays searchable; the replaced texts do not.
        QCOMPARE(idsOf(m_db->search(QStringLiteral("ph-1"), 200)), QStringList{id});
        QVERIFY(m_db->search(QStringLiteral("old"), 200).isEmpty());
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        // Matching ignores case and Vietnamese marks on both sides, and đ counts as d, so dam lua
        // finds Đầm Lụa.
        QTest::newRow("folded words") << "dam lua" << QStringList{"silk"};
        QTest::newRow("upper-case with marks") << "LỤA 299K" << QStringList{"silk"};
        // Outer spaces are ignored and a word may match inside a longer one: sku-0012 is also the
        // start of SKU-00123. The later record, code123 at second 3, comes first.
        QTest::newRow("code substring, padded") << "  sku-0012  " << QStringList{"code123", "code12"};
        QTest::newRow("every token required") << "lua sku" << QStringList{};
        QTest::newRow("d with stroke") << "ĐỎ" << QStringList{"red"};
        // Percent and underscore are wildcards in LIKE. Left unescaped, % would match every
        // record, and sku_0012 would also match SKU-0012, since _ stands for any one character.
        QTest::newRow("percent is literal") << "%" << QStringList{"percent"};
        QTest::newRow("percent inside token") << "50%" << QStringList{"percent"};
        QTest::newRow("underscore is literal") << "sku_0012" << QStringList{"underscore"};
        QTest::newRow("lone underscore") << "_" << QStringList{"underscore"};
        QTest::newRow("escape character") << "\\" << QStringList{"backslash"};
        QTest::newRow("NUL in query dropped") << QStringLiteral("lu") + QChar(0) + QStringLiteral("a")
                                              << QStringList{"silk"};
        // Cut at its first character, this query would be empty and list all records; with the NUL
        // dropped it is sku and finds three.
        QTest::newRow("leading NUL does not list all") << QChar(0) + QStringLiteral("sku")
                                                       << QStringList{"underscore", "code123", "code12"};
        QTest::newRow("NUL in search text dropped") << "hidden" << QStringList{"nul"};
        // SQLite's LIKE takes patterns up to 50,000 bytes; a longer word is matched by its head
        // and then checked whole on the rows found.
        QTest::newRow("long word that fits") << QString(25000, QLatin1Char('w')) << QStringList{"long"};
        QTest::newRow("longer word than the text") << QString(30000, QLatin1Char('w')) << QStringList{};
        QTest::newRow("word past the limit, held whole") << QString(60000, QLatin1Char('y'))
                                                         << QStringList{"longer"};
        // One letter more than the 60,000 stored: the head of the word still matches, so only the
        // check of the whole word turns the record down.
        QTest::newRow("word past the limit, held in part") << QString(60001, QLatin1Char('y')) << QStringList{};
        // The limit counts bytes, not letters: U+6F22 takes three bytes in UTF-8, so 17,000 of
        // them make 51,000 bytes and pass the limit with far fewer letters.
        QTest::newRow("wide letters past the limit") << QString(17000, QChar(0x6F22)) << QStringList{"wide"};
        QTest::newRow("wide letters, one too many") << QString(17001, QChar(0x6F22)) << QStringList{};
        QTest::newRow("empty lists all") << "" << QStringList{"backslash", "underscore", "percent", "red",
                                                                "code123", "code12", "silk", "nul", "long",
                                                                "longer", "wide"};
        QTest::newRow("blank lists all") << " \t\n" << QStringList{"backslash", "underscore", "percent", "red",
                                                                     "code123", "code12", "silk", "nul", "long",
                                                                     "longer", "wide"};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // The offsets, not the order of these calls, decide the listing: nul is saved last but, at
        // second -1, is listed before long at -2.
        save(QStringLiteral("silk"), {QStringLiteral("Đầm Lụa"), QStringLiteral("Giá 299k")}, {}, 1);
        save(QStringLiteral("code12"), {}, QStringLiteral("SKU-0012"), 2);
        save(QStringLiteral("code123"), {}, QStringLiteral("SKU-00123"), 3);
        save(QStringLiteral("red"), {QStringLiteral("Áo Đỏ tươi")}, {}, 4);
        save(QStringLiteral("percent"), {QStringLiteral("Sale 50% off")}, {}, 5);
        save(QStringLiteral("underscore"), {QStringLiteral("tag sku_0012")}, {}, 6);
        save(QStringLiteral("backslash"), {QStringLiteral("A\\B")}, {}, 7);
        save(QStringLiteral("long"), {QString(25000, QLatin1Char('w'))}, {}, -2);
        save(QStringLiteral("longer"), {QString(60000, QLatin1Char('y'))}, {}, -3);
        save(QStringLiteral("wide"), {QString(17000, QChar(0x6F22))}, {}, -4);
        save(QStringLiteral("nul"), {QStringLiteral("tag") + QChar(0) + QStringLiteral("hidden")}, {}, -1);

        QCOMPARE(idsOf(m_db->search(query, 200)), expected);
    }

    void searchLimits_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("expectedCount");
        QTest::newRow("archive limit") << 200 << 200;
        QTest::newRow("above row count") << 1000 << 230;
        // A limit below 1 is raised to 1; a negative LIMIT in SQLite would mean no limit at all.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
    }

    void searchLimits()
    {
        QFETCH(int, limit);
        QFETCH(int, expectedCount);
        for (int i = 0; i < 230; ++i)
            save(QStringLiteral("r%1").arg(i), {QStringLiteral("item")}, {}, i);

        for (const QString &query : {QString(), QStringLiteral("item")}) {
            const QList<PhotoAnnotationRecord> found = m_db->search(query, limit);
            QCOMPARE(found.size(), expectedCount);
            QCOMPARE(found.first().id, QStringLiteral("r229"));
            for (qsizetype i = 1; i < found.size(); ++i)
                QVERIFY(found[i - 1].createdAt > found[i].createdAt);
        }
    }

    void libraryIdentifierLookupsAndUpdates()
    {
        save(QStringLiteral("older"), {QStringLiteral("x")}, {}, 1, QStringLiteral("PH-SAME"));
        save(QStringLiteral("newer"), {QStringLiteral("x")}, {}, 2, QStringLiteral("PH-SAME"));
        // Two records may carry one library identifier; the newer one wins, here second 2 over
        // second 1.
        QCOMPARE(m_db->recordForPHAssetID(QStringLiteral("PH-SAME"))->id, QStringLiteral("newer"));

        save(QStringLiteral("capture"), {QStringLiteral("Trà sữa")}, QStringLiteral("CF-7"), 3);
        QVERIFY(!m_db->recordForPHAssetID(QStringLiteral("PH-LATE")));
        m_db->updatePHAssetID(QStringLiteral("capture"), QStringLiteral("PH-LATE"));

        const auto updated = m_db->recordByID(QStringLiteral("capture"));
        QCOMPARE(updated->phAssetLocalIdentifier, QStringLiteral("PH-LATE"));
        QCOMPARE(updated->productCodeDisplay, QStringLiteral("CF-7"));
        QCOMPARE(m_db->recordForPHAssetID(QStringLiteral("PH-LATE"))->id, QStringLiteral("capture"));
        // The search text follows the new identifier and keeps the record's own texts.
        QCOMPARE(idsOf(m_db->search(QStringLiteral("ph-late"), 200)), QStringList{"capture"});
        QCOMPARE(idsOf(m_db->search(QStringLiteral("tra sua cf-7"), 200)), QStringList{"capture"});

        m_db->updatePHAssetID(QStringLiteral("missing"), QStringLiteral("PH-X"));
        QCOMPARE(m_db->totalCount(), 3);
        QVERIFY(!m_db->recordByID(QStringLiteral("missing")));
    }

    void imageFileSizes_data()
    {
        using imagekit::Orientation;
        QTest::addColumn<QSize>("source");
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<QSize>("thumbnail"); // invalid: none made
        QTest::addColumn<QSize>("cleanSource");
        // The longer side is brought down to 480 for the thumbnail and 2048 for the clean source.
        // 4000 x 3000 is scaled by 0.12 to 480 x 360, and by 0.512 to 2048 x 1536.
        QTest::newRow("landscape 12 MP")
            << QSize(4000, 3000) << Orientation::Up << QSize(480, 360) << QSize(2048, 1536);
        // Scaling 100 x 3000 by 0.16 would leave the thumbnail 16 wide, so the width is held at 32
        // and the proportions give way. The clean source stays in proportion: 100 x 0.6827 is 68.
        QTest::newRow("thin strip keeps 32") << QSize(100, 3000) << Orientation::Up << QSize(32, 480) << QSize(68, 2048);
        QTest::newRow("small is not enlarged")
            << QSize(300, 200) << Orientation::Up << QSize(300, 200) << QSize(300, 200);
        // The tag turns the picture to 3000 x 4000 before scaling, so the height gets the 480.
        QTest::newRow("stored sideways") << QSize(4000, 3000) << Orientation::Right << QSize(360, 480)
                                         << QSize(1536, 2048);
        QTest::newRow("single pixel") << QSize(1, 1) << Orientation::Up << QSize() << QSize(1, 1);
    }

    void imageFileSizes()
    {
        QFETCH(QSize, source);
        QFETCH(imagekit::Orientation, orientation);
        QFETCH(QSize, thumbnail);
        QFETCH(QSize, cleanSource);
        const QString id = QStringLiteral("0B4E6F6A-1111-4222-8333-444455556666");
        const imagekit::Image image = solidImage(source.width(), source.height(), orientation);
        const PhotoAnnotationRecord record = m_db->saveRecord(id, std::nullopt, {}, {}, {}, image, image,
                                                              QStringLiteral("4:3"), {}, at(0));

        const QString thumbPath = m_db->thumbnailsDirectory() + QLatin1Char('/') + id + QStringLiteral(".jpg");
        if (thumbnail.isValid()) {
            QCOMPARE(record.thumbFilename, id + QStringLiteral(".jpg"));
            // This is the size of the pixels as stored in the file, so the sideways row passes
            // only if the pixels themselves were turned, not just tagged.
            QCOMPARE(QImageReader(thumbPath).size(), thumbnail);
            QCOMPARE(QImageReader(thumbPath).format(), QByteArray("jpeg"));
        } else {
            QVERIFY(!record.thumbFilename);
            QVERIFY(!QFile::exists(thumbPath));
        }
        QCOMPARE(m_db->recordByID(id)->thumbFilename, record.thumbFilename);
        QCOMPARE(QImageReader(m_db->cleanSourcesDirectory() + QStringLiteral("/clean_") + id + QStringLiteral(".jpg"))
                     .size(),
                 cleanSource);
    }

    void unsafeRecordIdsWriteNoFiles_data()
    {
        QTest::addColumn<QString>("id");
        // An id becomes part of a file name, so separators, dot names and letters outside ASCII
        // must not reach the file system. The empty id gets no files either.
        QTest::newRow("parent folder") << "../../escape";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("subfolder") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("absolute") << "/tmp/x";
        QTest::newRow("non-ASCII letter") << "ảnh-1";
        QTest::newRow("empty") << "";
    }

    void unsafeRecordIdsWriteNoFiles()
    {
        QFETCH(QString, id);
        const imagekit::Image image = solidImage(80, 60);
        const PhotoAnnotationRecord record = m_db->saveRecord(id, std::nullopt, {}, QStringLiteral("SKU-9"), {},
                                                              image, image, QStringLiteral("1:1"), {}, at(0));
        QVERIFY(!record.thumbFilename);
        // The walk covers thumbnails and clean sources alike. The second one looks through the
        // system's temporary folder, where a path climbing out of the test folder could land.
        QCOMPARE(jpegFilesUnder(m_root->path()), QStringList());
        QCOMPARE(jpegFilesUnder(QDir::tempPath()).filter(QStringLiteral("escape")), QStringList());
        // Refusing the files does not refuse the record: the row is stored under the odd id and
        // can be read back.
        if (!id.isEmpty())
            QCOMPARE(m_db->recordByID(id)->productCodeDisplay, QStringLiteral("SKU-9"));
    }

    void unavailableDatabaseGivesEmptyResults_data()
    {
        QTest::addColumn<bool>("corruptFile");
        QTest::newRow("path is a folder") << false;
        QTest::newRow("corrupt file") << true;
    }

    // Reads before the first save are empty either way.
    void unavailableDatabaseGivesEmptyResults()
    {
        QFETCH(bool, corruptFile);
        const QString path = m_root->filePath(QStringLiteral("broken.sqlite3"));
        QByteArray garbage;
        // The file closes at the end of this block, so the garbage is flushed to disk before the
        // database object is built on the path.
        if (corruptFile) {
            garbage = QByteArray("this is not a database file ").repeated(200);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        m_db = std::make_unique<PhotoMetadataDatabase>(path);

        QCOMPARE(m_db->totalCount(), 0);
        QVERIFY(m_db->search(QString(), 200).isEmpty());
        QVERIFY(m_db->search(QStringLiteral("sku"), 200).isEmpty());
        QVERIFY(!m_db->recordByID(QStringLiteral("R1")));
        QVERIFY(!m_db->recordForPHAssetID(QStringLiteral("PH")));
        m_db->updatePHAssetID(QStringLiteral("R1"), QStringLiteral("PH"));

        const PhotoAnnotationRecord record = save(QStringLiteral("R1"), {QStringLiteral("Bánh mì")},
                                                  QStringLiteral("SKU-1"), 0, std::nullopt, solidImage(50, 50));
        // The save still returns a full record and writes the thumbnail; with a folder in the way
        // only the row is lost, so the count stays 0.
        QCOMPARE(record.combinedText, QStringLiteral("Bánh mì"));
        QCOMPARE(record.thumbFilename, QStringLiteral("R1.jpg"));
        QVERIFY(QFile::exists(m_db->thumbnailsDirectory() + QStringLiteral("/R1.jpg")));
        // A damaged file is kept aside as found and the save goes into a new index.
        QCOMPARE(m_db->totalCount(), corruptFile ? 1 : 0);
        if (corruptFile) {
            // The end of the name varies, hence the pattern. Exactly one match means the damaged
            // database was set aside once.
            const QStringList aside = QDir(m_root->path()).entryList({QStringLiteral("broken.sqlite3.damaged-*")});
            QCOMPARE(aside.size(), 1);
            QFile file(m_root->filePath(aside.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), garbage);
        }
    }

    void unreadableJsonColumnsStillListed_data()
    {
        QTest::addColumn<QByteArray>("layersJson");
        QTest::addColumn<QByteArray>("textsJson");
        // The texts column here is valid JSON of the wrong type, numbers where strings belong; the
        // other row has an object where an array belongs and a layer with an unknown font name.
        QTest::newRow("not JSON") << QByteArray("{not json") << QByteArray("[1, 2]");
        QTest::newRow("unknown font") << QByteArray(R"([{"text":"a"},{"fontChoice":"comicSans"}])")
                                      << QByteArray(R"({"a":1})");
    }

    void unreadableJsonColumnsStillListed()
    {
        QFETCH(QByteArray, layersJson);
        QFETCH(QByteArray, textsJson);
        save(QStringLiteral("R1"), {QStringLiteral("Nến thơm")}, QStringLiteral("SKU-5"), 0);
        {
            // Writes past the class through a second connection to plant columns that a normal
            // save would not produce. The block closes that connection before the search runs.
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(m_db->databasePath()).constData(), &raw), SQLITE_OK);
            std::unique_ptr<sqlite3, decltype(&sqlite3_close)> connection(raw, &sqlite3_close);
            sqlite3_stmt *statement = nullptr;
            QCOMPARE(sqlite3_prepare_v2(raw,
                                        "UPDATE photo_annotations SET layers_json = ?, inserted_texts_json = ? "
                                        "WHERE id = 'R1';",
                                        -1, &statement, nullptr),
                     SQLITE_OK);
            sqlite3_bind_text(statement, 1, layersJson.constData(), int(layersJson.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, textsJson.constData(), int(textsJson.size()), SQLITE_TRANSIENT);
            // The result is kept and checked only after finalize: a failed QCOMPARE returns at
            // once, and sqlite3_close refuses to close while a statement is still open.
            const int stepped = sqlite3_step(statement);
            sqlite3_finalize(statement);
            QCOMPARE(stepped, SQLITE_DONE);
        }
        // Searching and the combined text do not depend on the two JSON columns, so the record is
        // still found and shows its text; only its lists come back empty.
        const QList<PhotoAnnotationRecord> found = m_db->search(QStringLiteral("nen"), 200);
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().layers.isEmpty());
        QVERIFY(found.first().insertedTexts.isEmpty());
        QCOMPARE(found.first().combinedText, QStringLiteral("Nến thơm"));
    }

    void concurrentSavesLoseNothing()
    {
        constexpr int threadCount = 8;
        constexpr int perThread = 40;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // t is captured by value since the loop changes it while threads run. The threads
            // share one database object and use no test macros; the checks wait until all have
            // joined.
            threads.emplace_back([this, t] {
                for (int i = 0; i < perThread; ++i) {
                    const QString id = QStringLiteral("T%1-%2").arg(t).arg(i);
                    // Times are distinct across threads: thread 2, round 3 gives second 83.
                    m_db->saveRecord(id, std::nullopt, id, id, TestData::layersWithTexts({QStringLiteral("thread text")}),
                                     i % 8 == 0 ? solidImage(64, 64) : imagekit::Image(), imagekit::Image(), QStringLiteral("1:1"),
                                     {}, at(t * perThread + i));
                    if (i % 4 == 0)
                        m_db->updatePHAssetID(id, QStringLiteral("PH-") + id);
                    m_db->search(QStringLiteral("thread"), 20);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();

        QCOMPARE(m_db->totalCount(), threadCount * perThread);
        for (int t = 0; t < threadCount; ++t) {
            for (int i = 0; i < perThread; ++i) {
                const QString id = QStringLiteral("T%1-%2").arg(t).arg(i);
                const auto record = m_db->recordByID(id);
                QVERIFY2(record, qPrintable(id));
                QCOMPARE(record->phAssetLocalIdentifier.has_value(), i % 4 == 0);
                QCOMPARE(record->thumbFilename.has_value(), i % 8 == 0);
            }
        }
        // Each thread saves a picture in rounds 0, 8, 16, 24 and 32, so 8 threads leave 40 files,
        // which is 320 / 8.
        QCOMPARE(jpegFilesUnder(m_db->thumbnailsDirectory()).size(), threadCount * perThread / 8);
    }

    void recordJson()
    {
        PhotoAnnotationRecord record;
        record.id = QStringLiteral("R1");
        record.productCodeRaw = QStringLiteral("12");
        record.productCodeDisplay = QStringLiteral("SKU-12");
        record.insertedTexts = {QStringLiteral("Cà phê")};
        record.layers = TestData::layersWithTexts(record.insertedTexts);
        record.combinedText = QStringLiteral("Cà phê");
        record.aspectRatio = QStringLiteral("1:1");
        record.presetId = QStringLiteral("cafe_warm");
        record.createdAt = QDateTime(QDate(2001, 1, 1), QTime(0, 1), QTimeZone::utc());

        QJsonObject json = record.toJson();
        QVERIFY(!json.contains(QStringLiteral("phAssetLocalIdentifier")));
        QVERIFY(!json.contains(QStringLiteral("thumbFilename")));
        // The date is a number of seconds counted from 2001-01-01 00:00 UTC, so 00:01 that day is
        // 60.
        QCOMPARE(json.value(QStringLiteral("createdAt")).toDouble(), 60.0);
        QCOMPARE(PhotoAnnotationRecord::fromJson(json), record);

        record.phAssetLocalIdentifier = QStringLiteral("PH-1");
        record.thumbFilename = QStringLiteral("R1.jpg");
        QCOMPARE(PhotoAnnotationRecord::fromJson(record.toJson()), record);
        // json was taken before the two optional fields were set, so the record rebuilt from it
        // lacks them and has to hash differently.
        QVERIFY(qHash(record) != qHash(*PhotoAnnotationRecord::fromJson(json)));

        // Reading JSON is strict, unlike reading rows: one wrong element or a missing presetId
        // rejects the whole record rather than giving an empty list.
        json.insert(QStringLiteral("insertedTexts"), QJsonArray{1});
        QVERIFY(!PhotoAnnotationRecord::fromJson(json));
        json = record.toJson();
        json.insert(QStringLiteral("layers"), QJsonArray{QJsonObject{{QStringLiteral("kind"), QStringLiteral("sticker")}}});
        QVERIFY(!PhotoAnnotationRecord::fromJson(json));
        json = record.toJson();
        json.remove(QStringLiteral("presetId"));
        QVERIFY(!PhotoAnnotationRecord::fromJson(json));
    }
};

RUDIRU_TEST(PhotoMetadataDatabaseTest);
#include "tst_photometadatadatabase.moc"
