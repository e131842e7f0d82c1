#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "platform/PhotoPicker.h"
#include "screens/batch/BatchExportService.h"
#include "screens/batch/PickedMediaImporter.h"
#include "ui/DloListModel.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

#include "ui/RootViewModel.h"

// The batch studio screen: the catalogue grid, the focused item's graded preview, the recipe QR
// card, the header counts and the export deck's settings, for one presentation of the screen.
//
// Threads: 1. the UI thread owns this object and the store; 2. tile decodes, the preview render
// and the QR render run on this object's pool, an import on the global pool; 3. results come back
// queued and are taken only when still current (a preview or QR generation, a tile's item still
// in the catalogue). An import outlives the screen: its entries reach the store after a close.
class BatchCatalogStudioModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(RootViewModel *router READ router WRITE setRouter NOTIFY routerChanged)
    // The width the screen has, in points; decides the layout.
    Q_PROPERTY(qreal layoutWidth READ layoutWidth WRITE setLayoutWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(qreal inspectorWidth READ inspectorWidth NOTIFY layoutChanged)
    Q_PROPERTY(QString focusedItemId READ focusedItemId NOTIFY focusChanged)
    // {itemId, isVideo, durationText, selected, focused, editable, codeText, textMark, image}
    Q_PROPERTY(DloListModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(bool catalogEmpty READ catalogEmpty NOTIFY tilesChanged)
    // The graded preview, else the focused item's own picture; null when there is neither.
    Q_PROPERTY(QImage previewImage READ previewImage NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreviewImage READ hasPreviewImage NOTIFY previewChanged)
    Q_PROPERTY(QString previewKey READ previewKey NOTIFY previewKeyChanged)
    Q_PROPERTY(QImage qrImage READ qrImage NOTIFY qrImageChanged)
    Q_PROPERTY(bool hasQrImage READ hasQrImage NOTIFY qrImageChanged)
    Q_PROPERTY(QString recipeName READ recipeName NOTIFY settingsChanged)
    Q_PROPERTY(bool applyBackdrop READ applyBackdrop NOTIFY settingsChanged)
    Q_PROPERTY(bool autoProductCode READ autoProductCode NOTIFY settingsChanged)
    Q_PROPERTY(bool shopLogo READ shopLogo NOTIFY settingsChanged)
    Q_PROPERTY(qreal contactShadow READ contactShadow NOTIFY settingsChanged)
    Q_PROPERTY(qreal lightMatch READ lightMatch NOTIFY settingsChanged)
    // The Dlo.BackdropSourceType of the active pill, -1 when none.
    Q_PROPERTY(int activePill READ activePill NOTIFY settingsChanged)
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY settingsChanged)
    // The L10n key of the export ratio, and {labelKey} of every ratio in order.
    Q_PROPERTY(QString aspectLabelKey READ aspectLabelKey NOTIFY settingsChanged)
    Q_PROPERTY(DloListModel *aspectOptions READ aspectOptions CONSTANT)
    // The application's export, which outlives this screen.
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY exportChanged)
    Q_PROPERTY(int exportProgress READ exportProgress NOTIFY exportChanged)
    // The number of items that export took when it started.
    Q_PROPERTY(int exportTotal READ exportTotal NOTIFY exportChanged)
    // The export button's text: the selection count, or while an export runs its progress over
    // the items it took (a selection changed meanwhile does not count).
    Q_PROPERTY(QString exportLabel READ exportLabel NOTIFY exportLabelChanged)

