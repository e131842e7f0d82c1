/*
 * Renders the editor's current look at full size, ahead of time where it can, and saves it with
 * its stamps, code and record. After a preview, prewarmAfterRender leads to schedulePrewarm, which
 * renders on a worker once the export-size mask session is known; otherwise startSessionJob makes
 * the session and sessionHandedBack schedules the pre-render again. A save takes the pre-render
 * when its export key still matches and renders afresh when not. Workers get copies of their
 * inputs, and late results are dropped by cancel token, photo id or session key.
 */
#include "screens/editor/EditorExport.h"

#include "localization/L10n.h"
#include "platform/BackgroundTask.h"
#include "screens/editor/PhotoEditorController.h"
#include "services/OverlayStamper.h"
#include "services/PhotoExporter.h"
#include "services/ProductCodeFormatter.h"
#include "ui/DloHaptics.h"

#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <utility>

EditorExport::EditorExport(PhotoEditorController &editor)
    : m_editor(editor), m_prewarmToken(std::make_shared<std::atomic_bool>(false))
{
}

void EditorExport::setStampCode(bool on)
{
    if (on == m_stampCode)
        return;
    m_stampCode = on;
    emit m_editor.viewChanged();
}

void EditorExport::setCustomCode(const QString &text)
{
    if (text == m_customCode)
        return;
    m_customCode = text;
    emit m_editor.viewChanged();
}

QString EditorExport::skuDisplayText() const
{
    // A typed text of spaces alone counts as no code.
    const QString custom = m_customCode.trimmed();
    if (!custom.isEmpty())
        return custom;
    const AppStateStore *store = m_editor.m_store;
    if (!store)
        return {};
    if (const auto &assigned = store->currentEditingAssignedCode())
        return assigned->display;
    // Only shows the next code; save is what takes it from the store.
    return ProductCodeFormatter::preview(store->productCodeConfig()).display;
}

QImage EditorExport::cornerStamps() const
{
    const AppStateStore *store = m_editor.m_store;
    const QSizeF card = m_editor.m_canvasSize;
    // A card this small, or one not laid out yet, gets no stamps but a null image.
    if (!store || card.width() <= 16 || card.height() <= 16)
        return {};
    const QList<TextArtLayer> &layers = m_editor.m_textLayers;
    // A logo or code layer on the canvas takes the place of the matching corner stamp, so neither
    // appears twice.
    const bool logoLayer = std::any_of(layers.begin(), layers.end(),
                                       [](const TextArtLayer &l) { return l.kind == CanvasLayerKind::logoDecoration; });
    const bool skuLayer = std::any_of(layers.begin(), layers.end(),
                                      [](const TextArtLayer &l) { return l.kind == CanvasLayerKind::skuDecoration; });
    std::optional<ShopWatermarkConfig> watermark;
    if (store->shopWatermark().enabled && !logoLayer)
        watermark = store->shopWatermark();
    std::optional<QString> code;
    if (m_stampCode && !skuLayer)
        code = skuDisplayText();
    const auto image = OverlayStamper::renderCornerStampsOverlay(card, watermark, code, store->productCodeConfig(),
                                                                 2, store->language());
    return image ? image->bitmap() : QImage();
}

// Needs a store, which it reads unchecked.
void EditorExport::adoptStored()
{
    const AppStateStore *store = m_editor.m_store;
    if (const auto &assigned = store->currentEditingAssignedCode()) {
        m_stampCode = true;
        // With the assigned code as the typed text, save finds the two equal and keeps the
        // assigned code along with its raw form.
        m_customCode = assigned->display;
    } else {
        m_stampCode = store->cameraCodeStampEnabled();
        m_customCode.clear();
    }
}

void EditorExport::forgetPhoto()
{
    m_prewarmedExportKey.clear();
    m_prewarmedExportImage = {};
    m_prewarmAwaitsSession.reset();
    // A session job still running hands back a key that no longer matches, so its result is
    // dropped.
    m_sessionKey.clear();
    m_sessionJobRunning = false;
    m_session.reset();
}

// Puts in the session and mask the preview was made with, so the export shows the same subjects
// even if the pipeline has moved on since. Without a used session, the pipeline's current one
// stays.
void EditorExport::prewarmAfterRender(const QString &exportKey, const QString &imageID,
                                      const std::optional<CutoutMaskSession> &usedSession,
                                      const imagekit::Image &protectionMask)
{
    if (m_prewarmedExportKey == exportKey && !m_prewarmedExportImage.isNull())
        return;
    Inputs in = inputs();
    in.exportKey = exportKey;
    in.imageID = imageID;
    if (usedSession)
        in.shown = usedSession;
    in.protectionMask = protectionMask;
    schedulePrewarm(in);
}

