#pragma once

#include "models/BackdropCompositeConfig.h"
#include "platform/SubjectSegmenter.h"
#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/Image.h"
#include "services/CutoutMaskSession.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSize>

#include <optional>

class QPainter;

// Product cut-out and studio compositing: finds the subject of a photo, cuts it out with clean
// edges and places it on a studio backdrop, a custom photo or transparency.
//
// Threads: holds no mutable state, so any thread may call every operation, several at once.
// Every operation is synchronous and heavy: never call it on the UI thread. Nothing throws or
// reports; each failure falls back as described per operation.
class ProductCutoutCompositor
{
public:
    // Created on first use over the current subject finder; never released.
    static const ProductCutoutCompositor &shared();

    // segmenter: the subject finder (not owned; null = SubjectSegmenter::current() at each call).
    // edgeKernels false leaves only the per-pixel edge cleaning, as when the fast kernels are
    // unavailable.
    explicit ProductCutoutCompositor(const SubjectSegmenter *segmenter = nullptr, bool edgeKernels = true);

    // ---- Mask session ----

    // Finds the subject of a photo on a working copy of at most 1200 (preview) or 2400 pixels.
    // Without a usable subject from the finder, a border-colour fill (or a soft ellipse) stands
    // in. Nothing for images too small to analyse. An export (non-preview) session gives the
    // finder's working memory back once it is made: the grading and compositing that follow need
    // the room, and the next photo's look loads it again.
    std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                       const std::optional<QSet<int>> &selectedInstances = std::nullopt) const;
    // The same, showing what `shown` (another session of the same photo, such as the editor's
    // preview) shows: its labels mean nothing here, since another look numbers its instances its
    // own way, so the instances are matched by where they lie (instancesOn shown's mask). When
    // none found here lies on it, the best-ranked one is selected as without a choice. When this
    // look finds nothing usable, shown's mask, brought to this session's size, stands in for the
    // border-colour fill.
    std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                       const CutoutMaskSession &shown) const;

    // Gives back the finder's working memory (the learned model's network); taken again on the
    // next session. For a screen that closes.
    void releaseMaskMemory() const;

    // Adds or removes the instance under a point (fractions of the image, origin top-left).
    // Nothing when nothing changes.
    std::optional<CutoutMaskSession> toggleInstance(QPointF normalizedPoint, const CutoutMaskSession &session,
                                                    const imagekit::Image &sourceImage) const;

    // A cheap subject mask (opaque grey) at the bitmap reduced to maxEdge, for protecting the
    // product during grading. Null when none can be had.
    imagekit::Image extractFastProtectionMaskCI(const imagekit::Image &bitmap, int maxEdge) const;

    // ---- Extraction ----

    // The transparent cut-out at the mask's pixel size. shrink > 0 erodes the mask, < 0 grows
    // it; feather softens it. Returns the photo itself when no mask can be had.
    imagekit::Image extractForegroundCutout(const imagekit::Image &photo, double edgeShrink, double edgeFeather,
                                            const CutoutMaskSession *session) const;

    // A 1-channel mask brought to extent, eroded/dilated (radius at most 8), feathered (radius
    // at most 10) and clamped to 0...1.
    static imagekit::FloatImage refineMask(imagekit::FloatImage mask, double shrink, double feather, QSize extent);

    // Edge cleaning with the fast row-band kernels; nothing when they are unavailable.
    std::optional<imagekit::Image> applyGPUCoreImageDecontamination(const imagekit::Image &sourceCG,
                                                                    const imagekit::FloatImage &origMaskCI,
                                                                    const imagekit::FloatImage &refinedMaskCI,
                                                                    QSize extent, double scale) const;

    // The per-pixel edge cleaning from the 5 x 5 neighbourhood of every edge pixel.
    static imagekit::Image applyUnpremultipliedDecontamination(const imagekit::Image &sourceCG,
                                                               const QImage &originalMaskCG,
                                                               const QImage &refinedMaskCG, double scale);

    // ---- Compositing ----

    struct BottomContact
    {
        double bottomRatio = 0.98; // where the opaque foot ends, fraction of the height from the top
        double leftEdge = 0.15;
        double rightEdge = 0.85;
    };

    // The blurred black silhouettes the shadows are drawn from. They depend on the cut-out alone.
    struct ShadowSilhouettes
    {
        BottomContact contact;
        QSize room;             // the small silhouette's bitmap, at least 16 x 16
        QImage wide, narrow;    // the two projected shadows, padded by their padding on every side
        int widePadding = 0, narrowPadding = 0;
        QImage foot;            // the strip just above the foot, for the contact shadow
        double footBlur = 0;
    };

    // Everything a studio composite draws that does not depend on where the subject stands, how
    // large it is or how strong its shadow and reflection are. Made once per cut-out, backdrop
    // and canvas; placing it again is then only drawing.
    struct StudioSubject
    {
        QSize canvas;
        bool transparent = false;
        imagekit::Image subject;  // the trimmed cut-out: its size sets the placement
        imagekit::Image matched;  // the subject light-matched to the backdrop
        imagekit::Image backdrop; // canvas-sized; null when transparent
        QString shadowStyle;      // the studio preset's style; empty on a custom photo
        ShadowSilhouettes shadow;
    };

    // The cut-out product (a ready one, or cut from the photo with the session) on the
    // configured backdrop, on a canvas of at least 64 x 64. customBackdrop may be null.
    imagekit::Image composite(const imagekit::Image &sourceImage, const imagekit::Image &cachedCutout,
                              const CutoutMaskSession *maskSession, const BackdropCompositeConfig &config,
                              const imagekit::Image &customBackdrop, QSize canvasSize) const;
    // The same in two steps. readyBackdrop (the backdrop at the canvas size) and readyMatched
    // (cachedCutout light-matched to it) spare drawing them again when the caller has them.
    StudioSubject prepareStudioSubject(const imagekit::Image &sourceImage, const imagekit::Image &cachedCutout,
                                       const CutoutMaskSession *maskSession, const BackdropCompositeConfig &config,
                                       const imagekit::Image &customBackdrop, QSize canvasSize,
                                       const imagekit::Image &readyBackdrop = {},
                                       const imagekit::Image &readyMatched = {}) const;
    // Places a prepared subject by the config's offset and scale, with its shadow and reflection.
    static imagekit::Image composite(const StudioSubject &studio, const BackdropCompositeConfig &config);
    // The same drawing onto `painter`, in the studio canvas's pixels from (0, 0); the painter may
    // scale it to any size (the editor's live layer while the subject is dragged).
    static void paintStudio(QPainter &painter, const StudioSubject &studio, const BackdropCompositeConfig &config);

    // The composite's canvas of `longSide` in the aspect (the editor's preview and every export).
    static QSize compositeCanvasSize(int longSide, DloAspectRatio aspect);
    static imagekit::Image trimToOpaqueBounds(const imagekit::Image &image);
    static std::optional<imagekit::Image> cropUsingNormalizedBounds(const imagekit::Image &image, const QRectF &bounds);
    static imagekit::Image aspectFillImage(const imagekit::Image &image, QSize targetSize);
    // -300...360; 0 for a null image.
    static double estimateWarmthOffset(const imagekit::Image &image);
    static imagekit::Image applyLightAndWarmthMatch(const imagekit::Image &image, double warmthKelvinOffset,
                                                    double strength);

    static ShadowSilhouettes makeShadowSilhouettes(const imagekit::Image &cutout);
    static BottomContact analyzeCutoutBottomContact(const imagekit::Image &cutout);

    // ---- Building blocks (public for the editor and tests) ----

    struct InstanceAnalysis
    {
        int width = 1;
        int height = 1;
        QByteArray grid = QByteArray(1, '\0');
        QList<int> ranked; // labels, most product-like first
    };
    static InstanceAnalysis analyzeInstanceMask(const SubjectInstanceMap &map);
    // The labels of `map` that lie on a mask of the same photo (any size, 0 background to 255
    // subject): those with at least half their cells on it, else the one with most cells on it;
    // empty when none has a cell on it.
    static QSet<int> instancesOn(const SubjectInstanceMap &map, const QImage &mask);
    // Opaque grey RGBA mask at the image's pixel size; null below 9 pixels on a side.
    static QImage buildFallbackGrayscaleMaskCG(const imagekit::Image &image);
    static double estimateMaskCoverage(const QImage &mask);
    static QRectF computeNormalizedMaskBounds(const QImage &mask);
    static imagekit::Image downscaleIfNeeded(const imagekit::Image &image, int maxEdge);

private:
    const SubjectSegmenter &segmenter() const;
    std::optional<CutoutMaskSession> createMaskSession(const imagekit::Image &image, bool previewMode,
                                                       const std::optional<QSet<int>> &selectedInstances,
                                                       const QImage *shownMask) const;
    std::optional<CutoutMaskSession> buildSegmenterMaskSession(const imagekit::Image &working,
                                                               const std::optional<QSet<int>> &selectedOverride,
                                                               SubjectSegmenter::Look look,
                                                               const QImage *shownMask = nullptr) const;
    std::optional<CutoutMaskSession> rebuildMaskFromCachedGrid(const CutoutMaskSession &session,
                                                               const QSet<int> &selectedInstances) const;

    static void drawMirrorReflection(QPainter &painter, const imagekit::Image &cutout, const QRectF &subjectRect,
                                     double strength);
    static void drawSilhouetteProjectedShadow(QPainter &painter, const ShadowSilhouettes &shadow,
                                              const QRectF &subjectRect, QSize canvasSize, double strength,
                                              const QString &style);

    const SubjectSegmenter *m_segmenter;
    bool m_edgeKernels;
};
