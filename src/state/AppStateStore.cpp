/*
 * Holds the settings, recipes, editing session and capture catalogue the screens share, and saves
 * the settings as one document in a key-value store. A change runs its rule, which adjusts
 * dependent values and calls schedulePersist(); after a quiet delay a snapshot is taken on the
 * store's thread and written on the one-thread m_ioQueue. Photo preloading and index counting run
 * on m_workPool and hand their results back to the store's thread. While m_isRestoring is set no
 * save of the settings is scheduled, so loaded values are not written straight back. The catalogue
 * and the editing session are not part of the saved document.
 */
#include "state/AppStateStore.h"

#include "data/FilterPresetCatalog.h"
#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "platform/AppLifecycle.h"
#include "platform/AppPaths.h"
#include "platform/AtomicFileWriter.h"
#include "platform/BackgroundTask.h"
#include "platform/DeviceLocale.h"
#include "platform/Haptics.h"
#include "platform/KeyValueStore.h"
#include "platform/PhotoLibrary.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCodeFormatter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

QString freshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

DloLanguage deviceLanguage()
{
    return Dlo::systemDefaultLanguage(DeviceLocale::current().preferredLanguages());
}

const DloFilterPreset &presetFor(const QString &id)
{
    return FilterPresetCatalog::preset(id);
}

// A null image, a failed encode and an empty result all give nullopt, so a caller can store the
// value directly as "no thumbnail".
std::optional<QByteArray> jpegBytes(const QImage &image, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// The application's sample photo of that name; null when there is none.
QImage sampleImage(const QString &assetName)
{
    // The .jpg is tried first, so it wins where a sample exists in both formats.
    for (const char *suffix : {".jpg", ".png"}) {
        const QImage image(QStringLiteral(":/assets/samples/") + assetName + QLatin1String(suffix));
        if (!image.isNull())
            return image;
    }
    return {};
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// The values set here are the ones a first start uses, and also what remains wherever restore()
// finds nothing to apply.
AppStateStore::AppStateStore(QObject *parent)
    : QObject(parent),
      m_productCodeConfig(ProductCodeConfig()),
      m_selectedTemplateID(QStringLiteral("builtin_ecom_price_sku")),
      m_activeRecipe(DloRecipe::defaultProductRecipe()),
      m_savedRecipes({DloRecipe::defaultProductRecipe(), DloRecipe::defaultFoodRecipe()}),
      m_currentEditingAssetName(QStringLiteral("SampleHandbag")),
      m_currentEditingImageID(freshUuid()),
      m_language(deviceLanguage()),
      m_defaults(&KeyValueStore::current())
{
    // One thread makes the queued tasks run one after another: an older snapshot cannot overwrite
    // a newer one, and the rejected document queued by restore() is handled before the first save.
    m_ioQueue.setMaxThreadCount(1);

    AtomicFileWriter::removeLeftovers(customLogoFilePath());
    // No catalogue survives a restart, so every imported movie copy found now is a leftover.
    BackgroundTask::start(&m_ioQueue, [folder = AppPaths::current().temporaryDirectory()] {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QLatin1String(kImportedMoviePrefix) + QLatin1String("*.mov")},
                                                 QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(name));
    });
    // Must come before the camera switches and the sample name are set below, because those are
    // derived from members that restoring may change.
    restore();
    fixUpSystemLanguageAtStartup();
    // The rules that normally pass these two defaults on to the camera return early while
    // restoring, so the camera switches are set from them here by hand.
    m_cameraCodeStampEnabled = m_productCodeConfig.defaultAutoEnabled;
    m_cameraTemplateEnabled = m_defaultAutoTemplateEnabled;
    // Only the name is kept here; the picture is decoded when currentEditingImage() is first asked
    // for it.
    m_startSampleName = m_currentEditingAssetName;
    refreshAnnotationCount();
    // Only access that is already granted starts the preload from here.
    if (PhotoLibrary::allowsReading(
            PhotoLibrary::current().authorizationStatus(PhotoAccessLevel::ReadWrite)))
        loadRecentAssetsFromPhotosAsync();

    AppLifecycle &lifecycle = AppLifecycle::current();
    connect(&lifecycle, &AppLifecycle::willResignActive, this,
            [this] { flushPersistImmediately(); });
    // After quit no event loop runs to finish a background write, so this one waits for it.
    connect(&lifecycle, &AppLifecycle::willTerminate, this,
            [this] { flushPersistSynchronously(); });
}

// A save still waiting for its delay is dropped, not carried out; only tasks already on a queue
// are finished. The waits are needed because queued writes use this object's members directly,
// without a guard for its destruction.
AppStateStore::~AppStateStore()
{
    m_persistTask.cancel();
    m_quickPromptTask.cancel();
    if (m_photoLoadCancel)
        m_photoLoadCancel->store(true);
    // The preload stops before its next asset; neither queue may outlive what it reads.
    m_workPool.waitForDone();
    m_ioQueue.waitForDone();
}

const QImage &AppStateStore::currentEditingImage() const
{
    // The exchange empties the name before the picture is loaded, so the lookup happens once even
    // when no sample is found and the image stays null.
    if (!m_startSampleName.isEmpty())
        m_currentEditingImage = sampleImage(std::exchange(m_startSampleName, {}));
    return m_currentEditingImage;
}

// --- Optional members as QML sees them: undefined or null is absent. -------------------------

QVariant AppStateStore::activeSheetVariant() const
{
    return m_activeSheet ? QVariant::fromValue(*m_activeSheet) : QVariant();
}

