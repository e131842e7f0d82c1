/*
 * Turns changes in the store, the camera and the motion service into the values the viewfinder
 * shows, and sends the recipe and split back to the camera. Store changes pass through a
 * fingerprint of the render inputs: when that string changes while the model is active, the live
 * state is pushed and, for a sample feed, a new render starts. A render copies its inputs on the
 * main thread, grades on the sample pool and hands its picture back, where a generation number
 * decides whether it still counts. The static rules do the arithmetic; the const getters feed them
 * from the services, with defaults for a missing one.
 */
#include "screens/camera/LiveViewfinderModel.h"

#include "localization/L10n.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoPicker.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/ImageHelpers.h"
#include "services/ProductCodeFormatter.h"
#include "ui/DloHaptics.h"
#include "ui/DloSafeArea.h"
#include "screens/camera/CameraCaptureFlow.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QThreadPool>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

// Sample renders never queue behind stills or live frames, and never run more than two at once.
QThreadPool &samplePool()
{
    // Created on first use and never deleted, so no static destructor has to wait for a running
    // render when the process exits.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(LiveViewfinderModel::kMaxRendersAtOnce);
        p->setObjectName(QStringLiteral("ViewfinderSample"));
        return p;
    }();
    return *pool;
}

// The catalogue photos decode once; every render after the first grades the kept bitmap.
QImage catalogueAsset(const QString &name)
{
    // Both the sample workers and the main thread come here, so the table needs a lock. It is held
    // only for the lookup and the insert, not for the decode: two threads that miss the same name
    // together both decode it, and the later insert replaces the earlier one.
    static QMutex lock;
    static QHash<QString, QImage> decoded;
    {
        QMutexLocker locker(&lock);
        const auto found = decoded.constFind(name);
        if (found != decoded.constEnd())
            return *found;
    }
    // A null result is stored as well, so a name that failed to load is not tried again.
    const QImage image = ImageHelpers::applicationSample(name, LiveViewfinderModel::kSampleMaxSide);
    QMutexLocker locker(&lock);
    decoded.insert(name, image);
    return image;
}

// Cuts toward zero, so 41.2 and 41.9 both give 41 and -0.6 gives 0. Slider movement within one
// unit therefore leaves the fingerprint unchanged.
QString whole(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

LiveViewfinderModel::LiveViewfinderModel(QObject *parent)
    : QObject(parent), m_assetLoader(catalogueAsset)
{
    m_templatePreview.setInteractive(false);
    m_templatePreview.setMultiSelectMode(false);
}

LiveViewfinderModel::~LiveViewfinderModel()
{
    // The worker shares ownership of this flag, so it can still read it after the model is gone.
    if (m_renderCancel)
        m_renderCancel->store(true);
}

// ---- inputs -------------------------------------------------------------------------------------

void LiveViewfinderModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // Links are cut by their handles, which leaves connections made elsewhere between the same two
    // objects alone.
    for (const auto &link : std::as_const(m_storeLinks))
        disconnect(link);
    m_storeLinks.clear();
    m_store = store;
    if (store) {
        // One signal may need several of these handlers: a new recipe changes both the render and
        // the auto crisp pill, and a new language changes both the pill texts and the template.
        const auto fingerprint = [this] { refreshFingerprint(); };
        const auto overlay = [this] { emit overlayChanged(); };
        const auto preview = [this] { refreshTemplatePreview(); };
        m_storeLinks << connect(store, &AppStateStore::shootingModeChanged, this, fingerprint)
                     << connect(store, &AppStateStore::activeRecipeChanged, this, fingerprint)
                     << connect(store, &AppStateStore::activeRecipeChanged, this, overlay)
                     << connect(store, &AppStateStore::splitBeforeAfterEnabledChanged, this, fingerprint)
                     << connect(store, &AppStateStore::liveSplitRatioChanged, this, fingerprint)
                     << connect(store, &AppStateStore::languageChanged, this, overlay)
                     << connect(store, &AppStateStore::productCodeConfigChanged, this, overlay)
                     << connect(store, &AppStateStore::cameraTemplateEnabledChanged, this, preview)
                     << connect(store, &AppStateStore::templateCatalogRevisionChanged, this, preview)
                     << connect(store, &AppStateStore::selectedTemplateIDChanged, this, preview)
                     << connect(store, &AppStateStore::languageChanged, this, preview)
                     << connect(store, &AppStateStore::currencyPreferenceChanged, this, preview)
                     << connect(store, &AppStateStore::productCodeConfigChanged, this, preview);
    }
    emit servicesChanged();
    // The connections report only later changes, so the new store's present values are read once
    // here. With no store the fingerprint becomes empty and the template layers are cleared.
    refreshFingerprint();
    refreshTemplatePreview();
    emit overlayChanged();
}

