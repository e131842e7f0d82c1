#include "BatchFixture.h"
#include "support/TestData.h"
#include "RudiruTest.h"
#include "support/ModelRows.h"
#include "support/StoreFixture.h"
#include "platform/BackgroundTask.h"

#include "localization/L10n.h"
#include "platform/Pasteboard.h"
#include "platform/ShareService.h"
#include "services/PhotoMetadataDatabase.h"
#include "screens/batch/BatchArchiveModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

imagekit::Image picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return imagekit::Image(image);
}

} // namespace

// The batch studio's archive without QML: search and selection, the filter pills, the empty
// texts, thumbnails, Copy Info, and the Edit Photo and Share loads.
class BatchArchiveTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<StoreFixture> f;
    std::unique_ptr<PhotoMetadataDatabase> index;
    std::unique_ptr<BatchArchiveModel> model;
    FakePasteboard pasteboard;
    FakeShareService shares;
    QTemporaryDir files;
    int saved = 0;

    AppStateStore &store() { return *f->store; }
    QDateTime at(int seconds) const
    {
        return QDateTime(QDate(2026, 6, 1), QTime(9, 0), QTimeZone::utc()).addSecs(seconds);
    }
    // Records are newer the later they are saved.
    PhotoAnnotationRecord save(const QString &id, const QString &code, const QStringList &texts,
                               const imagekit::Image &thumb = {}, const imagekit::Image &clean = {},
                               const std::optional<QString> &asset = std::nullopt)
    {
        return index->saveRecord(id, asset, code.isEmpty() ? QString() : code.right(4), code, TestData::layersWithTexts(texts),
                                 thumb, clean, QStringLiteral("3:4"), QStringLiteral("shop_pure_flagship"),
                                 at(++saved));
    }
    void search(const QString &query)
    {
        model->setSearchQuery(query);
        BackgroundTask::waitForIdle();
    }
    QStringList foundIds() const
    {
        QStringList ids;
        for (const auto &record : model->foundRecords())
            ids.append(record.id);
        return ids;
    }