void AppStateStore::setActiveSheetVariant(const QVariant &value)
{
    // The type check matters: QVariant::value() gives a default-built sheet for a value it cannot
    // convert, which would open a sheet instead of clearing it.
    setActiveSheet(value.isValid() && !value.isNull() && value.canConvert<DloActiveSheet>()
                       ? std::optional<DloActiveSheet>(value.value<DloActiveSheet>())
                       : std::nullopt);
}

QVariant AppStateStore::activeCameraDropdownVariant() const
{
    return m_activeCameraDropdown ? QVariant::fromValue(*m_activeCameraDropdown) : QVariant();
}

void AppStateStore::setActiveCameraDropdownVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        setActiveCameraDropdown(std::nullopt);
        return;
    }
    // Without this flag, text that is not a number would convert to 0 and select the dropdown with
    // that value; now it clears the dropdown.
    bool ok = false;
    const int raw = value.toInt(&ok);
    setActiveCameraDropdown(ok ? std::optional<CameraTopDropdown>(CameraTopDropdown(raw))
                               : std::nullopt);
}

QVariant AppStateStore::currentEditingAssignedCodeVariant() const
{
    return m_currentEditingAssignedCode ? QVariant::fromValue(*m_currentEditingAssignedCode)
                                        : QVariant();
}

void AppStateStore::setCurrentEditingAssignedCodeVariant(const QVariant &value)
{
    setCurrentEditingAssignedCode(value.canConvert<AssignedProductCode>() && !value.isNull()
                                      ? std::optional(value.value<AssignedProductCode>())
                                      : std::nullopt);
}

QVariant AppStateStore::currentEditingAnnotationIDVariant() const
{
    return m_currentEditingAnnotationID ? QVariant(*m_currentEditingAnnotationID) : QVariant();
}

void AppStateStore::setCurrentEditingAnnotationIDVariant(const QVariant &value)
{
    setCurrentEditingAnnotationID(value.isValid() && !value.isNull()
                                      ? std::optional(value.toString())
                                      : std::nullopt);
}

QVariant AppStateStore::toastMessageVariant() const
{
    return m_toastMessage ? QVariant(*m_toastMessage) : QVariant();
}

void AppStateStore::setToastMessageVariant(const QVariant &value)
{
    setToastMessage(value.isValid() && !value.isNull() ? std::optional(value.toString())
                                                       : std::nullopt);
}

// --- Change rules -----------------------------------------------------------------------------

void AppStateStore::applyModeTrueColorLock()
{
    // Does nothing while restoring, so it can stand before the part that has to run in both cases.
    schedulePersist();
    // The lock follows the mode even while restoring; the restore applies the stored recipe
    // afterwards.
    const bool lock = presetFor(m_activeRecipe.presetId).category == DloFilterCategory::shopCrisp
        && m_shootingMode == DloShootingMode::product && m_trueColorLockInProductMode;
    // The lock is assigned either way, not just switched on: with a shopCrisp preset and the
    // switch on, entering product mode sets it and any other mode clears it.
    DloRecipe recipe = m_activeRecipe;
    recipe.trueColorLock = lock;
    setActiveRecipe(recipe);
}

// Unlike the mode rule, this one does not look at the shooting mode, and it leaves a recipe
// outside shopCrisp untouched. The switch itself is saved in either case.
void AppStateStore::applySwitchTrueColorLock()
{
    if (presetFor(m_activeRecipe.presetId).category == DloFilterCategory::shopCrisp) {
        DloRecipe recipe = m_activeRecipe;
        recipe.trueColorLock = m_trueColorLockInProductMode;
        setActiveRecipe(recipe);
    }
    schedulePersist();
}

// Comparing with the previous value keeps other edits from touching the camera switch. When
// consumeNextProductCode() only advances the sequence number, a stamp the user turned off for this
// session stays off.
void AppStateStore::onProductCodeConfigAssigned(const ProductCodeConfig &previous)
{
    if (m_isRestoring)
        return;
    if (m_productCodeConfig.defaultAutoEnabled != previous.defaultAutoEnabled)
        setCameraCodeStampEnabled(m_productCodeConfig.defaultAutoEnabled);
    schedulePersist();
}

// Same rule as for the code stamp: the camera's template switch follows this default only when the
// default really changes.
void AppStateStore::onDefaultAutoTemplateAssigned(bool previous)
{
    if (m_isRestoring)
        return;
    if (m_defaultAutoTemplateEnabled != previous)
        setCameraTemplateEnabled(m_defaultAutoTemplateEnabled);
    schedulePersist();
}

void AppStateStore::rememberPresetStrength()
{
    if (m_isRestoring)
        return;
    // -1.0 stands for a preset with no stored strength, so a first strength of 0 differs by 1.0
    // and is recorded. A move from 60.0 to 60.2 is within 0.25 and leaves the stored value alone.
    const double stored = m_perPresetStrengths.value(m_activeRecipe.presetId, -1.0);
    if (std::abs(stored - m_activeRecipe.strength) > 0.25) {
        PresetStrengths strengths = m_perPresetStrengths;
        strengths.insert(m_activeRecipe.presetId, m_activeRecipe.strength);
        setPerPresetStrengths(strengths);
    }
    // Needed even when the strength map was left alone, because the active recipe is part of the
    // saved document too.
    schedulePersist();
}

