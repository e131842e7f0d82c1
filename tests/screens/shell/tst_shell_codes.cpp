/*
 * Follows one product code sequence from the photo editor through a batch export to the search
 * index, to prove that no number is used twice. The next number lives in the store's
 * ProductCodeConfig, which both the editor and the exporter draw on. The editor has to save first,
 * since only the save moves the number on, and the index is searched after the background work has
 * ended.
 */
#include "RudiruTest.h"
#include "support/ShellFixture.h"

#include "platform/BackgroundTask.h"

#include "screens/batch/BatchExportService.h"
#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtLayerOperations.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCodeFormatter.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A white square with a coloured block of 240 x 320 in it, encoded as real JPEG because the
// engines decode it. The colour keeps the photos apart.
QByteArray jpeg(QColor colour)
{
    QImage image(640, 640, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 160; y < 480; ++y)
        for (int x = 200; x < 440; ++x)
            image.setPixelColor(x, y, colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Marked as selected, since the batch exports only selected items, and carrying its picture in
// memory so that no file is needed.
CatalogMediaItem photoItem(const QString &id, QColor colour)
{
    CatalogMediaItem item;
    item.id = id;
    item.title = id;
    item.isSelected = true;
    item.customImageData = jpeg(colour);
    return item;
}

} // namespace

// Product codes across screens, with the real engines and the application's index: every code
// a photo shows belongs to that photo alone.
class ShellCodesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> f;

private slots:
    void init() { f = std::make_unique<ShellFixture>(RudiruTest::runRoot()); }
    void cleanup() { f.reset(); }

    // The editor's product-code layer shows the next code; saving the photo takes it, so a batch
    // export afterwards takes the ones after it, and a search finds each code once.
    void editorCodeLayerTakesItsCodeOnSave()
    {
        ZezidaVoz &app = f->start();
        AppStateStore &store = app.state();
        ProductCodeConfig config = store.productCodeConfig();
        config.codeTemplate = QStringLiteral("QZ-<xxxx>");
        config.nextSequence = 4100;
        store.setProductCodeConfig(config);
        // Previewing only reads the sequence, so this is the code for 4100 and the number stays
        // free.
        const QString shown = ProductCodeFormatter::preview(store.productCodeConfig()).display;
        store.setCurrentEditingImage(QImage::fromData(jpeg(QColor(40, 90, 200))));
        store.setCurrentEditingImageID(QStringLiteral("img_code_layer"));
        // Without an assigned code, the save has to take the one that the layer shows.
        store.setCurrentEditingAssignedCode(std::nullopt);
        store.setCurrentEditingTextLayers(
            {TextArtLayerOperations::newProductCodeLayer(shown, ProductCodeBadgeStyle::cleanWhite)});
        {
            PhotoEditorController editor;
            editor.setStore(&store);
            editor.setInitialTab(EditorBottomTab::textArt);
            editor.appear();
            // Stamping is off, so the code can come only from the text layer.
            QVERIFY(!editor.stampProductCodeOnSave());
            QCOMPARE(store.productCodeConfig().nextSequence, 4100); // showing it takes nothing
            QSignalSpy saved(&editor, &PhotoEditorController::saveFinished);
            editor.saveEditedPhoto();
            // The real engines render and save here, so the wait is generous.
            QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 60000);
            // A missing code falls back to an empty one, which turns it into a failed comparison.
            QCOMPARE(store.currentEditingAssignedCode().value_or(AssignedProductCode{}).display, shown);
        }

        store.setCatalogItems({photoItem(QStringLiteral("p1"), Qt::red), photoItem(QStringLiteral("p2"), Qt::green)});
        store.setBatchAutoProductCode(true);
        BatchExportService &exporter = app.batchExport();
        QVERIFY(exporter.exportSelectedItems());
        // Export and indexing run in the background; the counter and the index are final only
        // after this.
        BackgroundTask::waitForIdle();
        // The editor took 4100 and the two photos 4101 and 4102, so 4103 is next.
        QCOMPARE(store.productCodeConfig().nextSequence, 4103);

        for (qint64 n = 4100; n <= 4102; ++n) {
            const QString code = ProductCodeFormatter::format(config.codeTemplate, n).display;
            // A limit of 10 leaves room for duplicates to show up; a limit of 1 would hide them.
            const QList<PhotoAnnotationRecord> found = PhotoMetadataDatabase::shared().search(code, 10);
            QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 found %2 times").arg(code).arg(found.size())));
            QCOMPARE(found.first().productCodeDisplay, code);
        }
    }
};

RUDIRU_TEST(ShellCodesTest);
#include "tst_shell_codes.moc"
