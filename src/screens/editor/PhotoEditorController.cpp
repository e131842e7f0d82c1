#include "screens/editor/PhotoEditorController.h"
#include "screens/textart/TextArtLayerOperations.h"

#include "data/FilterPresetCatalog.h"
#include "localization/L10n.h"
#include "platform/PhotoPicker.h"
#include "services/ImageHelpers.h"
#include "services/OverlayStamper.h"
#include "services/PhotoExporter.h"
#include "services/ProductCodeFormatter.h"
#include "services/ShopLogoImport.h"
#include "ui/DloHaptics.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

QImage sampleAsset(const QString &name)
{
    for (const char *suffix : {".jpg", ".png"}) {
        QImage image(QStringLiteral(":/assets/samples/") + name + QLatin1String(suffix));
        if (!image.isNull())
            return image;
    }
    return {};
}

bool isCancelled(const std::shared_ptr<std::atomic_bool> &token)
{
    return token->load();
}

void postToUi(QObject *context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace

struct PhotoEditorController::RenderSnapshot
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
    std::shared_future<std::optional<CutoutMaskSession>> maskJob;
    imagekit::Image trimmed;
    imagekit::Image matched;
    imagekit::Image backdropImage;
    std::optional<StudioSubject> studio;
    QString exportKey;
    QString cutoutKey;
    QString backdropKey;
};

struct PhotoEditorController::RenderResult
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

struct PhotoEditorController::ExportInputs
{
    QString exportKey;
    QString imageID;
    EditorSourcePhoto rawBase;
    bool useBackdrop = false;
    DloRecipe recipe;
    QList<QPointF> spots;
    BackdropCompositeConfig bgConfig;
    imagekit::Image customBg;
    DloAspectRatio aspect = DloAspectRatio::oneToOne;
    std::optional<QSet<int>> selection;
    imagekit::Image protectionMask;
};

PhotoEditorController::PhotoEditorController(QObject *parent)
    : PhotoEditorController(std::make_shared<RealEditorImagingEngine>(), std::make_shared<ThreadPoolTaskRunner>(),
                            parent)
{
}

PhotoEditorController::PhotoEditorController(std::shared_ptr<EditorImagingEngine> engine,
                                             std::shared_ptr<EditorTaskRunner> runner, QObject *parent)
    : QObject(parent), m_engine(std::move(engine)), m_runner(std::move(runner)),
      m_renderToken(std::make_shared<std::atomic_bool>(false)),
      m_prewarmToken(std::make_shared<std::atomic_bool>(false))
{
}

