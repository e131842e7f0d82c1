#include "RudiruTest.h"
#include "support/QuickItems.h"
#include "support/ShellFixture.h"
#include "platform/BackgroundTask.h"

#include "platform/Pasteboard.h"
#include "platform/ShareService.h"
#include "services/PhotoMetadataDatabase.h"
#include "ui/DloTheme.h"
#include "screens/batch/BatchArchiveModel.h"
#include "screens/batch/BatchCatalogLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>
#include <QtTest>

namespace {

QString grabPath(const QString &name)
{
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("grabs"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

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
    int second = 0;
    for (const Seed &seed : seeds) {
        QList<TextArtLayer> layers;
        for (const QString &text : seed.texts) {
            TextArtLayer layer;
            layer.text = text;
            layers.append(layer);
        }
        const QImage thumb = BatchCatalogLoader::builtInImage(QString::fromLatin1(seed.sample));
        const QString code = QString::fromUtf8(seed.code);
        index.saveRecord(QString::fromLatin1(seed.id),
                         *seed.asset ? std::optional<QString>(QString::fromLatin1(seed.asset)) : std::nullopt,
                         code.right(4), code, layers, thumb.isNull() ? imagekit::Image() : imagekit::Image(thumb),
                         imagekit::Image(), QStringLiteral("1:1"), QStringLiteral("shop_pure_flagship"),
                         QDateTime(QDate(2030, 1, 1), QTime(8, 0), QTimeZone::utc()).addSecs(++second));
    }
}

} // namespace

// The archive of the batch studio in the real window: the pills, typing in the search field, tile
// taps, the card's buttons; pictures of both layouts in English, Arabic and Vietnamese.
class BatchArchiveScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    FakePasteboard pasteboard;
    FakeShareService shares;
    QQuickWindow *window = nullptr;

    QQuickItem *item(const QString &name) const { return QuickItems::findVisible(window->contentItem(), name); }
    BatchArchiveModel *archive() const
    {
        QQuickItem *screen = item(QStringLiteral("batchStudio"));
        return screen ? screen->findChild<BatchArchiveModel *>("batchArchiveModel") : nullptr;
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QuickItems::clickCentre(window, target);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            BackgroundTask::waitForIdle();
            if (archive())
                BackgroundTask::waitForIdle();
            QTest::qWait(50);
        }
    }
    void save(const QString &name)
    {
        settle();
        QTest::qWait(400); // the cover's slide
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(grabPath(name)));
    }
    void open(QSize size, DloLanguage language)
    {
        window->resize(size);
        f->state().setLanguage(language);
        f->state().setActiveSheet(DloActiveSheet::batchStudio());
        QTRY_VERIFY_WITH_TIMEOUT(archive(), 5000);
        QTRY_VERIFY(item("archiveIndexedPill"));
        QTRY_COMPARE(item("batchStudio")->height(), qreal(size.height()));
        QTest::qWait(400);
    }
    void type(const QString &text)
    {
        click("archiveSearchField");
        keys(text);
    }
    void keys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        Pasteboard::setCurrent(&pasteboard);
        ShareService::setCurrent(&shares);
        seedIndex();
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        f->state().setCatalogItems({});
    }
    void cleanup()
    {
        if (archive())
            BackgroundTask::waitForIdle();
        f.reset();
        Pasteboard::setCurrent(nullptr);
        ShareService::setCurrent(nullptr);
        shares = FakeShareService();
        pasteboard = FakePasteboard();
        window = nullptr;
    }

    void pictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        for (const auto &[tag, language] : {std::pair("en", DloLanguage::en), std::pair("ar", DloLanguage::ar),
                                            std::pair("vi", DloLanguage::vi)}) {
            QTest::newRow(qPrintable(QStringLiteral("wide %1").arg(tag)))
                << QSize(1280, 800) << int(language) << QStringLiteral("archive_wide_%1").arg(tag);
            QTest::newRow(qPrintable(QStringLiteral("phone %1").arg(tag)))
                << QSize(430, 932) << int(language) << QStringLiteral("archive_phone_%1").arg(tag);
        }
    }
    // The archive with its records and card, then a text that finds nothing.
    void pictures()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(QString, name);
        open(size, DloLanguage(language));
        click("archiveIndexedPill");
        QTRY_VERIFY(item("archiveSection"));
        QTRY_VERIFY(item("archiveTile_5"));
        QTRY_VERIFY(item("archiveRecordCard"));
        if (language == int(DloLanguage::ar)) // mirrored: the newest record sits on the right
            QVERIFY(item("archiveTile_0")->mapToScene({0, 0}).x() > item("archiveTile_1")->mapToScene({0, 0}).x());
        save(name);
        type(QStringLiteral("zzz "));
        QTRY_VERIFY(item("archiveEmptyCard"));
        save(name + "_nomatch");
    }

    void clicksAndTyping()
    {
        open({430, 932}, DloLanguage::en);
        // The pills start as All; the archive is hidden until the filter or a text.
        QVERIFY(!item("archiveSection"));
        click("archiveIndexedPill");
        QTRY_VERIFY(item("archiveTile_0"));
        QCOMPARE(item("recordTitle")->property("text").toString(), QStringLiteral("Mã SP: ARC-0006"));
        QVERIFY(item("recordAsset")->property("text").toString().startsWith(QStringLiteral("ID: IMG_")));

        // The newest tile is selected; its ring is coral.
        QTRY_COMPARE(item("archiveRing")->property("border").value<QObject *>()->property("width").toReal(), 2.2);

        click("archiveTile_1");
        QTRY_COMPARE(archive()->selectedRecordId(), QStringLiteral("A0000000-0000-0000-0000-000000000005"));
        click("recordCopy");
        QTRY_COMPARE(pasteboard.text(), QString::fromUtf8("ARC-0005 — Vitamin C serum"));
        QTRY_COMPARE(f->state().toastMessage().value_or(QString()), QStringLiteral("Copied code & text to clipboard"));

        // Typing narrows the grid and keeps the selection while it is found.
        type(QStringLiteral("arc-000"));
        QTRY_COMPARE(archive()->searchQuery(), QStringLiteral("arc-000"));
        settle();
        QCOMPARE(archive()->foundRecords().size(), 5);
        QCOMPARE(archive()->selectedRecordId(), QStringLiteral("A0000000-0000-0000-0000-000000000005"));
        keys(QStringLiteral("3"));
        settle();
        QCOMPARE(archive()->foundRecords().size(), 1);
        QCOMPARE(item("recordTitle")->property("text").toString(), QStringLiteral("ARC-0003"));
        // No thumbnail file: the placeholder symbol on the tile.
        QTRY_VERIFY(item("archivePlaceholder"));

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
        QTRY_VERIFY(item("batchEmptyCard"));
    }
};

RUDIRU_TEST(BatchArchiveScreenTest);
#include "tst_batch_archive_screen.moc"
