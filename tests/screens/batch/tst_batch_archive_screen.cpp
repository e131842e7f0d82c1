/*
 * Drives the batch archive in a shown window with clicks and typed text, then checks the items on
 * screen, the archive model, the app state and the fake pasteboard and share service. Six fixed
 * records go into the shared index before each test, so the expected tiles, texts and hit counts
 * follow from that one list. A test opens the studio at a size and in a language, then reaches
 * items by name. Searches and thumbnails finish in the background, so checks that depend on them
 * poll with the QTRY macros or come after settle().
 */
#include "BatchFixture.h"
#include "RudiruTest.h"
#include "support/ScreenHarness.h"
#include "support/TestData.h"
#include "support/ShellFixture.h"
#include "platform/BackgroundTask.h"

#include "platform/Pasteboard.h"
#include "platform/ShareService.h"
#include "services/PhotoMetadataDatabase.h"
#include "ui/DloTheme.h"
#include "screens/batch/BatchArchiveModel.h"
#include "screens/batch/BatchCatalogLoader.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>
#include <QtTest>

namespace {

struct Seed
{
    const char *id;
    const char *code;
    QStringList texts;
    const char *sample; // built-in picture for the thumbnail, none when empty
    const char *asset;
};

// Records of the process-wide index the screen searches, oldest first; saving again replaces them.
void seedIndex()
{
    // The records differ in what they lack: the first has no code, the second no texts, the third
    // no picture, and only the last has an asset id. The tests count on these gaps, so a change
    // here alters their expected hits and texts.
    const QList<Seed> seeds = {
        {"A0000000-0000-0000-0000-000000000001", "", {"Butter croissant", "Fresh daily"}, "SampleCroissantLatte", ""},
        {"A0000000-0000-0000-0000-000000000002", "ARC-0002", {}, "SampleSneaker", ""},
        {"A0000000-0000-0000-0000-000000000003", "ARC-0003", {"Knit cardigan"}, "", ""},
        {"A0000000-0000-0000-0000-000000000004", "ARC-0004", {"Eau de parfum", "50 ml"}, "SamplePerfume", ""},
        {"A0000000-0000-0000-0000-000000000005", "ARC-0005", {"Vitamin C serum"}, "SampleSerum", ""},
        {"A0000000-0000-0000-0000-000000000006", "Mã SP: ARC-0006",
         {"Cream leather bag", "Giá 1.290.000đ", "Free shipping this week only"}, "SampleHandbag",
         "IMG_20261224T101500123Z_4F2A9C1B-7E3D-4A55-9B11-CCDE0F1A2B3C/L0/001"},
    };
    PhotoMetadataDatabase &index = PhotoMetadataDatabase::shared();
    // Counts up before use, so the first record is stamped 08:00:01 and the sixth 08:00:06. The
    // distinct times fix the order of the newest-first grid: archiveTile_0 is record 6,
    // archiveTile_1 is record 5 and archiveTile_5 is record 1.
    int second = 0;
    for (const Seed &seed : seeds) {
        const QList<TextArtLayer> layers = TestData::layersWithTexts(seed.texts);
        const QImage thumb = BatchCatalogLoader::builtInImage(QString::fromLatin1(seed.sample));
        // Read as UTF-8 because the last code holds Vietnamese letters; the ids, sample names and
        // asset id are plain ASCII, so Latin-1 serves them.
        const QString code = QString::fromUtf8(seed.code);
        // An empty asset becomes a null optional rather than an empty id. The short code is the
        // last four characters, so "Mã SP: ARC-0006" gives "0006", and the empty code stays empty.
        index.saveRecord(QString::fromLatin1(seed.id),
                         *seed.asset ? std::optional<QString>(QString::fromLatin1(seed.asset)) : std::nullopt,
                         code.right(4), code, layers, thumb.isNull() ? imagekit::Image() : imagekit::Image(thumb),
                         imagekit::Image(), QStringLiteral("1:1"), QStringLiteral("shop_pure_flagship"),
                         QDateTime(QDate(2030, 1, 1), QTime(8, 0), QTimeZone::utc()).addSecs(++second));
    }
}

} // namespace