// Running renders and pre-renders finish on their own; their hand-backs find no editor.
PhotoEditorController::~PhotoEditorController() = default;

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
                              m_sourceCacheTag.clear();
                              if (m_appeared) { emit imagesChanged(); refreshRenderKey(); }
                          })
                       << connect(s, &AppStateStore::currentEditingImageIDChanged, this, [this] {
                              if (m_appeared) onImageIDChanged();
                          })
                       << connect(s, &AppStateStore::currentEditingAssetNameChanged, this, [this] {
                              m_sourceCacheTag.clear();
                              if (!m_appeared) return;
                              m_session.reset();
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

QString PhotoEditorController::activeEditorSKUDisplayText() const
{
    const QString custom = m_customCode.trimmed();
    if (!custom.isEmpty())
        return custom;
    if (!m_store)
        return {};
    if (const auto &assigned = m_store->currentEditingAssignedCode())
        return assigned->display;
    const ProductCodeConfig &config = m_store->productCodeConfig();
    return ProductCodeFormatter::preview(config).display;
}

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

QImage PhotoEditorController::photoImage() const
{
    if (!m_renderedImage.isNull())
        return m_renderedImage.bitmap();
    return sourceImage().bitmap();
}

QImage PhotoEditorController::beforeImage() const
{
    if (!m_beforePreviewImage.isNull())
        return m_beforePreviewImage.bitmap();
    if (m_holdingOriginal && m_store)
        return PhotoExporter::crop(sourceImage().image(), m_store->aspectRatio()).bitmap();
    return sourceImage().bitmap();
}

bool PhotoEditorController::showsLiveCutout() const
{
    return m_compositeEnabled && m_interactingCutout && !m_cachedHarmonizedCutout.isNull();
}

int PhotoEditorController::detectedObjectCount() const
{
    return m_session ? int(m_session->detectedInstances.size()) : 0;
}

QVariantList PhotoEditorController::spotCleanPointList() const
{
    QVariantList list;
    for (const QPointF &p : m_spotCleanPoints)
        list << QVariant::fromValue(p);
    return list;
}

QImage PhotoEditorController::cornerStamps() const
{
    if (!m_store || m_canvasSize.width() <= 16 || m_canvasSize.height() <= 16)
        return {};
    const bool logoLayer = std::any_of(m_textLayers.begin(), m_textLayers.end(),
                                       [](const TextArtLayer &l) { return l.kind == CanvasLayerKind::logoDecoration; });
    const bool skuLayer = std::any_of(m_textLayers.begin(), m_textLayers.end(),
                                      [](const TextArtLayer &l) { return l.kind == CanvasLayerKind::skuDecoration; });
    std::optional<ShopWatermarkConfig> watermark;
    if (m_store->shopWatermark().enabled && !logoLayer)
        watermark = m_store->shopWatermark();
    std::optional<QString> code;
    if (m_stampCode && !skuLayer)
        code = activeEditorSKUDisplayText();
    const auto image = OverlayStamper::renderCornerStampsOverlay(m_canvasSize, watermark, code,
                                                                 m_store->productCodeConfig(), 2, m_store->language());
    return image ? image->bitmap() : QImage();
}

// ---- geometry ---------------------------------------------------------------------------------

QSizeF PhotoEditorController::aspectFittedCanvasSize(QSizeF available, DloAspectRatio aspect)
{
    const double w = std::max(available.width(), 60.0);
    const double h = std::max(available.height(), 60.0);
    const double r = ratioValue(aspect);
    if (w / h > r)
        return {std::floor(h * r), std::floor(h)};
    return {std::floor(w), std::floor(w / r)};
}

QSizeF PhotoEditorController::fittedCard(qreal width, qreal height) const
{
    return aspectFittedCanvasSize({width, height}, m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne);
}

QPointF PhotoEditorController::cardPointToPhoto(QPointF p, QSizeF photo, DloAspectRatio aspect)
{
    if (photo.width() < 1 || photo.height() < 1)
        return p;
    const double r = ratioValue(aspect);
    const double pr = photo.width() / photo.height();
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

QRectF PhotoEditorController::liveCutoutPlacement(QSizeF card, QSizeF cutout, QPointF offset, double scale,
                                                 bool transparent)
{
    const double W = card.width(), H = card.height();
    const double boxW = 0.68 * W, boxH = 0.66 * H;
    double a = cutout.height() >= 1 ? cutout.width() / cutout.height() : cutout.width();
    a = std::max(a, 0.1);
    QSizeF size = a < boxW / boxH ? QSizeF(boxH * a, boxH) : QSizeF(boxW, boxW / a);
    const double s = std::clamp(scale, 0.6, 1.45);
    size *= s;
    const double dx = std::clamp(offset.x(), -0.35, 0.35) * W;
    const double dy = std::clamp(offset.y(), -0.35, 0.35) * H;
    const double cx = W / 2 + dx;
    const double cy = transparent ? H / 2 + dy : 0.785 * H + dy - size.height() / 2;
    return {cx - size.width() / 2, cy - size.height() / 2, size.width(), size.height()};
}

QRectF PhotoEditorController::liveCutoutRect() const
{
    return liveCutoutPlacement(m_canvasSize, QSizeF(m_cachedHarmonizedCutout.width(), m_cachedHarmonizedCutout.height()),
                               m_liveOffset, m_liveScale, transparentResult());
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
    if (m_appeared || !m_store)
        return;
    m_appeared = true;
    m_activeTab = m_initialTab;
    m_store->setEditorTab(m_initialTab);
    if (m_initialTab == EditorBottomTab::backdrop)
        m_compositeEnabled = true;
    const BackdropCompositeConfig &b = m_store->backdropConfig();
    m_liveOffset = {b.subjectOffsetX, b.subjectOffsetY};
    m_liveScale = b.subjectScale;
    m_dragStartOffset = m_liveOffset;
    m_pinchStartScale = m_liveScale;
    m_textLayers = m_store->currentEditingTextLayers();
    if (const auto &assigned = m_store->currentEditingAssignedCode()) {
        m_stampCode = true;
        m_customCode = assigned->display;
    } else {
        m_stampCode = m_store->cameraCodeStampEnabled();
        m_customCode.clear();
    }
    if (m_initialTab == EditorBottomTab::textArt && m_textLayers.isEmpty())
        m_textLayers.append(TextArtLayerOperations::newTextLayer(0, m_store->language()));
    m_lastImageID = m_store->currentEditingImageID();
    emit textLayersChanged();
    emit imagesChanged();
    changed();
}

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
    emit imagesChanged();
}

void PhotoEditorController::setStampProductCodeOnSave(bool on)
{
    if (on == m_stampCode)
        return;
    m_stampCode = on;
    emit viewChanged();
}

void PhotoEditorController::setEditorCustomCodeText(const QString &text)
{
    if (text == m_customCode)
        return;
    m_customCode = text;
    emit viewChanged();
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
    canvas->setLayers(m_textLayers);
    if (!m_textLayers.isEmpty()) {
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
    connect(this, &PhotoEditorController::viewChanged, canvas, [this] {
        if (m_textArt) {
            m_textArt->setInteractive(m_activeTab == EditorBottomTab::textArt);
            if (m_store)
                m_textArt->setLanguage(m_store->language());
        }
    });
}

void PhotoEditorController::onImageIDChanged()
{
    const QString id = m_store->currentEditingImageID();
    m_sourceCacheTag.clear();
    m_session.reset();
    if (id != m_cachedPreviewBaseID) {
        m_cachedPreviewBase = {};
        m_cachedPreviewBaseID.clear();
        m_beforePreviewImage = {};
    }
    m_cachedProtectionMask = {};
    m_cachedProtectionMaskID.clear();
    m_prewarmedExportKey.clear();
    m_prewarmedExportImage = {};
    m_cachedTrimmedCutout = {};
    m_cachedHarmonizedCutout = {};
    m_cachedCutoutFingerprint.clear();
    m_cachedStudio.reset();
    m_cachedBackdropPreview = {};
    m_cachedBackdropFingerprint.clear();
    m_interactingCutout = false;
    m_liveOffset = {};
    m_liveScale = 1;
    m_spotCleanPoints.clear();
    m_dragStartOffset = {};
    m_pinchStartScale = 1;
    m_compositeEnabled = m_activeTab == EditorBottomTab::backdrop;
    m_extractingMask = false;
    m_lastImageID = id;
    emit imagesChanged();
    changed();
}

void PhotoEditorController::dragSplit(qreal x)
{
    const double w = m_canvasSize.width();
    m_splitRatio = clampSplit(w > 1 ? x / w : x);
    emit viewChanged();
}

void PhotoEditorController::tapSpotClean(qreal x, qreal y)
{
    const double w = m_canvasSize.width(), h = m_canvasSize.height();
    const double nx = std::clamp(w > 1 ? x / w : x, 0.0, 1.0);
    const double ny = std::clamp(h > 1 ? y / h : y, 0.0, 1.0);
    m_spotCleanPoints.append({nx, ny});
    DloHaptics::lightGen().fire();
    changed();
}

QList<QPointF> PhotoEditorController::photoSpotPoints(QSizeF photoSize) const
{
    QList<QPointF> points;
    const DloAspectRatio aspect = m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne;
    for (const QPointF &p : m_spotCleanPoints)
        points << cardPointToPhoto(p, photoSize, aspect);
    return points;
}

// ---- cut-out gestures -------------------------------------------------------------------------

void PhotoEditorController::dragCutout(qreal tx, qreal ty)
{
    if (!m_store)
        return;
    const BackdropCompositeConfig &b = m_store->backdropConfig();
    if (!m_interactingCutout) {
        m_dragStartOffset = {b.subjectOffsetX, b.subjectOffsetY};
        m_liveScale = b.subjectScale;
        m_interactingCutout = true;
    }
    const double w = std::max(m_canvasSize.width(), 1.0), h = std::max(m_canvasSize.height(), 1.0);
    double x = std::clamp(tx / w + m_dragStartOffset.x(), -0.35, 0.35);
    double y = std::clamp(ty / h + m_dragStartOffset.y(), -0.35, 0.35);
    if (b.snapToCenter) {
        m_snappedX = std::abs(x) < 0.03;
        if (m_snappedX)
            x = 0;
        m_snappedY = std::abs(y) < 0.03;
        if (m_snappedY)
            y = 0;
    }
    m_liveOffset = {x, y};
    emit viewChanged();
}

void PhotoEditorController::endDragCutout()
{
    if (!m_store)
        return;
    m_dragStartOffset = m_liveOffset;
    BackdropCompositeConfig b = m_store->backdropConfig();
    b.subjectOffsetX = m_liveOffset.x();
    m_store->setBackdropConfig(b);
    b = m_store->backdropConfig();
    b.subjectOffsetY = m_liveOffset.y();
    m_store->setBackdropConfig(b);
    if (m_cachedHarmonizedCutout.isNull())
        m_interactingCutout = false;
    changed();
}

void PhotoEditorController::pinchCutout(qreal m)
{
    if (!m_store)
        return;
    const BackdropCompositeConfig &b = m_store->backdropConfig();
    if (!m_interactingCutout) {
        m_liveOffset = {b.subjectOffsetX, b.subjectOffsetY};
        m_pinchStartScale = b.subjectScale;
        m_interactingCutout = true;
    }
    m_liveScale = std::clamp(m * m_pinchStartScale, 0.6, 1.45);
    emit viewChanged();
}

void PhotoEditorController::endPinchCutout()
{
    if (!m_store)
        return;
    m_pinchStartScale = m_liveScale;
    BackdropCompositeConfig b = m_store->backdropConfig();
    b.subjectScale = m_liveScale;
    m_store->setBackdropConfig(b);
    if (m_cachedHarmonizedCutout.isNull())
        m_interactingCutout = false;
    changed();
}

void PhotoEditorController::tapCutout(qreal x, qreal y)
{
    if (!m_session || m_session->detectedInstances.size() < 2 || !m_store)
        return;
    // The tap is on the composite: undo the subject's placement to find the point in the photo.
    const QRectF bounds = m_session->opaqueBoundsNormalized;
    QPointF point(std::clamp(x / std::max(m_canvasSize.width(), 1.0), 0.0, 1.0),
                  std::clamp(y / std::max(m_canvasSize.height(), 1.0), 0.0, 1.0));
    if (m_compositeEnabled && bounds.width() > 0 && bounds.height() > 0) {
        const QSizeF srcSize = m_session->sourceSize;
        const QSizeF cutSize(bounds.width() * srcSize.width(), bounds.height() * srcSize.height());
        const BackdropCompositeConfig &b = m_store->backdropConfig();
        const QRectF placed = liveCutoutPlacement(m_canvasSize, cutSize, {b.subjectOffsetX, b.subjectOffsetY},
                                                  b.subjectScale, transparentResult());
        if (placed.width() <= 0 || placed.height() <= 0 || !placed.contains(QPointF(x, y)))
            return;
        const double fx = (x - placed.x()) / placed.width();
        const double fy = (y - placed.y()) / placed.height();
        point = {bounds.x() + fx * bounds.width(), bounds.y() + fy * bounds.height()};
    } else {
        point = cardPointToPhoto(point, sourceImage().pointSize(), m_store->aspectRatio());
    }
    const CutoutMaskSession session = *m_session;
    const EditorSourcePhoto source = sourceImage();
    const QString imageID = m_store->currentEditingImageID();
    const int generation = ++m_toggleGeneration;
    auto engine = m_engine;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, session, source, point, imageID, generation, self] {
        auto result = engine->toggleInstance(point, session, source.image());
        if (!result || !self)
            return;
        postToUi(self.data(), [self, result, imageID, generation] {
            if (!self || !self->m_store || self->m_store->currentEditingImageID() != imageID
                || generation != self->m_toggleGeneration)
                return;
            DloHaptics::selectionGen().fire();
            self->m_session = result;
            self->changed();
        });
    });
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
    m_store->setBackdropConfig(b);
    m_compositeEnabled = true;
    changed();
}

void PhotoEditorController::toggleSnap()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    BackdropCompositeConfig b = m_store->backdropConfig();
    b.snapToCenter = !b.snapToCenter;
    m_store->setBackdropConfig(b);
    emit viewChanged();
}

