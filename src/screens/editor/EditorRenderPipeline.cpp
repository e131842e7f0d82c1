/*
 * Produces the editor's preview and reuses as much earlier work as the keys allow. A changed
 * render key leads to scheduleRender, which snapshots the inputs and matching cached layers and
 * starts a job. A composite without a mask session first waits for the photo's mask job, whose
 * hand-back schedules the render again. runRender works from the snapshot and checks its cancel
 * token between stages; handBack then stores the layers under the keys the job began with, signals
 * the views and lets the export prewarm. Caches and session are written in hand-backs or direct
 * calls, not by the job itself.
 */
#include "screens/editor/EditorRenderPipeline.h"

#include "data/FilterPresetCatalog.h"
#include "platform/BackgroundTask.h"
#include "screens/editor/PhotoEditorController.h"
#include "services/ImageHelpers.h"

#include <algorithm>
#include <utility>

// Everything a render job reads, so that it need not touch the store or the editor. A null image
// or absent studio among the reused layers means the job has to make it if it needs it.
struct EditorRenderPipeline::RenderSnapshot
{
    EditorSourcePhoto source;
    QString imageID;
    imagekit::Image reusedBase;
    imagekit::Image reusedMask;
    bool composite = false;
    DloRecipe recipe;
    QList<QPointF> spots; // fractions of the uncropped photo
    BackdropCompositeConfig backdrop;
    imagekit::Image customBackdrop;
    DloAspectRatio aspect = DloAspectRatio::oneToOne;
    std::optional<CutoutMaskSession> session;
    imagekit::Image trimmed;
    imagekit::Image matched;
    imagekit::Image backdropImage;
    std::optional<StudioSubject> studio;
    QString exportKey;
    QString cutoutKey;
    QString backdropKey;
};

// Carries the snapshot's id and keys back, so the layers are tagged with the inputs they were made
// from, even if the current ones have moved on. An incomplete result is discarded.
struct EditorRenderPipeline::RenderResult
{
    bool complete = false;
    QString imageID;
    std::optional<CutoutMaskSession> usedSession;
    imagekit::Image protectionMask;
    imagekit::Image trimmed;
    imagekit::Image matched;
    imagekit::Image backdropImage;
    std::optional<StudioSubject> studio;
    imagekit::Image before;
    imagekit::Image preview;
    QString exportKey;
    QString cutoutKey;
    QString backdropKey;
};

EditorRenderPipeline::EditorRenderPipeline(PhotoEditorController &editor)
    : m_editor(editor), m_renderToken(std::make_shared<std::atomic_bool>(false))
{
}

// Without a store, the fields it would supply keep their defaults. Without a session the selection
// stays absent, which the keys write as "auto".
EditorKeyInputs EditorRenderPipeline::keyInputs() const
{
    EditorKeyInputs in;
    in.compositeEnabled = m_editor.m_compositeEnabled;
    in.spotCleanCount = int(m_editor.m_spotCleanPoints.size());
    in.activeTab = m_editor.m_activeTab;
    in.customBackdropGeneration = m_editor.m_picks.customBackdropGeneration();
    if (m_session)
        in.selectedInstances = m_session->selectedInstances;
    if (const AppStateStore *store = m_editor.m_store) {
        in.imageID = store->currentEditingImageID();
        in.assetName = store->currentEditingAssetName();
        in.recipe = store->activeRecipe();
        in.backdrop = store->backdropConfig();
        in.aspect = store->aspectRatio();
        in.customBackdropPresent = !store->customBackdropImage().isNull();
        in.watermark = store->shopWatermark();
    }
    return in;
}

void EditorRenderPipeline::refreshRenderKey()
{
    if (!m_editor.m_appeared || !m_editor.m_store)
        return;
    const QString key = EditorRenderKeys::renderKey(keyInputs());
    if (key == m_lastRenderKey)
        return;
    // Recorded before the render is scheduled, so further calls with unchanged inputs do not
    // restart a render that is still running.
    m_lastRenderKey = key;
    scheduleRender();
}

void EditorRenderPipeline::startMaskJob(const QString &imageID, const EditorSourcePhoto &source)
{
    // The record also covers a finished job, including one that gave no session, so a failed
    // segmentation is not repeated with each render of the same photo.
    if (m_maskJobImageID == imageID)
        return;
    m_maskJobImageID = imageID;
    m_maskJobDone = false;
    m_maskJobResult.reset();
    m_extractingMask = true;
    emit m_editor.viewChanged();
    auto engine = m_editor.m_engine;
    QPointer<EditorRenderPipeline> self(this);
    m_editor.m_runner->start([engine, source, imageID, self] {
        auto session = engine->createMaskSession(source.image(), true, nullptr);
        BackgroundTask::handBack(self, [self, imageID, session] { self->maskJobHandedBack(imageID, session); });
    });
}