// The archive of the batch studio in the real window: the pills, typing in the search field, tile
// taps, the card's buttons, in both window sizes and reading directions.
class BatchArchiveScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    ScreenHarness *screen = nullptr; // the fixture's
    // Both fakes are registered by address in init(), so they must stay in place until cleanup()
    // has unregistered them.
    FakePasteboard pasteboard;
    FakeShareService shares;

    QQuickItem *item(const QString &name) const { return screen->item(name); }
    // Looked up afresh on each call, since the model lives under the studio view; null while that
    // view or the model is not there.
    BatchArchiveModel *archive() const
    {
        QQuickItem *view = item(QStringLiteral("batchStudio"));
        return view ? view->findChild<BatchArchiveModel *>("batchArchiveModel") : nullptr;
    }
    void click(const QString &name) { screen->click(name); }
    // Until the searches and thumbnails have landed and the window shows them.
    void settle()
    {
        // The background work has to end first: its results change the scene, and settling the
        // window before that would show the old state.
        BackgroundTask::waitForIdle();
        screen->settle();
    }
    void open(QSize size, DloLanguage language)
    {
        BatchFixture::openStudio(*screen, f->state(), size, language);
        QVERIFY(archive());
        QVERIFY(item("archiveIndexedPill"));
    }
    void type(const QString &text)
    {
        // The click puts the focus in the search field. Later calls of screen->type() alone go on
        // from the text already there.
        click("archiveSearchField");
        screen->type(text);
    }

