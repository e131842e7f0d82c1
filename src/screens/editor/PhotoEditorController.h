#pragma once

#include "state/AppStateStore.h"
#include "screens/editor/EditorCutoutPlacement.h"
#include "screens/editor/EditorExport.h"
#include "screens/editor/EditorImagingEngine.h"
#include "screens/editor/EditorPicks.h"
#include "screens/editor/EditorRenderKeys.h"
#include "screens/editor/EditorRenderPipeline.h"
#include "screens/editor/EditorSourcePhoto.h"
#include "screens/textart/TextArtCanvasController.h"
#include "ui/DloListModel.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The photo editor as QML sees it: the view state (tabs, titles, split, spot clean, text art)
// and the names QML binds to. Lives while the editor is presented; the store holds every lasting
// setting. The work is in its parts: the cut-out placement, the render pipeline, the export and
// the picks, each of which reads the view state here.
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
    // {fractionX, fractionY} per spot, across and down the card; none outside spot-clean mode.
    Q_PROPERTY(DloListModel *spotCleanMarks READ spotCleanMarks CONSTANT)
    Q_PROPERTY(QImage photoImage READ photoImage NOTIFY imagesChanged)
    Q_PROPERTY(QImage beforeImage READ beforeImage NOTIFY imagesChanged)
    Q_PROPERTY(bool showsLiveCutout READ showsLiveCutout NOTIFY viewChanged)
    Q_PROPERTY(bool extractingMask READ extractingMask NOTIFY viewChanged)
    Q_PROPERTY(bool loadingPickedPhoto READ loadingPickedPhoto NOTIFY viewChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY viewChanged)
    Q_PROPERTY(bool holdingOriginal READ holdingOriginal WRITE setHoldingOriginal NOTIFY viewChanged)
    Q_PROPERTY(bool interactingCutout READ interactingCutout NOTIFY viewChanged)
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
    static constexpr int kRenderSettleMs = EditorRenderPipeline::kRenderSettleMs;
    static constexpr int kPrewarmSettleMs = EditorExport::kPrewarmSettleMs;
    static constexpr int kPreviewBaseEdge = EditorRenderPipeline::kPreviewBaseEdge;
    static constexpr int kExportBaseEdge = EditorExport::kExportBaseEdge;
    static constexpr int kPreviewCanvasLong = EditorRenderPipeline::kPreviewCanvasLong;
    static constexpr int kExportCanvasLong = EditorExport::kExportCanvasLong;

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
    DloListModel *spotCleanMarks() const { return m_spotCleanMarks; }
    QImage photoImage() const;
    QImage beforeImage() const;
    bool showsLiveCutout() const;
    bool extractingMask() const { return m_pipeline.extractingMask(); }
    bool loadingPickedPhoto() const { return m_picks.loadingPickedPhoto(); }
    bool saving() const { return m_export.saving(); }
    bool holdingOriginal() const { return m_holdingOriginal; }
    void setHoldingOriginal(bool on);
    bool interactingCutout() const { return m_placement.interacting(); }
    // The live cut-out layer's drawing onto a card of `card` points.
    void paintLiveCutout(QPainter &painter, QSizeF card) const { m_placement.paintLive(painter, card); }
    bool snappedCenterX() const { return m_placement.snappedX(); }
    bool snappedCenterY() const { return m_placement.snappedY(); }
    int detectedObjectCount() const;
    bool stampProductCodeOnSave() const { return m_export.stampCode(); }
    void setStampProductCodeOnSave(bool on);
    QString editorCustomCodeText() const { return m_export.customCode(); }
    void setEditorCustomCodeText(const QString &text);
    QString activeEditorSKUDisplayText() const { return m_export.skuDisplayText(); }
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(QSizeF size);
    QImage cornerStamps() const { return m_export.cornerStamps(); }
    double panelHeightLimit() const;
    BackdropSourceType backdropSource() const;
    bool snapToCenter() const;

    // The photo being edited: the store's image, else the named sample, else "SampleHandbag".
    EditorSourcePhoto sourceImage() const;
    const QList<TextArtLayer> &textLayers() const { return m_textLayers; }
    void setTextLayers(const QList<TextArtLayer> &layers);
    const std::optional<CutoutMaskSession> &previewMaskSession() const { return m_pipeline.session(); }
    QString prewarmedExportKey() const { return m_export.prewarmedKey(); }

    // The keys of the current inputs.
    EditorKeyInputs keyInputs() const;
    QString renderKey() const { return EditorRenderKeys::renderKey(keyInputs()); }
    QString baseExportKey() const { return EditorRenderKeys::baseExportKey(keyInputs()); }
    // The spot-clean points as fractions of an uncropped photo of `photoSize`.
    QList<QPointF> photoSpotPoints(QSizeF photoSize) const;

    // The card fitted to the room and aspect (each side of the room at least 60), whole points.
    static QSizeF aspectFittedCanvasSize(QSizeF available, DloAspectRatio aspect);
    Q_INVOKABLE QSizeF fittedCard(qreal width, qreal height) const;
    // A card fraction of the cropped preview as a fraction of the uncropped photo.
    static QPointF cardPointToPhoto(QPointF cardPoint, QSizeF photoSize, DloAspectRatio aspect);
    // Where the live cut-out of `cutoutSize` is drawn in a W x H card.
    static QRectF liveCutoutPlacement(QSizeF card, QSizeF cutoutSize, QPointF offset, double scale, bool transparent)
    {
        return EditorCutoutPlacement::placement(card, cutoutSize, offset, scale, transparent);
    }
    static double clampSplit(double ratio) { return ratio <= 0.08 ? 0.08 : (ratio > 0.92 ? 0.92 : ratio); }

    // Appear steps; run once per presentation.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void tapTab(Dlo::EditorBottomTab tab);
    Q_INVOKABLE void dragSplit(qreal x);
    Q_INVOKABLE void tapSpotClean(qreal x, qreal y);
    Q_INVOKABLE void dragCutout(qreal translationX, qreal translationY) { m_placement.drag(translationX, translationY); }
    Q_INVOKABLE void endDragCutout() { m_placement.endDrag(); }
    Q_INVOKABLE void pinchCutout(qreal magnification) { m_placement.pinch(magnification); }
    Q_INVOKABLE void endPinchCutout() { m_placement.endPinch(); }
    // The wheel over the subject: one whole pinch of the wheel's magnification.
    Q_INVOKABLE void wheelCutout(int angleDeltaY);
    Q_INVOKABLE void tapCutout(qreal x, qreal y) { m_placement.tap(x, y); }
    Q_INVOKABLE void toggleSnap() { m_placement.toggleSnap(); }
    Q_INVOKABLE void resetCutoutPosition() { m_placement.reset(); }
    // A backdrop source card: the source, and the composite on.
    Q_INVOKABLE void chooseBackdropSource(Dlo::BackdropSourceType type);
    Q_INVOKABLE void saveEditedPhoto() { m_export.save(); }
    Q_INVOKABLE void pickSourcePhoto() { m_picks.pickSourcePhoto(); }
    Q_INVOKABLE void pickBackdropPhoto() { m_picks.pickBackdropPhoto(); }
    Q_INVOKABLE void pickLogo() { m_picks.pickLogo(); }

    // Pick hand-ins (the picker's answer), public for tests.
    void loadSourcePhotoData(const QByteArray &data) { m_picks.loadSourcePhotoData(data); }
    void loadBackdropPhotoData(const QByteArray &data) { m_picks.loadBackdropPhotoData(data); }
    void loadLogoData(const QByteArray &data, const QString &name = QString()) { m_picks.loadLogoData(data, name); }

    // The text-art surface over the card: gets the editor's layers and reports its edits back.
    Q_INVOKABLE void bindTextArt(TextArtCanvasController *canvas);

    // Starts a render now if the key changed since the last one.
    void refreshRenderKey() { m_pipeline.refreshRenderKey(); }

signals:
    void storeChanged();
    void viewChanged();
    void imagesChanged();
    void textLayersChanged();
    void closeRequested();
    void renderHandedBack();
    void saveFinished();

private:
    friend class EditorCutoutPlacement;
    friend class EditorRenderPipeline;
    friend class EditorExport;
    friend class EditorPicks;

    void connectStore();
    void onImageIDChanged();
    QVariantList spotCleanMarkRows() const;
    // A view change that may change the render key.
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
    DloListModel *const m_spotCleanMarks = new DloListModel({"fractionX", "fractionY"}, this);
    bool m_holdingOriginal = false;
    QList<TextArtLayer> m_textLayers;
    QSizeF m_canvasSize;
    QPointer<TextArtCanvasController> m_textArt;
    QString m_lastImageID;
    // The source photo, made once per photo identity.
    mutable EditorSourcePhoto m_sourceCache;
    mutable QString m_sourceCacheTag;

    // Declared last: their jobs' hand-backs check them, and they go first.
    EditorRenderPipeline m_pipeline{*this};
    EditorExport m_export{*this};
    EditorCutoutPlacement m_placement{*this};
    EditorPicks m_picks{*this};
};
