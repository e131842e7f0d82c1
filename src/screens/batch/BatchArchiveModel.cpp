#include "screens/batch/BatchArchiveModel.h"

#include "localization/L10n.h"
#include "platform/BackgroundTask.h"
#include "platform/Pasteboard.h"
#include "platform/PhotoLibrary.h"
#include "platform/ShareService.h"
#include "services/PhotoMetadataDatabase.h"
#include "ui/DloHaptics.h"
#include "screens/batch/BatchCatalogLoader.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

QImage decodeFile(const QString &path, int maxSide)
{
    const auto decoded = BatchCatalogLoader::decodeFileBounded(path, maxSide);
    return decoded ? decoded->bitmap() : QImage();
}

QString thumbnailPath(const PhotoAnnotationRecord &record, const PhotoMetadataDatabase &index)
{
    if (!record.thumbFilename || !BatchArchiveModel::isPlainFileName(*record.thumbFilename))
        return {};
    return QDir(index.thumbnailsDirectory()).filePath(*record.thumbFilename);
}

} // namespace

BatchArchiveModel::BatchArchiveModel(QObject *parent) : QObject(parent)
{
    connect(this, &BatchArchiveModel::recordsChanged, this, [this] { m_recordTiles->setRows(recordRows()); });
    // The index runs one query at a time anyway; one thread keeps searches in request order.
    m_searchPool.setMaxThreadCount(1);
    m_thumbPool.setMaxThreadCount(2);
}

BatchArchiveModel::~BatchArchiveModel()
{
    m_searchPool.waitForDone();
    m_thumbPool.waitForDone();
}

PhotoMetadataDatabase &BatchArchiveModel::index() const
{
    return m_index ? *m_index : PhotoMetadataDatabase::shared();
}

void BatchArchiveModel::setStore(AppStateStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        m_lastCount = m_store->indexedAnnotationCount();
        connect(m_store, &AppStateStore::indexedAnnotationCountChanged, this, &BatchArchiveModel::onCountChanged);
        connect(m_store, &AppStateStore::languageChanged, this, [this] {
            emit textsChanged();
            emit recordsChanged();
        });
    }
    emit storeChanged();
    emit textsChanged();
}

void BatchArchiveModel::onCountChanged()
{
    // The store announces every assignment; only a real change searches again.
    if (!m_store || m_store->indexedAnnotationCount() == m_lastCount)
        return;
    m_lastCount = m_store->indexedAnnotationCount();
    emit textsChanged();
    refreshDatabaseSearch();
}

void BatchArchiveModel::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
    emit filterChanged();
    emit textsChanged();
    refreshDatabaseSearch();
}

QString BatchArchiveModel::indexedPillTitle() const
{
    if (!m_store)
        return {};
    return L10n::tf(QStringLiteral("db.filterIndexed"), m_store->language(),
                    QString::number(m_store->indexedAnnotationCount()));
}

QString BatchArchiveModel::emptyTitle() const
{
    if (!m_store)
        return {};
    return L10n::t(m_searchQuery.isEmpty() ? QStringLiteral("db.emptyArchiveTitle") : QStringLiteral("db.noMatchTitle"),
                   m_store->language());
}

QString BatchArchiveModel::emptySubtitle() const
{
    if (!m_store)
        return {};
    if (m_searchQuery.isEmpty())
        return L10n::t(QStringLiteral("db.emptyArchiveSubtitle"), m_store->language());
    return L10n::tf(QStringLiteral("db.noMatchSubtitle"), m_store->language(), m_searchQuery);
}

QVariantList BatchArchiveModel::recordRows() const
{
    QVariantList list;
    const auto selectedOne = selectedRecord();
    const QString selected = selectedOne ? selectedOne->id : QString();
    for (const PhotoAnnotationRecord &record : m_records) {
        const QImage thumb = m_thumbs.value(record.id);
        list.append(QVariantMap{
            {QStringLiteral("recordId"), record.id},
            {QStringLiteral("codeText"), record.productCodeDisplay},
            {QStringLiteral("textMark"), !record.insertedTexts.isEmpty()},
            {QStringLiteral("image"), thumb},
            {QStringLiteral("hasImage"), !thumb.isNull()},
            // Until its decode ends a tile shows neither picture nor placeholder.
            {QStringLiteral("placeholder"), thumb.isNull() && !m_thumbsDecoding.contains(record.id)},
            {QStringLiteral("selected"), record.id == selected},
        });
    }
    return list;
}