void PhotoEditorController::resetCutoutPosition()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    BackdropCompositeConfig b = m_store->backdropConfig();
    b.subjectOffsetX = 0;
    m_store->setBackdropConfig(b);
    b = m_store->backdropConfig();
    b.subjectOffsetY = 0;
    m_store->setBackdropConfig(b);
    b = m_store->backdropConfig();
    b.subjectScale = 1;
    m_store->setBackdropConfig(b);
    m_liveOffset = {};
    m_liveScale = 1;
    m_dragStartOffset = {};
    m_pinchStartScale = 1;
    m_interactingCutout = false;
    m_snappedX = true;
    m_snappedY = true;
    changed();
}

// ---- keys and rendering -----------------------------------------------------------------------

EditorKeyInputs PhotoEditorController::keyInputs() const
{
    EditorKeyInputs in;
    in.compositeEnabled = m_compositeEnabled;
    in.spotCleanCount = int(m_spotCleanPoints.size());
    in.activeTab = m_activeTab;
    in.customBackdropGeneration = m_customBackdropGeneration;
    if (m_session)
        in.selectedInstances = m_session->selectedInstances;
    if (m_store) {
        in.imageID = m_store->currentEditingImageID();
        in.assetName = m_store->currentEditingAssetName();
        in.recipe = m_store->activeRecipe();
        in.backdrop = m_store->backdropConfig();
        in.aspect = m_store->aspectRatio();
        in.customBackdropPresent = !m_store->customBackdropImage().isNull();
        in.watermark = m_store->shopWatermark();
    }
    return in;
}