void LiveViewfinderModel::setCamera(CameraService *camera)
{
    if (m_camera == camera)
        return;
    for (const auto &link : std::as_const(m_cameraLinks))
        disconnect(link);
    m_cameraLinks.clear();
    m_camera = camera;
    if (camera) {
        // The sample render is keyed on the feed too: the fallback usually begins only after
        // the viewfinder is up, and the sample must not stay ungraded until the next change.
        const auto feed = [this] {
            // Two camera signals lead here, but only a flip of the combined answer counts. If
            // permission is denied while the fallback is already on, the feed was a sample before
            // and still is, so nothing is emitted and no render starts.
            const bool sample = feedIsSample();
            if (sample == m_sampleFeed)
                return;
            m_sampleFeed = sample;
            emit feedChanged();
            if (m_active)
                startSampleRender();
        };
        const auto overlay = [this] { emit overlayChanged(); };
        m_cameraLinks << connect(camera, &CameraService::isSimulatorFallbackChanged, this, feed)
                      << connect(camera, &CameraService::permissionDeniedChanged, this, feed)
                      << connect(camera, &CameraService::isSimulatorFallbackChanged, this, overlay)
                      << connect(camera, &CameraService::isRecordingChanged, this, overlay)
                      << connect(camera, &CameraService::recordingDurationChanged, this, overlay)
                      << connect(camera, &CameraService::exposureBiasChanged, this,
                                 [this] { emit exposureChanged(); })
                      << connect(camera, &CameraService::focusIndicatorPointChanged, this,
                                 &LiveViewfinderModel::focusIndicatorChanged);
    }
    // Recorded before any signal goes out, so the feed handler compares with this camera's state
    // and not with the previous one's.
    m_sampleFeed = feedIsSample();
    emit servicesChanged();
    emit feedChanged();
    emit overlayChanged();
    emit exposureChanged();
    emit focusIndicatorChanged();
}

void LiveViewfinderModel::setMotion(MotionLevelService *motion)
{
    if (m_motion == motion)
        return;
    disconnect(m_motionLink);
    m_motion = motion;
    if (motion)
        m_motionLink = connect(motion, &MotionLevelService::levelChanged, this, [this] { emit overlayChanged(); });
    emit servicesChanged();
    emit overlayChanged();
}

void LiveViewfinderModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    if (!active) {
        // A render already running ends on its own; nothing of it lands any more.
        if (m_renderCancel)
            m_renderCancel->store(true);
        // Raising the generation also drops a finished picture already queued for the main thread,
        // which the cancel flag can no longer stop.
        ++m_renderGeneration;
        return;
    }
    // Changes made while inactive updated the fingerprint but were neither pushed nor rendered, so
    // both are caught up here.
    pushLiveRenderState();
    startSampleRender();
}