public:
    static constexpr int kMaxPickCount = 50;
    static constexpr int kPreviewCanvas = 720;
    static constexpr int kQrSide = 140;
    static constexpr int kTileSide = PickedMediaImporter::kTileSide;

    explicit BatchCatalogStudioModel(QObject *parent = nullptr);
    ~BatchCatalogStudioModel() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    RootViewModel *router() const { return m_router; }
    void setRouter(RootViewModel *router);

    qreal layoutWidth() const { return m_layoutWidth; }
    void setLayoutWidth(qreal width);
    bool wide() const { return isWide(m_layoutWidth); }
    qreal inspectorWidth() const { return inspectorWidthFor(m_layoutWidth); }
    static bool isWide(qreal width) { return width >= 600; }
    static qreal inspectorWidthFor(qreal width);

    QString focusedItemId() const { return m_focusedItemId; }
    std::optional<CatalogMediaItem> focusedItem() const;
    DloListModel *tiles() const { return m_tiles; }
    bool catalogEmpty() const;
    QImage previewImage() const;
    // The image the last finished render gave (null before any).
    QImage renderedPreview() const { return m_renderedPreview; }
    QString previewKey() const;
    QImage qrImage() const { return m_qrImage; }
    bool hasQrImage() const { return !m_qrImage.isNull(); }
    bool hasPreviewImage() const { return !previewImage().isNull(); }
    QString recipeName() const { return m_store ? m_store->activeRecipe().name : QString(); }
    bool applyBackdrop() const { return m_store && m_store->batchApplyStudioBackdrop(); }
    bool autoProductCode() const { return m_store && m_store->batchAutoProductCode(); }
    bool shopLogo() const { return m_store && m_store->shopWatermark().enabled; }
    qreal contactShadow() const { return m_store ? m_store->backdropConfig().contactShadow : 0; }
    qreal lightMatch() const { return m_store ? m_store->backdropConfig().lightMatch : 0; }
    int activePill() const;
    int aspectIndex() const;
    QString aspectLabelKey() const;
    DloListModel *aspectOptions() const { return m_aspectOptions; }
    // Tile pictures decoded so far, by item id.
    QImage tileImage(const QString &id) const { return m_tileImages.value(id); }

    // The screen came on screen: library preload, index count, first focus.
    Q_INVOKABLE void shown();
    // A tap on a tile: its selection flips and it takes the focus.
    Q_INVOKABLE void tapTile(const QString &id);
    // With the mouse one click does one thing. Where the preview pane shows (the wide layout) a
    // click on the tile previews it and leaves the selection alone; the tile's selection mark
    // is the control that selects it for export. Without the pane a click on the tile is the
    // tap above.
    Q_INVOKABLE void clickTile(const QString &id);
    Q_INVOKABLE void toggleTileSelection(const QString &id);
    Q_INVOKABLE void editTile(const QString &id);
    Q_INVOKABLE void pickMedia();
    void importPicked(const QList<PickedMedia> &picks);
    Q_INVOKABLE void trySamples();
    Q_INVOKABLE void close();
    Q_INVOKABLE void selectBackdropPill(int type);
    Q_INVOKABLE void setContactShadow(qreal value);
    Q_INVOKABLE void setLightMatch(qreal value);
    Q_INVOKABLE void setAspectIndex(int index);
    Q_INVOKABLE void setApplyBackdrop(bool on);
    Q_INVOKABLE void setAutoProductCode(bool on);
    Q_INVOKABLE void setShopLogo(bool on);
    Q_INVOKABLE void shareQR();
    bool isExporting() const;
    int exportProgress() const;
    int exportTotal() const;
    QString exportLabel() const;
    // Exports the selection in the background; ignored while an export runs.
    Q_INVOKABLE void exportSelectedItems();

    // The focused item graded, on the 720 px backdrop canvas when `backdrop` is on; no value when
    // cancelled, a null image when the item has no picture. Decodes and renders: off the UI thread.
    static std::optional<QImage> renderFocusedPreview(const CatalogMediaItem &item, const DloRecipe &recipe,
                                                      bool backdrop, const BackdropCompositeConfig &config,
                                                      const QImage &customBackdrop,
                                                      const std::atomic<bool> *cancel = nullptr);

signals:
    void storeChanged();
    void routerChanged();
    void layoutChanged();
    void focusChanged();
    void tilesChanged();
    void previewChanged();
    void previewKeyChanged();
    void qrImageChanged();
    void settingsChanged();
    void exportChanged();
    void exportLabelChanged();

private:
    // Flips one tile's export selection; false when no tile has that id.
    bool flipSelection(const QString &id);
    void onCatalogChanged();
    QVariantList tileRows() const;
    void onPreviewInputsChanged();
    void updateDualPanePreview();
    void renderQr();
    void decodeMissingTiles();
    void setFocusedItemId(const QString &id);
    void mergeImport(const PickedMediaImporter::Result &result);

    QPointer<AppStateStore> m_store;
    QPointer<RootViewModel> m_router;
    QPointer<BatchExportService> m_export;
    qreal m_layoutWidth = 0;
    QString m_focusedItemId;
    QString m_lastPreviewKey;
    QImage m_renderedPreview;
    QImage m_qrImage;
    quint64 m_previewGeneration = 0;
    std::shared_ptr<std::atomic<bool>> m_previewCancel;
    quint64 m_qrRequested = 0;
    quint64 m_qrShown = 0;
    QHash<QString, QImage> m_tileImages;
    QSet<QString> m_tilesDecoding;
    QThreadPool m_pool;
    DloListModel *const m_tiles = new DloListModel(
        {"itemId", "isVideo", "durationText", "selected", "focused", "editable", "codeText", "textMark", "image"}, this);
    DloListModel *const m_aspectOptions = new DloListModel({"labelKey"}, this);
};