void PhotoEditorController::refreshRenderKey()
{
    if (!m_appeared || !m_store)
        return;
    const QString key = renderKey();
    if (key == m_lastRenderKey)
        return;
    m_lastRenderKey = key;
    scheduleRender();
}

void PhotoEditorController::cancel(Token &token)
{
    token->store(true);
    token = std::make_shared<std::atomic_bool>(false);
}

void PhotoEditorController::startMaskJob(const QString &imageID, const EditorSourcePhoto &source)
{
    if (m_maskJobImageID == imageID && m_maskJob.valid())
        return;
    auto promise = std::make_shared<std::promise<std::optional<CutoutMaskSession>>>();
    m_maskJob = promise->get_future().share();
    m_maskJobImageID = imageID;
    m_extractingMask = true;
    emit viewChanged();
    auto engine = m_engine;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, promise, source, imageID, self] {
        auto session = engine->createMaskSession(source.image(), true, std::nullopt);
        promise->set_value(session);
        if (!self)
            return;
        postToUi(self.data(), [self, imageID, session] {
            if (!self || self->m_maskJobImageID != imageID)
                return;
            self->m_extractingMask = false;
            if (self->m_store && self->m_store->currentEditingImageID() == imageID && !self->m_session && session) {
                self->m_session = session;
                self->changed();
                return;
            }
            emit self->viewChanged();
        });
    });
}

