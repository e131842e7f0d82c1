#include "support/RudiruTest.h"
#include "support/SmallTmpfs.h"
#include "support/TestData.h"
#include "support/StoreFixture.h"
#include "platform/BackgroundTask.h"

#include "app/SingleInstance.h"
#include "localization/L10n.h"
#include "models/PersistedPayload.h"
#include "platform/AtomicFileWriter.h"
#include "services/PhotoExporter.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/TextTemplateStore.h"

#include <QBuffer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray jpegBytes(int width = 40, int height = 30)
{
    return TestData::encoded(TestData::filled({width, height}, Qt::darkCyan), "JPEG");
}

TextTemplatePreset templateNamed(const QString &id, const QString &name)
{
    TextTemplatePreset preset;
    preset.id = id;
    preset.name = name;
    preset.createdAt = QDateTime::currentDateTimeUtc();
    return preset;
}

QStringList templateNamesIn(const QString &path)
{
    const auto list = TextTemplatePreset::listFromJson(QJsonDocument::fromJson(readAll(path)).array());
    return TestData::fieldOf(list.value_or(QList<TextTemplatePreset>()), &TextTemplatePreset::name);
}

imagekit::Image solid(int width, int height)
{
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::darkYellow);
    return imagekit::Image(bitmap, 1.0);
}

PhotoMetadataDatabase::WriteResult saveOne(PhotoMetadataDatabase &db, const QString &id,
                                           const imagekit::Image &thumbnail = {})
{
    PhotoMetadataDatabase::WriteResult result;
    db.saveRecord(id, std::nullopt, id, id, {}, thumbnail, {}, QStringLiteral("1:1"), QStringLiteral("p"),
                  QDateTime::currentDateTimeUtc(), &result);
    return result;
}
} // namespace

// Every save that cannot reach the disk keeps what was there and says so.
class SavesTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

