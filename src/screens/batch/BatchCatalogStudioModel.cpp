/*
 * Drives the batch catalogue screen: tiles, focused preview, recipe QR code, backdrop and export
 * settings, media import and the way into the editor. The store holds the catalogue and the
 * settings; actions write to it, and its signals come back to refresh the tiles, the preview and
 * the labels. Decoding and rendering run in the background on copied values, and late results are
 * checked against the current state before they are shown. A store has to be set first, since most
 * actions do nothing without one.
 */
#include "screens/batch/BatchCatalogStudioModel.h"

#include "localization/L10n.h"
#include "platform/AppPaths.h"
#include "platform/BackgroundTask.h"
#include "platform/PhotoLibrary.h"
#include "services/AutoCrispGradingEngine.h"
#include "services/PhotoMetadataDatabase.h"
#include "services/ProductCutoutCompositor.h"
#include "services/QRRecipeCodec.h"
#include "ui/DloHaptics.h"
#include "screens/batch/BatchCatalogLoader.h"
#include "ui/ModalHandOver.h"
#include "ui/RootViewModel.h"

#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// Cuts the fraction off, so a slider moving from 40.2 to 40.8 gives "40" both times and leaves the
// preview key as it was.
QString wholeNumber(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

// The import's end, on the store's side: it happens whether or not the screen is still up.
void mergeIntoCatalog(AppStateStore &store, const PickedMediaImporter::Result &result)
{
    // New items go in front of the existing ones. A catalogue holding nothing but studio samples
    // is replaced instead, so samples do not mix with the user's own media. An empty catalogue
    // passes the same test, with nothing to append. When every pick was refused, the catalogue is
    // left alone.
    if (!result.items.isEmpty()) {
        const QList<CatalogMediaItem> &existing = store.catalogItems();
        const bool samplesOnly = std::all_of(existing.begin(), existing.end(),
                                             [](const CatalogMediaItem &item) { return item.isStudioSample; });
        QList<CatalogMediaItem> merged = result.items;
        if (!samplesOnly)
            merged.append(existing);
        store.setCatalogItems(merged);
    }
    DloHaptics::notifyGen().fire();
    // Refusals share one toast, a line for each, because they are joined before it is shown.
    if (!result.refusals.isEmpty()) {
        QStringList lines;
        for (const auto &refusal : result.refusals)
            lines.append(L10n::tf(refusal.key, store.language(), refusal.name));
        store.showToast(lines.join(QLatin1Char('\n')));
    }
}

} // namespace

BatchCatalogStudioModel::BatchCatalogStudioModel(QObject *parent)
    : QObject(parent), m_export(BatchExportService::current())
{
    // The row model is rebuilt from tileRows() whenever tilesChanged is emitted, so code that
    // changes a tile's data only has to emit that signal.
    connect(this, &BatchCatalogStudioModel::tilesChanged, this, [this] { m_tiles->setRows(tileRows()); });
    QVariantList ratios;
    for (DloAspectRatio ratio : Dlo::allCases<DloAspectRatio>())
        ratios.append(QVariantMap{{QStringLiteral("labelKey"), displayKey(ratio)}});
    m_aspectOptions->setRows(ratios);
    // The service can be absent; the export getters then report no export and zero counts.
    if (m_export) {
        connect(m_export, &BatchExportService::exportingChanged, this, &BatchCatalogStudioModel::exportChanged);
        connect(m_export, &BatchExportService::progressChanged, this, &BatchCatalogStudioModel::exportChanged);
    }
    // The label shows the progress while an export runs, so each export change has to refresh it
    // too.
    connect(this, &BatchCatalogStudioModel::exportChanged, this, &BatchCatalogStudioModel::exportLabelChanged);
}

BatchCatalogStudioModel::~BatchCatalogStudioModel()
{
    // The flag lets a running preview stop at its next check, which shortens the wait below. Tile
    // decodes and QR renders have no such flag and are waited for until they end. Edit loads and
    // imports run on the global pool and are not waited for.
    if (m_previewCancel)
        m_previewCancel->store(true);
    m_pool.waitForDone();
}

void BatchCatalogStudioModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    // The old store is cut off completely, or its later changes would still refresh this object.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &AppStateStore::catalogItemsChanged, this, &BatchCatalogStudioModel::onCatalogChanged);
        // The idle label holds a translated text and the number of selected items, so both the
        // catalogue and the language change it.
        for (auto signal : {&AppStateStore::catalogItemsChanged, &AppStateStore::languageChanged})
            connect(m_store, signal, this, &BatchCatalogStudioModel::exportLabelChanged);
        // These three feed the rendered preview as well as the settings controls. The group after
        // them changes only the controls and starts no render.
        for (auto signal : {&AppStateStore::backdropConfigChanged, &AppStateStore::batchApplyStudioBackdropChanged,
                            &AppStateStore::activeRecipeChanged}) {
            connect(m_store, signal, this, &BatchCatalogStudioModel::onPreviewInputsChanged);
            connect(m_store, signal, this, &BatchCatalogStudioModel::settingsChanged);
        }
        for (auto signal : {&AppStateStore::aspectRatioChanged, &AppStateStore::batchAutoProductCodeChanged,
                            &AppStateStore::shopWatermarkChanged})
            connect(m_store, signal, this, &BatchCatalogStudioModel::settingsChanged);
        connect(m_store, &AppStateStore::activeRecipeChanged, this, &BatchCatalogStudioModel::renderQr);
        // Signals report later changes only, so the QR code and the tiles of the store's present
        // state are started by hand.
        renderQr();
        onCatalogChanged();
    }
    emit storeChanged();
    emit settingsChanged();
    emit exportLabelChanged();
}

void BatchCatalogStudioModel::setRouter(RootViewModel *router)
{
    if (m_router == router)
        return;
    m_router = router;
    emit routerChanged();
}

void BatchCatalogStudioModel::setLayoutWidth(qreal width)
{
    // qFuzzyCompare is not usable when a value is 0, which an unset width may be; adding 1 to both
    // sides avoids that.
    if (qFuzzyCompare(m_layoutWidth + 1, width + 1))
        return;
    m_layoutWidth = width;
    emit layoutChanged();
}

qreal BatchCatalogStudioModel::inspectorWidthFor(qreal width)
{
    // Two fifths of the width, held between 310 and 370: a width of 700 gives 280 and so 310, 900
    // gives 360, and 1000 gives 400 and so 370.
    return std::max(310.0, std::min(370.0, 0.4 * width));
}

std::optional<CatalogMediaItem> BatchCatalogStudioModel::focusedItem() const
{
    if (!m_store || m_store->catalogItems().isEmpty())
        return std::nullopt;
    // An id that is no longer in the catalogue falls back to the first item. m_focusedItemId
    // itself stays as it is, so the preview can show an item whose tile is not marked as focused.
    for (const CatalogMediaItem &item : m_store->catalogItems())
        if (item.id == m_focusedItemId)
            return item;
    return m_store->catalogItems().first();
}

bool BatchCatalogStudioModel::catalogEmpty() const
{
    return !m_store || m_store->catalogItems().isEmpty();
}

QVariantList BatchCatalogStudioModel::tileRows() const
{
    QVariantList list;
    if (!m_store)
        return list;
    for (const CatalogMediaItem &item : m_store->catalogItems()) {
        // Videos show no code. The text mark depends on the code, so an item with text but without
        // a code gets no mark.
        const bool hasCode = !item.isVideo && item.productCodeDisplay && !item.productCodeDisplay->isEmpty();
        // The image is null until the tile's decode has come back, which emits tilesChanged again.
        list.append(QVariantMap{
            {QStringLiteral("itemId"), item.id},
            {QStringLiteral("isVideo"), item.isVideo},
            {QStringLiteral("durationText"), item.durationText.value_or(QString())},
            {QStringLiteral("selected"), item.isSelected},
            {QStringLiteral("focused"), item.id == m_focusedItemId},
            {QStringLiteral("editable"), !item.isVideo},
            {QStringLiteral("codeText"), hasCode ? *item.productCodeDisplay : QString()},
            {QStringLiteral("textMark"),
             hasCode && item.combinedTextSummary && !item.combinedTextSummary->isEmpty()},
            {QStringLiteral("image"), m_tileImages.value(item.id)},
        });
    }
    return list;
}