void PhotoEditorController::scheduleRender()
{
    cancel(m_renderToken);
    cancel(m_prewarmToken);
    const EditorKeyInputs in = keyInputs();
    RenderSnapshot snap;
    snap.source = sourceImage();
    snap.imageID = in.imageID;
    if (m_cachedPreviewBaseID == in.imageID)
        snap.reusedBase = m_cachedPreviewBase;
    if (m_cachedProtectionMaskID == in.imageID)
        snap.reusedMask = m_cachedProtectionMask;
    snap.composite = m_compositeEnabled;
    snap.recipe = in.recipe;
    snap.spots = photoSpotPoints(snap.source.pointSize());
    snap.backdrop = in.backdrop;
    snap.customBackdrop = imagekit::Image(m_store->customBackdropImage());
    snap.aspect = in.aspect;
    snap.session = m_session;
    snap.exportKey = EditorRenderKeys::baseExportKey(in);
    snap.cutoutKey = EditorRenderKeys::cutoutSubjectFingerprint(in);
    snap.backdropKey = EditorRenderKeys::backdropLayerFingerprint(in);
    if (m_cachedCutoutFingerprint == snap.cutoutKey) {
        snap.trimmed = m_cachedTrimmedCutout;
        snap.matched = m_cachedHarmonizedCutout;
        snap.studio = m_cachedStudio;
    }
    if (m_cachedBackdropFingerprint == snap.backdropKey)
        snap.backdropImage = m_cachedBackdropPreview;
    if (snap.composite && !snap.session) {
        startMaskJob(snap.imageID, snap.source);
        snap.maskJob = m_maskJob;
    }
    Token token = m_renderToken;
    auto engine = m_engine;
    auto runner = m_runner;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, runner, snap, token, self] {
        RenderResult result = runRender(*engine, *runner, snap, token, self);
        if (!result.complete || isCancelled(token) || !self)
            return;
        postToUi(self.data(), [self, token, result] {
            if (self)
                self->handBack(token, result);
        });
    });
}

