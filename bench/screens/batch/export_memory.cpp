// Peak memory of a batch export with the studio backdrop on: three 12 MP product photos through
// the real export service, subject model and all. bench/run-cutout.sh runs it under
// /usr/bin/time -v and reads the maximum resident set size.
#include "support/AppFinder.h"
#include "support/StoreFixture.h"

#include "platform/HeapTuning.h"

#include "screens/batch/BatchExportService.h"
#include "services/PhotoMetadataDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char *kSamples[] = {"SampleHandbag", "SamplePerfume", "SampleSneaker"};

QByteArray jpeg12MP(int i)
{
    const QImage sample(QStringLiteral(":/assets/samples/%1.jpg").arg(QLatin1String(kSamples[i % 3])));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sample.scaled(4032, 3024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(&buffer, "JPEG", 92);
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    HeapTuning::returnLargeBuffersWhenFreed(); // as the application does
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    StoreFixture fixture{dir.path()};
    useTheApplicationsFinder();
    fixture.start();
    fixture.store->setActiveRecipe(DloRecipe::defaultProductRecipe());
    FolderPhotoLibrary library(QDir(dir.path()).filePath(QStringLiteral("Library")));
    PhotoMetadataDatabase index{QDir(dir.path()).filePath(QStringLiteral("index.sqlite")),
                                QDir(dir.path()).filePath(QStringLiteral("Thumbnails"))};
    QList<CatalogMediaItem> items;
    for (int i = 0; i < 3; ++i) {
        CatalogMediaItem item;
        item.id = QStringLiteral("p%1").arg(i);
        item.isSelected = true;
        item.customImageData = jpeg12MP(i);
        items.append(item);
    }
    fixture.store->setCatalogItems(items);
    fixture.store->setBatchApplyStudioBackdrop(true);
    fixture.store->setAspectRatio(DloAspectRatio::fourToFive);
    BatchExportService service(fixture.store.get(), &library, &index);
    QElapsedTimer timer;
    timer.start();
    if (!service.exportSelectedItems())
        return 1;
    while (service.isExporting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("batch export with backdrop: %d of 3 photos saved in %.1f s\n", service.exportProgress(),
                timer.nsecsElapsed() / 1e9);
    return service.exportProgress() == 3 ? 0 : 1;
}
