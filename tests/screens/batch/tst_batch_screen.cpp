#include "BatchFixture.h"
#include "RudiruTest.h"
#include "support/FlakyPhotoLibrary.h"
#include "support/ScreenHarness.h"
#include "support/ShellFixture.h"
#include "platform/BackgroundTask.h"

#include "platform/PhotoPicker.h"
#include "ui/DloTheme.h"
#include "screens/batch/BatchCatalogStudioModel.h"
#include "screens/batch/BatchExportService.h"
#include "localization/L10n.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

// The batch studio in the real window: clicks on the empty card, tiles, pills and the close
// button, and the layout of both window sizes in both reading directions.
class BatchScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    ScreenHarness *screen = nullptr; // the fixture's
    FakePhotoPicker picker;
    QTemporaryDir files;

    QQuickItem *item(const QString &name) const { return screen->item(name); }
    BatchCatalogStudioModel *studio() const
    {
        QQuickItem *view = item(QStringLiteral("batchStudio"));
        return view ? view->findChild<BatchCatalogStudioModel *>("batchStudioModel") : nullptr;
    }
    void click(const QString &name) { screen->click(name); }
    // Until the store's and the studio's renders have landed and the window shows them.
    void settleRenders()
    {
        BackgroundTask::waitForIdle();
        screen->settle();
    }
    void open(QSize size, DloLanguage language)
    {
        BatchFixture::openStudio(*screen, f->state(), size, language);
        QVERIFY(studio());
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        PhotoPicker::setCurrent(&picker);
        QVERIFY((screen = f->showWindow()));
        f->state().setCatalogItems({});
    }
    void cleanup()
    {
        screen = nullptr;
        f.reset();
        PhotoPicker::setCurrent(nullptr);
    }

    void layouts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("wide en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("phone en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("wide ar") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("phone ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("wide vi") << QSize(1280, 800) << int(DloLanguage::vi);
        QTest::newRow("phone vi") << QSize(430, 932) << int(DloLanguage::vi);
    }
    // Empty, then the samples by a click, then a picked video: what each state lays out.
    void layouts()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        open(size, DloLanguage(language));
        QVERIFY(studio());
        const bool wide = size.width() >= 600;
        QCOMPARE(bool(item("batchInspector")), wide);
        QVERIFY(item("batchEmptyCard"));
        QVERIFY(screen->insideWindow(item("batchEmptyCard")));

        click("batchTrySamples");
        QTRY_COMPARE(f->state().catalogItems().size(), 6);
        QCOMPARE(studio()->focusedItemId(), QStringLiteral("s1"));
        QTRY_VERIFY(item("batchTile_5"));
        settleRenders();
        // Mirrored in Arabic: the first tile sits on the right.
        QVERIFY(ScreenHarness::readsBefore(item("batchTile_0"), item("batchTile_1"), language == int(DloLanguage::ar)));
        // The deck's chips keep their whole text: on a narrow screen the row wraps instead.
        QQuickItem *chip = item("batchBackdropChip");
        QVERIFY(chip);
        QCOMPARE(chip->width(), chip->implicitWidth());
        QVERIFY(screen->insideWindow(chip));
        QCOMPARE(item("batchLogoGroup")->mapToScene({0, 0}).y() > chip->mapToScene({0, 0}).y(), !wide);

        const QString clip = BatchFixture::movie(files.path(), "clip.mp4");
        if (clip.isEmpty())
            QSKIP("the ffmpeg tool is not installed");
        click("batchAdd");
        QTRY_VERIFY(picker.pending());
        QCOMPARE(picker.requests().last().maximumCount, 50);
        picker.respond({{PickedMediaType::Video, clip, {}, "clip.mp4"},
                        {PickedMediaType::Image, {}, BatchFixture::jpeg({1200, 900}), "shoe.jpg"}});
        QTRY_COMPARE(f->state().catalogItems().size(), 2);
        QCOMPARE(f->state().catalogItems()[0].durationText, QStringLiteral("0:02"));
        QTRY_VERIFY(item("tileVideoBadge"));
    }

    void clicksDriveTheStudio()
    {
        open({1280, 800}, DloLanguage::en);
        QVERIFY(studio());
        click("batchTrySamples");
        QTRY_VERIFY(item("batchTile_2"));

        // Beside the preview a click on the tile previews it; its mark selects it.
        click("batchTile_2");
        QTRY_COMPARE(studio()->focusedItemId(), QStringLiteral("s3"));
        QVERIFY(f->state().catalogItems()[2].isSelected);
        QCOMPARE(item("batchTitle")->property("text").toString(), QStringLiteral("Batch Studio • 6"));
        screen->click(screen->item(QStringLiteral("tileMark"), item("batchTile_1")));
        QTRY_VERIFY(!f->state().catalogItems()[1].isSelected);
        QCOMPARE(studio()->focusedItemId(), QStringLiteral("s3"));
        QCOMPARE(item("batchTitle")->property("text").toString(), QStringLiteral("Batch Studio • 5"));

        click("batchPill_backdrop.studioPodium");
        QVERIFY(f->state().batchApplyStudioBackdrop());
        QCOMPARE(f->state().backdropConfig().sourceType, BackdropSourceType::studioPodium);
        settleRenders();
        QTRY_COMPARE(studio()->previewImage().size(), QSize(720, 720));
        // The preview pane shows the render: its centre is not the empty card colour.
        screen->settle();
        QQuickItem *preview = item("batchPreview");
        QVERIFY(screen->colourAt(screen->grab(), preview, {preview->width() / 2, preview->height() / 2})
                != QColor(DloTheme::studioCard()));

        click("batchClose");
        QTRY_VERIFY(!f->state().activeSheet());
    }

    void exportButtonRunsTheExport_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::newRow("phone en") << QSize(430, 932) << int(DloLanguage::en);
        QTest::newRow("wide en") << QSize(1280, 800) << int(DloLanguage::en);
        QTest::newRow("wide ar") << QSize(1280, 800) << int(DloLanguage::ar);
        QTest::newRow("phone ar") << QSize(430, 932) << int(DloLanguage::ar);
        QTest::newRow("phone vi") << QSize(430, 932) << int(DloLanguage::vi);
    }
    // The click starts the export, the button shows its progress over the items it took (a
    // selection changed meanwhile does not count) and stays disabled, closing the screen does not
    // stop it, and the closing toast arrives over the camera screen.
    void exportButtonRunsTheExport()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        open(size, DloLanguage(language));
        click("batchTrySamples");
        QTRY_VERIFY(item("batchTile_5"));
        QCOMPARE(item("batchExportLabel")->property("text").toString(),
                 L10n::tf("batch.exportAll", DloLanguage(language), 6));
        BatchExportService &exporter = f->app->batchExport();
        FlakyPhotoLibrary held(f->library);
        held.hold();
        PhotoLibrary::setCurrent(&held);
        const auto restore = qScopeGuard([&] {
            held.release();
            BackgroundTask::waitForIdle();
            PhotoLibrary::setCurrent(&f->library);
        });
        screen->clickWithoutSettling(item("batchExportButton"));
        QVERIFY(exporter.isExporting());
        QTRY_COMPARE(held.waiting(), 1);
        QCOMPARE(item("batchExportLabel")->property("text").toString(), QStringLiteral("0 / 6"));
        QVERIFY(screen->insideWindow(item("batchExportLabel")));
        // The spinner turns until the export ends: the clicks meanwhile wait on what they change.
        screen->clickWithoutSettling(screen->item(QStringLiteral("tileMark"), item("batchTile_1")));
        QTRY_COMPARE(f->state().selectedCatalogCount(), 5);
        QCOMPARE(item("batchExportLabel")->property("text").toString(), QStringLiteral("0 / 6"));
        screen->clickWithoutSettling(item("batchExportButton")); // ignored while it runs
        screen->clickWithoutSettling(item("batchClose"));
        QTRY_VERIFY(!f->state().activeSheet());
        held.release();
        BackgroundTask::waitForIdle();
        QVERIFY(!exporter.isExporting());
        QCOMPARE(exporter.exportProgress(), 6);
        QCOMPARE(f->library.fetchNewestAssets(0).size(), 6);
        QCOMPARE(f->state().toastMessage(),
                 std::optional<QString>(L10n::tf("batch.exportDone", DloLanguage(language), 6)));
        screen->settle();
        QVERIFY(ScreenHarness::isShown(screen->item(QStringLiteral("toastCapsule"))));
    }
};

RUDIRU_TEST(BatchScreenTest);
#include "tst_batch_screen.moc"