// Both the name prefix and the folder must match before a file counts as the application's own
// copy. This is what keeps removeUnusedMovieCopies() from deleting a movie that merely appears in
// the catalogue. Comparing as QDir makes a trailing slash irrelevant.
bool AppStateStore::isImportedMovieCopy(const QString &path)
{
    const QFileInfo info(path);
    return info.fileName().startsWith(QLatin1String(kImportedMoviePrefix))
           && QDir(info.absolutePath()) == QDir(AppPaths::current().temporaryDirectory());
}

// Expects m_catalogItems to hold the new list already: the movies of the previous list are only
// candidates, and those still listed are spared later. No save follows, since the catalogue is not
// persisted.
void AppStateStore::onCatalogItemsAssigned(const QList<CatalogMediaItem> &previous)
{
    QStringList paths;
    for (const CatalogMediaItem &item : previous)
        if (item.videoFileURLString && !paths.contains(*item.videoFileURLString))
            paths.append(*item.videoFileURLString);
    removeUnusedMovieCopies(paths);
}

// Holds are counted, so two users of one movie can each hold it, and a path given twice in one
// call needs two releases. While the count is above zero the file stays, even after it leaves the
// catalogue.
void AppStateStore::holdMovieFiles(const QStringList &paths)
{
    for (const QString &path : paths)
        ++m_heldMovieFiles[path];
}

void AppStateStore::releaseMovieFiles(const QStringList &paths)
{
    QStringList released;
    for (const QString &path : paths) {
        auto it = m_heldMovieFiles.find(path);
        // A path that is not held is ignored; indexing the hash instead would create an entry and
        // count it below zero.
        if (it == m_heldMovieFiles.end())
            continue;
        if (--*it == 0) {
            // The entry has to go, not stay at 0, because removeUnusedMovieCopies() tests only
            // whether the path is present. With two holds, the first release leaves 1 and the
            // second removes the entry and offers the file for deletion.
            m_heldMovieFiles.erase(it);
            released.append(path);
        }
    }
    removeUnusedMovieCopies(released);
}

// A file is deleted only when it is not in the current catalogue, not held and an imported copy.
// All three are decided here on the store's thread; the queued task gets a finished list of paths
// and reads nothing from the store.
void AppStateStore::removeUnusedMovieCopies(const QStringList &paths)
{
    QSet<QString> listed;
    for (const CatalogMediaItem &item : m_catalogItems)
        if (item.videoFileURLString)
            listed.insert(*item.videoFileURLString);
    QStringList gone;
    for (const QString &path : paths)
        if (!listed.contains(path) && !m_heldMovieFiles.contains(path) && isImportedMovieCopy(path))
            gone.append(path);
    if (!gone.isEmpty())
        BackgroundTask::start(&m_ioQueue, [gone] {
            for (const QString &path : gone)
                QFile::remove(path);
        });
}

// Replaces the whole catalogue with six selected samples, numbered s1 to s6. Their isStudioSample
// mark is what later makes recordCapturedMedia() and mergePreloadedItems() drop them in favour of
// real pictures.
void AppStateStore::loadStudioSampleCatalog()
{
    static const std::pair<const char *, const char *> kSamples[] = {
        {"SampleSerum", "Vitamin C Serum"},   {"SamplePerfume", "Eau de Parfum"},
        {"SampleHandbag", "Cream Leather Bag"}, {"SampleCardigan", "Knit Cardigan"},
        {"SampleSneaker", "Minimal Sneaker"}, {"SampleCroissantLatte", "Butter Croissant"},
    };
    QList<CatalogMediaItem> samples;
    int n = 0;
    for (const auto &[asset, title] : kSamples) {
        CatalogMediaItem item;
        item.id = QStringLiteral("s%1").arg(++n);
        item.assetName = QString::fromLatin1(asset);
        item.title = QString::fromLatin1(title);
        item.isSelected = true;
        item.isStudioSample = true;
        samples.append(item);
    }
    setCatalogItems(samples);
}

void AppStateStore::onShopWatermarkAssigned(const ShopWatermarkConfig &previous)
{
    if (m_isRestoring)
        return;
    // The logo lives in its own file, not in the settings document, so it is rewritten only when
    // its bytes change. Moving or restyling the watermark costs just a settings save. A logo that
    // became absent removes the file.
    if (previous.customLogoPNGData != m_shopWatermark.customLogoPNGData)
        saveCustomLogoToDisk(m_shopWatermark.customLogoPNGData);
    schedulePersist();
}

void AppStateStore::onUseSystemLanguageAssigned()
{
    if (m_isRestoring)
        return;
    // Turning the switch off keeps the language in use; only turning it on can change it.
    if (m_useSystemLanguage) {
        const DloLanguage system = deviceLanguage();
        if (system != m_language)
            setLanguage(system);
    }
    schedulePersist();
}

void AppStateStore::onLanguageAssigned()
{
    if (m_isRestoring)
        return;
    // A template equal to the default of one of the languages counts as untouched by the user and
    // is exchanged for the new language's default. A template the user wrote matches none of them
    // and is kept.
    if (DloLocaleFormatter::allDefaultSKUTemplates().contains(m_productCodeConfig.codeTemplate)) {
        const QString localized = DloLocaleFormatter::defaultSKUTemplate(m_language);
        if (localized != m_productCodeConfig.codeTemplate) {
            ProductCodeConfig config = m_productCodeConfig;
            config.codeTemplate = localized;
            setProductCodeConfig(config);
        }
    }
    schedulePersist();
}

// --- Persistence ------------------------------------------------------------------------------