private slots:
    void init()
    {
        f = std::make_unique<StoreFixture>(RudiruTest::runRoot());
        f->start();
        BackgroundTask::waitForIdle();
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&shares);
        static int run = 0;
        const QString name = QStringLiteral("archive-%1").arg(++run);
        index = std::make_unique<PhotoMetadataDatabase>(files.filePath(name + ".sqlite"), files.filePath(name + "-thumbs"));
        model = std::make_unique<BatchArchiveModel>();
        model->setIndex(index.get());
        model->setStore(f->store.get());
        saved = 0;
    }
    void cleanup()
    {
        if (model)
            BackgroundTask::waitForIdle();
        model.reset();
        index.reset();
        Pasteboard::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        f.reset();
        shares = FakeShareService();
        pasteboard = FakePasteboard();
    }

    // A new result keeps the selection it still holds, else selects its newest record, else none.
    void selectionAfterSearch_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("kept") << "A" << "bag" << "A" << QStringList{"C", "A"};
        QTest::newRow("replaced by newest") << "A" << "serum" << "B" << QStringList{"B"};
        QTest::newRow("none") << "A" << "nothing-like-this" << "" << QStringList{};
        QTest::newRow("nothing selected") << "" << "" << "C" << QStringList{"C", "B", "A"};
    }
    void selectionAfterSearch()
    {
        QFETCH(QString, select);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QFETCH(QStringList, found);
        save("A", "SP-0001", {"Leather bag"});
        save("B", "SP-0002", {"Vitamin serum"});
        save("C", "SP-0003", {"Cream bag"});
        model->shown();
        BackgroundTask::waitForIdle();
        QCOMPARE(model->selectedRecordId(), QStringLiteral("C")); // the newest before any tap
        if (!select.isEmpty())
            model->selectRecord(select);
        search(query);
        QCOMPARE(foundIds(), found);
        QCOMPARE(model->selectedRecordId(), expected);
        QCOMPARE(model->card().isEmpty(), expected.isEmpty());
        QCOMPARE(model->recordsEmpty(), found.isEmpty());
    }

    // Typing fast: every keystroke searches, and the grid ends on the last text's result.
    void newestSearchWins()
    {
        for (int i = 0; i < 30; ++i)
            save(QStringLiteral("R%1").arg(i), QStringLiteral("SP-%1").arg(i, 4, 10, QLatin1Char('0')), {"Tea"});
        int applied = 0;
        connect(model.get(), &BatchArchiveModel::recordsChanged, this, [&] { ++applied; });
        for (const QString &text : {"S", "SP", "SP-", "SP-0", "SP-00", "SP-001", "SP-0017"})
            model->setSearchQuery(text);
        BackgroundTask::waitForIdle();
        QCOMPARE(foundIds(), QStringList{"R17"});
        QVERIFY2(applied < 7, "stale results were shown");
    }

    // Only spaces: the indexed pill lights, the clear button shows, the grid stays, all match.
    void queryOfSpaces()
    {
        save("A", "SP-0001", {});
        save("B", "", {"Latte"});
        search(QStringLiteral("   "));
        QVERIFY(!model->allPillActive());
        QVERIFY(!model->active());
        QCOMPARE(foundIds(), (QStringList{"B", "A"}));
        model->tapIndexedPill();
        BackgroundTask::waitForIdle();
        QVERIFY(model->active());
        model->clearQuery();
        BackgroundTask::waitForIdle();
        QVERIFY(model->active()); // the clear button leaves the filter on
        model->tapAllPill();
        QVERIFY(!model->active());
        QVERIFY(model->allPillActive());
    }

    // The empty card: nothing indexed, or the typed text quoted as typed, trailing spaces kept.
    void emptyTexts()
    {
        model->tapIndexedPill();
        BackgroundTask::waitForIdle();
        QVERIFY(model->recordsEmpty());
        QCOMPARE(model->emptyTitle(), QStringLiteral("No Indexed Photos Yet"));
        QCOMPARE(model->indexedPillTitle(), QStringLiteral("Saved Codes & Text (0)"));
        search(QStringLiteral("Túi  "));
        QCOMPARE(model->emptyTitle(), QStringLiteral("No Matching Photos"));
        QCOMPARE(model->emptySubtitle(), QStringLiteral("No saved code or text matched \"Túi  \"."));
        store().setLanguage(DloLanguage::ar);
        QCOMPARE(model->emptySubtitle(), L10n::tf(QStringLiteral("db.noMatchSubtitle"), DloLanguage::ar,
                                                  QStringLiteral("Túi  ")));
    }

    // Thumbnails decode off the UI thread; a deleted file, or no file, gives the placeholder.
    void thumbnails()
    {
        const auto withThumb = save("A", "SP-0001", {"Bag"}, picture({640, 480}, Qt::red));
        save("B", "SP-0002", {"Serum"}, picture({640, 480}, Qt::blue));
        save("C", "", {"No picture"});
        QVERIFY(withThumb.thumbFilename);
        QVERIFY(QFile::remove(QDir(index->thumbnailsDirectory()).filePath("B.jpg")));
        model->shown();
        BackgroundTask::waitForIdle();
        QHash<QString, QVariantMap> tiles;
        for (const QVariant &tile : RudiruTest::modelRows(model->records()))
            tiles.insert(tile.toMap().value("recordId").toString(), tile.toMap());
        QVERIFY(tiles["A"]["hasImage"].toBool());
        QCOMPARE(tiles["A"]["image"].value<QImage>().size(), QSize(480, 360));
        QVERIFY(!tiles["A"]["placeholder"].toBool());
        for (const char *id : {"B", "C"}) {
            QVERIFY2(!tiles[id]["hasImage"].toBool(), id);
            QVERIFY2(tiles[id]["placeholder"].toBool(), id);
        }
        QVERIFY(tiles["A"]["textMark"].toBool());
        QVERIFY(!tiles["C"]["codeText"].toString().size());
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("thumbnail") << "6F9619FF-8B86-D011-B42D-00C04FC964FF.jpg" << true;
        QTest::newRow("bare") << "abc-123" << true;
        QTest::newRow("parent") << "../secret.jpg" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("sub folder") << "a/b.jpg" << false;
        QTest::newRow("backslash") << "a\\b.jpg" << false;
        QTest::newRow("dots only") << ".." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("space") << "a b.jpg" << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(BatchArchiveModel::isPlainFileName(name), plain);
    }

    // Copy Info: code and text joined by " — ", empty parts dropped; the toast either way.
    void copyInfo_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("copied");
        QTest::newRow("code and text") << "SP-0042" << QStringList{"Sale", "299k"} << QString::fromUtf8("SP-0042 — Sale • 299k");
        QTest::newRow("text only") << "" << QStringList{"Latte"} << "Latte";
        QTest::newRow("code only") << "SP-0007" << QStringList{} << "SP-0007";
        QTest::newRow("neither") << "" << QStringList{} << "";
    }
    void copyInfo()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, texts);
        QFETCH(QString, copied);
        save("A", code, texts);
        model->shown();
        BackgroundTask::waitForIdle();
        QCOMPARE(model->card().value("title").toString(), code.isEmpty() ? QStringLiteral("Text Art Photo") : code);
        model->copyInfo();
        QCOMPARE(pasteboard.writes().size(), 1);
        QCOMPARE(pasteboard.writes().first().text, copied);
        QCOMPARE(store().toastMessage().value_or(QString()), QStringLiteral("Copied code & text to clipboard"));
    }

    // Edit Photo prefers the clean copy, then the library photo, then the thumbnail; Share skips
    // the clean copy.
    void loaderSourceOrder_data()
    {
        QTest::addColumn<bool>("clean");
        QTest::addColumn<bool>("library");
        QTest::addColumn<bool>("thumb");
        QTest::addColumn<QSize>("edit");
        QTest::addColumn<QSize>("share");
        const QSize cleanSize(1200, 900), librarySize(1600, 1200), thumbSize(480, 360), none(0, 0);
        QTest::newRow("all three") << true << true << true << cleanSize << librarySize;
        QTest::newRow("no clean copy") << false << true << true << librarySize << librarySize;
        QTest::newRow("library photo gone") << true << false << true << cleanSize << thumbSize;
        QTest::newRow("thumbnail only") << false << false << true << thumbSize << thumbSize;
        QTest::newRow("nothing") << false << false << false << none << none;
    }
    void loaderSourceOrder()
    {
        QFETCH(bool, clean);
        QFETCH(bool, library);
        QFETCH(bool, thumb);
        QFETCH(QSize, edit);
        QFETCH(QSize, share);
        std::optional<QString> asset;
        if (library) {
            const QString path = files.filePath(QStringLiteral("library-%1.jpg").arg(QTest::currentDataTag()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(BatchFixture::jpeg({1600, 1200}));
            file.close();
            asset = QStringLiteral("lib-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
            f->library.insertAsset({*asset, PhotoMediaType::Image, at(0)}, QImage(), path);
        } else {
            asset = QStringLiteral("deleted-asset"); // the record still names it
        }
        // Clean copies of every index here share one folder: an id per row.
        const QString id = QStringLiteral("6F9619FF-0000-0000-0000-%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag())) % 1000000, 12, 10, QLatin1Char('0'));
        const auto record = save(id, "SP-0001", {"Bag"},
                                 thumb ? picture({640, 480}, Qt::red) : imagekit::Image(),
                                 clean ? picture({1200, 900}, Qt::green) : imagekit::Image(), asset);
        QCOMPARE(BatchArchiveModel::loadFullResolutionImage(record, true, *index).size(), edit);
        QCOMPARE(BatchArchiveModel::loadFullResolutionImage(record, false, *index).size(), share);
    }

    // What Edit Photo hands to the editor, and that a second tap during the load is ignored.
    void editHandOver_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("tab");
        QTest::newRow("code and layers") << "Mã SP: 0042" << QStringList{"Sale"} << int(EditorBottomTab::textArt);
        QTest::newRow("text, no code") << "" << QStringList{"Latte"} << int(EditorBottomTab::textArt);
        QTest::newRow("code, no layers") << "SP-0009" << QStringList{} << int(EditorBottomTab::clean);
    }
    void editHandOver()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, texts);
        QFETCH(int, tab);
        const QString id = QStringLiteral("6F9619FF-0000-0000-0000-0000000000A%1").arg(tab) + QString::number(texts.size());
        const auto record = save(id, code, texts, picture({640, 480}, Qt::red), picture({1000, 800}, Qt::green));
        store().setCurrentEditingAssetName(QStringLiteral("SampleSerum"));
        store().setActiveSheet(DloActiveSheet::batchStudio());
        model->shown();
        BackgroundTask::waitForIdle();
        int images = 0;
        connect(f->store.get(), &AppStateStore::currentEditingImageChanged, this, [&] { ++images; });
        model->editPhoto();
        QVERIFY(model->editLoading());
        model->editPhoto();
        model->share();
        model->share();
        QTRY_VERIFY(!model->editLoading());
        QTRY_VERIFY(!model->shareLoading());
        QCOMPARE(images, 1);
        QCOMPARE(shares.shared().size(), 1);
        QCOMPARE(store().currentEditingImage().size(), QSize(1000, 800));
        QCOMPARE(store().currentEditingImageID(), QStringLiteral("db_") + id);
        if (code.isEmpty()) {
            QVERIFY(!store().currentEditingAssignedCode());
        } else {
            QVERIFY(store().currentEditingAssignedCode());
            QCOMPARE(store().currentEditingAssignedCode()->display, code);
            QCOMPARE(store().currentEditingAssignedCode()->rawCode, record.productCodeRaw);
        }
        QCOMPARE(store().currentEditingTextLayers().size(), texts.size());
        QCOMPARE(store().currentEditingAnnotationID(), std::optional<QString>(id));
        QCOMPARE(int(store().editorTab()), tab);
        QVERIFY(store().activeSheet());
        QCOMPARE(*store().activeSheet(), DloActiveSheet::photoEditor(EditorBottomTab(tab)));
        QCOMPARE(store().currentEditingAssetName(), QStringLiteral("SampleSerum"));
        // Share had no clean copy to prefer and no library photo: the thumbnail.
        QCOMPARE(shares.shared().first().first().image.size(), QSize(480, 360));
    }

    // Nothing to load: both actions end silently.
    void editWithoutPictureDoesNothing()
    {
        save("A", "SP-0001", {"Bag"});
        store().setActiveSheet(DloActiveSheet::batchStudio());
        model->shown();
        BackgroundTask::waitForIdle();
        model->editPhoto();
        model->share();
        QTRY_VERIFY(!model->editLoading() && !model->shareLoading());
        QCOMPARE(*store().activeSheet(), DloActiveSheet::batchStudio());
        QVERIFY(shares.shared().isEmpty());
        QVERIFY(!store().toastMessage());
    }

    // A new row in the index (its count changed) shows without a new text.
    void countChangeSearchesAgain()
    {
        save("A", "SP-0001", {});
        model->shown();
        BackgroundTask::waitForIdle();
        QCOMPARE(foundIds(), QStringList{"A"});
        save("B", "SP-0002", {});
        store().setIndexedAnnotationCount(store().indexedAnnotationCount() + 1);
        BackgroundTask::waitForIdle();
        QCOMPARE(foundIds(), (QStringList{"B", "A"}));
    }
};

RUDIRU_TEST(BatchArchiveTest);
#include "tst_batch_archive.moc"
