#pragma once

#include "models/AssignedProductCode.h"
#include "models/BackdropCompositeConfig.h"
#include "models/CatalogMediaItem.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/PersistedPayload.h"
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

    Q_PROPERTY(Dlo::DloShootingMode shootingMode READ shootingMode WRITE setShootingMode NOTIFY shootingModeChanged)
    Q_PROPERTY(Dlo::DloAspectRatio aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(Dlo::DloTimerOption timerOption READ timerOption WRITE setTimerOption NOTIFY timerOptionChanged)
    Q_PROPERTY(bool silentShutter READ silentShutter WRITE setSilentShutter NOTIFY silentShutterChanged)
    Q_PROPERTY(bool torchEnabled READ torchEnabled WRITE setTorchEnabled NOTIFY torchEnabledChanged)
    Q_PROPERTY(bool splitBeforeAfterEnabled READ splitBeforeAfterEnabled WRITE setSplitBeforeAfterEnabled NOTIFY splitBeforeAfterEnabledChanged)
    Q_PROPERTY(double liveSplitRatio READ liveSplitRatio WRITE setLiveSplitRatio NOTIFY liveSplitRatioChanged)
    Q_PROPERTY(double selectedZoom READ selectedZoom WRITE setSelectedZoom NOTIFY selectedZoomChanged)
    Q_PROPERTY(Dlo::FramingGuideType selectedGuide READ selectedGuide WRITE setSelectedGuide NOTIFY selectedGuideChanged)
    Q_PROPERTY(Dlo::DloCaptureResolution captureResolution READ captureResolution WRITE setCaptureResolution NOTIFY captureResolutionChanged)
    Q_PROPERTY(bool saveCleanOriginalCopy READ saveCleanOriginalCopy WRITE setSaveCleanOriginalCopy NOTIFY saveCleanOriginalCopyChanged)
    Q_PROPERTY(bool trueColorLockInProductMode READ trueColorLockInProductMode WRITE setTrueColorLockInProductMode NOTIFY trueColorLockInProductModeChanged)
    Q_PROPERTY(bool antiFlipTopView90Lock READ antiFlipTopView90Lock WRITE setAntiFlipTopView90Lock NOTIFY antiFlipTopView90LockChanged)
    Q_PROPERTY(bool keepBackgroundMusicPlaying READ keepBackgroundMusicPlaying WRITE setKeepBackgroundMusicPlaying NOTIFY keepBackgroundMusicPlayingChanged)
    Q_PROPERTY(bool tabletopFlexMode READ tabletopFlexMode WRITE setTabletopFlexMode NOTIFY tabletopFlexModeChanged)
    Q_PROPERTY(ProductCodeConfig productCodeConfig READ productCodeConfig WRITE setProductCodeConfig NOTIFY productCodeConfigChanged)
    Q_PROPERTY(bool cameraCodeStampEnabled READ cameraCodeStampEnabled WRITE setCameraCodeStampEnabled NOTIFY cameraCodeStampEnabledChanged)
    Q_PROPERTY(bool defaultAutoTemplateEnabled READ defaultAutoTemplateEnabled WRITE setDefaultAutoTemplateEnabled NOTIFY defaultAutoTemplateEnabledChanged)
    Q_PROPERTY(QString selectedTemplateID READ selectedTemplateID WRITE setSelectedTemplateID NOTIFY selectedTemplateIDChanged)
    Q_PROPERTY(bool cameraTemplateEnabled READ cameraTemplateEnabled WRITE setCameraTemplateEnabled NOTIFY cameraTemplateEnabledChanged)
    Q_PROPERTY(qint64 templateCatalogRevision READ templateCatalogRevision WRITE setTemplateCatalogRevision NOTIFY templateCatalogRevisionChanged)
    Q_PROPERTY(DloRecipe activeRecipe READ activeRecipe WRITE setActiveRecipe NOTIFY activeRecipeChanged)
    Q_PROPERTY(PresetStrengths perPresetStrengths READ perPresetStrengths WRITE setPerPresetStrengths NOTIFY perPresetStrengthsChanged)
    Q_PROPERTY(QList<DloRecipe> savedRecipes READ savedRecipes WRITE setSavedRecipes NOTIFY savedRecipesChanged)
    Q_PROPERTY(Dlo::DloFilterCategory selectedFilterCategory READ selectedFilterCategory WRITE setSelectedFilterCategory NOTIFY selectedFilterCategoryChanged)
    Q_PROPERTY(Dlo::FilterDeckSubTab filterDeckTab READ filterDeckTab WRITE setFilterDeckTab NOTIFY filterDeckTabChanged)
    Q_PROPERTY(QVariant activeSheet READ activeSheetVariant WRITE setActiveSheetVariant NOTIFY activeSheetChanged)
    Q_PROPERTY(QVariant activeCameraDropdown READ activeCameraDropdownVariant WRITE setActiveCameraDropdownVariant NOTIFY activeCameraDropdownChanged)
    Q_PROPERTY(Dlo::EditorBottomTab editorTab READ editorTab WRITE setEditorTab NOTIFY editorTabChanged)
    Q_PROPERTY(BackdropCompositeConfig backdropConfig READ backdropConfig WRITE setBackdropConfig NOTIFY backdropConfigChanged)
    Q_PROPERTY(QImage customBackdropImage READ customBackdropImage WRITE setCustomBackdropImage NOTIFY customBackdropImageChanged)
    Q_PROPERTY(QImage currentEditingImage READ currentEditingImage WRITE setCurrentEditingImage NOTIFY currentEditingImageChanged)
    Q_PROPERTY(QString currentEditingAssetName READ currentEditingAssetName WRITE setCurrentEditingAssetName NOTIFY currentEditingAssetNameChanged)
    Q_PROPERTY(QString currentEditingImageID READ currentEditingImageID WRITE setCurrentEditingImageID NOTIFY currentEditingImageIDChanged)
    Q_PROPERTY(QVariant currentEditingAssignedCode READ currentEditingAssignedCodeVariant WRITE setCurrentEditingAssignedCodeVariant NOTIFY currentEditingAssignedCodeChanged)
    Q_PROPERTY(QVariant currentEditingAnnotationID READ currentEditingAnnotationIDVariant WRITE setCurrentEditingAnnotationIDVariant NOTIFY currentEditingAnnotationIDChanged)
    Q_PROPERTY(QList<TextArtLayer> currentEditingTextLayers READ currentEditingTextLayers WRITE setCurrentEditingTextLayers NOTIFY currentEditingTextLayersChanged)
    Q_PROPERTY(ShopWatermarkConfig shopWatermark READ shopWatermark WRITE setShopWatermark NOTIFY shopWatermarkChanged)
    Q_PROPERTY(QImage lastCapturedThumbnail READ lastCapturedThumbnail WRITE setLastCapturedThumbnail NOTIFY lastCapturedThumbnailChanged)
    Q_PROPERTY(bool showQuickTextArtPrompt READ showQuickTextArtPrompt WRITE setShowQuickTextArtPrompt NOTIFY showQuickTextArtPromptChanged)
    Q_PROPERTY(QList<CatalogMediaItem> catalogItems READ catalogItems WRITE setCatalogItems NOTIFY catalogItemsChanged)
    Q_PROPERTY(bool batchApplyStudioBackdrop READ batchApplyStudioBackdrop WRITE setBatchApplyStudioBackdrop NOTIFY batchApplyStudioBackdropChanged)
    Q_PROPERTY(bool batchAutoProductCode READ batchAutoProductCode WRITE setBatchAutoProductCode NOTIFY batchAutoProductCodeChanged)
    Q_PROPERTY(qint64 indexedAnnotationCount READ indexedAnnotationCount WRITE setIndexedAnnotationCount NOTIFY indexedAnnotationCountChanged)
    Q_PROPERTY(bool useSystemLanguage READ useSystemLanguage WRITE setUseSystemLanguage NOTIFY useSystemLanguageChanged)
    Q_PROPERTY(Dlo::DloLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(Dlo::DloCurrencyPreference currencyPreference READ currencyPreference WRITE setCurrencyPreference NOTIFY currencyPreferenceChanged)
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

    // Defaults, then the saved state, then the start-up work (index count, library preload).
    explicit AppStateStore(QObject *parent = nullptr);
    ~AppStateStore() override;

    DloShootingMode shootingMode() const { return m_shootingMode; }
    void setShootingMode(DloShootingMode value);

    DloAspectRatio aspectRatio() const { return m_aspectRatio; }
    void setAspectRatio(DloAspectRatio value);

    DloTimerOption timerOption() const { return m_timerOption; }
    void setTimerOption(DloTimerOption value);

    bool silentShutter() const { return m_silentShutter; }
    void setSilentShutter(bool value);

    bool torchEnabled() const { return m_torchEnabled; }
    void setTorchEnabled(bool value);

    bool splitBeforeAfterEnabled() const { return m_splitBeforeAfterEnabled; }
    void setSplitBeforeAfterEnabled(bool value);

    double liveSplitRatio() const { return m_liveSplitRatio; }
    void setLiveSplitRatio(double value);

    double selectedZoom() const { return m_selectedZoom; }
    void setSelectedZoom(double value);

    FramingGuideType selectedGuide() const { return m_selectedGuide; }
    void setSelectedGuide(FramingGuideType value);

    DloCaptureResolution captureResolution() const { return m_captureResolution; }
    void setCaptureResolution(DloCaptureResolution value);

    bool saveCleanOriginalCopy() const { return m_saveCleanOriginalCopy; }
    void setSaveCleanOriginalCopy(bool value);

    bool trueColorLockInProductMode() const { return m_trueColorLockInProductMode; }
    void setTrueColorLockInProductMode(bool value);

    bool antiFlipTopView90Lock() const { return m_antiFlipTopView90Lock; }
    void setAntiFlipTopView90Lock(bool value);

    bool keepBackgroundMusicPlaying() const { return m_keepBackgroundMusicPlaying; }
    void setKeepBackgroundMusicPlaying(bool value);

    bool tabletopFlexMode() const { return m_tabletopFlexMode; }
    void setTabletopFlexMode(bool value);

    const ProductCodeConfig & productCodeConfig() const { return m_productCodeConfig; }
    void setProductCodeConfig(const ProductCodeConfig &value);

    bool cameraCodeStampEnabled() const { return m_cameraCodeStampEnabled; }
    void setCameraCodeStampEnabled(bool value);

    bool defaultAutoTemplateEnabled() const { return m_defaultAutoTemplateEnabled; }
    void setDefaultAutoTemplateEnabled(bool value);

    const QString & selectedTemplateID() const { return m_selectedTemplateID; }
    void setSelectedTemplateID(const QString &value);

    bool cameraTemplateEnabled() const { return m_cameraTemplateEnabled; }
    void setCameraTemplateEnabled(bool value);

    qint64 templateCatalogRevision() const { return m_templateCatalogRevision; }
    void setTemplateCatalogRevision(qint64 value);

    const DloRecipe & activeRecipe() const { return m_activeRecipe; }
    void setActiveRecipe(const DloRecipe &value);

    const PresetStrengths & perPresetStrengths() const { return m_perPresetStrengths; }
    void setPerPresetStrengths(const PresetStrengths &value);

    const QList<DloRecipe> &savedRecipes() const { return m_savedRecipes; }
    void setSavedRecipes(const QList<DloRecipe> &value);

    DloFilterCategory selectedFilterCategory() const { return m_selectedFilterCategory; }
    void setSelectedFilterCategory(DloFilterCategory value);

    FilterDeckSubTab filterDeckTab() const { return m_filterDeckTab; }
    void setFilterDeckTab(FilterDeckSubTab value);

    const std::optional<DloActiveSheet> &activeSheet() const { return m_activeSheet; }
    void setActiveSheet(const std::optional<DloActiveSheet> &value);
    QVariant activeSheetVariant() const;
    void setActiveSheetVariant(const QVariant &value);

    std::optional<CameraTopDropdown> activeCameraDropdown() const { return m_activeCameraDropdown; }
    void setActiveCameraDropdown(std::optional<CameraTopDropdown> value);
    QVariant activeCameraDropdownVariant() const;
    void setActiveCameraDropdownVariant(const QVariant &value);

    EditorBottomTab editorTab() const { return m_editorTab; }
    void setEditorTab(EditorBottomTab value);

    const BackdropCompositeConfig & backdropConfig() const { return m_backdropConfig; }
    void setBackdropConfig(const BackdropCompositeConfig &value);

    const QImage & customBackdropImage() const { return m_customBackdropImage; }
    void setCustomBackdropImage(const QImage &value);

    const QImage & currentEditingImage() const { return m_currentEditingImage; }
    void setCurrentEditingImage(const QImage &value);

    const QString & currentEditingAssetName() const { return m_currentEditingAssetName; }
    void setCurrentEditingAssetName(const QString &value);

    const QString & currentEditingImageID() const { return m_currentEditingImageID; }
    void setCurrentEditingImageID(const QString &value);

    const std::optional<AssignedProductCode> &currentEditingAssignedCode() const { return m_currentEditingAssignedCode; }
    void setCurrentEditingAssignedCode(const std::optional<AssignedProductCode> &value);
    QVariant currentEditingAssignedCodeVariant() const;
    void setCurrentEditingAssignedCodeVariant(const QVariant &value);

    const std::optional<QString> &currentEditingAnnotationID() const { return m_currentEditingAnnotationID; }
    void setCurrentEditingAnnotationID(const std::optional<QString> &value);
    QVariant currentEditingAnnotationIDVariant() const;
    void setCurrentEditingAnnotationIDVariant(const QVariant &value);

    const QList<TextArtLayer> &currentEditingTextLayers() const { return m_currentEditingTextLayers; }
    void setCurrentEditingTextLayers(const QList<TextArtLayer> &value);

    const ShopWatermarkConfig & shopWatermark() const { return m_shopWatermark; }
    void setShopWatermark(const ShopWatermarkConfig &value);

    const QImage & lastCapturedThumbnail() const { return m_lastCapturedThumbnail; }
    void setLastCapturedThumbnail(const QImage &value);

    bool showQuickTextArtPrompt() const { return m_showQuickTextArtPrompt; }
    void setShowQuickTextArtPrompt(bool value);

    const QList<CatalogMediaItem> &catalogItems() const { return m_catalogItems; }
    void setCatalogItems(const QList<CatalogMediaItem> &value);

    bool batchApplyStudioBackdrop() const { return m_batchApplyStudioBackdrop; }
    void setBatchApplyStudioBackdrop(bool value);

    bool batchAutoProductCode() const { return m_batchAutoProductCode; }
    void setBatchAutoProductCode(bool value);

    qint64 indexedAnnotationCount() const { return m_indexedAnnotationCount; }
    void setIndexedAnnotationCount(qint64 value);

    bool useSystemLanguage() const { return m_useSystemLanguage; }
    void setUseSystemLanguage(bool value);

    DloLanguage language() const { return m_language; }
    void setLanguage(DloLanguage value);

    DloCurrencyPreference currencyPreference() const { return m_currencyPreference; }
    void setCurrencyPreference(DloCurrencyPreference value);

    const std::optional<QString> &toastMessage() const { return m_toastMessage; }
    void setToastMessage(const std::optional<QString> &value);
    QVariant toastMessageVariant() const;
    void setToastMessageVariant(const QVariant &value);

    int selectedCatalogCount() const;
    int selectedPhotoCount() const;
    int selectedVideoCount() const;

    // Saves now (the pending debounced save is dropped); the write runs in the background.
    Q_INVOKABLE void flushPersistImmediately();
    // Saves now and returns once the document and any pending logo write are on disk; for quit.
    void flushPersistSynchronously();
    // Waits until every background write started so far has finished (tests, shutdown).
    void waitForPendingWrites();

    // What a save wrote; a failing target shows the save-failed toast once, and again only after
    // one of its saves got through. Templates are written by their own store, which reports here.
    enum class SaveTarget { State, Logo, Templates };
    void noteSaveOutcome(SaveTarget target, bool saved);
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

    // Full-size images of captures not yet in the photo library, by catalogue item id.
    const QHash<QString, QImage> &latestCapturedFullImageByItemID() const { return m_latestCapturedFullImageByItemID; }
    const QHash<QString, QDateTime> &captureItemTimestamps() const { return m_captureItemTimestamps; }

    static QString customLogoFilePath();

signals:
    void shootingModeChanged();
    void aspectRatioChanged();
    void timerOptionChanged();
    void silentShutterChanged();
    void torchEnabledChanged();
    void splitBeforeAfterEnabledChanged();
    void liveSplitRatioChanged();
    void selectedZoomChanged();
    void selectedGuideChanged();
    void captureResolutionChanged();
    void saveCleanOriginalCopyChanged();
    void trueColorLockInProductModeChanged();
    void antiFlipTopView90LockChanged();
    void keepBackgroundMusicPlayingChanged();
    void tabletopFlexModeChanged();
    void productCodeConfigChanged();
    void cameraCodeStampEnabledChanged();
    void defaultAutoTemplateEnabledChanged();
    void selectedTemplateIDChanged();
    void cameraTemplateEnabledChanged();
    void templateCatalogRevisionChanged();
    void activeRecipeChanged();
    void perPresetStrengthsChanged();
    void savedRecipesChanged();
    void selectedFilterCategoryChanged();
    void filterDeckTabChanged();
    void activeSheetChanged();
    void activeCameraDropdownChanged();
    void editorTabChanged();
    void backdropConfigChanged();
    void customBackdropImageChanged();
    void currentEditingImageChanged();
    void currentEditingAssetNameChanged();
    void currentEditingImageIDChanged();
    void currentEditingAssignedCodeChanged();
    void currentEditingAnnotationIDChanged();
    void currentEditingTextLayersChanged();
    void shopWatermarkChanged();
    void lastCapturedThumbnailChanged();
    void showQuickTextArtPromptChanged();
    void catalogItemsChanged();
    void batchApplyStudioBackdropChanged();
    void batchAutoProductCodeChanged();
    void indexedAnnotationCountChanged();
    void useSystemLanguageChanged();
    void languageChanged();
    void currencyPreferenceChanged();
    void toastMessageChanged();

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
    void onUseSystemLanguageAssigned();
    void onLanguageAssigned();
    void mergePreloadedItems(const QList<CatalogMediaItem> &preloaded);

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
    QImage m_currentEditingImage;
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
    ScheduledTask m_persistTask;
    ScheduledTask m_quickPromptTask;
    std::shared_ptr<std::atomic_bool> m_photoLoadCancel;
    QHash<QString, QImage> m_latestCapturedFullImageByItemID;
    QHash<QString, QDateTime> m_captureItemTimestamps;
    // Serial: saves and logo writes run one after another, in the order they were started.
    QThreadPool m_ioQueue;
    // On m_ioQueue (or on quit after it drained): the unreadable document not yet kept aside.
    QByteArray m_unkeptRejectedDocument;
    bool m_failingSaves[3] = {false, false, false};
    // The photo-index count and the library preload.
    QThreadPool m_workPool;
};
