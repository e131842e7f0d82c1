/*
 * Turns QML input and store changes into view state, announces it, and lets the render pipeline
 * decide whether its key moved. Edits that may alter the render end in changed(), which emits
 * viewChanged and then refreshes the key; purely visual ones, such as the split, emit viewChanged
 * alone. setStore() wires the store's signals, but their refreshes wait until appear() has adopted
 * the stored placement, text layers and export settings. Spot-clean points are kept as fractions
 * of the card, and photoSpotPoints() maps them to the uncropped photo on request.
 */
#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtLayerOperations.h"

#include "localization/L10n.h"
#include "services/PhotoExporter.h"
#include "ui/DloHaptics.h"
#include "ui/DloWheel.h"

#include <algorithm>
#include <cmath>

namespace {

// Looks in the compiled-in resources, .jpg before .png. A null result means neither could be
// loaded, and sourceImage() relies on that to move on to its next candidate.
QImage sampleAsset(const QString &name)
{
    for (const char *suffix : {".jpg", ".png"}) {
        QImage image(QStringLiteral(":/assets/samples/") + name + QLatin1String(suffix));
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace

PhotoEditorController::PhotoEditorController(QObject *parent)
    : PhotoEditorController(std::make_shared<RealEditorImagingEngine>(), std::make_shared<ThreadPoolTaskRunner>(),
                            parent)
{
}

PhotoEditorController::PhotoEditorController(std::shared_ptr<EditorImagingEngine> engine,
                                             std::shared_ptr<EditorTaskRunner> runner, QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_runner(std::move(runner))
{
    // Each viewChanged rebuilds the mark rows, so a method that touches the points or the mode
    // only has to emit that signal.
    connect(this, &PhotoEditorController::viewChanged, this,
            [this] { m_spotCleanMarks->setRows(spotCleanMarkRows()); });
}

// Running renders and pre-renders finish on their own; their hand-backs find no editor.
PhotoEditorController::~PhotoEditorController()
{
    // The subject network is kept for the photo's looks while the editor is open; once it
    // closes, the memory goes (off the UI thread: a look may hold the network).
    auto engine = m_engine;
    // The job holds its own shared_ptr, which keeps the engine alive after this controller is
    // gone. Both pointers are tested because the second constructor takes whatever it is given.
    if (engine && m_runner)
        m_runner->start([engine] { engine->releaseMaskMemory(); });
}

// Cuts the connections made for the old store by their handles before wiring the new one, so the
// old store no longer drives refreshes here. A null store is accepted and leaves nothing
// connected.
void PhotoEditorController::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    for (const auto &c : std::as_const(m_storeConnections))
        disconnect(c);
    m_storeConnections.clear();
    m_store = store;
    connectStore();
    emit storeChanged();
    emit viewChanged();
}

// Counts only before appear(). Later writes are dropped, so a QML binding cannot pull the user
// away from a tab already tapped. The composite follows the tab: on for backdrop, off for the
// others.
void PhotoEditorController::setInitialTab(EditorBottomTab tab)
{
    if (m_appeared)
        return;
    m_initialTab = tab;
    m_activeTab = tab;
    m_compositeEnabled = tab == EditorBottomTab::backdrop;
    emit viewChanged();
}

void PhotoEditorController::connectStore()
{
    if (!m_store)
        return;
    // Before appear() these changes cause no refresh. Nothing is lost, because appear() ends in
    // changed(), which takes the key from whatever the store holds by then.
    auto keyed = [this] { if (m_appeared) { emit viewChanged(); refreshRenderKey(); } };
    AppStateStore *s = m_store;
    m_storeConnections << connect(s, &AppStateStore::activeRecipeChanged, this, keyed)
                       << connect(s, &AppStateStore::backdropConfigChanged, this, keyed)
                       << connect(s, &AppStateStore::aspectRatioChanged, this, keyed)
                       << connect(s, &AppStateStore::shopWatermarkChanged, this, keyed)
                       << connect(s, &AppStateStore::customBackdropImageChanged, this, keyed)
                       << connect(s, &AppStateStore::productCodeConfigChanged, this, keyed)
                       << connect(s, &AppStateStore::languageChanged, this, keyed)
                       << connect(s, &AppStateStore::currentEditingAssignedCodeChanged, this, keyed)
                       << connect(s, &AppStateStore::currentEditingImageChanged, this, [this] {
                              // Done outside the m_appeared test, since sourceImage() can be asked
                              // for a photo before the editor appears and would otherwise keep its
                              // cached one.
                              m_sourceCacheTag.clear();
                              if (m_appeared) { emit imagesChanged(); refreshRenderKey(); }
                          })
                       << connect(s, &AppStateStore::currentEditingImageIDChanged, this, [this] {
                              if (m_appeared) onImageIDChanged();
                          })
                       << connect(s, &AppStateStore::currentEditingAssetNameChanged, this, [this] {
                              m_sourceCacheTag.clear();
                              if (!m_appeared) return;
                              // The mask session was made for the previous photo, so it goes
                              // before changed() asks for a render. detectedObjectCount() gives 0
                              // until the pipeline has a new session.
                              m_pipeline.setSession(std::nullopt);
                              changed();
                          });
}

// ---- computed members -------------------------------------------------------------------------

QString PhotoEditorController::tabTitle(EditorBottomTab tab) const
{
    const DloLanguage lang = m_store ? m_store->language() : DloLanguage{};
    switch (tab) {
    case EditorBottomTab::autoCrisp: return L10n::t(u"editor.tabAutoCrisp"_qs, lang);
    case EditorBottomTab::clean: return L10n::t(u"editor.tabClean"_qs, lang);
    case EditorBottomTab::backdrop: return L10n::t(u"editor.tabBackdrop"_qs, lang);
    case EditorBottomTab::filters: return L10n::t(u"editor.tabFilters"_qs, lang);
    case EditorBottomTab::textArt: return L10n::t(u"editor.tabTextArt"_qs, lang);
    case EditorBottomTab::logo: return L10n::t(u"editor.tabLogo"_qs, lang);
    }
    return {};
}

QString PhotoEditorController::headerTitle() const
{
    const DloLanguage lang = m_store ? m_store->language() : DloLanguage{};
    if (m_activeTab == EditorBottomTab::textArt)
        return L10n::t(u"editor.textArtTitle"_qs, lang);
    if (m_activeTab == EditorBottomTab::backdrop)
        return L10n::t(u"editor.backdropTitle"_qs, lang);
    return L10n::t(u"editor.cleanCrispTitle"_qs, lang);
}

double PhotoEditorController::panelHeightLimit() const
{
    if (m_activeTab == EditorBottomTab::backdrop)
        return 356;
    if (m_activeTab == EditorBottomTab::textArt)
        return 310;
    return 240;
}

// Caches the photo under a tag of image ID, asset name and the QImage's cacheKey, so new pixels
// under an unchanged ID still miss. A hit returns the same shared photo and with it any engine
// conversion already made. Clearing the tag forces a rebuild, as a built tag holds at least its
// two slashes and cannot equal an empty one.
EditorSourcePhoto PhotoEditorController::sourceImage() const
{
    if (!m_store)
        return {};
    const QImage &current = m_store->currentEditingImage();
    const QString tag = m_store->currentEditingImageID() + u'/' + m_store->currentEditingAssetName() + u'/'
        + QString::number(current.cacheKey());
    if (tag == m_sourceCacheTag)
        return m_sourceCache;
    QImage image = current;
    if (image.isNull())
        image = sampleAsset(m_store->currentEditingAssetName());
    if (image.isNull())
        image = sampleAsset(QStringLiteral("SampleHandbag"));
    m_sourceCache = EditorSourcePhoto(image);
    m_sourceCacheTag = tag;
    return m_sourceCache;
}

bool PhotoEditorController::transparentResult() const
{
    return m_compositeEnabled && m_store
        && m_store->backdropConfig().sourceType == BackdropSourceType::transparentPNG;
}

// Shows the source photo until the pipeline has a rendered image to put in its place.
QImage PhotoEditorController::photoImage() const
{
    if (const imagekit::Image &rendered = m_pipeline.renderedImage(); !rendered.isNull())
        return rendered.bitmap();
    return sourceImage().bitmap();
}

// Prefers the pipeline's own before-picture. Without one, holding the original crops the source to
// the store's aspect, so it has the card's shape; otherwise the uncropped source is returned.
QImage PhotoEditorController::beforeImage() const
{
    if (const imagekit::Image &before = m_pipeline.beforePreview(); !before.isNull())
        return before.bitmap();
    if (m_holdingOriginal && m_store)
        return PhotoExporter::crop(sourceImage().image(), m_store->aspectRatio()).bitmap();
    return sourceImage().bitmap();
}

// All three are needed: without the harmonized cut-out there is nothing to draw live, and outside
// a gesture the rendered photo is enough.
bool PhotoEditorController::showsLiveCutout() const
{
    return m_compositeEnabled && m_placement.interacting() && !m_pipeline.harmonizedCutout().isNull();
}

int PhotoEditorController::detectedObjectCount() const
{
    const std::optional<CutoutMaskSession> &session = m_pipeline.session();
    return session ? int(session->detectedInstances.size()) : 0;
}

// Leaving the mode hides the marks but keeps the points, so they show again when it is switched
// back on.
QVariantList PhotoEditorController::spotCleanMarkRows() const
{
    QVariantList list;
    if (!m_spotCleanMode)
        return list;
    for (const QPointF &p : m_spotCleanPoints)
        list << QVariantMap{{QStringLiteral("fractionX"), p.x()}, {QStringLiteral("fractionY"), p.y()}};
    return list;
}

EditorKeyInputs PhotoEditorController::keyInputs() const
{
    return m_pipeline.keyInputs();
}

// ---- geometry ---------------------------------------------------------------------------------

QSizeF PhotoEditorController::aspectFittedCanvasSize(QSizeF available, DloAspectRatio aspect)
{
    // The floor of 60 keeps the division below valid while the layout still reports a zero size. A
    // 500 x 300 room at 1:1 is wider than the aspect and gives 300 x 300; a 300 x 400 room gives
    // 300 x 300 through the other branch.
    const double w = std::max(available.width(), 60.0);
    const double h = std::max(available.height(), 60.0);
    const double r = ratioValue(aspect);
    if (w / h > r)
        return {std::floor(h * r), std::floor(h)};
    return {std::floor(w), std::floor(w / r)};
}

void PhotoEditorController::wheelCutout(int angleDeltaY)
{
    if (angleDeltaY == 0)
        return;
    m_placement.pinch(DloWheel::scaleFactor(angleDeltaY));
    m_placement.endPinch();
}

QSizeF PhotoEditorController::fittedCard(qreal width, qreal height) const
{
    return aspectFittedCanvasSize({width, height}, m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne);
}

// Undoes the centred crop the card shows. For a 4000 x 3000 photo at 1:1 the crop is 3000 wide and
// starts at 500, so card x 0 becomes 500 / 4000 = 0.125 and x 1 becomes 0.875, while y is
// unchanged.
QPointF PhotoEditorController::cardPointToPhoto(QPointF p, QSizeF photo, DloAspectRatio aspect)
{
    // Avoids dividing by an empty size; the point then stays a card fraction.
    if (photo.width() < 1 || photo.height() < 1)
        return p;
    const double r = ratioValue(aspect);
    const double pr = photo.width() / photo.height();
    // Aspects this close count as uncropped, so rounding in the photo's pixel size does not shift
    // the points.
    if (std::abs(pr - r) <= 0.005)
        return p;
    double cw = photo.width(), ch = photo.height();
    if (pr > r)
        cw = std::floor(photo.height() * r);
    else
        ch = std::floor(photo.width() / r);
    const double ox = std::floor((photo.width() - cw) / 2);
    const double oy = std::floor((photo.height() - ch) / 2);
    return {(ox + p.x() * cw) / photo.width(), (oy + p.y() * ch) / photo.height()};
}

void PhotoEditorController::setCanvasSize(QSizeF size)
{
    if (size == m_canvasSize)
        return;
    m_canvasSize = size;
    emit viewChanged();
}

// ---- life cycle and taps ----------------------------------------------------------------------

void PhotoEditorController::appear()
{
    // Without a store the flag stays unset, so a later call can still run the steps.
    if (m_appeared || !m_store)
        return;
    m_appeared = true;
    m_activeTab = m_initialTab;
    m_store->setEditorTab(m_initialTab);
    if (m_initialTab == EditorBottomTab::backdrop)
        m_compositeEnabled = true;
    m_placement.adoptStored();
    m_textLayers = m_store->currentEditingTextLayers();
    m_export.adoptStored();
    // Opening straight on text art with no stored layers starts with one new layer, so there is
    // something to edit.
    if (m_initialTab == EditorBottomTab::textArt && m_textLayers.isEmpty())
        m_textLayers.append(TextArtLayerOperations::newTextLayer(0, m_store->language()));
    m_lastImageID = m_store->currentEditingImageID();
    emit textLayersChanged();
    emit imagesChanged();
    // Comes last so that the first render key is built from the adopted state and not from the
    // defaults.
    changed();
}

// Entering backdrop turns the composite on, but leaving it does not turn it off. Leaving clean
// ends spot-clean mode and keeps the points.
void PhotoEditorController::tapTab(EditorBottomTab tab)
{
    DloHaptics::selectionGen().fire();
    m_activeTab = tab;
    if (m_store)
        m_store->setEditorTab(tab);
    if (tab == EditorBottomTab::backdrop)
        m_compositeEnabled = true;
    if (tab != EditorBottomTab::clean)
        m_spotCleanMode = false;
    changed();
}

void PhotoEditorController::setCompositeEnabled(bool on)
{
    if (on == m_compositeEnabled)
        return;
    m_compositeEnabled = on;
    changed();
}

void PhotoEditorController::setSpotCleanMode(bool on)
{
    if (on == m_spotCleanMode)
        return;
    m_spotCleanMode = on;
    emit viewChanged();
}

void PhotoEditorController::setHoldingOriginal(bool on)
{
    if (on == m_holdingOriginal)
        return;
    if (on)
        DloHaptics::lightGen().fire();
    m_holdingOriginal = on;
    emit viewChanged();
    // beforeImage() depends on the hold flag, and QML re-reads it on imagesChanged, not on
    // viewChanged.
    emit imagesChanged();
}

void PhotoEditorController::setStampProductCodeOnSave(bool on)
{
    m_export.setStampCode(on);
}

void PhotoEditorController::setEditorCustomCodeText(const QString &text)
{
    m_export.setCustomCode(text);
}

void PhotoEditorController::setTextLayers(const QList<TextArtLayer> &layers)
{
    m_textLayers = layers;
    emit textLayersChanged();
    emit viewChanged();
}

void PhotoEditorController::bindTextArt(TextArtCanvasController *canvas)
{
    if (m_textArt)
        disconnect(m_textArt, nullptr, this, nullptr);
    m_textArt = canvas;
    if (!canvas)
        return;
    // Handed over before layersEdited is connected below, so this first fill cannot come back as
    // an edit.
    canvas->setLayers(m_textLayers);
    if (!m_textLayers.isEmpty()) {
        // The single ID and the set are written together so that both name the last layer.
        canvas->setSelectedLayerID(m_textLayers.last().id);
        canvas->setSelectedLayerIDs({m_textLayers.last().id});
    }
    canvas->setInteractive(m_activeTab == EditorBottomTab::textArt);
    if (m_store)
        canvas->setLanguage(m_store->language());
    connect(canvas, &TextArtCanvasController::layersEdited, this, [this] {
        if (m_textArt) {
            m_textLayers = m_textArt->layers();
            emit textLayersChanged();
            emit viewChanged();
        }
    });
    // With the canvas as context object, Qt drops this connection when the canvas is destroyed.
    // The body reads m_textArt, a QPointer that is null by then.
    connect(this, &PhotoEditorController::viewChanged, canvas, [this] {
        if (m_textArt) {
            m_textArt->setInteractive(m_activeTab == EditorBottomTab::textArt);
            if (m_store)
                m_textArt->setLanguage(m_store->language());
        }
    });
}

// Moves the editor to another photo. It runs from a signal of m_store, which is why the store is
// used unchecked. Each part forgets the old photo before anything is emitted, so bindings that
// re-read on imagesChanged do not find leftovers, and changed() then asks for the new render.
void PhotoEditorController::onImageIDChanged()
{
    const QString id = m_store->currentEditingImageID();
    m_sourceCacheTag.clear();
    m_pipeline.forgetPhoto(id);
    m_export.forgetPhoto();
    m_placement.forgetPhoto();
    m_spotCleanPoints.clear();
    // Same rule as in setInitialTab(): the open tab alone decides, and a composite switched on
    // from another tab does not carry over.
    m_compositeEnabled = m_activeTab == EditorBottomTab::backdrop;
    m_lastImageID = id;
    emit imagesChanged();
    changed();
}

// On a 400-wide card, x 100 gives 0.25, and x 390 gives 0.975, which is held to 0.92. Before the
// card has a width, x is taken as a fraction already.
void PhotoEditorController::dragSplit(qreal x)
{
    const double w = m_canvasSize.width();
    m_splitRatio = clampSplit(w > 1 ? x / w : x);
    emit viewChanged();
}

// Stores the tap as a card fraction, so it stays in place when the card is resized: 200 on a
// 400-wide card is 0.5. Taps beyond the edge are pulled onto it, and repeated taps on one spot are
// all kept.
void PhotoEditorController::tapSpotClean(qreal x, qreal y)
{
    const double w = m_canvasSize.width(), h = m_canvasSize.height();
    const double nx = std::clamp(w > 1 ? x / w : x, 0.0, 1.0);
    const double ny = std::clamp(h > 1 ? y / h : y, 0.0, 1.0);
    m_spotCleanPoints.append({nx, ny});
    DloHaptics::lightGen().fire();
    changed();
}

// The mapping uses the aspect at the time of the call, so one stored point can land elsewhere on
// the photo after the aspect changes.
QList<QPointF> PhotoEditorController::photoSpotPoints(QSizeF photoSize) const
{
    QList<QPointF> points;
    const DloAspectRatio aspect = m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne;
    for (const QPointF &p : m_spotCleanPoints)
        points << cardPointToPhoto(p, photoSize, aspect);
    return points;
}

BackdropSourceType PhotoEditorController::backdropSource() const
{
    return m_store ? m_store->backdropConfig().sourceType : BackdropSourceType::studioPodium;
}

bool PhotoEditorController::snapToCenter() const
{
    return !m_store || m_store->backdropConfig().snapToCenter;
}

void PhotoEditorController::chooseBackdropSource(BackdropSourceType type)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    BackdropCompositeConfig b = m_store->backdropConfig();
    b.sourceType = type;
    // The store's change signal may already refresh the key here, with the composite still off.
    // changed() below takes the key again once it is on.
    m_store->setBackdropConfig(b);
    m_compositeEnabled = true;
    changed();
}
