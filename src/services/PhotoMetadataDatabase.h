#pragma once

#include "models/PhotoAnnotationRecord.h"
#include "platform/imagekit/Image.h"

#include <QList>
#include <QString>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// The local index of annotated photos: one SQLite file ("rudiru_catalog.sqlite3"), a folder of
// small JPEG thumbnails and a folder of clean-source copies, all in the application data folder.
//
// Threads: every operation may be called from any thread. All SQL runs under one mutex on one
// connection, so statements never overlap and each caller waits for its own result. Image files
// are written on the caller's thread, outside the lock; their names are unique per record id and
// each write replaces the file atomically. Writes report what they reached; reads give an empty
// list, no record or 0 when the index is unavailable or a statement fails.
//
// Opening: a file whose tables are not ours is left untouched (read only to look at it) and the
// archive shows empty; a file SQLite calls damaged is renamed "<name>.damaged-<UTC time>" and a new
// index is started, also when a save later finds the damage. Either shows one notice.
class PhotoMetadataDatabase
{
public:
    // What a write reached; on failure `error` says what failed.
    struct WriteResult
    {
        bool rowWritten = false;
        bool filesWritten = true; // every image file supplied is on disk
        QString error;
        bool ok() const { return rowWritten && filesWritten; }
    };

    enum class Notice {
        None,
        DamagedSetAside, // the damaged file was kept aside and a new index started
        ForeignFile,     // the file is another program's; the archive shows empty
    };

    static constexpr int kBusyTimeoutMs = 5000;

    // The process-wide index over the application data folder, made on first use.
    static PhotoMetadataDatabase &shared();

    // Empty paths take the defaults inside AppPaths::current().dataDirectory(). With a custom
    // thumbnail folder, clean sources go to "CleanSources" beside it.
    explicit PhotoMetadataDatabase(const QString &customDatabasePath = {},
                                   const QString &customThumbnailsDirectory = {});
    ~PhotoMetadataDatabase();
    PhotoMetadataDatabase(const PhotoMetadataDatabase &) = delete;
    PhotoMetadataDatabase &operator=(const PhotoMetadataDatabase &) = delete;

    QString databasePath() const { return m_databasePath; }
    QString thumbnailsDirectory() const { return m_thumbnailsDirectory; }
    QString cleanSourcesDirectory() const { return m_cleanSourcesDirectory; }

    // Writes the image files, then inserts the row or replaces the row of the same id. A stored
    // library identifier or thumbnail name is never erased by a save that has none. Returns the
    // record built, whether or not the row could be written. Null images mean none supplied; the
    // files are written upright whatever orientation the images carry.
    PhotoAnnotationRecord saveRecord(const QString &id,
                                     const std::optional<QString> &phAssetLocalIdentifier,
                                     const QString &productCodeRaw, const QString &productCodeDisplay,
                                     const QList<TextArtLayer> &layers,
                                     const imagekit::Image &thumbnailImage,
                                     const imagekit::Image &cleanSourceImage, const QString &aspectRatio,
                                     const QString &presetId, const QDateTime &createdAt,
                                     WriteResult *result = nullptr);

    // Sets the library identifier of one row once the photo is in the library. False when the
    // index could not be written (an id that matches no row is not a failure).
    bool updatePHAssetID(const QString &recordID, const QString &phAssetLocalIdentifier);

    // Records whose search text holds every token of the query, newest first; a blank query lists
    // the newest. The limit is raised to 1 when below it.
    QList<PhotoAnnotationRecord> search(const QString &query, int limit);
    std::optional<PhotoAnnotationRecord> recordByID(const QString &id);
    // The newest record of that library asset.
    std::optional<PhotoAnnotationRecord> recordForPHAssetID(const QString &phAssetLocalIdentifier);
    qint64 totalCount();

    // The notice raised while opening or saving, once; None afterwards.
    Notice takeNotice();