PhotoEditorController::RenderResult PhotoEditorController::runRender(EditorImagingEngine &engine,
                                                                     EditorTaskRunner &runner,
                                                                     const RenderSnapshot &snap, const Token &token,
                                                                     QPointer<PhotoEditorController> editor)
{
    RenderResult out;
    out.imageID = snap.imageID;
    out.exportKey = snap.exportKey;
    out.cutoutKey = snap.cutoutKey;
    out.backdropKey = snap.backdropKey;
    runner.sleepFor(kRenderSettleMs, *token);
    if (isCancelled(token))
        return out;

    imagekit::Image base = snap.reusedBase;
    if (base.isNull()) {
        base = engine.downscale(snap.source.image(), kPreviewBaseEdge);
        if (editor) {
            const QString id = snap.imageID;
            postToUi(editor.data(), [editor, base, id] {
                if (!editor || !editor->m_store || editor->m_store->currentEditingImageID() != id)
                    return;
                editor->m_cachedPreviewBase = base;
                editor->m_cachedPreviewBaseID = id;
                editor->m_beforePreviewImage = base;
                emit editor->imagesChanged();
            });
        }
    }
    if (isCancelled(token))
        return out;

    auto grade = [&](const imagekit::Image &input, const imagekit::Image &mask) {
        const imagekit::Image upright = ImageHelpers::normalizeOrientation(input);
        std::optional<imagekit::Image> graded = engine.gradePreview(upright, snap.recipe, mask);
        if (!graded)
            return upright;
        return snap.spots.isEmpty() ? *graded : engine.heal(*graded, snap.spots);
    };

    if (snap.composite) {
        std::optional<CutoutMaskSession> session = snap.session;
        if (!session && snap.maskJob.valid())
            session = snap.maskJob.get();
        if (isCancelled(token))
            return out;
        const QSize canvas = ProductCutoutCompositor::compositeCanvasSize(kPreviewCanvasLong, snap.aspect);
        imagekit::Image trimmed = snap.trimmed, matched = snap.matched, backdrop = snap.backdropImage;
        std::optional<StudioSubject> studio = snap.studio;
        const bool transparent = snap.backdrop.sourceType == BackdropSourceType::transparentPNG;
        auto drawBackdrop = [&](double *warmth) {
            imagekit::Image image;
            double w = 0;
            switch (snap.backdrop.sourceType) {
            case BackdropSourceType::pureWhite:
                image = engine.renderBackdrop(QStringLiteral("studio_pure_white"), canvas);
                break;
            case BackdropSourceType::customPhoto:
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
        if (!trimmed.isNull() && !matched.isNull()) {
            if (backdrop.isNull())
                backdrop = drawBackdrop(nullptr);
        } else {
            studio.reset();
            const imagekit::Image mask = session ? imagekit::Image(session->rawMaskCG) : imagekit::Image();
            const imagekit::Image graded = grade(base, mask);
            const CutoutMaskSession *sp = session ? &*session : nullptr;
            trimmed = engine.trimCutout(
                engine.extractCutout(graded, snap.backdrop.edgeShrink, snap.backdrop.edgeFeather, sp), sp);
            double warmth = 0;
            backdrop = drawBackdrop(&warmth);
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
        out.protectionMask = snap.reusedMask;
    } else {
        imagekit::Image mask = snap.reusedMask;
        if (mask.isNull()
            && (snap.recipe.shadowErase > 4 || (snap.recipe.autoCrispEnabled && snap.recipe.backdropBright > 40)))
            mask = engine.fastProtectionMask(base, 512);
        if (isCancelled(token))
            return out;
        out.preview = engine.crop(grade(base, mask), snap.aspect);
        out.protectionMask = mask;
        out.usedSession = snap.session;
        out.trimmed = snap.trimmed;
        out.matched = snap.matched;
        out.backdropImage = snap.backdropImage;
        out.studio = snap.studio;
    }
    out.before = engine.crop(base, snap.aspect);
    out.complete = !isCancelled(token);
    return out;
}

void PhotoEditorController::handBack(const Token &token, const RenderResult &r)
{
    // A render of an earlier photo, or one a newer render replaced, stores nothing.
    if (isCancelled(token) || !m_store || m_store->currentEditingImageID() != r.imageID)
        return;
    if (r.usedSession && !m_session)
        m_session = r.usedSession;
    if (!r.protectionMask.isNull() && m_cachedProtectionMaskID != r.imageID) {
        m_cachedProtectionMask = r.protectionMask;
        m_cachedProtectionMaskID = r.imageID;
    }
    if (!r.trimmed.isNull() && !r.matched.isNull()) {
        m_cachedTrimmedCutout = r.trimmed;
        m_cachedHarmonizedCutout = r.matched;
        m_cachedCutoutFingerprint = r.cutoutKey;
        m_cachedStudio = r.studio;
    }
    if (!r.backdropImage.isNull()) {
        m_cachedBackdropPreview = r.backdropImage;
        m_cachedBackdropFingerprint = r.backdropKey;
    }
    m_beforePreviewImage = r.before;
    m_renderedImage = r.preview;
    m_interactingCutout = false;
    emit imagesChanged();
    emit viewChanged();
    emit renderHandedBack();
    if (!(m_prewarmedExportKey == r.exportKey && !m_prewarmedExportImage.isNull())) {
        ExportInputs in = exportInputs();
        in.exportKey = r.exportKey;
        in.imageID = r.imageID;
        if (r.usedSession)
            in.selection = r.usedSession->selectedInstances;
        in.protectionMask = r.protectionMask;
        scheduleExportPrewarm(in);
    }
    // A session stored just now changes the keys (its selection); the next render reuses the rest.
    refreshRenderKey();
}

PhotoEditorController::ExportInputs PhotoEditorController::exportInputs() const
{
    ExportInputs in;
    in.exportKey = baseExportKey();
    in.imageID = m_store->currentEditingImageID();
    in.rawBase = sourceImage();
    in.useBackdrop = m_compositeEnabled;
    in.recipe = m_store->activeRecipe();
    in.bgConfig = m_store->backdropConfig();
    in.customBg = imagekit::Image(m_store->customBackdropImage());
    in.aspect = m_store->aspectRatio();
    if (m_session)
        in.selection = m_session->selectedInstances;
    if (m_cachedProtectionMaskID == in.imageID)
        in.protectionMask = m_cachedProtectionMask;
    in.spots = photoSpotPoints(in.rawBase.pointSize());
    return in;
}

imagekit::Image PhotoEditorController::fullSizeRender(EditorImagingEngine &engine, const ExportInputs &in,
                                                      const Token &token)
{
    const imagekit::Image reduced = engine.downscale(in.rawBase.image(), kExportBaseEdge);
    if (token && isCancelled(token))
        return {};
    if (in.useBackdrop) {
        // The export's own session at export size, with the preview's subject selection.
        std::optional<CutoutMaskSession> session = engine.createMaskSession(reduced, false, in.selection);
        const imagekit::Image mask = session ? imagekit::Image(session->rawMaskCG) : in.protectionMask;
        imagekit::Image graded = engine.renderGradedStill(reduced, in.recipe, mask);
        if (!in.spots.isEmpty())
            graded = engine.heal(graded, in.spots);
        const StudioSubject studio = engine.prepareStudio(graded, {}, session ? &*session : nullptr, in.bgConfig,
                                                          in.customBg, ProductCutoutCompositor::compositeCanvasSize(kExportCanvasLong, in.aspect),
                                                          {}, {});
        return engine.composite(studio, in.bgConfig);
    }
    imagekit::Image graded = engine.renderGradedStill(reduced, in.recipe, in.protectionMask);
    if (!in.spots.isEmpty())
        graded = engine.heal(graded, in.spots);
    return engine.crop(graded, in.aspect);
}

void PhotoEditorController::scheduleExportPrewarm(const ExportInputs &inputs)
{
    cancel(m_prewarmToken);
    Token token = m_prewarmToken;
    auto engine = m_engine;
    auto runner = m_runner;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, runner, inputs, token, self] {
        runner->sleepFor(kPrewarmSettleMs, *token);
        if (isCancelled(token))
            return;
        const imagekit::Image image = fullSizeRender(*engine, inputs, token);
        if (isCancelled(token) || image.isNull() || !self)
            return;
        postToUi(self.data(), [self, token, inputs, image] {
            if (!self || isCancelled(token) || !self->m_store
                || self->m_store->currentEditingImageID() != inputs.imageID)
                return;
            self->m_prewarmedExportKey = inputs.exportKey;
            self->m_prewarmedExportImage = image;
        });
    });
}

// ---- save -------------------------------------------------------------------------------------

void PhotoEditorController::saveEditedPhoto()
{
    if (!m_store || m_saving)
        return;
    std::optional<AssignedProductCode> code;
    if (m_stampCode) {
        const QString custom = m_customCode.trimmed();
        const auto &assigned = m_store->currentEditingAssignedCode();
        if (assigned && (custom.isEmpty() || custom == assigned->display)) {
            code = assigned;
        } else if (!custom.isEmpty()) {
            code = AssignedProductCode{custom, custom};
        } else {
            code = m_store->consumeNextProductCode();
            m_store->setCurrentEditingAssignedCode(code);
            m_customCode = code->display;
        }
    }
    DloHaptics::lightGen().fire();
    m_saving = true;
    cancel(m_prewarmToken);
    emit viewChanged();

    ExportInputs in = exportInputs();
    imagekit::Image prerendered = m_prewarmedExportKey == in.exportKey ? m_prewarmedExportImage : imagekit::Image();
    const bool transparent = in.useBackdrop && in.bgConfig.sourceType == BackdropSourceType::transparentPNG;
    const ShopWatermarkConfig watermark = m_store->shopWatermark();
    const ProductCodeConfig codeConfig = m_store->productCodeConfig();
    const QList<TextArtLayer> layers = m_textLayers;
    const std::optional<QString> annotationID = m_store->currentEditingAnnotationID();
    const DloLanguage language = m_store->language();
    auto engine = m_engine;
    QPointer<PhotoEditorController> self(this);
    QPointer<AppStateStore> store(m_store);
    // The save outlives the editor: it writes to the store alone once the editor is gone.
    m_runner->start([=] {
        imagekit::Image image;
        // Nothing may leave a worker: a render or stamp that fails (memory, OpenCV) is a failed save.
        try {
            image = prerendered.isNull() ? fullSizeRender(*engine, in, {}) : prerendered;
            image = OverlayStamper::renderCombinedOverlays(image, watermark, code ? std::optional(code->display)
                                                                                 : std::nullopt,
                                                           codeConfig, layers, transparent, language);
        } catch (const std::exception &) {
            image = {};
        }
        const PhotoSaveOutcome outcome = image.isNull() ? PhotoSaveOutcome{} : engine->saveToLibrary(image, transparent);
        const bool hasContent = std::any_of(layers.begin(), layers.end(), [](const TextArtLayer &l) {
            return (l.kind == CanvasLayerKind::logoDecoration && l.customLogoPNGData) || !l.text.trimmed().isEmpty();
        });
        std::optional<QString> recordID = annotationID;
        if (!image.isNull() && (code || hasContent)) {
            recordID = engine->saveRecord(annotationID.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)),
                                          outcome.assetID, code ? code->rawCode : QString(),
                                          code ? code->display : QString(), layers, engine->downscale(image, 480),
                                          in.rawBase.image(), Dlo::rawValue(in.aspect), in.recipe.presetId);
        }
        QObject *context = store ? static_cast<QObject *>(store.data()) : nullptr;
        if (!context)
            return;
        postToUi(context, [=] {
            if (self) {
                self->m_saving = false;
                emit self->viewChanged();
            }
            if (!store)
                return;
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
            if (self)
                emit self->saveFinished();
        });
    });
}

