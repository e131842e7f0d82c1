#include "BatchFixture.h"
#include "RudiruTest.h"
#include "support/FlakyPhotoLibrary.h"
#include "support/QuickItems.h"
#include "support/ShellFixture.h"

#include "platform/PhotoPicker.h"
#include "ui/DloTheme.h"
#include "screens/batch/BatchCatalogStudioModel.h"
#include "screens/batch/BatchExportService.h"
#include "localization/L10n.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString shotPath(const QString &name)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("rudiru-batch-shots"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name + QStringLiteral(".png"));
}

} // namespace

// The batch studio in the real window: clicks on the empty card, tiles, pills and the close
// button; pictures of both layouts in English and Arabic.
class BatchScreenTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;
    FakePhotoPicker picker;
    QQuickWindow *window = nullptr;
    QTemporaryDir files;

    QQuickItem *item(const QString &name) const { return QuickItems::findVisible(window->contentItem(), name); }
    BatchCatalogStudioModel *studio() const
    {
        // Items a Repeater makes have no QObject parent: search the item tree.
        QQuickItem *screen = item(QStringLiteral("batchStudio"));
        return screen ? screen->findChild<BatchCatalogStudioModel *>("batchStudioModel") : nullptr;
    }
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(name));
        QuickItems::clickCentre(window, target);
    }
    void settleRenders()
    {
        for (int i = 0; i < 3; ++i) {
            f->state().waitForBackgroundWork();
            if (studio())
                studio()->waitForRenders();
            QTest::qWait(50);
        }
    }
    void save(const QString &name)
    {
        settleRenders();
        QTest::qWait(400); // the cover's slide
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(shotPath(name)));
    }
    void open(QSize size, DloLanguage language)
    {
        window->resize(size);
        f->state().setLanguage(language);
        f->state().setActiveSheet(DloActiveSheet::batchStudio());
        QTRY_VERIFY_WITH_TIMEOUT(studio(), 5000);
        QTRY_VERIFY(item("batchClose"));
        QTRY_COMPARE(item("batchStudio")->height(), qreal(size.height()));
        QTest::qWait(400); // the cover's slide
    }

