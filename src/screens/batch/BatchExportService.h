#pragma once

#include "models/AssignedProductCode.h"
#include "models/BackdropCompositeConfig.h"
#include "models/CatalogMediaItem.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "platform/imagekit/Image.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppStateStore;
class PhotoLibrary;
class PhotoMetadataDatabase;

// Everything one export works from, fixed when it starts: later changes to the catalogue, the
// selection or the settings do not reach it.
struct BatchExportJob
{
    QList<CatalogMediaItem> items;            // the selection, in catalogue order
    QHash<QString, QImage> recentCaptures;    // full-size captures of those items, by item id
    DloRecipe recipe;
    DloAspectRatio aspectRatio = DloAspectRatio::fourToFive;
    ShopWatermarkConfig shopWatermark;
    bool applyBackdrop = false;
    bool autoProductCode = false;
    ProductCodeConfig productCodeConfig;
    BackdropCompositeConfig backdropConfig;
    QImage customBackdrop;
    QHash<QString, AssignedProductCode> codes; // by item id; photos only, and only with the code switch
    DloLanguage language = DloLanguage::en;    // stamps are shaped in it

    // The store's selection and settings, read in that order, then one product code taken for
    // every selected photo (spent whether or not the photo later saves). UI thread.
    static BatchExportJob snapshot(AppStateStore &store);
};

// How the items of one export ended.
struct BatchExportTally
{
    int saved = 0;
    int failed = 0;                // items that did not reach the library, for whatever reason
    bool permissionDenied = false; // a save was refused for want of library access
};

// Exports catalogue items to the photo library in catalogue order: photos graded at full
// quality, optionally cut out onto the studio backdrop, cropped, stamped, saved and (with a code)
// indexed; videos graded frame by frame with their sound. Photos run as a pipeline: while one is
// graded, the next ones are decoded and the last ones encoded, saved and indexed, at most
// kQueueDepth photos on each side (with the backdrop, one photo is decoded ahead, and only once
// the network has looked at the one being graded), so saves, records and progress keep the
// catalogue's order. A video waits until every photo before it is saved. Owned by the
// application, so an export goes on when the batch screen closes; screens follow it through the
// signals. One export at a time: another is refused while one runs.
//
// Threads: 1. start, the progress and the closing steps (count refresh, haptic, toast) run on
// the UI thread; 2. the loop (grading, videos) runs as a `BackgroundTask` on this object's
// one-thread pool, decoding on a second one-thread pool and saving on a third, each in order;
// 3. progress and the tally hop back queued.
// The destructor waits for a running export.
class BatchExportService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application")
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportingChanged)
    // Items of the running (else the last) export saved so far.
    Q_PROPERTY(int exportProgress READ exportProgress NOTIFY progressChanged)
    // The number of items the running (else the last) export took.
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportingChanged)

public:
    static constexpr int kExportLongEdge = 2400;
    // Photos decoded ahead of the one being graded, and graded photos waiting to be saved.
    static constexpr int kQueueDepth = 2;

    // `library` and `index` default to the current photo library and the shared index.
    explicit BatchExportService(AppStateStore *store, PhotoLibrary *library = nullptr,
                                PhotoMetadataDatabase *index = nullptr, QObject *parent = nullptr);
    ~BatchExportService() override;

    bool isExporting() const { return m_exporting; }
    int exportProgress() const { return m_progress; }
    int exportTotal() const { return m_total; }

    // Snapshots the store's selection and starts. False, with nothing taken, when nothing is
    // selected or an export is running.
    bool exportSelectedItems();
    // Runs a prepared job; false when an export is running or the job has no items.
    bool start(BatchExportJob job);

    // The composite canvas of an aspect ratio: the long edge 2400, the other at least 64.
    static QSize exportCanvas(DloAspectRatio aspect);
    // The toast when nothing was saved: the permission request, or that saving failed.
    static QString nothingSavedText(DloLanguage language, bool permissionDenied);
    // The closing toast of an export that ended with `tally`.
    static QString finishedText(DloLanguage language, const BatchExportTally &tally);

    // The application's service; nullptr when none is installed.
    static BatchExportService *current();
    static void setCurrent(BatchExportService *service);

signals:
    void exportingChanged();
    void progressChanged();
    // After the closing steps, with the number of items saved.
    void finished(int savedCount);

private:
    struct GradedPhoto;
    BatchExportTally run(const BatchExportJob &job);
    // The grade, cut-out, crop and stamps of one loaded photo; `masked` runs once its cut-out's
    // subject is found (at once without the backdrop).
    static GradedPhoto gradePhoto(const BatchExportJob &job, const CatalogMediaItem &item, imagekit::Image loaded,
                                  const std::function<void()> &masked);
    // Saves and (with a code) indexes a graded photo, then publishes the progress.
    void savePhoto(const BatchExportJob &job, const GradedPhoto &photo, BatchExportTally &tally);
    void publishProgress(int saved);
    void finish(const BatchExportTally &tally);

    QPointer<AppStateStore> m_store;
    PhotoLibrary *m_library = nullptr;
    PhotoMetadataDatabase *m_index = nullptr;
    bool m_exporting = false;
    int m_progress = 0;
    int m_total = 0;
    quint64 m_generation = 0;
    QStringList m_heldMovies; // the running export's movie files, held at the store
    QThreadPool m_pool;
    QThreadPool m_decodePool;
    QThreadPool m_savePool;
};