// ---- pickers ----------------------------------------------------------------------------------

void PhotoEditorController::pickSourcePhoto()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadSourcePhotoData(picks.first().data);
    });
}

void PhotoEditorController::pickBackdropPhoto()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadBackdropPhotoData(picks.first().data);
    });
}

void PhotoEditorController::pickLogo()
{
    PhotoPicker::current().pick({PickerFilter::Images, 1}, this, [this](const QList<PickedMedia> &picks) {
        if (!picks.isEmpty())
            loadLogoData(picks.first().data, picks.first().displayName);
    });
}

void PhotoEditorController::loadSourcePhotoData(const QByteArray &data)
{
    m_loadingPickedPhoto = true;
    const int generation = ++m_pickerLoadGeneration;
    emit viewChanged();
    auto engine = m_engine;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, data, generation, self] {
        std::optional<imagekit::Image> preview, full;
        if (!data.isEmpty()) {
            preview = engine->decodeDownsampled(data, kPreviewBaseEdge);
            full = engine->decodeDownsampled(data, kExportBaseEdge);
        }
        if (!self)
            return;
        postToUi(self.data(), [self, generation, preview, full] {
            if (!self || generation != self->m_pickerLoadGeneration)
                return;
            self->m_loadingPickedPhoto = false;
            emit self->viewChanged();
            if ((!preview && !full) || !self->m_store)
                return;
            const imagekit::Image base = full ? *full : *preview;
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            self->m_cachedPreviewBase = preview ? *preview : base;
            self->m_cachedPreviewBaseID = id;
            self->m_beforePreviewImage = self->m_cachedPreviewBase;
            self->m_session.reset();
            self->m_cachedProtectionMask = {};
            self->m_cachedProtectionMaskID.clear();
            self->m_prewarmedExportKey.clear();
            self->m_prewarmedExportImage = {};
            self->m_spotCleanPoints.clear();
            self->m_store->setCurrentEditingImage(base.bitmap());
            self->m_store->setCurrentEditingImageID(id);
            DloHaptics::notifyGen().fire();
        });
    });
}

