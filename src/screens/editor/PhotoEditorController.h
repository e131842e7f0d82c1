#pragma once

#include "state/AppStateStore.h"
#include "screens/editor/EditorImagingEngine.h"
#include "screens/editor/EditorRenderKeys.h"
#include "screens/editor/EditorSourcePhoto.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

// The photo editor's view state, render coordination and save. Lives while the editor is
// presented; the store holds every lasting setting. Renders run on the task runner with copies of
// their inputs and hand back here on the UI thread; a newer render cancels the older one.
class PhotoEditorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(Dlo::EditorBottomTab initialTab READ initialTab WRITE setInitialTab NOTIFY viewChanged)
    Q_PROPERTY(Dlo::EditorBottomTab activeTab READ activeTab NOTIFY viewChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY viewChanged)
    Q_PROPERTY(bool compositeEnabled READ compositeEnabled WRITE setCompositeEnabled NOTIFY viewChanged)
    Q_PROPERTY(bool transparentResult READ transparentResult NOTIFY viewChanged)
    Q_PROPERTY(double splitRatio READ splitRatio NOTIFY viewChanged)
    Q_PROPERTY(bool spotCleanMode READ spotCleanMode WRITE setSpotCleanMode NOTIFY viewChanged)
    Q_PROPERTY(QVariantList spotCleanPoints READ spotCleanPointList NOTIFY viewChanged)
    Q_PROPERTY(QImage photoImage READ photoImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage beforeImage READ beforeImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage liveCutoutImage READ liveCutoutImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage liveBackdropImage READ liveBackdropImage NOTIFY imagesChanged)
    Q_PROPERTY(bool showsLiveCutout READ showsLiveCutout NOTIFY viewChanged)
    Q_PROPERTY(bool extractingMask READ extractingMask NOTIFY viewChanged)
    Q_PROPERTY(bool loadingPickedPhoto READ loadingPickedPhoto NOTIFY viewChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY viewChanged)
    Q_PROPERTY(bool holdingOriginal READ holdingOriginal WRITE setHoldingOriginal NOTIFY viewChanged)
    Q_PROPERTY(bool interactingCutout READ interactingCutout NOTIFY viewChanged)
    Q_PROPERTY(QRectF liveCutoutRect READ liveCutoutRect NOTIFY viewChanged)
    Q_PROPERTY(bool snappedCenterX READ snappedCenterX NOTIFY viewChanged)
    Q_PROPERTY(bool snappedCenterY READ snappedCenterY NOTIFY viewChanged)
    Q_PROPERTY(int detectedObjectCount READ detectedObjectCount NOTIFY viewChanged)
    Q_PROPERTY(bool stampProductCodeOnSave READ stampProductCodeOnSave WRITE setStampProductCodeOnSave NOTIFY viewChanged)
    Q_PROPERTY(QString editorCustomCodeText READ editorCustomCodeText WRITE setEditorCustomCodeText NOTIFY viewChanged)
    Q_PROPERTY(QString skuDisplayText READ activeEditorSKUDisplayText NOTIFY viewChanged)
    Q_PROPERTY(QSizeF canvasSize READ canvasSize WRITE setCanvasSize NOTIFY viewChanged)
    Q_PROPERTY(QImage cornerStamps READ cornerStamps NOTIFY viewChanged)
    Q_PROPERTY(double panelHeightLimit READ panelHeightLimit NOTIFY viewChanged)
    Q_PROPERTY(Dlo::BackdropSourceType backdropSource READ backdropSource NOTIFY viewChanged)
    Q_PROPERTY(bool snapToCenter READ snapToCenter NOTIFY viewChanged)