QImage BatchCatalogStudioModel::previewImage() const
{
    // The tile's picture stands in while there is no rendered one, and also when a render ended
    // with a null image because the item had no readable source.
    if (!m_renderedPreview.isNull())
        return m_renderedPreview;
    const auto item = focusedItem();
    return item ? m_tileImages.value(item->id) : QImage();
}

QString BatchCatalogStudioModel::previewKey() const
{
    if (!m_store)
        return {};
    const BackdropCompositeConfig &config = m_store->backdropConfig();
    // Only a difference in this string starts a new render, as onPreviewInputsChanged compares
    // whole keys. The item count is part of it, so adding or removing items renders again even
    // when the focus stays.
    return QStringList{m_focusedItemId,
                       QString::number(m_store->catalogItems().size()),
                       Dlo::rawValue(config.sourceType),
                       config.presetId,
                       wholeNumber(config.contactShadow),
                       wholeNumber(config.lightMatch),
                       m_store->batchApplyStudioBackdrop() ? QStringLiteral("true") : QStringLiteral("false"),
                       m_store->activeRecipe().presetId}
        .join(QLatin1Char('_'));
}

int BatchCatalogStudioModel::activePill() const
{
    // -1 marks no pill while the backdrop is off. Otherwise the number is the source type's enum
    // value, the same one selectBackdropPill takes.
    if (!m_store || !m_store->batchApplyStudioBackdrop())
        return -1;
    return int(m_store->backdropConfig().sourceType);
}

int BatchCatalogStudioModel::aspectIndex() const
{
    // The enum value serves as the row index. It has to match the order of allCases, which fills
    // the options in the constructor and is indexed by setAspectIndex.
    return m_store ? int(m_store->aspectRatio()) : 0;
}

QString BatchCatalogStudioModel::aspectLabelKey() const
{
    return displayKey(m_store ? m_store->aspectRatio() : DloAspectRatio::oneToOne);
}

void BatchCatalogStudioModel::setFocusedItemId(const QString &id)
{
    // The id is not looked up in the catalogue here; callers that take an id from outside check it
    // first. The new id changes the preview key, so the last call below starts a render.
    if (m_focusedItemId == id)
        return;
    m_focusedItemId = id;
    emit focusChanged();
    emit tilesChanged();
    emit previewChanged();
    onPreviewInputsChanged();
}