// A snapshot by value of what a render needs, so a worker never reads the editor or the store.
// Needs a store.
EditorExport::Inputs EditorExport::inputs() const
{
    const AppStateStore *store = m_editor.m_store;
    Inputs in;
    in.exportKey = m_editor.baseExportKey();
    in.imageID = store->currentEditingImageID();
    in.rawBase = m_editor.sourceImage();
    in.useBackdrop = m_editor.m_compositeEnabled;
    in.recipe = store->activeRecipe();
    in.bgConfig = store->backdropConfig();
    in.customBg = imagekit::Image(store->customBackdropImage());
    in.aspect = store->aspectRatio();
    in.shown = m_editor.m_pipeline.session();
    in.protectionMask = m_editor.m_pipeline.protectionMaskFor(in.imageID);
    // Uses the size of the photo set above, so it must follow rawBase.
    in.spots = m_editor.photoSpotPoints(in.rawBase.pointSize());
    return in;
}

// Names what a mask session depends on: photo, bitmap and selected subjects. Photo "A" with cache
// key 7 and subjects 3 and 1 gives "A/7/1,3,".
QString EditorExport::sessionKey(const Inputs &in)
{
    QString key = in.imageID + u'/' + QString::number(in.rawBase.bitmap().cacheKey()) + u'/';
    // The star keeps "no session shown" apart from a session with nothing selected, which ends at
    // the slash.
    if (!in.shown)
        return key + u'*';
    QList<int> ids(in.shown->selectedInstances.begin(), in.shown->selectedInstances.end());
    // Sorted, so the same selection gives the same key in whatever order it is held.
    std::sort(ids.begin(), ids.end());
    for (int id : std::as_const(ids))
        key += QString::number(id) + u',';
    return key;
}

// Works from its arguments alone, so it can run on a worker. Returns a null image when cancelled
// after the downscale; a save passes no token and cannot be cancelled.
imagekit::Image EditorExport::fullSizeRender(EditorImagingEngine &engine, const Inputs &in,
                                             const EditorCancelToken &token)
{
    const imagekit::Image reduced = engine.downscale(in.rawBase.image(), kExportBaseEdge);
    if (token && token->load())
        return {};
    if (in.useBackdrop) {
        // The export's own session at export size, showing the subjects the preview showed: its
        // look numbers them otherwise, so they are matched by where they lie.
        const std::optional<CutoutMaskSession> session =
            in.sessionMade ? in.session : engine.createMaskSession(reduced, false, in.shown ? &*in.shown : nullptr);
        // Where no session could be made, the preview's protection mask guides the grading
        // instead.
        const imagekit::Image mask = session ? imagekit::Image(session->rawMaskCG) : in.protectionMask;
        // Spots are healed on the graded picture, before it is cut out and set on the backdrop.
        imagekit::Image graded = engine.renderGradedStill(reduced, in.recipe, mask);
        if (!in.spots.isEmpty())
            graded = engine.heal(graded, in.spots);
        const StudioSubject studio =
            engine.prepareStudio(graded, {}, session ? &*session : nullptr, in.bgConfig, in.customBg,
                                 ProductCutoutCompositor::compositeCanvasSize(kExportCanvasLong, in.aspect), {}, {});
        return engine.composite(studio, in.bgConfig);
    }
    imagekit::Image graded = engine.renderGradedStill(reduced, in.recipe, in.protectionMask);
    if (!in.spots.isEmpty())
        graded = engine.heal(graded, in.spots);
    // Without a backdrop there is no studio: the graded photo is just cropped to the chosen shape.
    return engine.crop(graded, in.aspect);
}

// True means the render can go ahead, also when no backdrop is used and so no session is needed.
bool EditorExport::takeKnownSession(Inputs &in) const
{
    if (!in.useBackdrop || in.sessionMade)
        return true;
    // The key is set as soon as a job starts, so a match alone does not mean the session is there.
    if (m_sessionKey != sessionKey(in) || m_sessionJobRunning)
        return false;
    in.session = m_session;
    // Set even when the job found no session, so the costly attempt is not repeated for the same
    // photo and selection.
    in.sessionMade = true;
    return true;
}