void LiveViewfinderModel::setAssetLoader(std::function<QImage(const QString &)> loader)
{
    // An empty function brings back the catalogue loader, so m_assetLoader can be called without a
    // check.
    m_assetLoader = loader ? std::move(loader) : std::function<QImage(const QString &)>(catalogueAsset);
    // Forgetting the name makes catalogueImage ask the new loader even for the asset it already
    // holds. A graded preview that has landed stays until the next render replaces it.
    m_rawAssetName.clear();
    m_rawAsset = {};
    emit feedChanged();
}

// ---- rules --------------------------------------------------------------------------------------

QString LiveViewfinderModel::sampleAssetName(DloShootingMode mode)
{
    return mode == DloShootingMode::foodCafe ? QStringLiteral("SampleCroissantLatte") : QStringLiteral("SampleSerum");
}

// Builds the string that decides whether a render is due; equal strings mean no new work. The mode
// enters only through its asset name, so switching between two modes that share a photo changes
// nothing by itself. A recipe field that should trigger a new render must be added here.
QString LiveViewfinderModel::renderFingerprint(DloShootingMode mode, const DloRecipe &recipe, bool splitEnabled,
                                               double splitRatio)
{
    QStringList hue;
    // The channels are listed in a fixed order so that equal recipes always give equal text. Hue
    // 10, saturation -5.5 and luminance 0 become 10_-5_0.
    for (const HSLChannel channel : {HSLChannel::red, HSLChannel::orange, HSLChannel::yellow, HSLChannel::green,
                                     HSLChannel::aqua, HSLChannel::blue, HSLChannel::purple, HSLChannel::magenta}) {
        const HSLAdjustment adjustment = recipe.hsl.value(channel);
        hue << whole(adjustment.hue) + u'_' + whole(adjustment.saturation) + u'_' + whole(adjustment.luminance);
    }
    // The split ratio counts in whole hundredths: 0.531 and 0.536 both give 53. It is part of the
    // string even while the split is off.
    const QStringList parts = {
        sampleAssetName(mode),
        recipe.presetId,
        whole(recipe.strength),
        flag(recipe.autoCrispEnabled),
        flag(recipe.trueColorLock),
        whole(recipe.backdropBright),
        whole(recipe.crispClarity),
        whole(recipe.smoothPolish),
        whole(recipe.deYellow),
        whole(recipe.shadowErase),
        flag(splitEnabled),
        whole(splitRatio * 100),
        hue.join(u'|'),
    };
    return parts.join(u'_');
}

QPointF LiveViewfinderModel::focusPoint(QPointF tap, QSizeF size)
{
    // A side shorter than one unit is not divided by; the raw coordinate goes on to the clamp
    // instead. For a tap at x 390 in a width of 400 the quotient is 0.975, which the clamp lowers
    // to 0.95.
    const double nx = size.width() < 1 ? tap.x() : tap.x() / size.width();
    const double ny = size.height() < 1 ? tap.y() : tap.y() / size.height();
    return {std::max(std::min(nx, kFocusClampMax), kFocusClampMin),
            std::max(std::min(ny, kFocusClampMax), kFocusClampMin)};
}

QPointF LiveViewfinderModel::focusRowCentre(QPointF point, QSizeF size)
{
    const double w = size.width(), h = size.height();
    // Keeps the row inside the view with margins of 44 on the left, 54 on the right and 56 above
    // and below. In a width of 400, x 0.95 gives 380 and is pulled back to 346, while x 0.05 gives
    // 20 and is raised to 44. The upper bound is applied last, so in a view too small for both
    // margins it wins; std::clamp would be undefined there.
    return {std::min(std::max(point.x() * w, 44.0), w - 54), std::min(std::max(point.y() * h, 56.0), h - 56)};
}

double LiveViewfinderModel::splitRatioForDrag(double x, double width)
{
    // A drag to 390 in a width of 400 gives 0.975 and is held at 0.92; a drag past the left edge
    // is negative and is held at 0.08, so the divider stays inside the picture.
    const double r = width < 1 ? x : x / width;
    return std::max(std::min(r, kSplitClampMax), kSplitClampMin);
}