void BatchCatalogStudioModel::onCatalogChanged()
{
    if (!m_store)
        return;
    QSet<QString> ids;
    for (const CatalogMediaItem &item : m_store->catalogItems())
        ids.insert(item.id);
    // Drops the pictures of items that have left the catalogue, so the map does not grow with
    // every import. erase() returns the next valid iterator, which is why the loop does not
    // advance in its header.
    for (auto it = m_tileImages.begin(); it != m_tileImages.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_tileImages.erase(it);
    decodeMissingTiles();
    emit tilesChanged();
    emit previewChanged();
    onPreviewInputsChanged();
}

void BatchCatalogStudioModel::decodeMissingTiles()
{
    for (const CatalogMediaItem &item : m_store->catalogItems()) {
        // Skips items that already have a picture, are being decoded, or have neither bytes nor an
        // asset name. Catalogue changes come often, a selection tap being one, and without the
        // decoding set each would queue the same work again.
        if (m_tileImages.contains(item.id) || m_tilesDecoding.contains(item.id)
            || (!item.customImageData && item.assetName.isEmpty()))
            continue;
        m_tilesDecoding.insert(item.id);
        BackgroundTask::run(
            &m_pool, this,
            [item] {
                const auto picture = BatchCatalogLoader::itemPicture(item, kTileSide);
                return picture ? picture->bitmap() : QImage();
            },
            [this, id = item.id](const QImage &image) {
                // The id leaves the set before the early return, so an item whose decode gave
                // nothing is tried again at the next catalogue change.
                m_tilesDecoding.remove(id);
                const auto &items = m_store ? m_store->catalogItems() : QList<CatalogMediaItem>();
                // The item may have been removed during the decode; its picture is then dropped
                // rather than put back after onCatalogChanged has cleared it.
                const bool present = std::any_of(items.begin(), items.end(),
                                                 [&](const CatalogMediaItem &i) { return i.id == id; });
                if (!present || image.isNull())
                    return;
                m_tileImages.insert(id, image);
                emit tilesChanged();
                emit previewChanged();
            });
    }
}

void BatchCatalogStudioModel::onPreviewInputsChanged()
{
    const QString key = previewKey();
    // Several signals can arrive for one change, and some change nothing the key holds. Comparing
    // the keys turns them into one render or none.
    if (key == m_lastPreviewKey)
        return;
    m_lastPreviewKey = key;
    emit previewKeyChanged();
    updateDualPanePreview();
}

void BatchCatalogStudioModel::updateDualPanePreview()
{
    // Tells the previous render to stop. Each render has a flag of its own, so cancelling the old
    // one cannot touch the one started below.
    if (m_previewCancel)
        m_previewCancel->store(true);
    // Counted up before the early return, so a render still running cannot bring back a picture
    // after the preview was cleared.
    const quint64 generation = ++m_previewGeneration;
    const auto item = focusedItem();
    if (!item || (!item->customImageData && item->assetName.isEmpty())) {
        m_renderedPreview = QImage();
        emit previewChanged();
        return;
    }
    // Shared ownership keeps the flag alive for the worker after m_previewCancel has moved on to a
    // newer render.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_previewCancel = cancel;
    // The inputs are copied here so the worker does not read the store while the user changes it.
    // m_store is set at this point, because focusedItem() gives no item without it.
    const DloRecipe recipe = m_store->activeRecipe();
    const bool backdrop = m_store->batchApplyStudioBackdrop();
    const BackdropCompositeConfig config = m_store->backdropConfig();
    const QImage customBackdrop = m_store->customBackdropImage();
    BackgroundTask::run(
        &m_pool, this,
        [item = *item, recipe, backdrop, config, customBackdrop, cancel] {
            return renderFocusedPreview(item, recipe, backdrop, config, customBackdrop, cancel.get());
        },
        [this, generation](const std::optional<QImage> &result) {
            // No value means the render was cancelled, and the old picture stays. A null image is
            // a real result and is taken. The generation is needed besides the flag, since a
            // render may pass its last check just before it is cancelled.
            if (!result || generation != m_previewGeneration)
                return;
            m_renderedPreview = *result;
            emit previewChanged();
        });
}

std::optional<QImage> BatchCatalogStudioModel::renderFocusedPreview(const CatalogMediaItem &item, const DloRecipe &recipe,
                                                                   bool backdrop, const BackdropCompositeConfig &config,
                                                                   const QImage &customBackdrop,
                                                                   const std::atomic<bool> *cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    // Bounded first: a 48 MP pick is graded at 3200 px, not at full size. On the backdrop the
    // subject fills at most the 720 px canvas, so twice that is all the cut-out needs.
    const int side = backdrop ? 2 * kPreviewCanvas : BatchCatalogLoader::kMaxDecodeSide;
    // Decodes, grades and, if asked, cuts out and composes, looking at the flag between these slow
    // steps. A missing source gives a null image, a cancelled render gives no value, and the
    // caller treats the two differently.
    const auto source = BatchCatalogLoader::itemPicture(item, side);
    if (!source)
        return QImage();
    if (cancelled())
        return std::nullopt;
    imagekit::Image result = AutoCrispGradingEngine::shared().renderGradedStill(*source, recipe);
    if (backdrop && !cancelled()) {
        // The subject is found in preview mode (a working copy of at most 1200 px): the canvas
        // shows it at 720 px at most.
        const ProductCutoutCompositor &compositor = ProductCutoutCompositor::shared();
        // The mask session may be missing; the compositor then gets a null pointer in its place.
        const std::optional<CutoutMaskSession> session = compositor.createMaskSession(result, true);
        if (cancelled())
            return std::nullopt;
        result = compositor.composite(result, {}, session ? &*session : nullptr, config,
                                      customBackdrop.isNull() ? imagekit::Image() : imagekit::Image(customBackdrop),
                                      QSize(kPreviewCanvas, kPreviewCanvas));
    }
    // Also catches a cancel that made the backdrop step be skipped, so a graded picture without
    // its backdrop is not handed out as the result.
    if (cancelled())
        return std::nullopt;
    return result.bitmap();
}

void BatchCatalogStudioModel::renderQr()
{
    if (!m_store)
        return;
    // Requests are numbered to keep them in order. If 5 ends before 4, m_qrShown is 5 and the late
    // 4 is dropped; if 4 ends first, it is shown until 5 replaces it.
    const quint64 request = ++m_qrRequested;
    BackgroundTask::run(
        &m_pool, this,
        [recipe = m_store->activeRecipe()] { return QRRecipeCodec::generateQRCodeImage(recipe, kQrSide).bitmap(); },
        [this, request](const QImage &image) {
            // Renders run to their end; one older than the code on screen is dropped.
            if (request < m_qrShown)
                return;
            m_qrShown = request;
            m_qrImage = image;
            emit qrImageChanged();
        });
}

void BatchCatalogStudioModel::shown()
{
    if (!m_store)
        return;
    // The recent assets are loaded only when reading is already allowed.
    if (PhotoLibrary::allowsReading(PhotoLibrary::current().authorizationStatus(PhotoAccessLevel::ReadWrite)))
        m_store->loadRecentAssetsFromPhotosAsync();
    m_store->refreshAnnotationCount();
    // A focus chosen earlier is kept when the screen is shown again.
    if (m_focusedItemId.isEmpty() && !m_store->catalogItems().isEmpty())
        setFocusedItemId(m_store->catalogItems().first().id);
}

void BatchCatalogStudioModel::tapTile(const QString &id)
{
    // A tap selects or deselects and moves the focus in both cases. An id that is not in the
    // catalogue does neither.
    if (flipSelection(id))
        setFocusedItemId(id);
}

void BatchCatalogStudioModel::clickTile(const QString &id)
{
    // In the narrow layout a click counts as a tap. In the wide one it only moves the focus, and
    // the selection is changed through toggleTileSelection.
    if (!wide()) {
        tapTile(id);
        return;
    }
    if (!m_store)
        return;
    const QList<CatalogMediaItem> &items = m_store->catalogItems();
    // setFocusedItemId takes any id, so a click on a tile that has just been removed is stopped
    // here.
    if (std::none_of(items.begin(), items.end(), [&](const CatalogMediaItem &i) { return i.id == id; }))
        return;
    DloHaptics::selectionGen().fire();
    setFocusedItemId(id);
}

void BatchCatalogStudioModel::toggleTileSelection(const QString &id)
{
    flipSelection(id);
}

bool BatchCatalogStudioModel::flipSelection(const QString &id)
{
    if (!m_store)
        return false;
    // Works on a copy and hands the whole list back, so the change goes through the store's setter
    // and its listeners can follow it.
    QList<CatalogMediaItem> items = m_store->catalogItems();
    auto it = std::find_if(items.begin(), items.end(), [&](const CatalogMediaItem &i) { return i.id == id; });
    if (it == items.end())
        return false;
    DloHaptics::selectionGen().fire();
    it->isSelected = !it->isSelected;
    m_store->setCatalogItems(items);
    return true;
}

void BatchCatalogStudioModel::editTile(const QString &id)
{
    if (!m_store)
        return;
    const QList<CatalogMediaItem> &items = m_store->catalogItems();
    auto it = std::find_if(items.begin(), items.end(), [&](const CatalogMediaItem &i) { return i.id == id; });
    // Only still pictures open in the editor; videos and unknown ids end here, before the haptic.
    if (it == items.end() || it->isVideo)
        return;
    DloHaptics::lightGen().fire();
    AppStateStore *store = m_store;
    // Not tied to the screen: closing it while the picture loads still opens the editor.
    BackgroundTask::run(
        QThreadPool::globalInstance(), store,
        [item = *it, capture = store->latestCapturedFullImageByItemID().value(id)] {
            return BatchCatalogLoader::loadFullResolutionImage(item, capture, PhotoMetadataDatabase::shared());
        },
        [store, assetName = it->assetName](const BatchCatalogLoader::Loaded &loaded) {
            // When no source gave a picture, the store is left untouched and the editor does not
            // open.
            if (loaded.image.isNull())
                return;
            store->setCurrentEditingAssetName(assetName);
            store->setCurrentEditingImage(loaded.image.bitmap());
            // A fresh id for each opening, so editing the same tile twice gives two different
            // image ids.
            store->setCurrentEditingImageID(QStringLiteral("img_")
                                            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
            // Clears the code, text layers and record of an earlier edit, which would otherwise
            // show up on this picture. The sheet is set last, when everything the editor reads is
            // in place.
            store->setCurrentEditingAssignedCode(std::nullopt);
            store->setCurrentEditingTextLayers({});
            store->setCurrentEditingAnnotationID(std::nullopt);
            store->setEditorTab(EditorBottomTab::clean);
            store->setActiveSheet(DloActiveSheet::photoEditor(EditorBottomTab::clean));
        });
}

bool BatchCatalogStudioModel::isExporting() const
{
    return m_export && m_export->isExporting();
}

int BatchCatalogStudioModel::exportProgress() const
{
    return m_export ? m_export->exportProgress() : 0;
}

int BatchCatalogStudioModel::exportTotal() const
{
    return m_export ? m_export->exportTotal() : 0;
}

QString BatchCatalogStudioModel::exportLabel() const
{
    // While exporting this reads like "3 / 12"; otherwise it is the translated button text with
    // the number of selected items.
    if (isExporting())
        return QStringLiteral("%1 / %2").arg(exportProgress()).arg(exportTotal());
    return m_store ? L10n::tf(QStringLiteral("batch.exportAll"), m_store->language(), m_store->selectedCatalogCount())
                   : QString();
}

void BatchCatalogStudioModel::exportSelectedItems()
{
    if (m_export)
        m_export->exportSelectedItems();
}

void BatchCatalogStudioModel::pickMedia()
{
    PhotoPicker::current().pick({PickerFilter::ImagesAndVideos, kMaxPickCount}, this,
                                [this](const QList<PickedMedia> &picks) {
                                    // An empty pick ends here, with no haptic and no toast.
                                    if (!picks.isEmpty())
                                        importPicked(picks);
                                });
}

void BatchCatalogStudioModel::importPicked(const QList<PickedMedia> &picks)
{
    if (!m_store || picks.isEmpty())
        return;
    // The store is the task's context and the screen is held by a weak pointer, so an import
    // finishes into the catalogue even when the screen was closed meanwhile.
    AppStateStore *store = m_store;
    QPointer<BatchCatalogStudioModel> self(this);
    BackgroundTask::run(
        QThreadPool::globalInstance(), store,
        [picks, folder = AppPaths::current().temporaryDirectory()] {
            return PickedMediaImporter::importPick(picks, folder);
        },
        [store, self](const PickedMediaImporter::Result &result) {
            // The pictures go in before the merge, because the catalogue change it causes makes
            // decodeMissingTiles skip items that already have one. `tiles` is read by the index of
            // `items`, so the two lists have to run in parallel.
            if (self) {
                // The tiles are already decoded; the grid shows them with the merge.
                for (int i = 0; i < result.items.size(); ++i)
                    if (!result.tiles[i].isNull())
                        self->m_tileImages.insert(result.items[i].id, result.tiles[i]);
            }
            mergeIntoCatalog(*store, result);
            // The focus moves after the merge, when the first new item can be found in the store.
            // If nothing was imported, it stays where it was.
            if (self && !result.items.isEmpty())
                self->setFocusedItemId(result.items.first().id);
        });
}

void BatchCatalogStudioModel::trySamples()
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->loadStudioSampleCatalog();
    // Focuses the first item of whatever the catalogue holds after loading, so the preview follows
    // the samples at once.
    if (!m_store->catalogItems().isEmpty())
        setFocusedItemId(m_store->catalogItems().first().id);
}

void BatchCatalogStudioModel::close()
{
    DloHaptics::lightGen().fire();
    // The router closes the cover when there is one. Without it the store's sheet is cleared
    // directly, but only if it is a cover, so another kind of sheet stays open.
    if (m_router)
        m_router->dismissCover();
    else if (m_store && m_store->activeSheet() && m_store->activeSheet()->isCover())
        m_store->setActiveSheet(std::nullopt);
}

void BatchCatalogStudioModel::selectBackdropPill(int type)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // Choosing a pill also switches the backdrop on, since activePill() reports -1 while it is
    // off.
    m_store->setBatchApplyStudioBackdrop(true);
    BackdropCompositeConfig config = m_store->backdropConfig();
    // The number comes from the interface and is held to the enum's range before the cast: -1
    // becomes 0, and anything past transparentPNG becomes transparentPNG.
    config.sourceType = BackdropSourceType(std::clamp(type, 0, int(BackdropSourceType::transparentPNG)));
    m_store->setBackdropConfig(config);
}