private slots:
    void init()
    {
        // Runs before every test and every data row. The fakes and the records are in place before
        // the window is shown, so nothing on screen starts with the platform services or an
        // unseeded index.
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&shares);
        seedIndex();
        // Stores the window's harness and fails when it is null; the inner parentheses keep the
        // assignment a single condition.
        QVERIFY((screen = f->showWindow()));
        // An empty catalogue, so that only the archive can fill the studio; allPillHidesTheArchive
        // relies on it for the empty card.
        f->state().setCatalogItems({});
    }
    void cleanup()
    {
        // Background searches are waited for while the model still exists, before the fixture
        // takes the window down.
        if (archive())
            BackgroundTask::waitForIdle();
        // The pointer is dropped before the fixture that owns its target.
        screen = nullptr;
        f.reset();
        Pasteboard::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        // Assigned in place, so what one test shared or copied is not seen by the next.
        shares = FakeShareService();
        pasteboard = FakePasteboard();
    }

    void recordsInEveryLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        // Three languages in two sizes give six rows, such as "wide en" and "phone ar".
        for (const auto &[tag, language] : {std::pair("en", DloLanguage::en), std::pair("ar", DloLanguage::ar),
                                            std::pair("vi", DloLanguage::vi)}) {
            QTest::addRow("wide %s", tag) << QSize(1280, 800) << int(language);
            QTest::addRow("phone %s", tag) << QSize(430, 932) << int(language);
        }
    }
    // The archive with its records and card, in the language's direction and inside the window;
    // then a text that finds nothing.
    void recordsInEveryLayout()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        open(size, DloLanguage(language));
        click("archiveIndexedPill");
        QTRY_VERIFY(item("archiveSection"));
        // Index 5 is the sixth tile, so all the seeded records have reached the grid.
        QTRY_VERIFY(item("archiveTile_5"));
        QTRY_VERIFY(item("archiveRecordCard"));
        settle();
        // Mirrored in Arabic: the newest record sits on the right.
        QVERIFY(ScreenHarness::readsBefore(item("archiveTile_0"), item("archiveTile_1"), language == int(DloLanguage::ar)));
        QVERIFY(screen->insideWindow(item("archiveIndexedPill")));
        QVERIFY(screen->insideWindow(item("recordTitle")));
        // No seeded code or text contains this, so the search ends with no records and the empty
        // card takes the grid's place.
        type(QStringLiteral("zzz "));
        QTRY_VERIFY(item("archiveEmptyCard"));
    }

    void clicksAndTyping()
    {
        open({430, 932}, DloLanguage::en);
        // The pills start as All; the archive is hidden until the filter or a text.
        QVERIFY(!item("archiveSection"));
        click("archiveIndexedPill");
        QTRY_VERIFY(item("archiveTile_0"));
        // Nothing was tapped yet: the card shows the newest record by itself, with its code in
        // full, prefix included.
        QCOMPARE(item("recordTitle")->property("text").toString(), QStringLiteral("Mã SP: ARC-0006"));
        QVERIFY(item("recordAsset")->property("text").toString().startsWith(QStringLiteral("ID: IMG_")));

        // The newest tile is selected; its ring is coral.
        QTRY_COMPARE(item("archiveRing")->property("border").value<QObject *>()->property("width").toReal(), 2.2);

        // The second tile is the second newest record, number 5.
        screen->click(item("archiveTile_1"));
        QTRY_COMPARE(archive()->selectedRecordId(), QStringLiteral("A0000000-0000-0000-0000-000000000005"));
        click("recordCopy");
        QTRY_COMPARE(pasteboard.text(), QString::fromUtf8("ARC-0005 — Vitamin C serum"));
        QTRY_COMPARE(f->state().toastMessage().value_or(QString()), QStringLiteral("Copied code & text to clipboard"));

        // Typing narrows the grid and keeps the selection while it is found.
        type(QStringLiteral("arc-000"));
        // Lower-case text matches the upper-case codes. Records 2 to 6 contain "ARC-000", the
        // first has no code, hence five hits.
        QTRY_COMPARE(archive()->searchQuery(), QStringLiteral("arc-000"));
        settle();
        QCOMPARE(archive()->foundRecords().size(), 5);
        QCOMPARE(archive()->selectedRecordId(), QStringLiteral("A0000000-0000-0000-0000-000000000005"));
        // Continues the same text to "arc-0003". The selected record 5 is no longer found, so the
        // card moves to the one record left.
        screen->type(QStringLiteral("3"));
        settle();
        QCOMPARE(archive()->foundRecords().size(), 1);
        QCOMPARE(item("recordTitle")->property("text").toString(), QStringLiteral("ARC-0003"));
        // No thumbnail file: the placeholder symbol on the tile.
        QTRY_VERIFY(item("archivePlaceholder"));

        // Clearing the text brings all six records back, so the sixth tile shows again.
        click("archiveClear");
        QTRY_COMPARE(archive()->searchQuery(), QString());
        QVERIFY(item("archiveSection")); // the filter stays on
        settle();
        QTRY_VERIFY(item("archiveTile_5"));
        click("archiveTile_0");
        QTRY_COMPARE(archive()->selectedRecordId(), QStringLiteral("A0000000-0000-0000-0000-000000000006"));
        click("recordShare");
        QTRY_COMPARE(shares.shared().size(), 1);
        click("recordEdit");
        // The sheet is tested before its kind is read, since the poll also runs while no sheet is
        // open yet.
        QTRY_VERIFY(f->state().activeSheet() && f->state().activeSheet()->kind == DloActiveSheetKind::photoEditor);
        QCOMPARE(f->state().currentEditingAnnotationID(),
                 std::optional<QString>(QStringLiteral("A0000000-0000-0000-0000-000000000006")));
    }

    void allPillHidesTheArchive()
    {
        open({1280, 800}, DloLanguage::en);
        click("archiveIndexedPill");
        QTRY_VERIFY(item("archiveSection"));
        click("archiveAllPill");
        QTRY_VERIFY(!item("archiveSection"));
        // With no filter, no search text and no catalogue items, the studio falls back to its
        // empty card.
        QTRY_VERIFY(item("batchEmptyCard"));
    }
};

RUDIRU_TEST(BatchArchiveScreenTest);
#include "tst_batch_archive_screen.moc"