double LiveViewfinderModel::chipSize(const ProductCodeConfig &config, QSizeF size)
{
    // The scale is a percentage, limited to between 70 and 140. At 100 percent in a view of 390 by
    // 520 the shorter side gives 390 * 0.032 = 12.48; with a shorter side of 300 the result would
    // be 9.6 and is raised to 10.
    const double c = std::clamp(config.sizeScale / 100.0, 0.7, 1.4);
    return std::max(c * std::min(size.width(), size.height()) * 0.032, 10.0);
}

LiveViewfinderModel::ChipPlacement LiveViewfinderModel::chipPlacement(ShopWatermarkPosition position)
{
    // A space before the chip pushes it to the trailing edge, one after it to the leading edge,
    // and both centre it. The alignment must name the same corner as the spaces.
    switch (position) {
    case ShopWatermarkPosition::bottomRight: return {true, false, Qt::AlignBottom | Qt::AlignTrailing};
    case ShopWatermarkPosition::bottomLeft: return {false, true, Qt::AlignBottom | Qt::AlignLeading};
    case ShopWatermarkPosition::topLeft: return {false, true, Qt::AlignTop | Qt::AlignLeading};
    case ShopWatermarkPosition::topRight: return {true, false, Qt::AlignTop | Qt::AlignTrailing};
    case ShopWatermarkPosition::bottomCenter: return {true, true, Qt::AlignBottom | Qt::AlignHCenter};
    }
    // Reached only for a position not listed above: no spaces and no alignment.
    return {};
}

QString LiveViewfinderModel::formatDuration(double seconds)
{
    // Part seconds are dropped, so 75.9 shows as 01:15. There is no hours field; the minutes go on
    // counting, and 3725 seconds show as 62:05.
    const qint64 n = qint64(std::trunc(seconds));
    return QString::asprintf("%02lld:%02lld", n / 60, n % 60);
}

bool LiveViewfinderModel::levelFlag(bool simulatorFallback, bool levelAligned, bool flatTopView)
{
    // The fallback counts as level whatever the sensor reports; otherwise an upright aligned phone
    // or a flat top view is enough.
    return simulatorFallback || levelAligned || flatTopView;
}

int LiveViewfinderModel::tiltDegrees(double rollDegrees)
{
    // The sign is dropped and halves round up, so a roll of -3.5 reads 4 and 2.4 reads 2.
    return int(std::lround(std::abs(rollDegrees)));
}

QString LiveViewfinderModel::levelPillText(bool level, double rollDegrees, DloLanguage language)
{
    if (level)
        return L10n::t(QStringLiteral("pill.level90"), language);
    // The number is put in by text replacement, so the translation is never used as a format
    // string. A translation without the placeholder is shown unchanged.
    return L10n::t(QStringLiteral("pill.tilt"), language).replace(QLatin1String("%d"),
                                                                   QString::number(tiltDegrees(rollDegrees)));
}

QString LiveViewfinderModel::exposureText(float bias)
{
    // The sign is shown for positive values and zero too: 0.5 gives +0.5 and 0 gives +0.0.
    return QString::asprintf("%+.1f", double(bias));
}

// ---- derived values -----------------------------------------------------------------------------

QString LiveViewfinderModel::renderFingerprint() const
{
    return m_fingerprint;
}

bool LiveViewfinderModel::feedIsSample() const
{
    // Either reason is enough. With no camera the answer is false, so no sample is decoded or
    // rendered before one is set.
    return m_camera && (m_camera->isSimulatorFallback() || m_camera->permissionDenied());
}

QImage LiveViewfinderModel::catalogueImage(const QString &name) const
{
    // Remembers one asset, the last one asked for, in mutable members; that is why a const getter
    // can load an image, and why it must stay on the main thread. A null image is remembered too,
    // until another name is asked for or the loader is replaced.
    if (name != m_rawAssetName) {
        m_rawAssetName = name;
        m_rawAsset = m_assetLoader(name);
    }
    return m_rawAsset;
}