    // Every save and library-identifier update of any index in the process reports here, on the
    // caller's thread (never under an index's lock): whether its row reached the index, with every
    // write still waiting. A row that could not be written waits in memory (at most
    // kMaxWaitingWrites, the oldest dropped beyond) and is tried again, in order, before the next
    // save or update. Setting the handler opens no index.
    static constexpr int kMaxWaitingWrites = 64;
    static void setWriteResultHandler(std::function<void(bool saved)> handler);
    // Rows and updates waiting to be written again.
    int waitingWrites();

    // Case and diacritics folded (Vietnamese "đ" as "d"), lower-cased, trimmed.
    static QString normalizedSearchText(const QString &text);
    // Display code, raw code, combined text and library identifier, normalised.
    static QString searchTextOf(const PhotoAnnotationRecord &record);
    // Ids become file names, so only the UUID alphabet (ASCII letters, digits, "-") may reach a path.
    static bool isFileSafeRecordID(const QString &id);

private:
    struct ConnectionCloser { void operator()(sqlite3 *db) const; };
    struct StatementFinalizer { void operator()(sqlite3_stmt *statement) const; };
    using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    enum StatementSlot { Upsert, StoredAssetID, StoredSearchFields, UpdateAssetID, ByID, ByAssetID,
                         Count, SlotCount };

    enum class FileKind { Fresh, Ours, Foreign, Damaged, Unreadable };

    static const char *sqlFor(StatementSlot slot);
    static FileKind inspectFile(const QString &path);
    void openAndMigrateLocked();
    // Closes the connection, renames the damaged file (and its log) aside, opens a new index.
    void setDamagedFileAsideLocked();
    void closeLocked();
    // Steps a write statement; SQLITE_DONE is success, anything else is described in `error`.
    bool stepWriteLocked(sqlite3_stmt *statement, QString &error);
    sqlite3_stmt *preparedLocked(StatementSlot slot);
    // Searches of a few tokens keep their statement; longer ones prepare into scratch.
    sqlite3_stmt *preparedSearchLocked(int tokenCount, Statement &scratch);
    std::optional<QString> storedAssetIDLocked(const QString &id);
    std::optional<PhotoAnnotationRecord> singleRecordLocked(StatementSlot slot, const QString &key);
    std::optional<QString> saveThumbnailToDisk(const imagekit::Image &image, const QString &recordID,
                                               QString &error) const;
    bool saveCleanSourceToDisk(const imagekit::Image &image, const QString &recordID, QString &error) const;
    bool upsertLocked(const PhotoAnnotationRecord &record, const QByteArray &textsJson,
                      const QByteArray &layersJson, QString &error);
    // A row, or a library identifier for a row, that could not be written yet.
    struct WaitingWrite
    {
        PhotoAnnotationRecord record; // the whole row, or only its id for an identifier update
        QByteArray textsJson;
        QByteArray layersJson;
        bool assetOnly = false;
        imagekit::Image thumbnail; // kept while its file is not written
    };
    std::list<WaitingWrite> takeWaiting();
    // Writes what waits, before a newer write; what fails again waits again, in its place.
    void writeWaitingLocked(std::list<WaitingWrite> &waiting);
    void keepWaitingLocked(std::list<WaitingWrite> &&waiting);
    bool updateAssetIDLocked(const QString &recordID, const QString &phAssetLocalIdentifier);
    static void report(bool saved);

    QString m_databasePath;
    QString m_thumbnailsDirectory;
    QString m_cleanSourcesDirectory;

    std::mutex m_mutex;
    Notice m_notice = Notice::None;
    std::list<WaitingWrite> m_waiting;
    int m_lastWriteCode = 0; // SQLite's code of the newest write step or prepare
    // Declared before the statements so they are finalised before the connection closes.
    Connection m_db;
    Statement m_statements[SlotCount];
    std::map<int, Statement> m_searchStatements;
};