void EditorRenderPipeline::maskJobHandedBack(const QString &imageID, const std::optional<CutoutMaskSession> &session)
{
    // Another photo's job has replaced this one, so the flags and the result now belong to that
    // job.
    if (m_maskJobImageID != imageID)
        return;
    m_maskJobDone = true;
    m_maskJobResult = session;
    m_extractingMask = false;
    PhotoEditorController &editor = m_editor;
    const bool current = editor.m_store && editor.m_store->currentEditingImageID() == imageID;
    // A session already in place may hold the user's selection, so it is not overwritten.
    if (current && !m_session && session)
        m_session = session;
    emit editor.viewChanged();
    // The render that waited for the session starts now, with the inputs as they are now.
    if (std::exchange(m_renderAwaitsMask, false) && current && editor.m_appeared) {
        // The key is set by hand and the render started directly because the key may not have
        // changed: if the job gave no session, the selection is still "auto", and refreshRenderKey
        // would return without starting the waiting render.
        m_lastRenderKey = EditorRenderKeys::renderKey(keyInputs());
        scheduleRender();
        return;
    }
    refreshRenderKey();
}

// Runs for each new render key and for a render the mask job releases. Needs a store, which both
// callers check first.
void EditorRenderPipeline::scheduleRender()
{
    // The running job holds the old token and stops at its next check; the new job gets the
    // renewed one.
    cancelAndRenew(m_renderToken);
    m_renderPending = true;
    m_editor.m_export.cancelPrewarm();
    const EditorKeyInputs in = keyInputs();
    RenderSnapshot snap;
    snap.source = m_editor.sourceImage();
    snap.imageID = in.imageID;
    if (m_cachedPreviewBaseID == in.imageID)
        snap.reusedBase = m_cachedPreviewBase;
    if (m_cachedProtectionMaskID == in.imageID)
        snap.reusedMask = m_cachedProtectionMask;
    snap.composite = m_editor.m_compositeEnabled;
    snap.recipe = in.recipe;
    snap.spots = m_editor.photoSpotPoints(snap.source.pointSize());
    snap.backdrop = in.backdrop;
    snap.customBackdrop = imagekit::Image(m_editor.m_store->customBackdropImage());
    snap.aspect = in.aspect;
    snap.session = m_session;
    snap.exportKey = EditorRenderKeys::baseExportKey(in);
    snap.cutoutKey = EditorRenderKeys::cutoutSubjectFingerprint(in);
    snap.backdropKey = EditorRenderKeys::backdropLayerFingerprint(in);
    // The three layers are taken together, since the studio was prepared from these two cut-outs.
    if (m_cachedCutoutFingerprint == snap.cutoutKey) {
        snap.trimmed = m_cachedTrimmedCutout;
        snap.matched = m_cachedHarmonizedCutout;
        snap.studio = m_cachedStudio;
    }
    if (m_cachedBackdropFingerprint == snap.backdropKey)
        snap.backdropImage = m_cachedBackdropPreview;
    // Cleared first, so that switching to a plain render withdraws the wait an earlier composite
    // left behind.
    m_renderAwaitsMask = false;
    if (snap.composite && !snap.session) {
        // The composite needs the photo's session: the mask job's hand-back starts the render, so
        // no render job ever waits on another job.
        startMaskJob(snap.imageID, snap.source);
        if (!m_maskJobDone) {
            m_renderAwaitsMask = true;
            return;
        }
        // The job has finished but may have found no session; the composite is then drawn without
        // one.
        snap.session = m_maskJobResult;
    }
    EditorCancelToken token = m_renderToken;
    auto engine = m_editor.m_engine;
    auto runner = m_editor.m_runner;
    QPointer<EditorRenderPipeline> self(this);
    runner->start([engine, runner, snap, token, self] {
        RenderResult result = runRender(*engine, *runner, snap, token, self);
        if (!result.complete || token->load())
            return;
        BackgroundTask::handBack(self, [self, token, result] { self->handBack(token, result); });
    });
}