void EditorExport::schedulePrewarm(Inputs inputs)
{
    // Must come first: it also empties the waiting slot, which is filled just below.
    cancelPrewarm();
    if (!takeKnownSession(inputs)) {
        // The export's mask session is the costly part: one job makes it per photo and selection,
        // whatever happens to the pre-render meanwhile; its hand-back starts the pre-render.
        m_prewarmAwaitsSession = inputs;
        // Does nothing if the job for this key already runs; the inputs just stored are then the
        // ones its hand-back uses.
        startSessionJob(inputs);
        return;
    }
    // Taken after cancelPrewarm, so this job holds the current token and the next cancel reaches
    // it.
    EditorCancelToken token = m_prewarmToken;
    auto engine = m_editor.m_engine;
    auto runner = m_editor.m_runner;
    QPointer<EditorExport> self(this);
    runner->start([engine, runner, inputs, token, self] {
        // Further edits cancel the job while it sleeps, so a quick run of changes costs one
        // render, not one each.
        runner->sleepFor(kPrewarmSettleMs, *token);
        if (token->load())
            return;
        imagekit::Image image;
        // A pre-render that fails (memory, OpenCV) is simply not there: the save renders and says.
        try {
            image = fullSizeRender(*engine, inputs, token);
        } catch (const std::exception &) {
            return;
        }
        if (token->load() || image.isNull())
            return;
        BackgroundTask::handBack(self, [self, token, inputs, image] {
            // Asked again, as a cancel may fall between the end of the render and this hand-back.
            if (token->load())
                return;
            const AppStateStore *store = self->m_editor.m_store;
            if (!store || store->currentEditingImageID() != inputs.imageID)
                return;
            // Key and image are set together; save trusts the image only while its own key equals
            // this one.
            self->m_prewarmedExportKey = inputs.exportKey;
            self->m_prewarmedExportImage = image;
        });
    });
}

// At most one job's result is awaited. A new key does not stop the older job, but that one's
// hand-back is ignored.
void EditorExport::startSessionJob(const Inputs &in)
{
    const QString key = sessionKey(in);
    if (m_sessionJobRunning && m_sessionKey == key)
        return;
    // Key, flag and empty session change together before the start, so takeKnownSession refuses
    // until this job is back.
    m_sessionKey = key;
    m_sessionJobRunning = true;
    m_session.reset();
    auto engine = m_editor.m_engine;
    QPointer<EditorExport> self(this);
    m_editor.m_runner->start([engine, source = in.rawBase, shown = in.shown, key, self] {
        // Reduced to the same edge as in fullSizeRender, so the mask belongs to a picture of that
        // size.
        const imagekit::Image reduced = engine->downscale(source.image(), kExportBaseEdge);
        auto session = engine->createMaskSession(reduced, false, shown ? &*shown : nullptr);
        BackgroundTask::handBack(self, [self, key, session] { self->sessionHandedBack(key, session); });
    });
}

void EditorExport::sessionHandedBack(const QString &key, const std::optional<CutoutMaskSession> &session)
{
    if (key != m_sessionKey)
        return;
    // Must be cleared before schedulePrewarm below; with it still set the inputs would only be put
    // back to wait, with no job left to wake them.
    m_sessionJobRunning = false;
    m_session = session;
    // Moved out of the slot first, because schedulePrewarm empties the slot and may fill it again.
    if (std::optional<Inputs> waiting = std::exchange(m_prewarmAwaitsSession, std::nullopt))
        schedulePrewarm(*waiting);
}

void EditorExport::showTakenCode(const QString &shown, const QString &taken)
{
    if (shown == taken)
        return;
    for (TextArtLayer &layer : m_editor.m_textLayers) {
        if (!layer.bindsLiveSKU)
            continue;
        // A code layer is nothing but the code, so its whole text is replaced. In other layers
        // only the code within the text changes: "Item A-7" becomes "Item A-8".
        if (layer.kind == CanvasLayerKind::skuDecoration)
            layer.text = taken;
        else
            layer.text.replace(shown, taken);
    }
    if (m_editor.m_textArt)
        m_editor.m_textArt->setLayers(m_editor.m_textLayers);
    emit m_editor.textLayersChanged();
}