void PhotoEditorController::loadBackdropPhotoData(const QByteArray &data)
{
    const int generation = ++m_backdropPickGeneration;
    auto engine = m_engine;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([engine, data, generation, self] {
        const auto image = engine->decodeDownsampled(data, 2400);
        if (!image || !self)
            return;
        postToUi(self.data(), [self, generation, image] {
            if (!self || generation != self->m_backdropPickGeneration || !self->m_store)
                return;
            ++self->m_customBackdropGeneration;
            self->m_store->setCustomBackdropImage(image->bitmap());
            BackdropCompositeConfig b = self->m_store->backdropConfig();
            b.sourceType = BackdropSourceType::customPhoto;
            self->m_store->setBackdropConfig(b);
            self->m_compositeEnabled = true;
            DloHaptics::notifyGen().fire();
            self->changed();
        });
    });
}

void PhotoEditorController::loadLogoData(const QByteArray &data, const QString &name)
{
    const int generation = ++m_logoPickGeneration;
    QPointer<PhotoEditorController> self(this);
    m_runner->start([data, name, generation, self] {
        if (!self)
            return;
        const ShopLogoImport logo = ShopLogoImport::fromPicked(data);
        postToUi(self.data(), [self, generation, logo, name] {
            if (!self || generation != self->m_logoPickGeneration || !self->m_store)
                return;
            if (logo.png.isEmpty()) {
                self->m_store->showToast(L10n::tf(logo.refusalKey, self->m_store->language(), name));
                return;
            }
            ShopWatermarkConfig w = self->m_store->shopWatermark();
            w.customLogoPNGData = logo.png;
            self->m_store->setShopWatermark(w);
            w = self->m_store->shopWatermark();
            w.useCustomLogoImage = true;
            self->m_store->setShopWatermark(w);
            w = self->m_store->shopWatermark();
            w.enabled = true;
            self->m_store->setShopWatermark(w);
            DloHaptics::notifyGen().fire();
        });
    });
}