EditorRenderPipeline::RenderResult EditorRenderPipeline::runRender(EditorImagingEngine &engine,
                                                                   EditorTaskRunner &runner,
                                                                   const RenderSnapshot &snap,
                                                                   const EditorCancelToken &token,
                                                                   QPointer<EditorRenderPipeline> pipeline)
{
    RenderResult out;
    out.imageID = snap.imageID;
    out.exportKey = snap.exportKey;
    out.cutoutKey = snap.cutoutKey;
    out.backdropKey = snap.backdropKey;
    // During a slider drag each change cancels the job before it, so most jobs can end after this
    // short wait, before any costly imaging.
    runner.sleepFor(kRenderSettleMs, *token);
    if (token->load())
        return out;

    imagekit::Image base = snap.reusedBase;
    if (base.isNull()) {
        base = engine.downscale(snap.source.image(), kPreviewBaseEdge);
        const QString id = snap.imageID;
        // The base goes back at once, without a token check, because it depends on the photo
        // alone. If this render is cancelled, the next one still finds the base cached, and the
        // view has a picture to show early.
        BackgroundTask::handBack(pipeline, [pipeline, base, id] {
            PhotoEditorController &editor = pipeline->m_editor;
            if (!editor.m_store || editor.m_store->currentEditingImageID() != id)
                return;
            pipeline->m_cachedPreviewBase = base;
            pipeline->m_cachedPreviewBaseID = id;
            pipeline->m_beforePreviewImage = base;
            emit editor.imagesChanged();
        });
    }
    if (token->load())
        return out;

    // Grades first and heals the spots on the graded picture. If grading fails, the upright input
    // is returned as it is, without healing.
    auto grade = [&](const imagekit::Image &input, const imagekit::Image &mask) {
        const imagekit::Image upright = ImageHelpers::normalizeOrientation(input);
        std::optional<imagekit::Image> graded = engine.gradePreview(upright, snap.recipe, mask);
        if (!graded)
            return upright;
        return snap.spots.isEmpty() ? *graded : engine.heal(*graded, snap.spots);
    };

    if (snap.composite) {
        const std::optional<CutoutMaskSession> &session = snap.session;
        const QSize canvas = ProductCutoutCompositor::compositeCanvasSize(kPreviewCanvasLong, snap.aspect);
        imagekit::Image trimmed = snap.trimmed, matched = snap.matched, backdrop = snap.backdropImage;
        std::optional<StudioSubject> studio = snap.studio;
        const bool transparent = snap.backdrop.sourceType == BackdropSourceType::transparentPNG;
        // Draws the backdrop and reports its warmth for light matching: estimated from a custom
        // photo, taken from the catalog for a preset, and 0 for pure white. A transparent source
        // gives a null image.
        auto drawBackdrop = [&](double *warmth) {
            imagekit::Image image;
            double w = 0;
            switch (snap.backdrop.sourceType) {
            case BackdropSourceType::pureWhite:
                image = engine.renderBackdrop(QStringLiteral("studio_pure_white"), canvas);
                break;
            case BackdropSourceType::customPhoto:
                // With no custom photo to draw, this falls through to the preset's backdrop.
                if (!snap.customBackdrop.isNull()) {
                    image = engine.aspectFill(snap.customBackdrop, canvas);
                    w = engine.estimateWarmth(image);
                    break;
                }
                [[fallthrough]];
            case BackdropSourceType::studioPodium:
                image = engine.renderBackdrop(snap.backdrop.presetId, canvas);
                w = FilterPresetCatalog::backdrop(snap.backdrop.presetId).warmthKelvinOffset;
                break;
            case BackdropSourceType::transparentPNG:
                break;
            }
            if (warmth)
                *warmth = w;
            return image;
        };
        // With both cut-outs cached, the light match is already in them, so a missing backdrop is
        // redrawn without asking for its warmth.
        if (!trimmed.isNull() && !matched.isNull()) {
            if (backdrop.isNull())
                backdrop = drawBackdrop(nullptr);
        } else {
            // New cut-outs make the old studio layers stale, so they are dropped here and prepared
            // again below.
            studio.reset();
            const imagekit::Image mask = session ? imagekit::Image(session->rawMaskCG) : imagekit::Image();
            const imagekit::Image graded = grade(base, mask);
            const CutoutMaskSession *sp = session ? &*session : nullptr;
            trimmed = engine.trimCutout(
                engine.extractCutout(graded, snap.backdrop.edgeShrink, snap.backdrop.edgeFeather, sp), sp);
            double warmth = 0;
            backdrop = drawBackdrop(&warmth);
            // The setting is a percentage: 35 becomes a strength of 0.35, and 140 is held at 1. A
            // transparent backdrop has no light to match, so the trimmed cut-out serves as both.
            matched = transparent ? trimmed
                                  : engine.lightMatch(trimmed, warmth,
                                                      std::clamp(snap.backdrop.lightMatch / 100.0, 0.0, 1.0));
        }
        // A moved or rescaled subject reuses everything but the drawing.
        if (!studio)
            studio = engine.prepareStudio(base, trimmed, session ? &*session : nullptr, snap.backdrop,
                                          snap.customBackdrop, canvas, backdrop, matched);
        out.preview = engine.composite(*studio, snap.backdrop);
        out.studio = studio;
        out.usedSession = session;
        out.trimmed = trimmed;
        out.matched = matched;
        out.backdropImage = backdrop;
        // A composite makes no protection mask, but passes on the cached one so that the export
        // prewarm still receives it.
        out.protectionMask = snap.reusedMask;
    } else {
        // The mask is made only if the recipe calls for it: a shadowErase of 5 does and 4 does
        // not, unless auto crisp is on with backdropBright above 40. Otherwise grading gets a null
        // mask.
        imagekit::Image mask = snap.reusedMask;
        if (mask.isNull()
            && (snap.recipe.shadowErase > 4 || (snap.recipe.autoCrispEnabled && snap.recipe.backdropBright > 40)))
            mask = engine.fastProtectionMask(base, 512);
        if (token->load())
            return out;
        out.preview = engine.crop(grade(base, mask), snap.aspect);
        out.protectionMask = mask;
        out.usedSession = snap.session;
        // A plain render passes through the composite layers it was given. They were taken only on
        // a key match, so storing them again under this result's keys is correct.
        out.trimmed = snap.trimmed;
        out.matched = snap.matched;
        out.backdropImage = snap.backdropImage;
        out.studio = snap.studio;
    }
    out.before = engine.crop(base, snap.aspect);
    // Checked once more at the end, since a newer render may have started during the last stage.
    out.complete = !token->load();
    return out;
}