private slots:
    void cleanup() { AtomicFileWriter::injectFailure(AtomicFileWriter::Step::None, 0, 0); }

    // The store shows the index's notice once, on its start-up count. First of all: the shared
    // index opens once per process, with the first store.
    void damagedIndexShowsOneToast()
    {
        QTemporaryDir dir;
        StoreFixture f(dir.path());
        writeFile(f.paths.dataDirectory() + QStringLiteral("/rudiru_catalog.sqlite3"), QByteArray(4096, '\x01'));
        AppStateStore &s = f.start(); // the shared index opens here, for the first time
        const QString toast = L10n::t(QStringLiteral("persist.indexDamagedToast"), s.language());
        QTRY_COMPARE(s.toastMessage(), std::optional(toast));
        s.setToastMessage(std::nullopt);
        s.refreshAnnotationCount();
        BackgroundTask::waitForIdle(); // the count that would bring the notice again
        QCOMPARE(s.toastMessage(), std::nullopt);
    }

    // --- The writer ----------------------------------------------------------------------------

    void failingStepKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("says");
        QTest::newRow("create, read-only") << int(AtomicFileWriter::Step::Create) << EROFS << "read-only";
        QTest::newRow("write, full") << int(AtomicFileWriter::Step::Write) << ENOSPC << "No space";
        QTest::newRow("sync, full") << int(AtomicFileWriter::Step::Sync) << ENOSPC << "No space";
        QTest::newRow("sync, device") << int(AtomicFileWriter::Step::Sync) << EIO << "error";
        QTest::newRow("rename, permission") << int(AtomicFileWriter::Step::Rename) << EACCES << "Permission";
    }
    void failingStepKeepsTheOldFile()
    {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.json"));
        QVERIFY(AtomicFileWriter::write(path, "old").ok);
        AtomicFileWriter::injectFailure(AtomicFileWriter::Step(step), error);
        const AtomicWriteResult result = AtomicFileWriter::write(path, "new content");
        QVERIFY(!result.ok);
        QCOMPARE(result.errorCode, error);
        QVERIFY2(result.error.contains(says, Qt::CaseInsensitive), qPrintable(result.error));
        QCOMPARE(readAll(path), QByteArray("old"));
        QCOMPARE(entriesIn(dir.path()), QStringList{QStringLiteral("doc.json")});
        QVERIFY(AtomicFileWriter::write(path, "new content").ok); // the fault was one write only
        QCOMPARE(readAll(path), QByteArray("new content"));
    }

    // The sizes QSaveFile only buffers: its commit() put an empty file in place and said yes.
    void fullDiskKeepsTheOldDocument_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {100, 2551, 15000, 17000})
            QTest::addRow("%d bytes", size) << size;
    }
    void fullDiskKeepsTheOldDocument()
    {
        QFETCH(int, size);
        SmallTmpfs fs;
        REQUIRE_TMPFS(fs);
        FileKeyValueStore store(fs.filePath(QStringLiteral("defaults")));
        const QByteArray old = "{\"old\":true}";
        QVERIFY(store.setValue(AppStateStore::kStateKey, old));
        fs.fill();
        QVERIFY(!store.setValue(AppStateStore::kStateKey, QByteArray(size, 'x')));
        QCOMPARE(store.value(AppStateStore::kStateKey), std::optional(old));
        QCOMPARE(entriesIn(store.directory()), QStringList{AppStateStore::kStateKey});
        fs.makeRoom();
        QVERIFY(store.setValue(AppStateStore::kStateKey, QByteArray(size, 'x')));
    }

    void unwritableTargetFails_data()
    {
        QTest::addColumn<bool>("readOnlyMount");
        QTest::newRow("folder in the way") << false;
        QTest::newRow("read-only disk") << true;
    }
    void unwritableTargetFails()
    {
        QFETCH(bool, readOnlyMount);
        SmallTmpfs fs;
        QTemporaryDir plain;
        QString folder = plain.path();
        if (readOnlyMount) {
            REQUIRE_TMPFS(fs);
            folder = fs.path();
        }
        FileKeyValueStore store(folder);
        if (readOnlyMount) {
            QVERIFY(store.setValue(AppStateStore::kStateKey, "old"));
            QVERIFY(fs.setReadOnly(true));
        } else {
            QVERIFY(QDir(folder).mkdir(AppStateStore::kStateKey));
        }
        QVERIFY(!store.setValue(AppStateStore::kStateKey, "new"));
        const AtomicWriteResult result = AtomicFileWriter::write(QDir(folder).filePath(AppStateStore::kStateKey), "new");
        QVERIFY2(result.error.contains(readOnlyMount ? QStringLiteral("read-only") : QStringLiteral("folder is in the way")),
                 qPrintable(result.error));
        if (readOnlyMount) {
            QCOMPARE(store.value(AppStateStore::kStateKey), std::optional(QByteArray("old")));
            QVERIFY(fs.setReadOnly(false));
        }
    }

    // --- The stores ----------------------------------------------------------------------------

    void templateWriteFailureIsReportedAndTheFileKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(TextTemplateStore::kFileName));
        TextTemplateStore store(path);
        std::atomic_int failures = 0, successes = 0;
        store.setWriteResultHandler([&](bool saved, const QString &error) {
            (saved ? successes : failures)++;
            QVERIFY(saved == error.isEmpty());
        });
        for (const char *name : {"A", "B", "C"})
            store.upsertUserTemplate(templateNamed(QStringLiteral("user_") + QLatin1String(name), QLatin1String(name)));
        BackgroundTask::waitForIdle();
        QCOMPARE(successes.load(), 3);

        AtomicFileWriter::injectFailure(AtomicFileWriter::Step::Sync, ENOSPC);
        store.upsertUserTemplate(templateNamed(QStringLiteral("user_D"), QStringLiteral("D")));
        BackgroundTask::waitForIdle();
        QCOMPARE(failures.load(), 1);
        QVERIFY(store.lastWriteFailed());
        QCOMPARE(templateNamesIn(path), (QStringList{"C", "B", "A"}));
        QCOMPARE(entriesIn(dir.path()), QStringList{QString::fromLatin1(TextTemplateStore::kFileName)});

        // The next change writes the whole list, the one that failed included.
        store.renameUserTemplate(QStringLiteral("user_A"), QStringLiteral("A2"));
        BackgroundTask::waitForIdle();
        QVERIFY(!store.lastWriteFailed());
        QCOMPARE(templateNamesIn(path), (QStringList{"D", "C", "B", "A2"}));
    }

    void templatesOnAFullDisk()
    {
        SmallTmpfs fs;
        REQUIRE_TMPFS(fs);
        const QString path = fs.filePath(QString::fromLatin1(TextTemplateStore::kFileName));
        TextTemplateStore store(path);
        for (const char *name : {"A", "B", "C"})
            store.upsertUserTemplate(templateNamed(QStringLiteral("user_") + QLatin1String(name), QLatin1String(name)));
        BackgroundTask::waitForIdle();
        fs.fill();
        store.deleteUserTemplate(QStringLiteral("user_B"));
        BackgroundTask::waitForIdle();
        QVERIFY(store.lastWriteFailed());
        QCOMPARE(templateNamesIn(path).size(), 3);
        // Restarting reads the old file, not an empty one set aside as damaged.
        TextTemplateStore again(path);
        QCOMPARE(again.userTemplates().size(), 3);
    }

    void stateAndLogoFailuresShowOneToast_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::newRow("document") << false;
        QTest::newRow("logo") << true;
    }
    void stateAndLogoFailuresShowOneToast()
    {
        QFETCH(bool, logo);
        QTemporaryDir dir;
        StoreFixture f(dir.path());
        FileKeyValueStore defaults(dir.filePath(QStringLiteral("defaults")));
        KeyValueStore::setCurrent(&defaults);
        AppStateStore &s = f.start();
        // A folder where the file should be fails every write, root or not.
        QVERIFY(QDir().mkpath(logo ? AppStateStore::customLogoFilePath()
                                   : defaults.directory() + QLatin1Char('/') + AppStateStore::kStateKey));
        const QString failed = L10n::t(QStringLiteral("persist.saveFailedToast"), s.language());
        for (int round = 0; round < 2; ++round) {
            if (logo) {
                ShopWatermarkConfig mark = s.shopWatermark();
                mark.customLogoPNGData = QByteArray("logo ") + QByteArray::number(round);
                s.setShopWatermark(mark);
            } else {
                s.setSilentShutter(round % 2 == 0);
            }
            f.settle();
            QCoreApplication::processEvents();
            QCOMPARE(s.toastMessage(), round == 0 ? std::optional(failed) : std::nullopt);
            s.setToastMessage(std::nullopt);
        }
        KeyValueStore::setCurrent(&f.defaults);
    }

    // A document on a full disk stays what it was; the change is saved once there is room.
    void stateOnAFullDisk()
    {
        SmallTmpfs fs;
        REQUIRE_TMPFS(fs);
        QTemporaryDir dir;
        StoreFixture f(dir.path());
        FileKeyValueStore defaults(fs.filePath(QStringLiteral("defaults")));
        KeyValueStore::setCurrent(&defaults);
        AppStateStore &s = f.start();
        ProductCodeConfig config = s.productCodeConfig();
        config.nextSequence = 41;
        s.setProductCodeConfig(config);
        f.settle();
        fs.fill();
        s.consumeNextProductCode();
        BackgroundTask::waitForIdle();
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::optional(L10n::t(QStringLiteral("persist.saveFailedToast"), s.language())));
        QCOMPARE(PersistedPayload::decode(defaults.value(AppStateStore::kStateKey).value_or(""))
                     ->productCodeConfig->nextSequence, 41);
        fs.makeRoom();
        s.consumeNextProductCode();
        BackgroundTask::waitForIdle();
        QCOMPARE(PersistedPayload::decode(defaults.value(AppStateStore::kStateKey).value_or(""))
                     ->productCodeConfig->nextSequence, 43);
        KeyValueStore::setCurrent(&f.defaults);
    }

    void crashLeftoversAreRemovedAtStartUp()
    {
        QTemporaryDir dir;
        const QString defaults = dir.filePath(QStringLiteral("defaults"));
        const QString data = dir.filePath(QStringLiteral("data"));
        const QString library = dir.filePath(QStringLiteral("library"));
        for (const QString &folder : {defaults, data + QStringLiteral("/Thumbnails"), library + QStringLiteral("/.staging")})
            QVERIFY(QDir().mkpath(folder));
        const QStringList leftovers = {defaults + QStringLiteral("/rudiru.appstate.v1.Ab12Cd"),
                                       data + QStringLiteral("/user_text_templates.json.x9Y8z7"),
                                       data + QStringLiteral("/custom_shop_logo.png.QQ11ww"),
                                       data + QStringLiteral("/Thumbnails/rec-1.jpg.ZZ00aa"),
                                       library + QStringLiteral("/.staging/Xy12Ab.part")};
        const QStringList kept = {defaults + QStringLiteral("/rudiru.appstate.v1"),
                                  defaults + QStringLiteral("/rudiru.appstate.v1.rejected-20261226T101010Z"),
                                  data + QStringLiteral("/user_text_templates.json.damaged-20261226-101010"),
                                  data + QStringLiteral("/Thumbnails/rec-1.jpg")};
        for (const QString &path : leftovers + kept)
            writeFile(path, "x");

        FileKeyValueStore store(defaults);
        TextTemplateStore templates(data + QStringLiteral("/user_text_templates.json"));
        FolderPhotoLibrary photos(library);
        {
            StoreFixture f(dir.path());
            f.start();
        }
        FakeAppPaths paths(dir.path());
        PhotoMetadataDatabase index(dir.filePath(QStringLiteral("data/index.sqlite3")), data + QStringLiteral("/Thumbnails"));
        for (const QString &path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // --- The photo index -----------------------------------------------------------------------

    // Two connections on one file wait for each other instead of dropping saves.
    void twoConnectionsLoseNoSave()
    {
        QTemporaryDir dir;
        FakeAppPaths paths(dir.path());
        AppPaths::setCurrent(&paths);
        const QString file = dir.filePath(QStringLiteral("shared.sqlite3"));
        PhotoMetadataDatabase first(file), second(file);
        constexpr int kEach = 400;
        std::atomic_int failed = 0;
        auto run = [&](PhotoMetadataDatabase &db, const QString &prefix) {
            for (int i = 0; i < kEach; ++i)
                failed += saveOne(db, prefix + QString::number(i)).ok() ? 0 : 1;
        };
        std::thread a(run, std::ref(first), QStringLiteral("a-"));
        std::thread b(run, std::ref(second), QStringLiteral("b-"));
        a.join();
        b.join();
        AppPaths::setCurrent(nullptr);
        QCOMPARE(failed.load(), 0);
        QCOMPARE(first.totalCount(), 2 * kEach);
    }

    void failedIndexWritesAreReported()
    {
        SmallTmpfs fs(1024);
        REQUIRE_TMPFS(fs);
        FakeAppPaths paths(fs.path());
        AppPaths::setCurrent(&paths);
        const QString file = fs.filePath(QStringLiteral("index.sqlite3"));
        {
            PhotoMetadataDatabase db(file);
            QVERIFY(saveOne(db, QStringLiteral("before"), solid(64, 48)).ok());
        }
        QVERIFY(fs.setReadOnly(true));
        {
            PhotoMetadataDatabase db(file);
            const PhotoMetadataDatabase::WriteResult result = saveOne(db, QStringLiteral("after"), solid(64, 48));
            QVERIFY(!result.rowWritten);
            QVERIFY(!result.filesWritten);
            QVERIFY(!result.error.isEmpty());
            QVERIFY(!db.updatePHAssetID(QStringLiteral("before"), QStringLiteral("PH-1")));
        }
        QVERIFY(fs.setReadOnly(false));
        {
            PhotoMetadataDatabase db(file);
            fs.fill();
            // Wide rows: the log must grow for them.
            QList<TextArtLayer> layers(40);
            for (TextArtLayer &layer : layers)
                layer.text = QString(2000, QLatin1Char('w'));
            int rowsFailed = 0;
            for (int i = 0; i < 20; ++i) {
                PhotoMetadataDatabase::WriteResult result;
                db.saveRecord(QStringLiteral("full-%1").arg(i), std::nullopt, {}, {}, layers, solid(640, 480), {},
                              QStringLiteral("1:1"), {}, QDateTime::currentDateTimeUtc(), &result);
                QVERIFY(!result.filesWritten);
                QVERIFY2(result.error.contains(QStringLiteral("full"), Qt::CaseInsensitive)
                             || result.error.contains(QStringLiteral("No space")), qPrintable(result.error));
                rowsFailed += result.rowWritten ? 0 : 1;
            }
            QVERIFY(rowsFailed > 0);
            QCOMPARE(db.totalCount(), 1 + 20 - rowsFailed);
            QVERIFY(!QFileInfo::exists(QDir(db.thumbnailsDirectory()).filePath(QStringLiteral("full-0.jpg"))));
        }
        fs.makeRoom();
        AppPaths::setCurrent(nullptr);
    }

    // A photo saved while the index cannot be written keeps its code and texts: the store says so
    // once, and the row (with its library identifier and thumbnail) is written with the next save.
    void failedIndexWritesAreToldOnceAndWrittenWithTheNextSave()
    {
        SmallTmpfs fs(4096);
        REQUIRE_TMPFS(fs);
        QTemporaryDir dir;
        StoreFixture f(dir.path());
        AppStateStore &s = f.start();
        s.reportIndexWrites();
        const auto forget = qScopeGuard([] { PhotoMetadataDatabase::setWriteResultHandler({}); });
        PhotoMetadataDatabase db(fs.filePath(QStringLiteral("index.sqlite3")), fs.filePath(QStringLiteral("Thumbnails")));
        QVERIFY(saveOne(db, QStringLiteral("first")).ok());
        QCoreApplication::processEvents();
        QCOMPARE(s.toastMessage(), std::nullopt);

        fs.fill();
        // Wide rows: the log must grow for them.
        QList<TextArtLayer> layers(40);
        for (TextArtLayer &layer : layers)
            layer.text = QStringLiteral("SKU-0042 ") + QString(2000, QLatin1Char('w'));
        const QString failed = L10n::t(QStringLiteral("persist.indexSaveFailedToast"), s.language());
        for (int i = 0; i < 2; ++i) {
            PhotoMetadataDatabase::WriteResult result;
            const QString id = QStringLiteral("lost-%1").arg(i);
            db.saveRecord(id, std::nullopt, QStringLiteral("0042"), QStringLiteral("SKU-0042"), layers, solid(640, 480),
                          {}, QStringLiteral("1:1"), {}, QDateTime::currentDateTimeUtc(), &result);
            QVERIFY(!result.rowWritten);
            QCOMPARE(db.updatePHAssetID(id, QStringLiteral("PH-%1").arg(i)), false);
            QCoreApplication::processEvents();
            QCOMPARE(s.toastMessage(), i == 0 ? std::optional(failed) : std::nullopt);
            s.setToastMessage(std::nullopt);
        }
        QCOMPARE(db.waitingWrites(), 2);

        fs.makeRoom();
        const PhotoMetadataDatabase::WriteResult next = saveOne(db, QStringLiteral("next"));
        QVERIFY2(next.ok(), qPrintable(next.error));
        QCOMPARE(db.waitingWrites(), 0);
        QCOMPARE(db.totalCount(), 4);
        for (int i = 0; i < 2; ++i) {
            const auto lost = db.recordByID(QStringLiteral("lost-%1").arg(i));
            QVERIFY(lost);
            QCOMPARE(lost->productCodeDisplay, QStringLiteral("SKU-0042"));
            QCOMPARE(lost->phAssetLocalIdentifier, QStringLiteral("PH-%1").arg(i));
            QVERIFY(lost->thumbFilename && QFile::exists(QDir(db.thumbnailsDirectory()).filePath(*lost->thumbFilename)));
        }
        QCOMPARE(db.search(QStringLiteral("sku-0042"), 10).size(), 2);
        // The streak is over: the next failure is told again.
        QCoreApplication::processEvents();
        QVERIFY(!s.isSaveFailing(AppStateStore::SaveTarget::Index));
    }

    void anotherProgramsFileIsLeftUntouched()
    {
        QTemporaryDir dir;
        FakeAppPaths paths(dir.path());
        AppPaths::setCurrent(&paths);
        const QString file = dir.filePath(QStringLiteral("foreign.sqlite3"));
        {
            sqlite3 *raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
            QCOMPARE(sqlite3_exec(raw, "CREATE TABLE photo_annotations (id TEXT, note TEXT);"
                                       "INSERT INTO photo_annotations VALUES ('x', 'theirs');",
                                  nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        }
        const QByteArray before = readAll(file);
        const QStringList filesBefore = entriesIn(dir.path());
        {
            PhotoMetadataDatabase db(file);
            QCOMPARE(db.takeNotice(), PhotoMetadataDatabase::Notice::ForeignFile);
            QCOMPARE(db.takeNotice(), PhotoMetadataDatabase::Notice::None);
            QVERIFY(db.search(QString(), 10).isEmpty());
            QCOMPARE(db.totalCount(), 0);
            QVERIFY(!saveOne(db, QStringLiteral("mine")).ok());
        }
        AppPaths::setCurrent(nullptr);
        QCOMPARE(readAll(file), before);
        QStringList filesAfter = entriesIn(dir.path());
        filesAfter.removeAll(QStringLiteral("data"));
        QStringList expected = filesBefore;
        expected.removeAll(QStringLiteral("data"));
        QCOMPARE(filesAfter, expected); // no log or shared-memory file beside it
    }

    void damagedIndexIsSetAsideAndANewOneStarted()
    {
        QTemporaryDir dir;
        FakeAppPaths paths(dir.path());
        AppPaths::setCurrent(&paths);
        const QString file = dir.filePath(QStringLiteral("index.sqlite3"));
        const QByteArray garbage = QByteArray("SQLite format 3") + QByteArray(8192, '\x5a');
        writeFile(file, garbage);
        {
            PhotoMetadataDatabase db(file);
            QCOMPARE(db.takeNotice(), PhotoMetadataDatabase::Notice::DamagedSetAside);
            QCOMPARE(db.takeNotice(), PhotoMetadataDatabase::Notice::None);
            QVERIFY(saveOne(db, QStringLiteral("new")).ok());
            QCOMPARE(db.totalCount(), 1);
        }
        {
            PhotoMetadataDatabase reopened(file);
            QCOMPARE(reopened.takeNotice(), PhotoMetadataDatabase::Notice::None);
            QCOMPARE(reopened.totalCount(), 1);
        }
        AppPaths::setCurrent(nullptr);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("index.sqlite3.damaged-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(dir.filePath(aside.first())), garbage);
    }

    // --- The photo library ---------------------------------------------------------------------

    void rawSavesNeedBytesThatDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("jpeg") << jpegBytes() << true;
        QTest::newRow("jpeg signature only") << QByteArray("\xFF\xD8\xFF\xE0 not a picture") << false;
        QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1A\n garbage garbage") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void rawSavesNeedBytesThatDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, accepted);
        FakePhotoLibrary library;
        QCOMPARE(PhotoExporter::saveRawData(library, bytes).has_value(), accepted);
        QCOMPARE(library.fetchNewestAssets(0).size(), accepted ? 1 : 0);
    }

    void exportErrorsSayWhatFailed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("not a folder") << "file" << "not a folder";
        QTest::newRow("read-only disk") << "readonly" << "read-only";
        QTest::newRow("full disk") << "full" << "No space left";
    }
    void exportErrorsSayWhatFailed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        SmallTmpfs fs;
        QTemporaryDir plain;
        QString libraryPath = plain.filePath(QStringLiteral("Rudiru"));
        if (fault == QLatin1String("file")) {
            writeFile(libraryPath, "in the way");
        } else {
            REQUIRE_TMPFS(fs);
            libraryPath = fs.filePath(QStringLiteral("Rudiru"));
            QVERIFY(QDir().mkpath(libraryPath)); // exists already: it is not "cannot be created"
            if (fault == QLatin1String("readonly"))
                QVERIFY(fs.setReadOnly(true));
            else
                fs.fill();
        }
        FolderPhotoLibrary library(libraryPath);
        const PhotoSaveOutcome outcome = PhotoExporter::saveImage(library, solid(300, 200), false, {});
        QVERIFY(!outcome.assetID);
        QVERIFY2(outcome.errorDetail && outcome.errorDetail->contains(says, Qt::CaseInsensitive),
                 qPrintable(outcome.errorDetail.value_or(QStringLiteral("none"))));
        if (fault == QLatin1String("readonly"))
            QVERIFY(fs.setReadOnly(false));
        if (fs.mounted())
            QVERIFY(entriesIn(libraryPath + QStringLiteral("/.staging")).isEmpty());
    }

    // --- Single instance -----------------------------------------------------------------------

    void singleInstanceChannelIsPrivate()
    {
        QTemporaryDir dir;
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTmp = qgetenv("TMPDIR");
        const QString open = dir.filePath(QStringLiteral("open"));
        const QString tmp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(open) && QDir().mkpath(tmp));
        ::chmod(QFile::encodeName(open).constData(), 0755);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        qputenv("TMPDIR", QFile::encodeName(tmp));

        const QString own = QDir(tmp).filePath(QStringLiteral("rudiru-%1").arg(::getuid()));
        QCOMPARE(SingleInstance::privateRuntimeFolder(), own);
        struct stat info = {};
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);

        ::chmod(QFile::encodeName(open).constData(), 0700);
        QCOMPARE(SingleInstance::privateRuntimeFolder(), open);

        // Ours but opened to others, or a link someone left: refused, never repaired or followed.
        qunsetenv("XDG_RUNTIME_DIR");
        ::chmod(QFile::encodeName(own).constData(), 0777);
        QCOMPARE(SingleInstance::defaultServerName(), QString());
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QFile::link(open, own));
        QCOMPARE(SingleInstance::defaultServerName(), QString());

        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("TMPDIR", savedTmp);
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        if (savedTmp.isNull())
            qunsetenv("TMPDIR");
    }

    // --- Quitting by signal --------------------------------------------------------------------

    void signalQuitsLikeClosingTheWindow_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalQuitsLikeClosingTheWindow()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir dir;
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUDIRU_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("RUDIRU_DATA_DIR"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("RUDIRU_PHOTO_LIBRARY_DIR"), dir.filePath(QStringLiteral("photos")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        worker.setProcessEnvironment(env);
        worker.start(QStringLiteral(SAVE_WORKER_PATH), {QStringLiteral("state-signal"), QStringLiteral("777")});
        QVERIFY(worker.waitForStarted());
        QVERIFY(worker.waitForReadyRead(120000)); // limits for a failure only: the machine may be busy
        QVERIFY2(worker.readAllStandardOutput().contains("changed"), worker.readAllStandardError().constData());
        // At once, well inside the save delay; a signal before the event loop runs waits in the pipe.
        ::kill(pid_t(worker.processId()), signalNumber);
        QVERIFY(worker.waitForFinished(120000));
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        FileKeyValueStore defaults(dir.filePath(QStringLiteral("config/defaults")));
        const auto payload = PersistedPayload::decode(defaults.value(AppStateStore::kStateKey).value_or(""));
        QVERIFY(payload);
        QCOMPARE(payload->productCodeConfig->nextSequence, 777);
    }
};

QTEST_MAIN(SavesTest)
#include "tst_saves.moc"