void AppStateStore::restore()
{
    // Holds back the change rules while stored values go in one by one; otherwise they would
    // schedule saves of a half-restored state.
    m_isRestoring = true;
    if (const std::optional<QByteArray> stored = m_defaults->value(kStateKey)) {
        if (const std::optional<PersistedPayload> payload = PersistedPayload::decode(*stored)) {
            applyRestored(*payload);
        } else {
            // Keep what could not be read before any save replaces it with the defaults.
            BackgroundTask::start(&m_ioQueue, [this, bytes = *stored] {
                // Set on the queue so that the queue's thread is the one working with this member.
                // If keeping the copy fails, the bytes stay here and writeDocument() tries again
                // before it replaces anything.
                m_unkeptRejectedDocument = bytes;
                keepRejectedDocumentAside();
            });
            // Asked for at once, while the queued copy may still be waiting to be written.
            m_setAsideStateLocation = m_defaults->locationOf(kRejectedStateKey);
        }
    }
    m_isRestoring = false;
}

// The location is handed out once: the first call empties the member, and later calls get nullopt.
std::optional<QString> AppStateStore::takeSetAsideStateLocation()
{
    return std::exchange(m_setAsideStateLocation, std::nullopt);
}

// The order counts. The mode and the true-colour switch come before the active recipe because
// their rules recompute the lock inside that recipe; the stored recipe then has the last word.
// Optional fields that are absent get a fixed default or leave the present value.
void AppStateStore::applyRestored(const PersistedPayload &payload)
{
    setShootingMode(payload.shootingMode);
    setAspectRatio(payload.aspectRatio);
    setSilentShutter(payload.silentShutter);
    setSelectedGuide(payload.selectedGuide);
    setCaptureResolution(payload.captureResolution);
    // Only the V2 field is read back. A document without it starts with the clean copy off,
    // whatever its older field holds, although snapshot() writes both.
    setSaveCleanOriginalCopy(payload.saveCleanOriginalCopyV2.value_or(false));
    setTrueColorLockInProductMode(payload.trueColorLockInProductMode);
    setAntiFlipTopView90Lock(payload.antiFlipTopView90Lock);
    setKeepBackgroundMusicPlaying(payload.keepBackgroundMusicPlaying);
    setActiveRecipe(payload.activeRecipe);
    setPerPresetStrengths(payload.perPresetStrengths.value_or(PresetStrengths()));
    // An empty list keeps the two recipes set by the constructor.
    if (!payload.savedRecipes.isEmpty())
        setSavedRecipes(payload.savedRecipes);
    setBackdropConfig(payload.backdropConfig);

    // The watermark rule returns early while restoring, so a logo found inside the document has to
    // be saved to its file explicitly. Otherwise the next settings save, which leaves the logo
    // out, would lose it.
    ShopWatermarkConfig watermark = payload.shopWatermark;
    if (watermark.customLogoPNGData) {
        // An older document carried the logo inline: move it into its file.
        saveCustomLogoToDisk(watermark.customLogoPNGData);
    } else {
        QFile logo(customLogoFilePath());
        if (logo.open(QIODevice::ReadOnly))
            watermark.customLogoPNGData = logo.readAll();
    }
    setShopWatermark(watermark);

    if (payload.productCodeConfig)
        setProductCodeConfig(*payload.productCodeConfig);
    // Must precede the language, because the next line reads this member to choose between the
    // device's language and the stored one.
    setUseSystemLanguage(payload.useSystemLanguage.value_or(false));
    setLanguage(m_useSystemLanguage ? deviceLanguage() : payload.language);
    setCurrencyPreference(payload.currencyPreference.value_or(DloCurrencyPreference::autoDevice));
    setDefaultAutoTemplateEnabled(payload.defaultAutoTemplateEnabled.value_or(false));
    // An empty ID counts as absent and keeps the built-in template chosen by the constructor.
    if (payload.selectedTemplateID && !payload.selectedTemplateID->isEmpty())
        setSelectedTemplateID(*payload.selectedTemplateID);
}

// The device's language may have changed since the last session. Restoring applies the new one but
// holds back the rule that exchanges the default code template, so that step is repeated here. It
// also runs as restoring, so the result reaches the disk only with the next save.
void AppStateStore::fixUpSystemLanguageAtStartup()
{
    if (!m_useSystemLanguage)
        return;
    const DloLanguage system = deviceLanguage();
    m_isRestoring = true;
    setLanguage(system);
    if (DloLocaleFormatter::allDefaultSKUTemplates().contains(m_productCodeConfig.codeTemplate)) {
        ProductCodeConfig config = m_productCodeConfig;
        config.codeTemplate = DloLocaleFormatter::defaultSKUTemplate(system);
        setProductCodeConfig(config);
    }
    m_isRestoring = false;
}

void AppStateStore::schedulePersist()
{
    if (m_isRestoring)
        return;
    // Each change restarts the delay, so dragging a slider leads to one write after the last
    // movement, not one per step.
    m_persistTask.cancel();
    m_persistTask = Clock::current().schedule(kPersistDebounceMs, this,
                                              [this] { flushPersistImmediately(); });
}