private slots:
    void init()
    {
        f = std::make_unique<ShellFixture>(RudiruTest::runRoot());
        f->cameraDevice.setHasCamera(false);
        PhotoPicker::setCurrent(&picker);
        ZezidaVoz &app = f->start();
        QVERIFY(app.showWindow());
        window = app.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        f->state().setCatalogItems({});
    }
    void cleanup()
    {
        f.reset();
        PhotoPicker::setCurrent(nullptr);
        window = nullptr;
    }

    void layouts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide en") << QSize(1280, 800) << int(DloLanguage::en) << "wide_en";
        QTest::newRow("phone en") << QSize(430, 932) << int(DloLanguage::en) << "phone_en";
        QTest::newRow("wide ar") << QSize(1280, 800) << int(DloLanguage::ar) << "wide_ar";
        QTest::newRow("phone ar") << QSize(430, 932) << int(DloLanguage::ar) << "phone_ar";
        QTest::newRow("wide vi") << QSize(1280, 800) << int(DloLanguage::vi) << "wide_vi";
        QTest::newRow("phone vi") << QSize(430, 932) << int(DloLanguage::vi) << "phone_vi";
    }
    // Empty, then the samples by a click, then a picked video: the pictures of each state.
    void layouts()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(QString, name);
        open(size, DloLanguage(language));
        QVERIFY(studio());
        const bool wide = size.width() >= 600;
        QCOMPARE(bool(item("batchInspector")), wide);
        QVERIFY(item("batchEmptyCard"));
        save(name + "_empty");

        click("batchTrySamples");
        QTRY_COMPARE(f->state().catalogItems().size(), 6);
        QCOMPARE(studio()->focusedItemId(), QStringLiteral("s1"));
        QTRY_VERIFY(item("batchTile_5"));
        if (language == int(DloLanguage::ar)) // mirrored: the first tile sits on the right
            QTRY_VERIFY(item("batchTile_0")->mapToScene({0, 0}).x() > item("batchTile_1")->mapToScene({0, 0}).x());
        // The deck's chips keep their whole text: on a narrow screen the row wraps instead.
        QQuickItem *chip = item("batchBackdropChip");
        QVERIFY(chip);
        QTRY_COMPARE(chip->width(), chip->implicitWidth());
        QVERIFY(chip->mapToScene({chip->width(), 0}).x() <= size.width());
        QCOMPARE(item("batchLogoGroup")->mapToScene({0, 0}).y() > chip->mapToScene({0, 0}).y(), !wide);
        save(name + "_samples");

        const QString clip = BatchFixture::movie(files.path(), "clip.mp4", 75);
        if (clip.isEmpty())
            QSKIP("the ffmpeg tool is not installed");
        click("batchAdd");
        QTRY_VERIFY(picker.pending());
        QCOMPARE(picker.requests().last().maximumCount, 50);
        picker.respond({{PickedMediaType::Video, clip, {}, "clip.mp4"},
                        {PickedMediaType::Image, {}, BatchFixture::jpeg({1200, 900}), "shoe.jpg"}});
        QTRY_COMPARE(f->state().catalogItems().size(), 2);
        QCOMPARE(f->state().catalogItems()[0].durationText, QStringLiteral("1:15"));
        QTRY_VERIFY(item("tileVideoBadge"));
        save(name + "_video");
    }

    void clicksDriveTheStudio()
    {
        open({1280, 800}, DloLanguage::en);
        QVERIFY(studio());
        click("batchTrySamples");
        QTRY_VERIFY(item("batchTile_2"));

        click("batchTile_2");
        QTRY_COMPARE(studio()->focusedItemId(), QStringLiteral("s3"));
        QVERIFY(!f->state().catalogItems()[2].isSelected);
        QCOMPARE(item("batchTitle")->property("text").toString(), QStringLiteral("Batch Studio • 5"));

        click("batchPill_backdrop.studioPodium");
        QVERIFY(f->state().batchApplyStudioBackdrop());
        QCOMPARE(f->state().backdropConfig().sourceType, BackdropSourceType::studioPodium);
        settleRenders();
        QTRY_COMPARE(studio()->previewImage().size(), QSize(720, 720));
        // The preview pane shows the render: its centre is not the empty card colour.
        const QImage shot = window->grabWindow();
        QQuickItem *preview = item("batchPreview");
        const QPointF centre = preview->mapToScene({preview->width() / 2, preview->height() / 2});
        QVERIFY(shot.pixelColor(centre.toPoint()) != QColor(DloTheme::studioCard()));

        click("batchClose");
        QTRY_VERIFY(!f->state().activeSheet());
    }

    void exportButtonRunsTheExport_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("phone en") << QSize(430, 932) << int(DloLanguage::en) << "phone_en";
        QTest::newRow("wide en") << QSize(1280, 800) << int(DloLanguage::en) << "wide_en";
        QTest::newRow("wide ar") << QSize(1280, 800) << int(DloLanguage::ar) << "wide_ar";
        QTest::newRow("phone ar") << QSize(430, 932) << int(DloLanguage::ar) << "phone_ar";
        QTest::newRow("phone vi") << QSize(430, 932) << int(DloLanguage::vi) << "phone_vi";
    }
    // The click starts the export, the button shows its progress over the items it took (a
    // selection changed meanwhile does not count) and stays disabled, closing the screen does not
    // stop it, and the closing toast arrives over the camera screen.
    void exportButtonRunsTheExport()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        QFETCH(QString, name);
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
            exporter.waitForExport();
            PhotoLibrary::setCurrent(&f->library);
        });
        click("batchExportButton");
        QVERIFY(exporter.isExporting());
        QTRY_COMPARE_WITH_TIMEOUT(held.waiting(), 1, 30000);
        QCOMPARE(item("batchExportLabel")->property("text").toString(), QStringLiteral("0 / 6"));
        click("batchTile_1");
        QTRY_COMPARE(f->state().selectedCatalogCount(), 5);
        QCOMPARE(item("batchExportLabel")->property("text").toString(), QStringLiteral("0 / 6"));
        const QImage shot = window->grabWindow();
        QVERIFY(shot.save(shotPath("export_" + name)));
        click("batchExportButton"); // ignored while it runs
        click("batchClose");
        QTRY_VERIFY(!f->state().activeSheet());
        held.release();
        exporter.waitForExport();
        QVERIFY(!exporter.isExporting());
        QCOMPARE(exporter.exportProgress(), 6);
        QCOMPARE(f->library.fetchNewestAssets(0).size(), 6);
        QCOMPARE(f->state().toastMessage(),
                 std::optional<QString>(L10n::tf("batch.exportDone", DloLanguage(language), 6)));
        QTest::qWait(300);
        QVERIFY(window->grabWindow().save(shotPath("export_" + name + "_toast")));
    }
};

RUDIRU_TEST(BatchScreenTest);
#include "tst_batch_screen.moc"