public:
    static constexpr int kRenderSettleMs = 16;
    static constexpr int kPrewarmSettleMs = 320;
    static constexpr int kPreviewBaseEdge = 1080;
    static constexpr int kExportBaseEdge = 3200;
    static constexpr int kPreviewCanvasLong = 780;
    static constexpr int kExportCanvasLong = 2400;

    // Defaults to the real engine on the worker pool.
    explicit PhotoEditorController(QObject *parent = nullptr);
    PhotoEditorController(std::shared_ptr<EditorImagingEngine> engine, std::shared_ptr<EditorTaskRunner> runner,
                          QObject *parent = nullptr);
    ~PhotoEditorController() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    EditorBottomTab initialTab() const { return m_initialTab; }
    void setInitialTab(EditorBottomTab tab);

    EditorBottomTab activeTab() const { return m_activeTab; }
    QString headerTitle() const;
    Q_INVOKABLE QString tabTitle(Dlo::EditorBottomTab tab) const;
    bool compositeEnabled() const { return m_compositeEnabled; }
    void setCompositeEnabled(bool on);
    bool transparentResult() const;
    double splitRatio() const { return m_splitRatio; }
    bool spotCleanMode() const { return m_spotCleanMode; }
    void setSpotCleanMode(bool on);
    const QList<QPointF> &spotCleanPoints() const { return m_spotCleanPoints; }
    QVariantList spotCleanPointList() const;
    QImage photoImage() const;
    QImage beforeImage() const;
    QImage liveCutoutImage() const { return m_cachedHarmonizedCutout.bitmap(); }
    QImage liveBackdropImage() const { return m_cachedBackdropPreview.bitmap(); }
    bool showsLiveCutout() const;
    bool extractingMask() const { return m_extractingMask; }
    bool loadingPickedPhoto() const { return m_loadingPickedPhoto; }
    bool saving() const { return m_saving; }
    bool holdingOriginal() const { return m_holdingOriginal; }
    void setHoldingOriginal(bool on);
    bool interactingCutout() const { return m_interactingCutout; }
    QRectF liveCutoutRect() const;
    bool snappedCenterX() const { return m_snappedX; }
    bool snappedCenterY() const { return m_snappedY; }
    int detectedObjectCount() const;
    bool stampProductCodeOnSave() const { return m_stampCode; }
    void setStampProductCodeOnSave(bool on);
    QString editorCustomCodeText() const { return m_customCode; }
    void setEditorCustomCodeText(const QString &text);
    QString activeEditorSKUDisplayText() const;
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(QSizeF size);
    QImage cornerStamps() const;
    double panelHeightLimit() const;
    BackdropSourceType backdropSource() const;
    bool snapToCenter() const;

    // The photo being edited: the store's image, else the named sample, else "SampleHandbag".
    EditorSourcePhoto sourceImage() const;
    const QList<TextArtLayer> &textLayers() const { return m_textLayers; }
    void setTextLayers(const QList<TextArtLayer> &layers);
    const std::optional<CutoutMaskSession> &previewMaskSession() const { return m_session; }
    QString prewarmedExportKey() const { return m_prewarmedExportKey; }

    // The keys of the current inputs.
    EditorKeyInputs keyInputs() const;
    QString renderKey() const { return EditorRenderKeys::renderKey(keyInputs()); }
    QString baseExportKey() const { return EditorRenderKeys::baseExportKey(keyInputs()); }

    // The card fitted to the room and aspect (each side of the room at least 60), whole points.
    static QSizeF aspectFittedCanvasSize(QSizeF available, DloAspectRatio aspect);
    Q_INVOKABLE QSizeF fittedCard(qreal width, qreal height) const;
    // A card fraction of the cropped preview as a fraction of the uncropped photo.
    static QPointF cardPointToPhoto(QPointF cardPoint, QSizeF photoSize, DloAspectRatio aspect);
    // Where the live cut-out of `cutoutSize` is drawn in a W x H card.
    static QRectF liveCutoutPlacement(QSizeF card, QSizeF cutoutSize, QPointF offset, double scale, bool transparent);
    static double clampSplit(double ratio) { return ratio <= 0.08 ? 0.08 : (ratio > 0.92 ? 0.92 : ratio); }

    // Appear steps; run once per presentation.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void tapTab(Dlo::EditorBottomTab tab);
    Q_INVOKABLE void dragSplit(qreal x);
    Q_INVOKABLE void tapSpotClean(qreal x, qreal y);
    Q_INVOKABLE void dragCutout(qreal translationX, qreal translationY);
    Q_INVOKABLE void endDragCutout();
    Q_INVOKABLE void pinchCutout(qreal magnification);
    Q_INVOKABLE void endPinchCutout();
    Q_INVOKABLE void tapCutout(qreal x, qreal y);
    Q_INVOKABLE void toggleSnap();
    Q_INVOKABLE void resetCutoutPosition();
    // A backdrop source card: the source, and the composite on.
    Q_INVOKABLE void chooseBackdropSource(Dlo::BackdropSourceType type);
    Q_INVOKABLE void saveEditedPhoto();
    Q_INVOKABLE void pickSourcePhoto();
    Q_INVOKABLE void pickBackdropPhoto();
    Q_INVOKABLE void pickLogo();

    // Pick hand-ins (the picker's answer), public for tests.
    void loadSourcePhotoData(const QByteArray &data);
    void loadBackdropPhotoData(const QByteArray &data);
    void loadLogoData(const QByteArray &data, const QString &name = QString());

    // The text-art surface over the card: gets the editor's layers and reports its edits back.
    Q_INVOKABLE void bindTextArt(TextArtCanvasController *canvas);

    // Starts a render now if the key changed since the last one.
    void refreshRenderKey();