// Settles the code and copies all inputs here, then renders, stamps, saves and records on a
// worker. A second call while one save runs does nothing.
void EditorExport::save()
{
    AppStateStore *appStore = m_editor.m_store;
    if (!appStore || m_saving)
        return;
    // A layer bound to the live code shows the next code without taking it; the saved photo takes
    // it, so no later photo is given the same one.
    const bool liveCodeLayer = std::any_of(m_editor.m_textLayers.begin(), m_editor.m_textLayers.end(),
                                           [](const TextArtLayer &l) { return l.bindsLiveSKU; });
    // Read before a code is taken below, since that changes what skuDisplayText returns.
    const QString shownCode = skuDisplayText();
    std::optional<AssignedProductCode> code;
    if (m_stampCode || liveCodeLayer) {
        const QString custom = m_customCode.trimmed();
        const auto &assigned = appStore->currentEditingAssignedCode();
        // An assigned code is used again, so saving a photo twice takes one number, unless another
        // code was typed.
        if (assigned && (custom.isEmpty() || custom == assigned->display)) {
            code = assigned;
        } else if (!custom.isEmpty()) {
            // A typed code serves as both raw and display form and takes no number from the
            // sequence.
            code = AssignedProductCode{custom, custom};
        } else {
            code = appStore->consumeNextProductCode();
            // Stays with the photo from now on, even if the save then fails.
            appStore->setCurrentEditingAssignedCode(code);
            m_customCode = code->display;
        }
        if (liveCodeLayer)
            showTakenCode(shownCode, code->display);
    }
    // Code is set whenever stamping is on. With only a live layer it goes into the layer and the
    // record, not into a corner.
    const std::optional<QString> stampedCode = m_stampCode ? std::optional(code->display) : std::nullopt;
    DloHaptics::lightGen().fire();
    m_saving = true;
    // Stops a pre-render under way; one already finished is kept and used below.
    cancelPrewarm();
    emit m_editor.viewChanged();

    Inputs in = inputs();
    // The answer does not matter here: with no known session, fullSizeRender makes its own.
    takeKnownSession(in);
    imagekit::Image prerendered = m_prewarmedExportKey == in.exportKey ? m_prewarmedExportImage : imagekit::Image();
    const bool transparent = in.useBackdrop && in.bgConfig.sourceType == BackdropSourceType::transparentPNG;
    const ShopWatermarkConfig watermark = appStore->shopWatermark();
    const ProductCodeConfig codeConfig = appStore->productCodeConfig();
    // Copied after showTakenCode, so the layers carry the code really taken.
    const QList<TextArtLayer> layers = m_editor.m_textLayers;
    const std::optional<QString> annotationID = appStore->currentEditingAnnotationID();
    const DloLanguage language = appStore->language();
    auto engine = m_editor.m_engine;
    QPointer<EditorExport> self(this);
    QPointer<AppStateStore> store(appStore);
    // The save outlives the editor: it writes to the store alone once the editor is gone.
    m_editor.m_runner->start([=] {
        imagekit::Image image;
        // Nothing may leave a worker: a render or stamp that fails (memory, OpenCV) is a failed save.
        try {
            image = prerendered.isNull() ? fullSizeRender(*engine, in, {}) : prerendered;
            // Stamps and layers go on here in both cases, as the pre-render holds none.
            image = OverlayStamper::renderCombinedOverlays(image, watermark, stampedCode, codeConfig, layers,
                                                           transparent, language);
        } catch (const std::exception &) {
            image = {};
        }
        // A null image gives an outcome without an asset id, which leads to the failure toast.
        const PhotoSaveOutcome outcome = image.isNull() ? PhotoSaveOutcome{} : engine->saveToLibrary(image, transparent);
        const bool hasContent = std::any_of(layers.begin(), layers.end(), [](const TextArtLayer &l) {
            return (l.kind == CanvasLayerKind::logoDecoration && l.customLogoPNGData) || !l.text.trimmed().isEmpty();
        });
        std::optional<QString> recordID = annotationID;
        // The record depends on a finished image and on a code or some layer content, not on the
        // library having accepted the picture.
        if (!image.isNull() && (code || hasContent)) {
            // A photo with a record keeps its id; the first record gets a new one.
            recordID = engine->saveRecord(annotationID.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                          outcome.assetID, code ? code->rawCode : QString(),
                                          code ? code->display : QString(), layers, engine->downscale(image, 480),
                                          in.rawBase.image(), Dlo::rawValue(in.aspect), in.recipe.presetId);
        }
        // Tied to the store and not to the editor, so the toast and record id arrive after the
        // editor has closed.
        BackgroundTask::handBack(store, [=] {
            if (self) {
                self->m_saving = false;
                emit self->m_editor.viewChanged();
            }
            store->setCurrentEditingTextLayers(layers);
            store->setCurrentEditingAnnotationID(recordID);
            store->refreshAnnotationCount();
            const DloLanguage lang = store->language();
            if (outcome.assetID) {
                DloHaptics::notifyGen().fire();
                store->showToast(L10n::t(transparent ? u"editor.savedPngToast"_qs : u"editor.savedToast"_qs, lang));
            } else {
                DloHaptics::lightGen().fire();
                if (outcome.permissionDenied)
                    store->showToast(L10n::t(u"editor.saveDenied"_qs, lang));
                else if (outcome.errorDetail && !outcome.errorDetail->isEmpty())
                    store->showToast(L10n::tf(u"editor.saveFailedDetail"_qs, lang, *outcome.errorDetail));
                else
                    store->showToast(L10n::t(u"editor.saveFailed"_qs, lang));
            }
            // Comes last and after a failed save too, so it means the save is over, not that it
            // worked.
            if (self)
                emit self->m_editor.saveFinished();
        });
    });
}
