#pragma once

#include "state/AppStateStore.h"
#include "models/PhotoAnnotationRecord.h"
#include "ui/DloListModel.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <optional>

class PhotoMetadataDatabase;

// The batch studio's archive: the search field and filter pills over the photo index, the grid of
// found records and the selected record's card (copy its info, edit it again, share it).
//
// Threads: 1. the UI thread owns this object; 2. searches and thumbnail decodes run on this
// object's pools, the edit and share loads on the global pool; 3. results come back queued. Each
// search carries a generation and only the newest one's result is taken; a thumbnail is taken
// only while its record is still in the result.
class BatchArchiveModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool showIndexedOnly READ showIndexedOnly NOTIFY filterChanged)
    // The archive takes the catalogue grid's place.
    Q_PROPERTY(bool active READ active NOTIFY filterChanged)
    Q_PROPERTY(bool allPillActive READ allPillActive NOTIFY filterChanged)
    Q_PROPERTY(QString indexedPillTitle READ indexedPillTitle NOTIFY textsChanged)
    // {recordId, codeText, textMark, image, hasImage, placeholder, selected}, newest first.
    Q_PROPERTY(DloListModel *records READ records CONSTANT)
    Q_PROPERTY(bool recordsEmpty READ recordsEmpty NOTIFY recordsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY textsChanged)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY textsChanged)
    Q_PROPERTY(QString selectedRecordId READ selectedRecordId NOTIFY recordsChanged)
    // The selected record's card: {title, aspect, text, assetLine}; empty when none.
    Q_PROPERTY(QVariantMap card READ card NOTIFY recordsChanged)

public:
    static constexpr int kSearchLimit = 200;
    static constexpr int kMaxLoadSide = 3200;

    explicit BatchArchiveModel(QObject *parent = nullptr);
    ~BatchArchiveModel() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    // The index searched; the process-wide one unless a test sets another (before `shown`).
    void setIndex(PhotoMetadataDatabase *index) { m_index = index; }

    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    bool showIndexedOnly() const { return m_showIndexedOnly; }
    bool active() const { return isArchiveActive(m_showIndexedOnly, m_searchQuery); }
    bool allPillActive() const { return !m_showIndexedOnly && m_searchQuery.isEmpty(); }
    QString indexedPillTitle() const;
    DloListModel *records() const { return m_recordTiles; }
    bool recordsEmpty() const { return m_records.isEmpty(); }
    QString emptyTitle() const;
    QString emptySubtitle() const;
    QString selectedRecordId() const { return m_selectedRecordId.value_or(QString()); }
    std::optional<PhotoAnnotationRecord> selectedRecord() const;
    QVariantMap card() const;
    const QList<PhotoAnnotationRecord> &foundRecords() const { return m_records; }
    bool editLoading() const { return m_editLoading; }
    bool shareLoading() const { return m_shareLoading; }

    // The screen came on screen: the first search, with the text as it is.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void refreshDatabaseSearch();
    Q_INVOKABLE void clearQuery();
    Q_INVOKABLE void tapAllPill();
    Q_INVOKABLE void tapIndexedPill();
    Q_INVOKABLE void selectRecord(const QString &id);
    Q_INVOKABLE void copyInfo();
    Q_INVOKABLE void editPhoto();
    Q_INVOKABLE void share();

    static bool isArchiveActive(bool showIndexedOnly, const QString &query)
    {
        return showIndexedOnly || !query.trimmed().isEmpty();
    }
    // The selection a new result keeps: the current one when the result holds it, else the newest.
    static std::optional<QString> selectionAfter(const std::optional<QString> &current,
                                                 const QList<PhotoAnnotationRecord> &result);
    // Code and text, the empty ones dropped, joined by " — ".
    static QString copyInfoText(const PhotoAnnotationRecord &record);
    // A thumbnail name is used only as a plain file name inside the thumbnail folder.
    static bool isPlainFileName(const QString &name);
    // The best picture of a record: the clean copy (when wanted), the library photo (bounded),
    // the thumbnail. Reads files: call it off the UI thread.
    static QImage loadFullResolutionImage(const PhotoAnnotationRecord &record, bool preferCleanSource,
                                          PhotoMetadataDatabase &index);
    // What Edit Photo writes into the store, in the editor's order.
    static void handOverToEditor(AppStateStore &store, const PhotoAnnotationRecord &record, const QImage &image);

signals:
    void storeChanged();
    void searchQueryChanged();
    void filterChanged();
    void recordsChanged();
    void textsChanged();

private:
    PhotoMetadataDatabase &index() const;
    QVariantList recordRows() const;
    void applyResult(const QList<PhotoAnnotationRecord> &result);
    void decodeThumbnails();
    void onCountChanged();

    QPointer<AppStateStore> m_store;
    PhotoMetadataDatabase *m_index = nullptr;
    QString m_searchQuery;
    bool m_showIndexedOnly = false;
    QList<PhotoAnnotationRecord> m_records;
    std::optional<QString> m_selectedRecordId;
    qint64 m_lastCount = -1;
    std::atomic<quint64> m_searchGeneration{0}; // read by the search worker
    QHash<QString, QImage> m_thumbs;   // by record id, for the records found
    QSet<QString> m_thumbsMissing;     // decoded to nothing: the placeholder
    QSet<QString> m_thumbsDecoding;
    bool m_editLoading = false;
    bool m_shareLoading = false;
    QThreadPool m_searchPool;
    QThreadPool m_thumbPool;
    DloListModel *const m_recordTiles = new DloListModel(
        {"recordId", "codeText", "textMark", "image", "hasImage", "placeholder", "selected"}, this);
};