signals:
    void storeChanged();
    void viewChanged();
    void imagesChanged();
    void textLayersChanged();
    void closeRequested();
    void renderHandedBack();
    void saveFinished();

private:
    struct RenderSnapshot;
    struct RenderResult;
    struct ExportInputs;
    using Token = std::shared_ptr<std::atomic_bool>;

    void init();
    void connectStore();
    void onImageIDChanged();
    void scheduleRender();
    void startMaskJob(const QString &imageID, const EditorSourcePhoto &source);
    void handBack(const Token &token, const RenderResult &result);
    void scheduleExportPrewarm(const ExportInputs &inputs);
    ExportInputs exportInputs() const;
    static imagekit::Image fullSizeRender(EditorImagingEngine &engine, const ExportInputs &in, const Token &token);
    static RenderResult runRender(EditorImagingEngine &engine, EditorTaskRunner &runner, const RenderSnapshot &snap,
                                  const Token &token, QPointer<PhotoEditorController> editor);
    QList<QPointF> photoSpotPoints(QSizeF photoSize) const;
    void cancel(Token &token);
    void changed() { emit viewChanged(); refreshRenderKey(); }

    std::shared_ptr<EditorImagingEngine> m_engine;
    std::shared_ptr<EditorTaskRunner> m_runner;
    QPointer<AppStateStore> m_store;
    QList<QMetaObject::Connection> m_storeConnections;
    bool m_appeared = false;

    EditorBottomTab m_initialTab = EditorBottomTab::clean;
    EditorBottomTab m_activeTab = EditorBottomTab::clean;
    bool m_compositeEnabled = false;
    double m_splitRatio = 0.5;
    bool m_spotCleanMode = false;
    QList<QPointF> m_spotCleanPoints;
    imagekit::Image m_renderedImage;
    imagekit::Image m_beforePreviewImage;
    imagekit::Image m_cachedPreviewBase;
    QString m_cachedPreviewBaseID;
    imagekit::Image m_cachedProtectionMask;
    QString m_cachedProtectionMaskID;
    std::optional<CutoutMaskSession> m_session;
    bool m_extractingMask = false;
    bool m_loadingPickedPhoto = false;
    int m_pickerLoadGeneration = 0;
    int m_backdropPickGeneration = 0;
    int m_logoPickGeneration = 0;
    int m_customBackdropGeneration = 0;
    bool m_holdingOriginal = false;
    QPointF m_dragStartOffset;
    double m_pinchStartScale = 1;
    bool m_interactingCutout = false;
    QPointF m_liveOffset;
    double m_liveScale = 1;
    imagekit::Image m_cachedTrimmedCutout;
    imagekit::Image m_cachedHarmonizedCutout;
    QString m_cachedCutoutFingerprint;
    // The composite's placement-free layers, valid with the two cut-outs.
    std::optional<StudioSubject> m_cachedStudio;
    imagekit::Image m_cachedBackdropPreview;
    QString m_cachedBackdropFingerprint;
    bool m_snappedX = false;
    bool m_snappedY = false;
    Token m_renderToken;
    Token m_prewarmToken;
    QString m_prewarmedExportKey;
    imagekit::Image m_prewarmedExportImage;
    QList<TextArtLayer> m_textLayers;
    bool m_saving = false;
    bool m_stampCode = false;
    QString m_customCode;
    QSizeF m_canvasSize;
    QPointer<TextArtCanvasController> m_textArt;
    QString m_lastRenderKey;
    QString m_lastImageID;
    // One mask-session job per photo: renders wait on it instead of segmenting again.
    QString m_maskJobImageID;
    std::shared_future<std::optional<CutoutMaskSession>> m_maskJob;
    int m_toggleGeneration = 0;
    // The source photo, made once per photo identity.
    mutable EditorSourcePhoto m_sourceCache;
    mutable QString m_sourceCacheTag;
};
