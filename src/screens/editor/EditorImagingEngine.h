#pragma once

#include "models/BackdropCompositeConfig.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/TextArtLayer.h"
#include "platform/imagekit/Image.h"
#include "services/CutoutMaskSession.h"
#include "services/PhotoExporter.h"
#include "services/ProductCutoutCompositor.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using StudioSubject = ProductCutoutCompositor::StudioSubject;

// The imaging calls the editor makes, behind one interface so tests can record and block them.
// Every call is heavy and runs off the UI thread.
class EditorImagingEngine
{
public:
    virtual ~EditorImagingEngine() = default;
    virtual imagekit::Image downscale(const imagekit::Image &image, int maxPixelSize) = 0;
    virtual std::optional<imagekit::Image> decodeDownsampled(const QByteArray &data, int maxPixelSize) = 0;
    // The graded preview of an upright image; nothing when it cannot be rendered.
    virtual std::optional<imagekit::Image> gradePreview(const imagekit::Image &image, const DloRecipe &recipe,
                                                        const imagekit::Image &subjectMask) = 0;
    virtual imagekit::Image renderGradedStill(const imagekit::Image &image, const DloRecipe &recipe,
                                              const imagekit::Image &subjectMask) = 0;
    virtual imagekit::Image heal(const imagekit::Image &image, const QList<QPointF> &points) = 0;
    virtual imagekit::Image crop(const imagekit::Image &image, DloAspectRatio aspect) = 0;
    // `shown`: another session of the photo (the preview's), whose subjects the new one shows;
    // without one the best-ranked subject is taken.
    virtual std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                              const CutoutMaskSession *shown) = 0;
    virtual imagekit::Image fastProtectionMask(const imagekit::Image &image, int maxEdge) = 0;
    virtual imagekit::Image extractCutout(const imagekit::Image &graded, double shrink, double feather,
                                          const CutoutMaskSession *session) = 0;
    virtual imagekit::Image trimCutout(const imagekit::Image &cutout, const CutoutMaskSession *session) = 0;
    virtual imagekit::Image renderBackdrop(const QString &presetId, QSize size) = 0;
    virtual imagekit::Image aspectFill(const imagekit::Image &image, QSize size) = 0;
    virtual double estimateWarmth(const imagekit::Image &image) = 0;
    virtual imagekit::Image lightMatch(const imagekit::Image &cutout, double warmth, double strength) = 0;
    // The studio composite in two steps: what does not depend on the subject's placement, made
    // once per cut-out (backdrop and matched may be null: drawn anew), then the placed result.
    virtual StudioSubject prepareStudio(const imagekit::Image &source, const imagekit::Image &cachedCutout,
                                        const CutoutMaskSession *session, const BackdropCompositeConfig &config,
                                        const imagekit::Image &customBackdrop, QSize canvas,
                                        const imagekit::Image &backdrop, const imagekit::Image &matched) = 0;
    virtual imagekit::Image composite(const StudioSubject &studio, const BackdropCompositeConfig &config) = 0;
    virtual std::optional<CutoutMaskSession> toggleInstance(QPointF point, const CutoutMaskSession &session,
                                                            const imagekit::Image &source) = 0;
    // Gives back the subject finder's memory (the editor closed). Not on the UI thread.
    virtual void releaseMaskMemory() = 0;
    virtual PhotoSaveOutcome saveToLibrary(const imagekit::Image &image, bool asPNG) = 0;
    // The stored record's id.
    virtual QString saveRecord(const QString &id, const std::optional<QString> &assetID, const QString &codeRaw,
                               const QString &codeDisplay, const QList<TextArtLayer> &layers,
                               const imagekit::Image &thumbnail, const imagekit::Image &cleanSource,
                               const QString &aspect, const QString &presetId) = 0;
};

// The real engine: the grading engine, the cut-out compositor, the exporter and the photo index.
class RealEditorImagingEngine final : public EditorImagingEngine
{
public:
    imagekit::Image downscale(const imagekit::Image &image, int maxPixelSize) override;
    std::optional<imagekit::Image> decodeDownsampled(const QByteArray &data, int maxPixelSize) override;
    std::optional<imagekit::Image> gradePreview(const imagekit::Image &image, const DloRecipe &recipe,
                                                const imagekit::Image &subjectMask) override;
    imagekit::Image renderGradedStill(const imagekit::Image &image, const DloRecipe &recipe,
                                      const imagekit::Image &subjectMask) override;
    imagekit::Image heal(const imagekit::Image &image, const QList<QPointF> &points) override;
    imagekit::Image crop(const imagekit::Image &image, DloAspectRatio aspect) override;
    std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                      const CutoutMaskSession *shown) override;
    imagekit::Image fastProtectionMask(const imagekit::Image &image, int maxEdge) override;
    imagekit::Image extractCutout(const imagekit::Image &graded, double shrink, double feather,
                                  const CutoutMaskSession *session) override;
    imagekit::Image trimCutout(const imagekit::Image &cutout, const CutoutMaskSession *session) override;
    imagekit::Image renderBackdrop(const QString &presetId, QSize size) override;
    imagekit::Image aspectFill(const imagekit::Image &image, QSize size) override;
    double estimateWarmth(const imagekit::Image &image) override;
    imagekit::Image lightMatch(const imagekit::Image &cutout, double warmth, double strength) override;
    StudioSubject prepareStudio(const imagekit::Image &source, const imagekit::Image &cachedCutout,
                                const CutoutMaskSession *session, const BackdropCompositeConfig &config,
                                const imagekit::Image &customBackdrop, QSize canvas, const imagekit::Image &backdrop,
                                const imagekit::Image &matched) override;
    imagekit::Image composite(const StudioSubject &studio, const BackdropCompositeConfig &config) override;
    std::optional<CutoutMaskSession> toggleInstance(QPointF point, const CutoutMaskSession &session,
                                                    const imagekit::Image &source) override;
    void releaseMaskMemory() override;
    PhotoSaveOutcome saveToLibrary(const imagekit::Image &image, bool asPNG) override;
    QString saveRecord(const QString &id, const std::optional<QString> &assetID, const QString &codeRaw,
                       const QString &codeDisplay, const QList<TextArtLayer> &layers,
                       const imagekit::Image &thumbnail, const imagekit::Image &cleanSource,
                       const QString &aspect, const QString &presetId) override;
};

// A job's cancel flag: a newer request sets it, the job reads it between steps.
using EditorCancelToken = std::shared_ptr<std::atomic_bool>;

// Sets `token` and puts a fresh one in its place for the next job.
inline void cancelAndRenew(EditorCancelToken &token)
{
    token->store(true);
    token = std::make_shared<std::atomic_bool>(false);
}

// Where the editor's background work runs. A job sleeps through here so tests can use a clock of
// their own and run jobs one at a time.
class EditorTaskRunner
{
public:
    virtual ~EditorTaskRunner() = default;
    virtual void start(std::function<void()> job) = 0;
    // Returns early once `cancelled` is set, so a cancelled job gives its worker back at once.
    virtual void sleepFor(int milliseconds, const std::atomic_bool &cancelled) = 0;
};

// The editor's own worker pool, through `BackgroundTask`; jobs outlive the editor.
class ThreadPoolTaskRunner final : public EditorTaskRunner
{
public:
    void start(std::function<void()> job) override;
    void sleepFor(int milliseconds, const std::atomic_bool &cancelled) override;
};
