/*
 * Stands in for the editor's imaging and threading so that tests run fast and in a fixed order.
 * The engine notes each logged call as text and answers with its input or a small flat picture,
 * while its public fields let a test choose results beforehand and read arguments afterwards. The
 * runner holds jobs in a queue until the test asks for them, then runs them on the calling thread.
 * Nothing is locked, so the engine's lists rely on calls coming from one thread at a time.
 */
#pragma once

#include "screens/editor/EditorImagingEngine.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>

#include <deque>
#include <functional>
#include <new>

// Width and height must both be at least 1: QImage makes a null image for a zero size, and fill
// then does nothing. Callers that divide a requested size down have to keep this in mind.
inline imagekit::Image solidImage(int w, int h, QColor color = QColor(200, 120, 80))
{
    QImage image(w, h, QImage::Format_RGBA8888);
    image.fill(color);
    return imagekit::Image(image);
}

// Records every call by name and answers with small images.
class FakeEditorEngine final : public EditorImagingEngine
{
public:
    QStringList calls;
    // Matches whole entries, so a call logged with a suffix must be asked for in full: after
    // downscale(image, 800), count("downscale:800") is 1 and count("downscale") is 0.
    int count(const QString &name) const { return int(calls.count(name)); }
    // Handed back unchanged by every saveToLibrary call; set it before the save to try another
    // result.
    PhotoSaveOutcome outcome{QStringLiteral("asset-1"), false, std::nullopt};
    struct Record
    {
        QString id, codeRaw, codeDisplay;
        std::optional<QString> assetID;
    };
    QList<Record> records;
    QList<bool> savedAsPNG;
    QList<QList<QPointF>> healedPoints;
    // What toggleInstance answers whatever the point; while unset, a toggle yields no session.
    std::optional<CutoutMaskSession> toggleResult;
    QList<QPointF> toggledAt;
    // Grows for export sessions only. A nullopt entry means that no shown session was passed,
    // while an empty set means one was passed with nothing selected.
    QList<std::optional<QSet<int>>> exportShown; // the selection each export session was asked to show
    // When set, mask sessions come from this compositor (over the test's finder).
    const ProductCutoutCompositor *compositor = nullptr;
    // Runs as each export-size session from the compositor is made, as a user's edit might.
    std::function<void()> afterExportSession;
    // The full-size render fails as a huge photo can.
    bool renderRunsOutOfMemory = false;