// Copies the members by value and must run on the store's thread; encoding and writing can then
// happen elsewhere while the members go on changing.
PersistedPayload AppStateStore::snapshot() const
{
    PersistedPayload payload;
    payload.shootingMode = m_shootingMode;
    payload.aspectRatio = m_aspectRatio;
    payload.silentShutter = m_silentShutter;
    payload.selectedGuide = m_selectedGuide;
    payload.captureResolution = m_captureResolution;
    payload.saveCleanOriginalCopy = m_saveCleanOriginalCopy;
    payload.saveCleanOriginalCopyV2 = m_saveCleanOriginalCopy;
    payload.trueColorLockInProductMode = m_trueColorLockInProductMode;
    payload.antiFlipTopView90Lock = m_antiFlipTopView90Lock;
    payload.keepBackgroundMusicPlaying = m_keepBackgroundMusicPlaying;
    payload.activeRecipe = m_activeRecipe;
    payload.perPresetStrengths = m_perPresetStrengths;
    payload.savedRecipes = m_savedRecipes;
    payload.backdropConfig = m_backdropConfig;
    payload.shopWatermark = m_shopWatermark;
    // Clears the logo in the copy only. Its bytes are kept in a separate file, and m_shopWatermark
    // still has them for drawing.
    payload.shopWatermark.customLogoPNGData.reset();
    payload.productCodeConfig = m_productCodeConfig;
    payload.language = m_language;
    payload.useSystemLanguage = m_useSystemLanguage;
    payload.currencyPreference = m_currencyPreference;
    payload.defaultAutoTemplateEnabled = m_defaultAutoTemplateEnabled;
    payload.selectedTemplateID = m_selectedTemplateID;
    return payload;
}

void AppStateStore::flushPersistImmediately()
{
    if (m_isRestoring)
        return;
    m_persistTask.cancel();
    // The snapshot is taken here, when the task is queued, so the document shows the state at this
    // call and not at the time of writing. The task uses this directly, which the destructor
    // allows for by waiting; the outcome travels through the QPointer.
    BackgroundTask::start(&m_ioQueue, [this, self = QPointer(this), payload = snapshot()] {
        const bool saved = writeDocument(payload.encode());
        // Back on the store's thread; dropped when the store is gone.
        BackgroundTask::handBack(self, [self, saved] { self->noteSaveOutcome(SaveTarget::State, saved); });
    });
}

void AppStateStore::flushPersistSynchronously()
{
    if (m_isRestoring)
        return;
    m_persistTask.cancel();
    const PersistedPayload payload = snapshot();
    // Earlier writes go first so this newest snapshot is the one left in the store.
    m_ioQueue.waitForDone();
    // With the queue drained, no other thread is using m_unkeptRejectedDocument, so this thread
    // may run the write itself. The result is not reported, as no message could be shown any more.
    writeDocument(payload.encode());
}

// Runs on the queue's thread, or on the store's thread once the queue is drained. An empty
// encoding returns true, so it neither raises a failure message nor touches the stored document;
// false means that the new settings did not get in.
bool AppStateStore::writeDocument(const QByteArray &bytes)
{
    // An encoding failure skips the save and keeps the previous document.
    if (bytes.isEmpty())
        return true;
    // The unreadable document is the user's only copy of their settings: it must be kept before
    // anything replaces it.
    if (!m_unkeptRejectedDocument.isEmpty() && !keepRejectedDocumentAside())
        return false;
    return m_defaults->setValue(kStateKey, bytes);
}

bool AppStateStore::keepRejectedDocumentAside()
{
    const QString base = kRejectedStateKey + QLatin1Char('-')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString key = base;
    // Looks for a key not yet in use, so an earlier rejected document is never overwritten. Two in
    // the same second become the base key and the base key with "-2".
    for (int n = 2; m_defaults->value(key); ++n)
        key = base + QStringLiteral("-%1").arg(n);
    // The copy is read back and compared before it counts as kept. Only then are the bytes in
    // memory released, which lets writeDocument() replace the original.
    if (!m_defaults->setValue(key, m_unkeptRejectedDocument)
        || m_defaults->value(key) != std::optional(m_unkeptRejectedDocument))
        return false;
    m_unkeptRejectedDocument.clear();
    return true;
}

// Each target has its own flag, so a failing logo save does not silence a failing settings save.
// For one target, the outcomes failed, failed, saved, failed show a message at the first and the
// fourth.
void AppStateStore::noteSaveOutcome(SaveTarget target, bool saved)
{
    bool &failing = m_failingSaves[int(target)];
    // One message when saving starts to fail; it comes again only after a save got through.
    if (!saved && !failing)
        showToast(L10n::t(target == SaveTarget::Index ? QStringLiteral("persist.indexSaveFailedToast")
                                                      : QStringLiteral("persist.saveFailedToast"),
                          m_language));
    // Updated after the test above, which needs the outcome of the previous save.
    failing = !saved;
}

void AppStateStore::reportIndexWrites()
{
    // The handler may be called off the store's thread, so the outcome is handed back before it
    // touches the flags or shows a message. The QPointer lets a late result fall away once the
    // store is gone.
    PhotoMetadataDatabase::setWriteResultHandler([store = QPointer<AppStateStore>(this)](bool saved) {
        BackgroundTask::handBack(store, [store, saved] { store->noteSaveOutcome(SaveTarget::Index, saved); });
    });
}

QString AppStateStore::customLogoFilePath()
{
    // dataDirectory() creates the folder; when that fails the write below simply fails.
    return AppPaths::current().dataDirectory() + QLatin1Char('/') + kLogoFileName;
}

void AppStateStore::saveCustomLogoToDisk(const std::optional<QByteArray> &bytes)
{
    const QString path = customLogoFilePath();
    BackgroundTask::start(&m_ioQueue, [self = QPointer(this), path, bytes] {
        // No bytes means the logo was removed. A file that is already missing counts as success,
        // so clearing a logo that was never saved raises no message.
        const bool saved = bytes ? AtomicFileWriter::write(path, *bytes).ok
                                 : (!QFileInfo::exists(path) || QFile::remove(path));
        BackgroundTask::handBack(self, [self, saved] { self->noteSaveOutcome(SaveTarget::Logo, saved); });
    });
}