const QImage &LiveViewfinderModel::sampleImage() const
{
    // Nothing is decoded for a feed that does not show it (the start, before the camera answers).
    static const QImage none;
    if (!feedIsSample())
        return none;
    // Called for its effect on m_rawAsset, which the return below refers to. Once a graded picture
    // exists it is never cleared, so after a change of mode the previous one stays visible until
    // the next render lands.
    if (m_renderedPreview.isNull() && m_store)
        catalogueImage(sampleAssetName(m_store->shootingMode()));
    return m_renderedPreview.isNull() ? m_rawAsset : m_renderedPreview;
}

QString LiveViewfinderModel::exposureText() const
{
    return exposureText(m_camera ? m_camera->exposureBias() : 0.0f);
}

bool LiveViewfinderModel::levelFlag() const
{
    return levelFlag(m_camera && m_camera->isSimulatorFallback(), m_motion && m_motion->isLevelAligned(),
                     m_motion && m_motion->isFlatTopView90());
}

QString LiveViewfinderModel::levelPillText() const
{
    // Without a motion service the roll reads 0, and without a store the text is English.
    return levelPillText(levelFlag(), m_motion ? m_motion->rollDegrees() : 0,
                         m_store ? m_store->language() : DloLanguage::en);
}

bool LiveViewfinderModel::autoCrispOn() const
{
    return m_store && m_store->activeRecipe().autoCrispEnabled;
}

QString LiveViewfinderModel::autoCrispPillText() const
{
    return L10n::t(autoCrispOn() ? QStringLiteral("pill.autoCrispOn") : QStringLiteral("pill.autoCrispOff"),
                   m_store ? m_store->language() : DloLanguage::en);
}

QString LiveViewfinderModel::recordingText() const
{
    return formatDuration(m_camera ? m_camera->recordingDuration() : 0);
}

QString LiveViewfinderModel::codeChipText() const
{
    if (!m_store)
        return {};
    const ProductCodeConfig &config = m_store->productCodeConfig();
    // Uses the same preview call whose text refreshTemplatePreview puts into the template layers.
    return ProductCodeFormatter::preview(config).display;
}

bool LiveViewfinderModel::chipSpaceBefore() const
{
    return m_store && chipPlacement(m_store->productCodeConfig().position).spaceBefore;
}

bool LiveViewfinderModel::chipSpaceAfter() const
{
    return m_store && chipPlacement(m_store->productCodeConfig().position).spaceAfter;
}

qreal LiveViewfinderModel::chipSizeFor(qreal width, qreal height) const
{
    return chipSize(m_store ? m_store->productCodeConfig() : ProductCodeConfig{}, QSizeF(width, height));
}

QPointF LiveViewfinderModel::focusRowCentreFor(qreal width, qreal height) const
{
    const auto point = m_camera ? m_camera->focusIndicatorPoint() : std::nullopt;
    // With no camera or no published point the row sits in the middle: 200 by 300 in a view of 400
    // by 600.
    return focusRowCentre(point.value_or(QPointF(0.5, 0.5)), QSizeF(width, height));
}

// ---- actions ------------------------------------------------------------------------------------

void LiveViewfinderModel::tapToFocus(qreal x, qreal y, qreal width, qreal height)
{
    DloHaptics::lightGen().fire();
    if (m_camera)
        m_camera->focusAndExpose(focusPoint(QPointF(x, y), QSizeF(width, height)));
    // Goes one way: the first tap reveals the exposure control and nothing here hides it again.
    if (!m_showEVControl) {
        m_showEVControl = true;
        emit showEVControlChanged();
    }
}

void LiveViewfinderModel::setExposureBias(double ev)
{
    // The shown text is not touched here; it follows when the camera reports its new bias.
    if (m_camera)
        m_camera->setExposureBias(float(ev));
}

