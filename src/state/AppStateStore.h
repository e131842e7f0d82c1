#pragma once

#include "models/AssignedProductCode.h"
#include "models/BackdropCompositeConfig.h"
#include "models/CatalogMediaItem.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/PersistedPayload.h"
#include "models/Published.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "models/TextArtLayer.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>

class KeyValueStore;

// The one store of shared user state, confined to the main thread. Every member is a property
// whose setter announces the assignment and then runs the member's change rule, on every
// assignment (also when the value is unchanged). Saved members are written 450 ms after the last
// change, encoded and stored off the main thread on one serial queue so the newest snapshot wins.
class AppStateStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application creates the one state store")

    Q_PROPERTY(QVariant activeSheet READ activeSheetVariant WRITE setActiveSheetVariant NOTIFY activeSheetChanged)
    Q_PROPERTY(QVariant activeCameraDropdown READ activeCameraDropdownVariant WRITE setActiveCameraDropdownVariant NOTIFY activeCameraDropdownChanged)
    Q_PROPERTY(QVariant currentEditingAssignedCode READ currentEditingAssignedCodeVariant WRITE setCurrentEditingAssignedCodeVariant NOTIFY currentEditingAssignedCodeChanged)
    Q_PROPERTY(QVariant currentEditingAnnotationID READ currentEditingAnnotationIDVariant WRITE setCurrentEditingAnnotationIDVariant NOTIFY currentEditingAnnotationIDChanged)
    Q_PROPERTY(QVariant toastMessage READ toastMessageVariant WRITE setToastMessageVariant NOTIFY toastMessageChanged)
    Q_PROPERTY(int selectedCatalogCount READ selectedCatalogCount NOTIFY catalogItemsChanged)
    Q_PROPERTY(int selectedPhotoCount READ selectedPhotoCount NOTIFY catalogItemsChanged)
    Q_PROPERTY(int selectedVideoCount READ selectedVideoCount NOTIFY catalogItemsChanged)