std::optional<PhotoAnnotationRecord> BatchArchiveModel::selectedRecord() const
{
    if (m_records.isEmpty())
        return std::nullopt;
    if (m_selectedRecordId)
        for (const PhotoAnnotationRecord &record : m_records)
            if (record.id == *m_selectedRecordId)
                return record;
    return m_records.first();
}

QVariantMap BatchArchiveModel::card() const
{
    const auto record = selectedRecord();
    if (!record || !m_store)
        return {};
    const QString asset = record->phAssetLocalIdentifier.value_or(QString());
    return {
        {QStringLiteral("title"), record->productCodeDisplay.isEmpty()
                                      ? L10n::t(QStringLiteral("db.recordNoCode"), m_store->language())
                                      : record->productCodeDisplay},
        {QStringLiteral("aspect"), record->aspectRatio},
        {QStringLiteral("text"), record->combinedText},
        {QStringLiteral("assetLine"), asset.isEmpty() ? QString() : QStringLiteral("ID: ") + asset},
    };
}

void BatchArchiveModel::shown()
{
    refreshDatabaseSearch();
}

void BatchArchiveModel::refreshDatabaseSearch()
{
    // The text goes as typed: the index normalises it.
    const quint64 generation = ++m_searchGeneration;
    PhotoMetadataDatabase *db = &index();
    BackgroundTask::run(
        &m_searchPool, this,
        [this, db, query = m_searchQuery, generation]() -> std::optional<QList<PhotoAnnotationRecord>> {
            // A newer request is already waiting: this result would be dropped anyway.
            if (generation != m_searchGeneration.load())
                return std::nullopt;
            return db->search(query, kSearchLimit);
        },
        [this, generation](const std::optional<QList<PhotoAnnotationRecord>> &result) {
            // Results can land out of order; only the newest request's is shown.
            if (!result || generation != m_searchGeneration.load())
                return;
            applyResult(*result);
        });
}

std::optional<QString> BatchArchiveModel::selectionAfter(const std::optional<QString> &current,
                                                         const QList<PhotoAnnotationRecord> &result)
{
    if (current && std::any_of(result.begin(), result.end(),
                               [&](const PhotoAnnotationRecord &r) { return r.id == *current; }))
        return current;
    if (result.isEmpty())
        return std::nullopt;
    return result.first().id;
}

void BatchArchiveModel::applyResult(const QList<PhotoAnnotationRecord> &result)
{
    m_records = result;
    m_selectedRecordId = selectionAfter(m_selectedRecordId, result);
    QSet<QString> ids;
    for (const PhotoAnnotationRecord &record : result)
        ids.insert(record.id);
    for (auto it = m_thumbs.begin(); it != m_thumbs.end();)
        it = ids.contains(it.key()) ? std::next(it) : m_thumbs.erase(it);
    m_thumbsMissing.intersect(ids);
    decodeThumbnails();
    emit recordsChanged();
}

void BatchArchiveModel::decodeThumbnails()
{
    for (const PhotoAnnotationRecord &record : m_records) {
        if (m_thumbs.contains(record.id) || m_thumbsMissing.contains(record.id)
            || m_thumbsDecoding.contains(record.id))
            continue;
        const QString path = thumbnailPath(record, index());
        if (path.isEmpty()) {
            m_thumbsMissing.insert(record.id);
            continue;
        }
        m_thumbsDecoding.insert(record.id);
        BackgroundTask::run(
            &m_thumbPool, this,
            // The index writes thumbnails at most 480 px; a larger file is still bounded.
            [path] { return decodeFile(path, 480); },
            [this, id = record.id](const QImage &image) {
                m_thumbsDecoding.remove(id);
                const bool present = std::any_of(m_records.begin(), m_records.end(),
                                                 [&](const PhotoAnnotationRecord &r) { return r.id == id; });
                if (!present)
                    return;
                if (image.isNull())
                    m_thumbsMissing.insert(id);
                else
                    m_thumbs.insert(id, image);
                emit recordsChanged();
            });
    }
}

void BatchArchiveModel::clearQuery()
{
    DloHaptics::lightGen().fire();
    setSearchQuery(QString());
}

void BatchArchiveModel::tapAllPill()
{
    DloHaptics::selectionGen().fire();
    m_showIndexedOnly = false;
    emit filterChanged();
    setSearchQuery(QString());
}