void LiveViewfinderModel::dragSplit(qreal x, qreal width)
{
    if (!m_store)
        return;
    const double r = splitRatioForDrag(x, width);
    m_store->setLiveSplitRatio(r);
    // The store's signal reaches the camera only when the fingerprint changes, that is, once per
    // hundredth. This direct push carries the steps in between, such as 0.531 to 0.536, so the
    // live divider follows the finger.
    if (m_camera)
        m_camera->updateLiveRenderState(m_store->activeRecipe(), r);
}

void LiveViewfinderModel::toggleAutoCrisp()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // Works on a copy and sets the whole recipe back, so the store's recipe signal brings about
    // the push, the new render and the pill update.
    DloRecipe recipe = m_store->activeRecipe();
    recipe.autoCrispEnabled = !recipe.autoCrispEnabled;
    m_store->setActiveRecipe(recipe);
}

void LiveViewfinderModel::openProductCodePanel()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setActiveCameraDropdown(CameraTopDropdown::productCode);
}

void LiveViewfinderModel::openFramingGuides()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    m_store->setActiveSheet(DloActiveSheet::framingGuides());
}

void LiveViewfinderModel::pickQuickCutout()
{
    PhotoPicker::current().pick(PhotoPickRequest{PickerFilter::Images, 1}, this, [this](QList<PickedMedia> picks) {
        if (!picks.isEmpty())
            handOverCutoutData(picks.first().data);
    });
}

// Passes through three stages: decoding on a pool thread, a hop to the main thread, then a wait
// for the picker to close. The model or its store may disappear between stages, so each later
// stage checks again.
void LiveViewfinderModel::handOverCutoutData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    // The worker only carries this pointer along; it is read on the main thread, where the model
    // lives.
    QPointer<LiveViewfinderModel> self(this);
    QThreadPool::globalInstance()->start([self, data] {
        const auto decoded = ImageHelpers::decodeDownsampledImage(data, kCutoutMaxPixels);
        if (!decoded || decoded->isNull())
            return;
        const QImage image = decoded->bitmap();
        // The application object receives the call because the model may be destroyed while the
        // photo decodes.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, image] {
            if (!self)
                return;
            DloSafeArea::waitForModalDismissalIfNeeded(self, [self, image] {
                AppStateStore *store = self ? self->m_store.data() : nullptr;
                if (!store)
                    return;
                // The editing state is complete before the sheet opens. The code, text layers and
                // annotation id of the previous photo are cleared, so they do not carry over to
                // this one.
                store->setCurrentEditingImage(image);
                store->setCurrentEditingImageID(QStringLiteral("img_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
                store->setCurrentEditingAssignedCode(std::nullopt);
                store->setCurrentEditingTextLayers({});
                store->setCurrentEditingAnnotationID(std::nullopt);
                store->setEditorTab(EditorBottomTab::backdrop);
                store->setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::backdrop));
            });
        }, Qt::QueuedConnection);
    });
}

// ---- render state and sample --------------------------------------------------------------------

std::optional<double> LiveViewfinderModel::pushedSplit() const
{
    // No value means the split is off, which differs from any ratio.
    if (!m_store || !m_store->splitBeforeAfterEnabled())
        return std::nullopt;
    return m_store->liveSplitRatio();
}

void LiveViewfinderModel::pushLiveRenderState()
{
    if (m_store && m_camera)
        m_camera->updateLiveRenderState(m_store->activeRecipe(), pushedSplit());
}