// --- Actions ----------------------------------------------------------------------------------

void AppStateStore::showToast(const QString &text)
{
    setToastMessage(text);
    // The timer clears the message only if its own text is still showing. When B replaces A, A's
    // timer finds B and leaves it up for B's own timer.
    Clock::current().schedule(kToastDurationMs, this, [this, text] {
        if (m_toastMessage && *m_toastMessage == text)
            setToastMessage(std::nullopt);
    });
}

// Formats with the current number and then advances: with nextSequence at 41, the code returned
// carries 41 and 42 is stored for the next call.
AssignedProductCode AppStateStore::consumeNextProductCode()
{
    const AssignedProductCode code = ProductCodeFormatter::format(
        m_productCodeConfig.codeTemplate, m_productCodeConfig.nextSequence);
    ProductCodeConfig config = m_productCodeConfig;
    // Stop at the largest number instead of overflowing into negative codes.
    if (config.nextSequence < std::numeric_limits<qint64>::max())
        ++config.nextSequence;
    setProductCodeConfig(config);
    // Does not wait for the usual delay, which shortens the time in which a crash could lose the
    // new number and give the same code to two products. It also cancels the delayed save the
    // assignment may have scheduled.
    flushPersistImmediately();
    return code;
}

void AppStateStore::refreshAnnotationCount()
{
    using Notice = PhotoMetadataDatabase::Notice;
    BackgroundTask::run(
        &m_workPool, this,
        [] {
            PhotoMetadataDatabase &index = PhotoMetadataDatabase::shared();
            // The count is taken before the notice, because counting may be what opens the index
            // and so what raises the notice.
            const qint64 count = index.totalCount();
            return std::pair(count, index.takeNotice());
        },
        [this](const std::pair<qint64, Notice> &counted) {
            setIndexedAnnotationCount(counted.first);
            // Opening the index (on first use) or a save may have set its file aside or found
            // another program's file; the notice is handed out only once.
            if (counted.second == Notice::DamagedSetAside)
                showToast(L10n::t(QStringLiteral("persist.indexDamagedToast"), m_language));
            else if (counted.second == Notice::ForeignFile)
                showToast(L10n::t(QStringLiteral("persist.indexForeignToast"), m_language));
        });
}

// Choosing another preset brings back its remembered strength; choosing the active one again
// resets it. With a default of 70 and a remembered 40, the first choice gives 40 and the second
// gives 70, which is then remembered.
void AppStateStore::selectPreset(const QString &presetId)
{
    // From here on preset.id is used and not the argument, so the recipe and the strength map name
    // the preset that the catalogue actually returned.
    const DloFilterPreset &preset = presetFor(presetId);
    DloRecipe recipe = m_activeRecipe;
    if (recipe.presetId == preset.id) {
        recipe.strength = preset.toneProfile.defaultStrength;
        PresetStrengths strengths = m_perPresetStrengths;
        strengths.insert(preset.id, preset.toneProfile.defaultStrength);
        setPerPresetStrengths(strengths);
    } else {
        recipe.presetId = preset.id;
        recipe.name = preset.name;
        recipe.strength = m_perPresetStrengths.value(preset.id, preset.toneProfile.defaultStrength);
    }
    // Any preset outside shopCrisp clears the lock; within it the user's switch decides.
    recipe.trueColorLock =
        preset.category == DloFilterCategory::shopCrisp ? m_trueColorLockInProductMode : false;
    setActiveRecipe(recipe);
}

void AppStateStore::saveCurrentAsRecipe(const QString &name)
{
    DloRecipe recipe = m_activeRecipe;
    recipe.id = freshUuid();
    // The number comes from the list before the new recipe is added: with two saved recipes an
    // unnamed one becomes "Shop Recipe #3".
    recipe.name = !name.isEmpty()
        ? name
        : QStringLiteral("Shop Recipe #%1").arg(m_savedRecipes.size() + 1);
    recipe.createdAt = Clock::current().now();
    QList<DloRecipe> recipes = m_savedRecipes;
    recipes.prepend(recipe);
    setSavedRecipes(recipes);
    // New recipes go in at the front, so cutting the tail drops the one saved longest ago.
    if (m_savedRecipes.size() > kMaxSavedRecipes)
        setSavedRecipes(m_savedRecipes.mid(0, kMaxSavedRecipes));
    Haptics::current().play(HapticFeedback::Success);
    showToast(L10n::t(QStringLiteral("deck.recipeSavedToast"), m_language));
}

void AppStateStore::triggerQuickTextArtPrompt()
{
    // Without this, the timer of an earlier capture would hide the prompt too soon after a quick
    // second one.
    m_quickPromptTask.cancel();
    setShowQuickTextArtPrompt(true);
    m_quickPromptTask = Clock::current().schedule(kQuickPromptDurationMs, this,
                                                  [this] { setShowQuickTextArtPrompt(false); });
}

// --- Capture catalogue ------------------------------------------------------------------------