public:
    static inline const QString kStateKey = QStringLiteral("rudiru.appstate.v1");
    // A stored document that failed to decode is kept under this key plus "-" and the UTC time
    // (and "-2", "-3", ... when that is taken), so that the next save, which writes the defaults,
    // does not destroy the user's settings for good. Nothing replaces the document before that
    // copy has been read back.
    static inline const QString kRejectedStateKey = QStringLiteral("rudiru.appstate.v1.rejected");
    static inline const QString kLogoFileName = QStringLiteral("custom_shop_logo.png");
    static constexpr int kPersistDebounceMs = 450;
    static constexpr int kToastDurationMs = 2400;
    static constexpr int kQuickPromptDurationMs = 6000;
    static constexpr int kMaxSavedRecipes = 24;
    static constexpr int kPreloadLimit = 24;

    // The published members. Saved ones are written 450 ms after the last change.
    RUDIRU_PUBLISHED(Dlo::DloShootingMode, shootingMode, setShootingMode, &AppStateStore::applyModeTrueColorLock)
    RUDIRU_PUBLISHED(Dlo::DloAspectRatio, aspectRatio, setAspectRatio, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(Dlo::DloTimerOption, timerOption, setTimerOption, Published::noRule)
    RUDIRU_PUBLISHED(bool, silentShutter, setSilentShutter, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, torchEnabled, setTorchEnabled, Published::noRule)
    RUDIRU_PUBLISHED(bool, splitBeforeAfterEnabled, setSplitBeforeAfterEnabled, Published::noRule)
    RUDIRU_PUBLISHED(double, liveSplitRatio, setLiveSplitRatio, Published::noRule)
    RUDIRU_PUBLISHED(double, selectedZoom, setSelectedZoom, Published::noRule)
    RUDIRU_PUBLISHED(Dlo::FramingGuideType, selectedGuide, setSelectedGuide, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(Dlo::DloCaptureResolution, captureResolution, setCaptureResolution, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, saveCleanOriginalCopy, setSaveCleanOriginalCopy, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, trueColorLockInProductMode, setTrueColorLockInProductMode, &AppStateStore::applySwitchTrueColorLock)
    RUDIRU_PUBLISHED(bool, antiFlipTopView90Lock, setAntiFlipTopView90Lock, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, keepBackgroundMusicPlaying, setKeepBackgroundMusicPlaying, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, tabletopFlexMode, setTabletopFlexMode, Published::noRule)
    RUDIRU_PUBLISHED(ProductCodeConfig, productCodeConfig, setProductCodeConfig, &AppStateStore::onProductCodeConfigAssigned)
    RUDIRU_PUBLISHED(bool, cameraCodeStampEnabled, setCameraCodeStampEnabled, Published::noRule)
    RUDIRU_PUBLISHED(bool, defaultAutoTemplateEnabled, setDefaultAutoTemplateEnabled, &AppStateStore::onDefaultAutoTemplateAssigned)
    RUDIRU_PUBLISHED(QString, selectedTemplateID, setSelectedTemplateID, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(bool, cameraTemplateEnabled, setCameraTemplateEnabled, Published::noRule)
    RUDIRU_PUBLISHED(qint64, templateCatalogRevision, setTemplateCatalogRevision, Published::noRule)
    RUDIRU_PUBLISHED(DloRecipe, activeRecipe, setActiveRecipe, &AppStateStore::rememberPresetStrength)
    RUDIRU_PUBLISHED(PresetStrengths, perPresetStrengths, setPerPresetStrengths, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(QList<DloRecipe>, savedRecipes, setSavedRecipes, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(Dlo::DloFilterCategory, selectedFilterCategory, setSelectedFilterCategory, Published::noRule)
    RUDIRU_PUBLISHED(Dlo::FilterDeckSubTab, filterDeckTab, setFilterDeckTab, Published::noRule)
    RUDIRU_PUBLISHED(Dlo::EditorBottomTab, editorTab, setEditorTab, Published::noRule)
    RUDIRU_PUBLISHED(BackdropCompositeConfig, backdropConfig, setBackdropConfig, &AppStateStore::schedulePersist)
    RUDIRU_PUBLISHED(QImage, customBackdropImage, setCustomBackdropImage, Published::noRule)
    // Until a photo is set, the sample photo the store started with, decoded on first read
    // rather than at start-up.
    Q_PROPERTY(QImage currentEditingImage READ currentEditingImage WRITE setCurrentEditingImage NOTIFY
                   currentEditingImageChanged)
    const QImage &currentEditingImage() const;
    void setCurrentEditingImage(const QImage &value)
    {
        m_startSampleName.clear();
        Published::assign(this, m_currentEditingImage, value, &AppStateStore::currentEditingImageChanged,
                          Published::noRule);
    }
    Q_SIGNAL void currentEditingImageChanged();
    RUDIRU_PUBLISHED(QString, currentEditingAssetName, setCurrentEditingAssetName, Published::noRule)
    RUDIRU_PUBLISHED(QString, currentEditingImageID, setCurrentEditingImageID, Published::noRule)
    RUDIRU_PUBLISHED(QList<TextArtLayer>, currentEditingTextLayers, setCurrentEditingTextLayers, Published::noRule)
    RUDIRU_PUBLISHED(ShopWatermarkConfig, shopWatermark, setShopWatermark, &AppStateStore::onShopWatermarkAssigned)
    RUDIRU_PUBLISHED(QImage, lastCapturedThumbnail, setLastCapturedThumbnail, Published::noRule)
    RUDIRU_PUBLISHED(bool, showQuickTextArtPrompt, setShowQuickTextArtPrompt, Published::noRule)
    RUDIRU_PUBLISHED(QList<CatalogMediaItem>, catalogItems, setCatalogItems, &AppStateStore::onCatalogItemsAssigned)
    RUDIRU_PUBLISHED(bool, batchApplyStudioBackdrop, setBatchApplyStudioBackdrop, Published::noRule)
    RUDIRU_PUBLISHED(bool, batchAutoProductCode, setBatchAutoProductCode, Published::noRule)
    RUDIRU_PUBLISHED(qint64, indexedAnnotationCount, setIndexedAnnotationCount, Published::noRule)
    RUDIRU_PUBLISHED(bool, useSystemLanguage, setUseSystemLanguage, &AppStateStore::onUseSystemLanguageAssigned)
    RUDIRU_PUBLISHED(Dlo::DloLanguage, language, setLanguage, &AppStateStore::onLanguageAssigned)
    RUDIRU_PUBLISHED(Dlo::DloCurrencyPreference, currencyPreference, setCurrencyPreference, &AppStateStore::schedulePersist)

    // Defaults, then the saved state, then the start-up work (index count, library preload).
    explicit AppStateStore(QObject *parent = nullptr);
    ~AppStateStore() override;

    RUDIRU_PUBLISHED_MEMBER(std::optional<DloActiveSheet>, activeSheet, setActiveSheet, Published::noRule)
    QVariant activeSheetVariant() const;
    void setActiveSheetVariant(const QVariant &value);

    RUDIRU_PUBLISHED_MEMBER(std::optional<CameraTopDropdown>, activeCameraDropdown, setActiveCameraDropdown, Published::noRule)
    QVariant activeCameraDropdownVariant() const;
    void setActiveCameraDropdownVariant(const QVariant &value);

    RUDIRU_PUBLISHED_MEMBER(std::optional<AssignedProductCode>, currentEditingAssignedCode, setCurrentEditingAssignedCode, Published::noRule)
    QVariant currentEditingAssignedCodeVariant() const;
    void setCurrentEditingAssignedCodeVariant(const QVariant &value);

    RUDIRU_PUBLISHED_MEMBER(std::optional<QString>, currentEditingAnnotationID, setCurrentEditingAnnotationID, Published::noRule)
    QVariant currentEditingAnnotationIDVariant() const;
    void setCurrentEditingAnnotationIDVariant(const QVariant &value);

    RUDIRU_PUBLISHED_MEMBER(std::optional<QString>, toastMessage, setToastMessage, Published::noRule)
    QVariant toastMessageVariant() const;
    void setToastMessageVariant(const QVariant &value);

    int selectedCatalogCount() const;
    int selectedPhotoCount() const;
    int selectedVideoCount() const;

    // Saves now (the pending debounced save is dropped); the write runs in the background.
    Q_INVOKABLE void flushPersistImmediately();
    // Saves now and returns once the document and any pending logo write are on disk; for quit.
    void flushPersistSynchronously();
    // Where a saved document that could not be read at start is set aside, once: later calls
    // give nothing. Nothing when the document was read (or there was none).
    std::optional<QString> takeSetAsideStateLocation();

    // What a save wrote; a failing target shows the save-failed toast once, and again only after
    // one of its saves got through. Templates and the photo index are written by their own
    // stores, which report here.
    enum class SaveTarget { State, Logo, Templates, Index };
    void noteSaveOutcome(SaveTarget target, bool saved);
    // Has the photo index report every write here, from whichever thread writes; whoever calls
    // this clears PhotoMetadataDatabase's handler before the store goes.
    void reportIndexWrites();
    // Whether the newest save of that target that has reported back failed.
    bool isSaveFailing(SaveTarget target) const { return m_failingSaves[int(target)]; }

    Q_INVOKABLE void showToast(const QString &text);
    AssignedProductCode consumeNextProductCode();
    Q_INVOKABLE void refreshAnnotationCount();
    Q_INVOKABLE void selectPreset(const QString &presetId);
    // An empty name (the filter deck passes none) gives "Shop Recipe #n".
    Q_INVOKABLE void saveCurrentAsRecipe(const QString &name = QString());
    Q_INVOKABLE void triggerQuickTextArtPrompt();

    QString recordCapturedMedia(const QImage &editorBaseImage, const QImage &thumbnailImage,
                                const std::optional<QByteArray> &thumbnailJPEGData,
                                const std::optional<QUrl> &videoURL,
                                const std::optional<AssignedProductCode> &assignedCode,
                                const std::optional<QString> &annotationRecordID,
                                const QList<TextArtLayer> &textLayers,
                                const std::optional<QString> &phAssetLocalIdentifier);
    void bindCapturedMediaPHAssetID(const QString &tempItemID, const QString &phAssetID);
    Q_INVOKABLE void loadRecentAssetsFromPhotosAsync();
    // The six built-in sample photos, all selected, in place of the whole catalogue.
    Q_INVOKABLE void loadStudioSampleCatalog();
    // Picked movies are copied into the temporary folder under this prefix; a copy goes when no
    // catalogue item refers to it any more and nothing holds it, and copies left by an earlier run
    // go at start-up.
    static constexpr const char *kImportedMoviePrefix = "rudiru_import_";
    static bool isImportedMovieCopy(const QString &path);
    // Work that reads movie files after the catalogue may have changed (an export) holds them
    // until it ends; a copy the catalogue let go meanwhile goes at the release. Counted, UI thread.
    void holdMovieFiles(const QStringList &paths);
    void releaseMovieFiles(const QStringList &paths);

    // Full-size images of captures not yet in the photo library, by catalogue item id.
    const QHash<QString, QImage> &latestCapturedFullImageByItemID() const { return m_latestCapturedFullImageByItemID; }
    const QHash<QString, QDateTime> &captureItemTimestamps() const { return m_captureItemTimestamps; }

    static QString customLogoFilePath();

private:
    void restore();
    void applyRestored(const PersistedPayload &payload);
    void fixUpSystemLanguageAtStartup();
    void schedulePersist();
    PersistedPayload snapshot() const;
    void saveCustomLogoToDisk(const std::optional<QByteArray> &bytes);
    // Both run on m_ioQueue; false when the document (or the rejected copy before it) was not written.
    bool writeDocument(const QByteArray &bytes);
    bool keepRejectedDocumentAside();

    void applyModeTrueColorLock();
    void applySwitchTrueColorLock();
    void onProductCodeConfigAssigned(const ProductCodeConfig &previous);
    void onDefaultAutoTemplateAssigned(bool previous);
    void rememberPresetStrength();
    void onShopWatermarkAssigned(const ShopWatermarkConfig &previous);
    void onCatalogItemsAssigned(const QList<CatalogMediaItem> &previous);
    void onUseSystemLanguageAssigned();
    void onLanguageAssigned();
    void mergePreloadedItems(const QList<CatalogMediaItem> &preloaded);
    // Deletes the imported copies among `paths` that no item lists and nothing holds.
    void removeUnusedMovieCopies(const QStringList &paths);

    DloShootingMode m_shootingMode{DloShootingMode::product};
    DloAspectRatio m_aspectRatio{DloAspectRatio::oneToOne};
    DloTimerOption m_timerOption{DloTimerOption::off};
    bool m_silentShutter{true};
    bool m_torchEnabled{false};
    bool m_splitBeforeAfterEnabled{false};
    double m_liveSplitRatio{0.5};
    double m_selectedZoom{1.5};
    FramingGuideType m_selectedGuide{FramingGuideType::cosmeticBottle};
    DloCaptureResolution m_captureResolution{DloCaptureResolution::mp24};
    bool m_saveCleanOriginalCopy{false};
    bool m_trueColorLockInProductMode{true};
    bool m_antiFlipTopView90Lock{true};
    bool m_keepBackgroundMusicPlaying{true};
    bool m_tabletopFlexMode{false};
    ProductCodeConfig m_productCodeConfig;
    bool m_cameraCodeStampEnabled{false};
    bool m_defaultAutoTemplateEnabled{false};
    QString m_selectedTemplateID;
    bool m_cameraTemplateEnabled{false};
    qint64 m_templateCatalogRevision{0};
    DloRecipe m_activeRecipe;
    PresetStrengths m_perPresetStrengths;
    QList<DloRecipe> m_savedRecipes;
    DloFilterCategory m_selectedFilterCategory{DloFilterCategory::shopCrisp};
    FilterDeckSubTab m_filterDeckTab{FilterDeckSubTab::filters};
    std::optional<DloActiveSheet> m_activeSheet;
    std::optional<CameraTopDropdown> m_activeCameraDropdown;
    EditorBottomTab m_editorTab{EditorBottomTab::clean};
    BackdropCompositeConfig m_backdropConfig;
    QImage m_customBackdropImage;
    mutable QImage m_currentEditingImage;
    // The sample behind the editing photo while none has been set or read yet.
    mutable QString m_startSampleName;
    QString m_currentEditingAssetName;
    QString m_currentEditingImageID;
    std::optional<AssignedProductCode> m_currentEditingAssignedCode;
    std::optional<QString> m_currentEditingAnnotationID;
    QList<TextArtLayer> m_currentEditingTextLayers;
    ShopWatermarkConfig m_shopWatermark;
    QImage m_lastCapturedThumbnail;
    bool m_showQuickTextArtPrompt{false};
    QList<CatalogMediaItem> m_catalogItems;
    bool m_batchApplyStudioBackdrop{false};
    bool m_batchAutoProductCode{false};
    qint64 m_indexedAnnotationCount{0};
    bool m_useSystemLanguage{true};
    DloLanguage m_language;
    DloCurrencyPreference m_currencyPreference{DloCurrencyPreference::autoDevice};
    std::optional<QString> m_toastMessage;

    KeyValueStore *m_defaults;
    bool m_isRestoring = false;
    std::optional<QString> m_setAsideStateLocation;
    ScheduledTask m_persistTask;
    ScheduledTask m_quickPromptTask;
    std::shared_ptr<std::atomic_bool> m_photoLoadCancel;
    QHash<QString, QImage> m_latestCapturedFullImageByItemID;
    QHash<QString, QDateTime> m_captureItemTimestamps;
    QHash<QString, int> m_heldMovieFiles; // path -> holders
    // Serial: saves and logo writes run one after another, in the order they were started.
    QThreadPool m_ioQueue;
    // On m_ioQueue (or on quit after it drained): the unreadable document not yet kept aside.
    QByteArray m_unkeptRejectedDocument;
    bool m_failingSaves[4] = {false, false, false, false};
    // The photo-index count and the library preload.
    QThreadPool m_workPool;
};