void LiveViewfinderModel::refreshFingerprint()
{
    const QString next = m_store ? renderFingerprint(m_store->shootingMode(), m_store->activeRecipe(),
                                                     m_store->splitBeforeAfterEnabled(), m_store->liveSplitRatio())
                                 : QString();
    // Several signals can follow one user action; those that leave the string the same stop here.
    // This also holds for the camera: a strength going from 40.2 to 40.8 is not pushed.
    if (next == m_fingerprint)
        return;
    // Stored before the signal, since a listener may read the fingerprint at once.
    m_fingerprint = next;
    emit renderFingerprintChanged();
    if (m_renderedPreview.isNull())
        emit feedChanged(); // the ungraded stand-in may have changed with the asset
    if (!m_active)
        return;
    pushLiveRenderState();
    startSampleRender();
}

void LiveViewfinderModel::startSampleRender()
{
    if (!m_store || !feedIsSample())
        return;
    if (m_renderCancel)
        m_renderCancel->store(true);
    // Each render gets its own flag. Reusing one and setting it back to false would revive the
    // render just cancelled.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_renderCancel = cancel;
    const quint64 generation = ++m_renderGeneration;
    ++m_rendersStarted;

    // The store belongs to the main thread, so the worker gets copies of all it needs. The two
    // counters are shared pointers for the same reason as the flag: they must outlive the model if
    // it goes first.
    const QString name = sampleAssetName(m_store->shootingMode());
    const DloRecipe recipe = m_store->activeRecipe();
    const std::optional<double> split = pushedSplit();
    const auto loader = m_assetLoader;
    auto running = m_rendersRunning;
    auto peak = m_maxRendersSeen;
    QPointer<LiveViewfinderModel> self(this);

    BackgroundTask::start(&samplePool(), [=] {
        // A render superseded before it began has nothing to do.
        if (cancel->load())
            return;
        const int now = ++*running;
        // Raises the peak to the current count without a lock. If another worker changed the peak
        // in between, the exchange fails, loads the new value into seen, and the loop compares
        // again; it ends once the peak is at least the current count.
        for (int seen = peak->load(); now > seen && !peak->compare_exchange_weak(seen, now);) {
        }
        const QImage asset = loader(name);
        QImage result;
        if (!asset.isNull()) {
            const imagekit::Image upright = ImageHelpers::normalizeOrientation(imagekit::Image(asset));
            const imagekit::Image graded = AutoCrispGradingEngine::shared().gradeImage(
                upright, recipe, DloRenderQuality::preview, {}, split, 0, kSampleP95Luminance);
            // If grading yields nothing, the upright ungraded photo is published instead. A null
            // asset leaves the result null, and nothing is published.
            result = graded.isNull() ? upright.bitmap() : graded.bitmap();
        }
        // Stands before the early return below, so a cancelled or failed render also leaves the
        // count.
        --*running;
        if (result.isNull() || cancel->load())
            return;
        BackgroundTask::handBack(self, [self, generation, result] {
            // Covers a render superseded after its last look at the flag. If render 4 queued its
            // picture and render 5 has started since, 4 no longer matches and the picture is
            // dropped.
            if (self->m_renderGeneration != generation)
                return;
            self->m_renderedPreview = result;
            emit self->feedChanged();
            emit self->sampleRendered();
        });
    });
}

// ---- template preview ---------------------------------------------------------------------------

void LiveViewfinderModel::refreshTemplatePreview()
{
    QList<TextArtLayer> layers;
    if (m_store && m_store->cameraTemplateEnabled()) {
        if (const auto chosen = CameraCaptureFlow::selectedTemplate(*m_store))
            layers = chosen->instantiateLayers(ProductCodeFormatter::preview(m_store->productCodeConfig()).display,
                                               false);
        m_templatePreview.setLanguage(m_store->language());
    }
    // Runs with an empty list too, which removes the old layers when the template is switched off
    // or none is selected.
    m_templatePreview.setLayers(layers);
    const bool shown = !layers.isEmpty();
    // Only appearing and disappearing are signalled; replacing one template with another leaves
    // the flag as it was.
    if (shown != m_templatePreviewShown) {
        m_templatePreviewShown = shown;
        emit templatePreviewChanged();
    }
}