void EditorRenderPipeline::handBack(const EditorCancelToken &token, const RenderResult &r)
{
    // A render of an earlier photo, or one a newer render replaced, stores nothing.
    AppStateStore *store = m_editor.m_store;
    if (token->load() || !store || store->currentEditingImageID() != r.imageID)
        return;
    // The first session stored for a photo stays, so a late render cannot undo a selection made
    // meanwhile.
    if (r.usedSession && !m_session)
        m_session = r.usedSession;
    if (!r.protectionMask.isNull() && m_cachedProtectionMaskID != r.imageID) {
        m_cachedProtectionMask = r.protectionMask;
        m_cachedProtectionMaskID = r.imageID;
    }
    // The fingerprint is replaced only along with both cut-outs, so it does not come to describe
    // layers of another render.
    if (!r.trimmed.isNull() && !r.matched.isNull()) {
        m_cachedTrimmedCutout = r.trimmed;
        m_cachedHarmonizedCutout = r.matched;
        m_cachedCutoutFingerprint = r.cutoutKey;
        m_cachedStudio = r.studio;
    }
    // A transparent composite has no backdrop image. The earlier backdrop then stays under its own
    // fingerprint and can serve again when its source is chosen.
    if (!r.backdropImage.isNull()) {
        m_cachedBackdropPreview = r.backdropImage;
        m_cachedBackdropFingerprint = r.backdropKey;
    }
    // Images are stored and the pending flag cleared before the signals, so slots that read the
    // pipeline see the finished state.
    m_beforePreviewImage = r.before;
    m_renderedImage = r.preview;
    m_renderPending = false;
    m_editor.m_placement.endInteraction();
    emit m_editor.imagesChanged();
    emit m_editor.viewChanged();
    emit m_editor.renderHandedBack();
    // Comes before the key refresh: if that schedules another render, scheduleRender cancels this
    // prewarm, whose keys are then out of date.
    m_editor.m_export.prewarmAfterRender(r.exportKey, r.imageID, r.usedSession, r.protectionMask);
    // A session stored just now changes the keys (its selection); the next render reuses the rest.
    refreshRenderKey();
}

imagekit::Image EditorRenderPipeline::protectionMaskFor(const QString &imageID) const
{
    return m_cachedProtectionMaskID == imageID ? m_cachedProtectionMask : imagekit::Image();
}

// The last rendered image stays until a new one replaces it. The mask job's record stays too, so a
// later composite of that same photo can take its result. A job still running is not cancelled
// here; handBack refuses its result once the store holds another id.
void EditorRenderPipeline::forgetPhoto(const QString &imageID)
{
    m_session.reset();
    if (imageID != m_cachedPreviewBaseID) {
        m_cachedPreviewBase = {};
        m_cachedPreviewBaseID.clear();
        m_beforePreviewImage = {};
    }
    m_cachedProtectionMask = {};
    m_cachedProtectionMaskID.clear();
    m_cachedTrimmedCutout = {};
    m_cachedHarmonizedCutout = {};
    m_cachedCutoutFingerprint.clear();
    m_cachedStudio.reset();
    m_cachedBackdropPreview = {};
    m_cachedBackdropFingerprint.clear();
    m_extractingMask = false;
    m_renderPending = false;
}

// A later forgetPhoto with this id keeps the base. The cut-out and backdrop caches may stay: a
// cut-out fingerprint contains the image id and so cannot match the new photo, and a backdrop does
// not depend on the photo.
void EditorRenderPipeline::adoptPickedPhoto(const QString &imageID, const imagekit::Image &previewBase)
{
    m_cachedPreviewBase = previewBase;
    m_cachedPreviewBaseID = imageID;
    m_beforePreviewImage = previewBase;
    m_session.reset();
    m_cachedProtectionMask = {};
    m_cachedProtectionMaskID.clear();
}