void BatchArchiveModel::tapIndexedPill()
{
    DloHaptics::selectionGen().fire();
    m_showIndexedOnly = true;
    emit filterChanged();
    refreshDatabaseSearch();
}

void BatchArchiveModel::selectRecord(const QString &id)
{
    if (!std::any_of(m_records.begin(), m_records.end(), [&](const PhotoAnnotationRecord &r) { return r.id == id; }))
        return;
    DloHaptics::selectionGen().fire();
    if (m_selectedRecordId == id)
        return;
    m_selectedRecordId = id;
    emit recordsChanged();
}

QString BatchArchiveModel::copyInfoText(const PhotoAnnotationRecord &record)
{
    QStringList parts;
    for (const QString &part : {record.productCodeDisplay, record.combinedText})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" \u2014 "));
}

void BatchArchiveModel::copyInfo()
{
    const auto record = selectedRecord();
    if (!record || !m_store)
        return;
    DloHaptics::notifyGen().fire();
    Pasteboard::current().setText(copyInfoText(*record));
    m_store->showToast(L10n::t(QStringLiteral("db.copiedToast"), m_store->language()));
}

bool BatchArchiveModel::isPlainFileName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9-]+(\\.[A-Za-z0-9]+)?$"));
    return plain.match(name).hasMatch();
}

QImage BatchArchiveModel::loadFullResolutionImage(const PhotoAnnotationRecord &record, bool preferCleanSource,
                                                  PhotoMetadataDatabase &index)
{
    if (preferCleanSource && PhotoMetadataDatabase::isFileSafeRecordID(record.id)) {
        const QImage clean = decodeFile(
            QDir(index.cleanSourcesDirectory()).filePath(QStringLiteral("clean_") + record.id + QStringLiteral(".jpg")),
            kMaxLoadSide);
        if (!clean.isNull())
            return clean;
    }
    if (record.phAssetLocalIdentifier && !record.phAssetLocalIdentifier->isEmpty()) {
        // A library photo may be full size: never decoded beyond 3200 px.
        const QImage photo = decodeFile(PhotoLibrary::current().assetFilePath(*record.phAssetLocalIdentifier),
                                        kMaxLoadSide);
        if (!photo.isNull())
            return photo;
    }
    return decodeFile(thumbnailPath(record, index), kMaxLoadSide);
}

void BatchArchiveModel::handOverToEditor(AppStateStore &store, const PhotoAnnotationRecord &record, const QImage &image)
{
    const EditorBottomTab tab = record.layers.isEmpty() ? EditorBottomTab::clean : EditorBottomTab::textArt;
    store.setCurrentEditingImage(image);
    store.setCurrentEditingImageID(QStringLiteral("db_") + record.id);
    if (record.productCodeDisplay.isEmpty())
        store.setCurrentEditingAssignedCode(std::nullopt);
    else
        store.setCurrentEditingAssignedCode(AssignedProductCode{record.productCodeDisplay, record.productCodeRaw});
    store.setCurrentEditingTextLayers(record.layers);
    store.setCurrentEditingAnnotationID(record.id);
    store.setEditorTab(tab);
    store.setActiveSheet(DloActiveSheet::photoEditor(tab));
}

void BatchArchiveModel::editPhoto()
{
    const auto record = selectedRecord();
    // A load already running decides; another tap would race it.
    if (!record || !m_store || m_editLoading)
        return;
    DloHaptics::lightGen().fire();
    m_editLoading = true;
    AppStateStore *store = m_store;
    QPointer<BatchArchiveModel> self(this);
    // Not tied to the screen: the editor opens even when the studio closed meanwhile.
    BackgroundTask::run(
        QThreadPool::globalInstance(), store,
        [record = *record, db = &index()] { return loadFullResolutionImage(record, true, *db); },
        [store, self, record = *record](const QImage &image) {
            if (self)
                self->m_editLoading = false;
            if (!image.isNull())
                handOverToEditor(*store, record, image);
        });
}

void BatchArchiveModel::share()
{
    const auto record = selectedRecord();
    if (!record || m_shareLoading)
        return;
    DloHaptics::lightGen().fire();
    m_shareLoading = true;
    BackgroundTask::run(
        QThreadPool::globalInstance(), this,
        [record = *record, db = &index()] { return loadFullResolutionImage(record, false, *db); },
        [this](const QImage &image) {
            m_shareLoading = false;
            if (!image.isNull())
                ShareService::current().share({ShareItem::fromImage(image)});
        });
}