QString AppStateStore::recordCapturedMedia(const QImage &editorBaseImage,
                                           const QImage &thumbnailImage,
                                           const std::optional<QByteArray> &thumbnailJPEGData,
                                           const std::optional<QUrl> &videoURL,
                                           const std::optional<AssignedProductCode> &assignedCode,
                                           const std::optional<QString> &annotationRecordID,
                                           const QList<TextArtLayer> &textLayers,
                                           const std::optional<QString> &phAssetLocalIdentifier)
{
    // Points the editor at the new capture before the catalogue changes. Code, annotation and text
    // layers are replaced even when absent or empty, so nothing of the previous picture carries
    // over.
    setCurrentEditingImage(editorBaseImage);
    setCurrentEditingImageID(QStringLiteral("capture_") + freshUuid());
    setCurrentEditingAssignedCode(assignedCode);
    setCurrentEditingAnnotationID(annotationRecordID);
    setCurrentEditingTextLayers(textLayers);
    setLastCapturedThumbnail(thumbnailImage);

    QStringList texts;
    // Layers that are blank after trimming are left out, so they add no stray separators: "Sale ",
    // " " and "New" give "Sale • New".
    for (const TextArtLayer &layer : textLayers) {
        const QString text = layer.text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    const QString summary = texts.join(QStringLiteral(" \u2022 "));

    const bool isVideo = videoURL.has_value();
    // The prefix carries meaning. An item starting with "ph_" is already in the photo library; one
    // starting with "cap_" is not, and mergePreloadedItems() keeps it for that reason until
    // bindCapturedMediaPHAssetID() renames it.
    const QString id = phAssetLocalIdentifier ? QStringLiteral("ph_") + *phAssetLocalIdentifier
                                              : QStringLiteral("cap_") + freshUuid();
    CatalogMediaItem item;
    item.id = id;
    item.assetName = QString();
    item.title = assignedCode ? assignedCode->display
                              : (isVideo ? QStringLiteral("Video") : QStringLiteral("Capture"));
    item.isVideo = isVideo;
    if (isVideo)
        item.durationText = QStringLiteral("REC");
    item.isSelected = true;
    item.customImageData = thumbnailJPEGData;
    item.phAssetLocalIdentifier = phAssetLocalIdentifier;
    if (videoURL)
        item.videoFileURLString = videoURL->toLocalFile();
    item.isStudioSample = false;
    if (assignedCode) {
        item.productCodeDisplay = assignedCode->display;
        item.productCodeRaw = assignedCode->rawCode;
    }
    item.combinedTextSummary = nonEmpty(summary);
    item.annotationRecordID = annotationRecordID;

    QList<CatalogMediaItem> items;
    items.reserve(m_catalogItems.size() + 1);
    items.append(item);
    // The first real capture clears out the studio samples. Skipping an item with the same ID
    // keeps a library asset recorded twice from being listed twice; it moves to the front instead.
    for (const CatalogMediaItem &existing : std::as_const(m_catalogItems)) {
        if (!existing.isStudioSample && existing.id != id)
            items.append(existing);
    }
    setCatalogItems(items);

    // Full-size images are kept only for photos that have no library asset yet.
    if (!phAssetLocalIdentifier && !isVideo) {
        m_latestCapturedFullImageByItemID.insert(id, editorBaseImage);
        m_captureItemTimestamps.insert(id, Clock::current().now());
        if (m_latestCapturedFullImageByItemID.size() > 4) {
            QList<std::pair<QDateTime, QString>> byAge;
            for (auto it = m_captureItemTimestamps.cbegin(); it != m_captureItemTimestamps.cend(); ++it)
                byAge.append({it.value(), it.key()});
            std::sort(byAge.begin(), byAge.end());
            // Four images may stay; the fifth triggers a trim down to three. With 5 held, 5 - 3 =
            // 2 are dropped, oldest first, from both maps so that their keys stay in step.
            const qsizetype drop = m_latestCapturedFullImageByItemID.size() - 3;
            for (qsizetype i = 0; i < drop && i < byAge.size(); ++i) {
                m_latestCapturedFullImageByItemID.remove(byAge[i].second);
                m_captureItemTimestamps.remove(byAge[i].second);
            }
        }
    }
    if (!isVideo)
        triggerQuickTextArtPrompt();
    refreshAnnotationCount();
    return id;
}

// Call this once a capture has been stored in the photo library: it turns the temporary item into
// a library item.
void AppStateStore::bindCapturedMediaPHAssetID(const QString &tempItemID, const QString &phAssetID)
{
    const QString newID = QStringLiteral("ph_") + phAssetID;
    // The full-size copy is released first, whether or not the item is still in the catalogue,
    // since the photo can now be read from the library.
    m_latestCapturedFullImageByItemID.remove(tempItemID);
    m_captureItemTimestamps.remove(tempItemID);

    const bool listed = std::any_of(m_catalogItems.cbegin(), m_catalogItems.cend(),
                                    [&](const CatalogMediaItem &item) {
                                        return item.id == newID
                                            || item.phAssetLocalIdentifier == phAssetID;
                                    });
    // A preload may have listed the asset before this call. Then the temporary item is removed, as
    // renaming it would show the photo twice.
    if (listed) {
        QList<CatalogMediaItem> items;
        for (const CatalogMediaItem &item : std::as_const(m_catalogItems)) {
            if (item.id != tempItemID)
                items.append(item);
        }
        setCatalogItems(items);
        return;
    }
    const auto found = std::find_if(m_catalogItems.cbegin(), m_catalogItems.cend(),
                                    [&](const CatalogMediaItem &item) { return item.id == tempItemID; });
    if (found == m_catalogItems.cend())
        return;
    QList<CatalogMediaItem> items = m_catalogItems;
    // The position found in m_catalogItems is valid in the copy as well. The edit is made there
    // and assigned as a whole, so the setter sees both the old and the new list.
    CatalogMediaItem &item = items[found - m_catalogItems.cbegin()];
    item.id = newID;
    item.phAssetLocalIdentifier = phAssetID;
    item.isStudioSample = false;
    setCatalogItems(items);
}

namespace {

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60". Minutes are not
// folded into hours: 3600 gives "60:00".
QString durationLabel(double seconds)
{
    const long long whole = std::llround(seconds);
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

// Runs on the work pool and touches no member of the store. The flag is checked before each asset,
// so a cancelled load ends after the one in progress; its partial list is discarded by the
// callback.
QList<CatalogMediaItem> preloadItems(PhotoLibrary *library, const std::atomic_bool &cancelled)
{
    QList<CatalogMediaItem> items;
    const QList<PhotoAsset> assets = library->fetchNewestAssets(AppStateStore::kPreloadLimit);
    for (int index = 0; index < assets.size(); ++index) {
        if (cancelled.load())
            break;
        const PhotoAsset &asset = assets[index];
        const bool isVideo = asset.mediaType == PhotoMediaType::Video;
        if (asset.mediaType != PhotoMediaType::Image && !isVideo)
            continue;
        CatalogMediaItem item;
        item.id = QStringLiteral("ph_") + asset.localIdentifier;
        item.isVideo = isVideo;
        // A picture that cannot be fetched or encoded leaves the thumbnail absent, and the asset
        // is still listed.
        item.customImageData =
            jpegBytes(library->requestImage(asset.localIdentifier, QSize(300, 300)), 72);
        if (isVideo)
            item.durationText = durationLabel(asset.durationSeconds);
        const auto record = PhotoMetadataDatabase::shared().recordForPHAssetID(asset.localIdentifier);
        // A product code from the index makes the title; otherwise it is the position in the
        // fetched list. Skipped assets use up a number, so titles can run "#1", "#3".
        item.title = record && !record->productCodeDisplay.isEmpty()
            ? record->productCodeDisplay
            : QStringLiteral("#%1").arg(index + 1);
        item.isSelected = index < 5;
        item.phAssetLocalIdentifier = asset.localIdentifier;
        item.isStudioSample = false;
        if (record) {
            item.productCodeDisplay = nonEmpty(record->productCodeDisplay);
            item.productCodeRaw = nonEmpty(record->productCodeRaw);
            item.combinedTextSummary = nonEmpty(record->combinedText);
            item.annotationRecordID = record->id;
        }
        items.append(item);
    }
    return items;
}

} // namespace

// A new load cancels the one before it. Each load has its own flag, shared between worker and
// callback, so cancelling the old one cannot stop the new.
void AppStateStore::loadRecentAssetsFromPhotosAsync()
{
    if (m_photoLoadCancel)
        m_photoLoadCancel->store(true);
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_photoLoadCancel = cancelled;
    PhotoLibrary *library = &PhotoLibrary::current();
    BackgroundTask::run(
        &m_workPool, this, [library, cancelled] { return preloadItems(library, *cancelled); },
        [this, cancelled](const QList<CatalogMediaItem> &items) {
            // Checked again because the worker may have finished before a newer load replaced it.
            // An empty result leaves the catalogue alone, samples included.
            if (cancelled->load() || items.isEmpty())
                return;
            mergePreloadedItems(items);
        });
}

// Rebuilds the catalogue as the captures worth keeping, in their present order, followed by the
// preloaded items. Older items with a library asset are dropped first; they return only if the
// preload contains them.
void AppStateStore::mergePreloadedItems(const QList<CatalogMediaItem> &preloaded)
{
    const QDateTime now = Clock::current().now();
    QList<CatalogMediaItem> merged;
    QSet<QString> keptIDs;
    for (const CatalogMediaItem &item : std::as_const(m_catalogItems)) {
        if (item.isStudioSample || item.phAssetLocalIdentifier)
            continue;
        // A capture that has not reached the library yet may be the only copy of the photo, so it
        // stays however old it is; other recent captures stay for 3 s as before.
        const bool unboundCapture = item.id.startsWith(QLatin1String("cap_"));
        const auto stamp = m_captureItemTimestamps.constFind(item.id);
        const bool recent = stamp != m_captureItemTimestamps.cend() && stamp->msecsTo(now) < 3000;
        if (unboundCapture || recent) {
            merged.append(item);
            keptIDs.insert(item.id);
        }
    }
    // Lists a library asset once even if the preload delivers it twice; the first one wins.
    QSet<QString> seenAssets;
    for (const CatalogMediaItem &item : preloaded) {
        if (keptIDs.contains(item.id))
            continue;
        if (item.phAssetLocalIdentifier) {
            if (seenAssets.contains(*item.phAssetLocalIdentifier))
                continue;
            seenAssets.insert(*item.phAssetLocalIdentifier);
        }
        merged.append(item);
    }
    setCatalogItems(merged);
}

// --- Selection counts -------------------------------------------------------------------------

int AppStateStore::selectedCatalogCount() const
{
    // Counted afresh from the list on each call, so there is no total to keep in step. Since
    // isVideo splits the items in two, this equals the photo count plus the video count.
    return int(std::count_if(m_catalogItems.cbegin(), m_catalogItems.cend(),
                             [](const CatalogMediaItem &item) { return item.isSelected; }));
}

int AppStateStore::selectedPhotoCount() const
{
    return int(std::count_if(m_catalogItems.cbegin(), m_catalogItems.cend(),
                             [](const CatalogMediaItem &item) { return item.isSelected && !item.isVideo; }));
}

int AppStateStore::selectedVideoCount() const
{
    return int(std::count_if(m_catalogItems.cbegin(), m_catalogItems.cend(),
                             [](const CatalogMediaItem &item) { return item.isSelected && item.isVideo; }));
}