void BatchCatalogStudioModel::setContactShadow(qreal value)
{
    if (!m_store)
        return;
    BackdropCompositeConfig config = m_store->backdropConfig();
    // Held to 0 to 100, so 130 is stored as 100. The preview renders again only when the whole
    // number changes, as the key drops the fraction.
    config.contactShadow = std::clamp(double(value), 0.0, 100.0);
    m_store->setBackdropConfig(config);
}

void BatchCatalogStudioModel::setLightMatch(qreal value)
{
    if (!m_store)
        return;
    // The configuration is copied, changed in one field and written back, which keeps the backdrop
    // type and the shadow as they are.
    BackdropCompositeConfig config = m_store->backdropConfig();
    config.lightMatch = std::clamp(double(value), 0.0, 100.0);
    m_store->setBackdropConfig(config);
}

void BatchCatalogStudioModel::setAspectIndex(int index)
{
    const auto cases = Dlo::allCases<DloAspectRatio>();
    // An index outside the options is ignored rather than moved to the nearest one, so the ratio
    // stays as it was.
    if (!m_store || index < 0 || index >= int(cases.size()))
        return;
    DloHaptics::selectionGen().fire();
    m_store->setAspectRatio(cases[index]);
}

void BatchCatalogStudioModel::setApplyBackdrop(bool on)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    m_store->setBatchApplyStudioBackdrop(on);
}

void BatchCatalogStudioModel::setAutoProductCode(bool on)
{
    if (!m_store)
        return;
    DloHaptics::selectionGen().fire();
    // Not a part of the preview key: the change reaches the controls through settingsChanged and
    // renders nothing.
    m_store->setBatchAutoProductCode(on);
}

void BatchCatalogStudioModel::setShopLogo(bool on)
{
    if (!m_store)
        return;
    // Only the switch changes; the rest of the watermark's settings are carried over by the copy
    // and are still there when it is turned on again.
    ShopWatermarkConfig watermark = m_store->shopWatermark();
    watermark.enabled = on;
    m_store->setShopWatermark(watermark);
}

void BatchCatalogStudioModel::shareQR()
{
    if (!m_store)
        return;
    DloHaptics::lightGen().fire();
    // The router does the hand-over to the QR sheet when there is one; otherwise it is done on the
    // store directly, so sharing works without a router.
    if (m_router)
        m_router->handOver(DloActiveSheetKind::qrScannerShare);
    else
        ModalHandOver::handOver(*m_store, DloActiveSheet::qrScannerShare());
}