    imagekit::Image downscale(const imagekit::Image &image, int maxPixelSize) override
    {
        calls << QStringLiteral("downscale:%1").arg(maxPixelSize);
        return image;
    }
    // The bytes matter only for their first three letters: "bad" plays a file that cannot be
    // decoded, and anything else, empty data included, succeeds.
    std::optional<imagekit::Image> decodeDownsampled(const QByteArray &data, int maxPixelSize) override
    {
        calls << QStringLiteral("decode:%1").arg(maxPixelSize);
        if (data.startsWith("bad"))
            return std::nullopt;
        // Integer division gives a small 3:2 picture: 1200 becomes 30x20. A limit below 60 would
        // make the height 0 and the image null.
        return solidImage(maxPixelSize / 40, maxPixelSize / 60);
    }
    std::optional<imagekit::Image> gradePreview(const imagekit::Image &image, const DloRecipe &,
                                                const imagekit::Image &) override
    {
        calls << QStringLiteral("gradePreview");
        return image;
    }
    imagekit::Image renderGradedStill(const imagekit::Image &image, const DloRecipe &, const imagekit::Image &) override
    {
        // Logged before the throw, so a test can count the attempt even when the render fails.
        calls << QStringLiteral("renderGradedStill");
        if (renderRunsOutOfMemory)
            throw std::bad_alloc();
        return image;
    }
    imagekit::Image heal(const imagekit::Image &image, const QList<QPointF> &points) override
    {
        calls << QStringLiteral("heal");
        healedPoints << points;
        return image;
    }
    imagekit::Image crop(const imagekit::Image &image, DloAspectRatio aspect) override
    {
        calls << QStringLiteral("crop");
        return PhotoExporter::crop(image, aspect);
    }
    // With a compositor the real mask code makes the session, starting from the shown one if there
    // is one. Without it a fixed session comes back whose selection follows the shown one, or is
    // {1} when nothing is shown.
    std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                       const CutoutMaskSession *shown) override
    {
        calls << (previewMode ? QStringLiteral("maskSession:preview") : QStringLiteral("maskSession:export"));
        // Noted ahead of the compositor branch, so both ways of making a session leave the same
        // record.
        if (!previewMode)
            exportShown << (shown ? std::optional<QSet<int>>(shown->selectedInstances) : std::nullopt);
        if (compositor) {
            auto made = shown ? compositor->createMaskSession(image, previewMode, *shown)
                              : compositor->createMaskSession(image, previewMode);
            // Runs once the session exists but before the caller receives it, so an edit made here
            // lands while the caller is still working from its earlier inputs. Without a
            // compositor the hook is not reached.
            if (!previewMode && afterExportSession)
                afterExportSession();
            return made;
        }
        CutoutMaskSession session;
        session.sourceSize = QSizeF(image.width(), image.height());
        session.detectedInstances = {1, 2};
        session.selectedInstances = shown ? shown->selectedInstances : QSet<int>{1};
        session.opaqueBoundsNormalized = QRectF(0.25, 0.25, 0.5, 0.5);
        return session;
    }
    imagekit::Image fastProtectionMask(const imagekit::Image &, int) override
    {
        calls << QStringLiteral("protectionMask");
        return solidImage(8, 8, Qt::white);
    }
    imagekit::Image extractCutout(const imagekit::Image &graded, double, double, const CutoutMaskSession *) override
    {
        calls << QStringLiteral("extractCutout");
        return graded;
    }
    imagekit::Image trimCutout(const imagekit::Image &cutout, const CutoutMaskSession *) override
    {
        calls << QStringLiteral("trim");
        return cutout;
    }
    // A tenth of the asked size keeps the shape at little cost: 1080x1350 gives 108x135. The
    // preset shows only in the log, as each backdrop is the same grey.
    imagekit::Image renderBackdrop(const QString &presetId, QSize size) override
    {
        calls << QStringLiteral("backdrop:") + presetId;
        return solidImage(size.width() / 10, size.height() / 10, Qt::lightGray);
    }
    imagekit::Image aspectFill(const imagekit::Image &image, QSize) override
    {
        calls << QStringLiteral("aspectFill");
        return image;
    }
    double estimateWarmth(const imagekit::Image &) override { return 0; }
    imagekit::Image lightMatch(const imagekit::Image &cutout, double, double) override
    {
        calls << QStringLiteral("lightMatch");
        return cutout.withScale(1);
    }
    // Copies its inputs into the studio without drawing. The canvas must be carried over because
    // composite takes both its log text and its picture size from it.
    StudioSubject prepareStudio(const imagekit::Image &, const imagekit::Image &cachedCutout,
                                const CutoutMaskSession *, const BackdropCompositeConfig &config,
                                const imagekit::Image &, QSize canvas, const imagekit::Image &backdrop,
                                const imagekit::Image &matched) override
    {
        calls << QStringLiteral("prepareStudio:%1x%2").arg(canvas.width()).arg(canvas.height());
        StudioSubject studio;
        studio.canvas = canvas;
        studio.transparent = config.sourceType == BackdropSourceType::transparentPNG;
        studio.subject = cachedCutout;
        studio.matched = matched;
        studio.backdrop = backdrop;
        return studio;
    }
    imagekit::Image composite(const StudioSubject &studio, const BackdropCompositeConfig &) override
    {
        calls << QStringLiteral("composite:%1x%2").arg(studio.canvas.width()).arg(studio.canvas.height());
        return solidImage(studio.canvas.width() / 10, studio.canvas.height() / 10, Qt::gray);
    }
    std::optional<CutoutMaskSession> toggleInstance(QPointF point, const CutoutMaskSession &,
                                                    const imagekit::Image &) override
    {
        calls << QStringLiteral("toggle");
        toggledAt << point;
        return toggleResult;
    }
    void releaseMaskMemory() override { calls << QStringLiteral("releaseMaskMemory"); }
    PhotoSaveOutcome saveToLibrary(const imagekit::Image &, bool asPNG) override
    {
        calls << QStringLiteral("saveToLibrary");
        savedAsPNG << asPNG;
        return outcome;
    }
    // Echoes the id it was given, as a successful write. The images and text layers are not kept,
    // so a test can check only the four fields of Record.
    QString saveRecord(const QString &id, const std::optional<QString> &assetID, const QString &codeRaw,
                       const QString &codeDisplay, const QList<TextArtLayer> &, const imagekit::Image &,
                       const imagekit::Image &, const QString &, const QString &) override
    {
        calls << QStringLiteral("saveRecord");
        // Record is filled by position and its order differs from the parameters: assetID comes
        // second in the call but last in the struct.
        records << Record{id, codeRaw, codeDisplay, assetID};
        return id;
    }
};

// Runs jobs only when told, on the test's thread; sleeps take no time and are recorded.
class FakeTaskRunner final : public EditorTaskRunner
{
public:
    // Jobs leave from the front and join at the back, so they run in the order they were started.
    std::deque<std::function<void()>> jobs;
    QList<int> sleeps;

    void start(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // Returns at once and does not look at the stop flag, so a cancelled wait is recorded like any
    // other.
    void sleepFor(int milliseconds, const std::atomic_bool &) override { sleeps << milliseconds; }

    // Runs the oldest job and returns false when there is none, which lets a test stop between two
    // steps.
    bool runNext()
    {
        if (jobs.empty())
            return false;
        // Taken out of the queue before it runs, because the job may start others and so change
        // the deque under it.
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
        return true;
    }
    // Every job and every hand-back, including the work they start.
    void runAll()
    {
        // The limit counts rounds of jobs and events, so work that keeps coming back through the
        // event loop ends after 1000 rounds instead of hanging the test.
        for (int guard = 0; guard < 1000; ++guard) {
            while (runNext()) {
            }
            // Results posted to this thread arrive here and may start new jobs, so the queue is
            // looked at again afterwards; only a queue still empty after the events ends the run.
            QCoreApplication::processEvents();
            if (jobs.empty())
                return;
        }
    }
};
