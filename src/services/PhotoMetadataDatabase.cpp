#include "services/PhotoMetadataDatabase.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFileWriter.h"
#include "services/ImageHelpers.h"

#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QPainter>
#include <QBuffer>
#include <QUrl>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr auto kDatabaseFileName = "rudiru_catalog.sqlite3";
constexpr auto kThumbnailsFolder = "Thumbnails";
constexpr auto kCleanSourcesFolder = "CleanSources";

constexpr int kThumbnailLongSide = 480;
constexpr int kThumbnailMinSide = 32;
constexpr int kThumbnailQuality = 78;
constexpr int kCleanSourceLongSide = 2048;
constexpr int kCleanSourceQuality = 95;
// Search statements for up to this many tokens are kept between calls.
constexpr int kKeptSearchTokenCounts = 8;

constexpr const char *kOpenStatements[] = {
    "PRAGMA journal_mode = WAL;",
    "PRAGMA synchronous = NORMAL;",
    "CREATE TABLE IF NOT EXISTS photo_annotations ("
    "id TEXT PRIMARY KEY NOT NULL,"
    "ph_asset_id TEXT,"
    "product_code_raw TEXT NOT NULL DEFAULT '',"
    "product_code_display TEXT NOT NULL DEFAULT '',"
    "inserted_texts_json TEXT NOT NULL DEFAULT '[]',"
    "layers_json TEXT NOT NULL DEFAULT '[]',"
    "combined_text TEXT NOT NULL DEFAULT '',"
    "search_normalized TEXT NOT NULL DEFAULT '',"
    "thumb_filename TEXT,"
    "aspect_ratio TEXT NOT NULL DEFAULT '1:1',"
    "preset_id TEXT NOT NULL DEFAULT '',"
    "created_at REAL NOT NULL);",
    "CREATE INDEX IF NOT EXISTS idx_photo_annotations_ph_id ON photo_annotations(ph_asset_id);",
    "CREATE INDEX IF NOT EXISTS idx_photo_annotations_code ON photo_annotations(product_code_raw);",
    "CREATE INDEX IF NOT EXISTS idx_photo_annotations_created ON photo_annotations(created_at DESC);",
    // Searches match tokens against this index in date order and only then read the wide rows,
    // whose layer JSON (logo images included) would otherwise be walked for every row.
    "CREATE INDEX IF NOT EXISTS idx_photo_annotations_search "
    "ON photo_annotations(created_at DESC, search_normalized);",
};

#define RECORD_COLUMNS                                                                            \
    "SELECT id, ph_asset_id, product_code_raw, product_code_display, inserted_texts_json, "      \
    "layers_json, combined_text, thumb_filename, aspect_ratio, preset_id, created_at "           \
    "FROM photo_annotations "

} // namespace

const char *PhotoMetadataDatabase::sqlFor(StatementSlot slot)
{
    switch (slot) {
    case Upsert:
        return "INSERT INTO photo_annotations (id, ph_asset_id, product_code_raw, product_code_display, "
               "inserted_texts_json, layers_json, combined_text, search_normalized, thumb_filename, "
               "aspect_ratio, preset_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
               "ON CONFLICT(id) DO UPDATE SET "
               "ph_asset_id = COALESCE(excluded.ph_asset_id, photo_annotations.ph_asset_id), "
               "product_code_raw = excluded.product_code_raw, "
               "product_code_display = excluded.product_code_display, "
               "inserted_texts_json = excluded.inserted_texts_json, "
               "layers_json = excluded.layers_json, "
               "combined_text = excluded.combined_text, "
               "search_normalized = excluded.search_normalized, "
               "thumb_filename = COALESCE(excluded.thumb_filename, photo_annotations.thumb_filename), "
               "aspect_ratio = excluded.aspect_ratio, "
               "preset_id = excluded.preset_id, "
               "created_at = excluded.created_at;";
    case StoredAssetID:
        return "SELECT ph_asset_id FROM photo_annotations WHERE id = ? LIMIT 1;";
    case StoredSearchFields:
        return "SELECT product_code_display, product_code_raw, combined_text FROM photo_annotations "
               "WHERE id = ? LIMIT 1;";
    case UpdateAssetID:
        return "UPDATE photo_annotations SET ph_asset_id = ?, search_normalized = ? WHERE id = ?;";
    case ByID:
        return RECORD_COLUMNS "WHERE id = ? LIMIT 1;";
    case ByAssetID:
        return RECORD_COLUMNS "WHERE ph_asset_id = ? ORDER BY created_at DESC LIMIT 1;";
    case Count:
        return "SELECT COUNT(*) FROM photo_annotations;";
    case SlotCount:
        break;
    }
    return nullptr;
}

namespace {

// Kept statements must be reset after each use so they release their read locks and bindings.
struct ResetOnExit
{
    sqlite3_stmt *statement;
    ~ResetOnExit()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindOptionalText(sqlite3_stmt *statement, int index, const std::optional<QString> &text)
{
    if (text)
        bindText(statement, index, *text);
    else
        sqlite3_bind_null(statement, index);
}

std::optional<QString> columnOptionalText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

QString columnText(sqlite3_stmt *statement, int column)
{
    return columnOptionalText(statement, column).value_or(QString());
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The column's UTF-8 bytes, parsed without a detour through QString; NULL or bad JSON gives [].
QJsonArray columnJsonArray(sqlite3_stmt *statement, int column)
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
    if (!bytes)
        return {};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(bytes, sqlite3_column_bytes(statement, column)));
    return document.isArray() ? document.array() : QJsonArray();
}

QStringList decodedStrings(const QJsonArray &array)
{
    QStringList strings;
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return {};
        strings.append(value.toString());
    }
    return strings;
}

QList<TextArtLayer> decodedLayers(const QJsonArray &array)
{
    return PhotoAnnotationRecord::layersFromJson(array).value_or(QList<TextArtLayer>());
}

std::optional<PhotoAnnotationRecord> readRow(sqlite3_stmt *statement)
{
    PhotoAnnotationRecord record;
    record.id = columnText(statement, 0);
    if (record.id.isEmpty())
        return std::nullopt;
    record.phAssetLocalIdentifier = columnOptionalText(statement, 1);
    record.productCodeRaw = columnText(statement, 2);
    record.productCodeDisplay = columnText(statement, 3);
    record.insertedTexts = decodedStrings(columnJsonArray(statement, 4));
    record.layers = decodedLayers(columnJsonArray(statement, 5));
    record.combinedText = columnText(statement, 6);
    record.thumbFilename = columnOptionalText(statement, 7);
    record.aspectRatio = columnText(statement, 8);
    record.presetId = columnText(statement, 9);
    record.createdAt = QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(sqlite3_column_double(statement, 10) * 1000.0)), QTimeZone::utc());
    return record;
}

// A token is matched as typed: LIKE's own wildcards and the escape character are escaped.
QString likePattern(const QString &token)
{
    QString escaped;
    escaped.reserve(token.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar c : token) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}

// SQLite refuses LIKE patterns over 50,000 bytes, and the search then finds nothing.
constexpr qsizetype kMaxLikePatternBytes = 50000;

struct SearchToken
{
    QString pattern; // what LIKE matches: the whole token, or its longest head that fits
    QString whole;   // set when the pattern holds only a head: rows found must hold all of it
};

SearchToken searchToken(const QString &token)
{
    SearchToken out{likePattern(token), {}};
    if (out.pattern.toUtf8().size() <= kMaxLikePatternBytes)
        return out;
    qsizetype bytes = 2; // the two "%"
    qsizetype end = 0;
    while (end < token.size()) {
        const QChar c = token.at(end);
        const bool pair = c.isHighSurrogate() && end + 1 < token.size() && token.at(end + 1).isLowSurrogate();
        const bool escaped = c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\');
        const qsizetype size = pair ? 4 : (c.unicode() < 0x80 ? 1 : (c.unicode() < 0x800 ? 2 : 3)) + (escaped ? 1 : 0);
        if (bytes + size > kMaxLikePatternBytes)
            break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    out.pattern = likePattern(token.left(end));
    out.whole = token;
    return out;
}

QList<SearchToken> searchTokens(const QString &query)
{
    QList<SearchToken> tokens;
    QString current;
    for (const QChar c : PhotoMetadataDatabase::normalizedSearchText(query)) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                tokens.append(searchToken(std::exchange(current, QString())));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        tokens.append(searchToken(current));
    return tokens;
}

// Encodes first, so a full disk cannot leave a short file behind the name.
bool writeJpegAtomically(const QImage &image, const QString &path, int quality, QString &error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", quality)) {
        error = QStringLiteral("The image could not be encoded (%1)").arg(path);
        return false;
    }
    const AtomicWriteResult written = AtomicFileWriter::write(path, bytes);
    if (!written.ok)
        error = written.error;
    return written.ok;
}

QString sqliteError(sqlite3 *db, int code)
{
    return QStringLiteral("%1 (photo index)").arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

bool isDamage(int code)
{
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Our table, as far as reading and writing it go.
const char *const kOurColumns[] = {"id", "ph_asset_id", "product_code_raw", "product_code_display",
                                   "inserted_texts_json", "layers_json", "combined_text",
                                   "search_normalized", "thumb_filename", "aspect_ratio", "preset_id",
                                   "created_at"};

} // namespace

void PhotoMetadataDatabase::ConnectionCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void PhotoMetadataDatabase::StatementFinalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

PhotoMetadataDatabase &PhotoMetadataDatabase::shared()
{
    static PhotoMetadataDatabase instance;
    return instance;
}

PhotoMetadataDatabase::PhotoMetadataDatabase(const QString &customDatabasePath,
                                             const QString &customThumbnailsDirectory)
{
    const QString dataDirectory = AppPaths::current().dataDirectory();
    QDir().mkpath(dataDirectory);
    const QDir data(dataDirectory);

    m_databasePath = customDatabasePath.isEmpty()
        ? data.filePath(QLatin1String(kDatabaseFileName)) : customDatabasePath;
    if (customThumbnailsDirectory.isEmpty()) {
        m_thumbnailsDirectory = data.filePath(QLatin1String(kThumbnailsFolder));
        m_cleanSourcesDirectory = data.filePath(QLatin1String(kCleanSourcesFolder));
    } else {
        m_thumbnailsDirectory = QDir::cleanPath(customThumbnailsDirectory);
        m_cleanSourcesDirectory = QDir(QFileInfo(m_thumbnailsDirectory).absolutePath())
                                      .filePath(QLatin1String(kCleanSourcesFolder));
    }
    QDir().mkpath(m_thumbnailsDirectory);
    QDir().mkpath(m_cleanSourcesDirectory);
    // Temporary files of image writes a crash cut short.
    AtomicFileWriter::removeLeftoversIn(m_thumbnailsDirectory);
    AtomicFileWriter::removeLeftoversIn(m_cleanSourcesDirectory);

    std::lock_guard lock(m_mutex);
    openAndMigrateLocked();
}

PhotoMetadataDatabase::~PhotoMetadataDatabase()
{
    std::lock_guard lock(m_mutex);
    closeLocked();
}

void PhotoMetadataDatabase::closeLocked()
{
    m_searchStatements.clear();
    for (Statement &statement : m_statements)
        statement.reset();
    m_db.reset();
}

PhotoMetadataDatabase::FileKind PhotoMetadataDatabase::inspectFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return FileKind::Fresh;
    if (!info.isFile())
        return FileKind::Unreadable;
    // Immutable and read-only: looking must not create a log or change a byte of someone else's file.
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?mode=ro&immutable=1";
    sqlite3 *raw = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection probe(raw);
    if (opened != SQLITE_OK)
        return isDamage(opened) ? FileKind::Damaged : FileKind::Unreadable;

    sqlite3_stmt *rawStatement = nullptr;
    int code = sqlite3_prepare_v2(probe.get(), "SELECT name FROM sqlite_master WHERE type = 'table';", -1,
                                  &rawStatement, nullptr);
    Statement tables(rawStatement);
    if (code != SQLITE_OK)
        return isDamage(code) ? FileKind::Damaged : FileKind::Unreadable;
    int tableCount = 0;
    bool hasOurTable = false;
    while ((code = sqlite3_step(tables.get())) == SQLITE_ROW) {
        ++tableCount;
        hasOurTable |= columnText(tables.get(), 0) == QLatin1String("photo_annotations");
    }
    if (code != SQLITE_DONE)
        return isDamage(code) ? FileKind::Damaged : FileKind::Unreadable;
    if (tableCount == 0)
        return FileKind::Fresh;
    if (!hasOurTable)
        return FileKind::Foreign;

    rawStatement = nullptr;
    code = sqlite3_prepare_v2(probe.get(), "PRAGMA table_info(photo_annotations);", -1, &rawStatement, nullptr);
    Statement columns(rawStatement);
    if (code != SQLITE_OK)
        return isDamage(code) ? FileKind::Damaged : FileKind::Unreadable;
    QSet<QString> names;
    while ((code = sqlite3_step(columns.get())) == SQLITE_ROW)
        names.insert(columnText(columns.get(), 1));
    if (code != SQLITE_DONE)
        return isDamage(code) ? FileKind::Damaged : FileKind::Unreadable;
    for (const char *column : kOurColumns) {
        if (!names.contains(QLatin1String(column)))
            return FileKind::Foreign;
    }
    return FileKind::Ours;
}

void PhotoMetadataDatabase::openAndMigrateLocked()
{
    switch (inspectFile(m_databasePath)) {
    case FileKind::Foreign:
        m_notice = Notice::ForeignFile;
        return; // untouched: the archive shows empty
    case FileKind::Damaged:    // a look without locks may catch another writer mid-way: the
    case FileKind::Unreadable: // locked open below decides (and sets a damaged file aside)
    case FileKind::Fresh:
    case FileKind::Ours:
        break;
    }

    sqlite3 *raw = nullptr;
    const int result = sqlite3_open_v2(QFile::encodeName(m_databasePath).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                       nullptr);
    Connection connection(raw);
    if (result != SQLITE_OK)
        return; // the handle, if any, closes here; the index stays unavailable
    // Another connection on the file (a second process) makes statements wait instead of failing.
    sqlite3_busy_timeout(connection.get(), kBusyTimeoutMs);
    m_db = std::move(connection);
    for (const char *sql : kOpenStatements) {
        const int code = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
        if (isDamage(code)) {
            setDamagedFileAsideLocked();
            return;
        }
        // Other failures (a read-only file, a full disk) leave what can be read; writes report.
    }
}

void PhotoMetadataDatabase::setDamagedFileAsideLocked()
{
    closeLocked();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_databasePath + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_databasePath + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(m_databasePath, aside))
        return; // never start over on top of the only copy; the index stays unavailable
    // The log belongs to the damaged file; the shared-memory index is rebuilt from it.
    QFile::rename(m_databasePath + QStringLiteral("-wal"), aside + QStringLiteral("-wal"));
    QFile::remove(m_databasePath + QStringLiteral("-shm"));
    m_notice = Notice::DamagedSetAside;
    openAndMigrateLocked();
}

bool PhotoMetadataDatabase::stepWriteLocked(sqlite3_stmt *statement, QString &error)
{
    m_lastWriteCode = sqlite3_step(statement);
    if (m_lastWriteCode == SQLITE_DONE)
        return true;
    error = sqliteError(m_db.get(), m_lastWriteCode);
    return false;
}

PhotoMetadataDatabase::Notice PhotoMetadataDatabase::takeNotice()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_notice, Notice::None);
}

sqlite3_stmt *PhotoMetadataDatabase::preparedLocked(StatementSlot slot)
{
    if (!m_db)
        return nullptr;
    Statement &kept = m_statements[slot];
    if (!kept) {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v3(m_db.get(), sqlFor(slot), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(raw);
            return nullptr;
        }
        kept.reset(raw);
    }
    return kept.get();
}

sqlite3_stmt *PhotoMetadataDatabase::preparedSearchLocked(int tokenCount, Statement &scratch)
{
    if (!m_db)
        return nullptr;
    const bool keep = tokenCount <= kKeptSearchTokenCounts;
    if (keep) {
        const auto found = m_searchStatements.find(tokenCount);
        if (found != m_searchStatements.end())
            return found->second.get();
    }

    // Only placeholders depend on the query; its tokens are always bound.
    QByteArray sql = RECORD_COLUMNS;
    for (int i = 0; i < tokenCount; ++i)
        sql += i == 0 ? "WHERE search_normalized LIKE ? ESCAPE '\\'" : " AND search_normalized LIKE ? ESCAPE '\\'";
    sql += " ORDER BY created_at DESC LIMIT ?;";

    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v3(m_db.get(), sql.constData(), int(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                           &raw, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    if (!keep) {
        scratch.reset(raw);
        return raw;
    }
    return m_searchStatements.emplace(tokenCount, Statement(raw)).first->second.get();
}

std::optional<QString> PhotoMetadataDatabase::storedAssetIDLocked(const QString &id)
{
    sqlite3_stmt *statement = preparedLocked(StoredAssetID);
    if (!statement)
        return std::nullopt;
    ResetOnExit reset{statement};
    bindText(statement, 1, id);
    if (sqlite3_step(statement) != SQLITE_ROW)
        return std::nullopt;
    return columnOptionalText(statement, 0);
}

PhotoAnnotationRecord PhotoMetadataDatabase::saveRecord(
    const QString &id, const std::optional<QString> &phAssetLocalIdentifier, const QString &productCodeRaw,
    const QString &productCodeDisplay, const QList<TextArtLayer> &layers, const imagekit::Image &thumbnailImage,
    const imagekit::Image &cleanSourceImage, const QString &aspectRatio, const QString &presetId,
    const QDateTime &createdAt, WriteResult *result)
{
    std::list<WaitingWrite> waiting = takeWaiting();
    WriteResult outcome;
    PhotoAnnotationRecord record;
    record.id = id;
    record.phAssetLocalIdentifier = phAssetLocalIdentifier;
    record.productCodeRaw = productCodeRaw;
    record.productCodeDisplay = productCodeDisplay;
    record.insertedTexts = PhotoAnnotationRecord::insertedTextsOf(layers);
    record.layers = layers;
    record.combinedText = PhotoAnnotationRecord::combinedTextOf(record.insertedTexts);
    if (!thumbnailImage.isNull()) {
        record.thumbFilename = saveThumbnailToDisk(thumbnailImage, id, outcome.error);
        outcome.filesWritten = record.thumbFilename.has_value();
    }
    if (!cleanSourceImage.isNull() && !saveCleanSourceToDisk(cleanSourceImage, id, outcome.error))
        outcome.filesWritten = false;
    record.aspectRatio = aspectRatio;
    record.presetId = presetId;
    record.createdAt = createdAt;

    const QByteArray textsJson = compactJson(QJsonArray::fromStringList(record.insertedTexts));
    const QByteArray layersJson = compactJson(PhotoAnnotationRecord::layersToJson(layers));

    bool saved = false;
    {
        std::lock_guard lock(m_mutex);
        writeWaitingLocked(waiting);
        QString rowError;
        outcome.rowWritten = upsertLocked(record, textsJson, layersJson, rowError);
        // Damage found by a save: the file is kept aside and the row goes into a new index.
        if (!outcome.rowWritten && isDamage(m_lastWriteCode)) {
            setDamagedFileAsideLocked();
            rowError.clear();
            outcome.rowWritten = upsertLocked(record, textsJson, layersJson, rowError);
        }
        if (!rowError.isEmpty())
            outcome.error = rowError;
        if (!outcome.rowWritten)
            waiting.push_back({record, textsJson, layersJson, false,
                               record.thumbFilename ? imagekit::Image() : thumbnailImage});
        keepWaitingLocked(std::move(waiting));
        saved = outcome.rowWritten && m_waiting.empty();
    }
    report(saved);
    if (result)
        *result = outcome;
    return record;
}

std::list<PhotoMetadataDatabase::WaitingWrite> PhotoMetadataDatabase::takeWaiting()
{
    std::list<WaitingWrite> waiting;
    {
        std::lock_guard lock(m_mutex);
        waiting.swap(m_waiting);
    }
    // Thumbnails a full disk refused go first, outside the lock like every file.
    for (WaitingWrite &write : waiting) {
        if (write.thumbnail.isNull())
            continue;
        QString ignored;
        if (const std::optional<QString> name = saveThumbnailToDisk(write.thumbnail, write.record.id, ignored)) {
            write.record.thumbFilename = name;
            write.thumbnail = {};
        }
    }
    return waiting;
}

void PhotoMetadataDatabase::writeWaitingLocked(std::list<WaitingWrite> &waiting)
{
    for (auto it = waiting.begin(); it != waiting.end();) {
        QString error;
        const bool written = it->assetOnly
            ? updateAssetIDLocked(it->record.id, it->record.phAssetLocalIdentifier.value_or(QString()))
            : upsertLocked(it->record, it->textsJson, it->layersJson, error);
        it = written ? waiting.erase(it) : std::next(it);
    }
}

void PhotoMetadataDatabase::keepWaitingLocked(std::list<WaitingWrite> &&waiting)
{
    // What another caller left meanwhile is newer than what this one took.
    waiting.splice(waiting.end(), m_waiting);
    m_waiting = std::move(waiting);
    while (m_waiting.size() > size_t(kMaxWaitingWrites))
        m_waiting.pop_front();
}

namespace {

std::mutex g_handlerMutex;
std::function<void(bool)> g_writeResultHandler;

} // namespace

void PhotoMetadataDatabase::report(bool saved)
{
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_writeResultHandler;
    }
    if (handler)
        handler(saved);
}

void PhotoMetadataDatabase::setWriteResultHandler(std::function<void(bool saved)> handler)
{
    std::lock_guard lock(g_handlerMutex);
    g_writeResultHandler = std::move(handler);
}

int PhotoMetadataDatabase::waitingWrites()
{
    std::lock_guard lock(m_mutex);
    return int(m_waiting.size());
}

bool PhotoMetadataDatabase::upsertLocked(const PhotoAnnotationRecord &record, const QByteArray &textsJson,
                                         const QByteArray &layersJson, QString &error)
{
    m_lastWriteCode = SQLITE_OK;
    if (!m_db) {
        error = QStringLiteral("The photo index is not available");
        return false;
    }
    // The upsert keeps a stored library identifier, so the search text must cover it as well.
    PhotoAnnotationRecord searchable = record;
    if (!searchable.phAssetLocalIdentifier)
        searchable.phAssetLocalIdentifier = storedAssetIDLocked(record.id);
    const QString searchText = searchTextOf(searchable);

    sqlite3_stmt *statement = preparedLocked(Upsert);
    if (!statement) {
        m_lastWriteCode = sqlite3_errcode(m_db.get());
        error = sqliteError(m_db.get(), m_lastWriteCode);
        return false;
    }
    ResetOnExit reset{statement};
    bindText(statement, 1, record.id);
    bindOptionalText(statement, 2, record.phAssetLocalIdentifier);
    bindText(statement, 3, record.productCodeRaw);
    bindText(statement, 4, record.productCodeDisplay);
    sqlite3_bind_text(statement, 5, textsJson.constData(), int(textsJson.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 6, layersJson.constData(), int(layersJson.size()), SQLITE_TRANSIENT);
    bindText(statement, 7, record.combinedText);
    bindText(statement, 8, searchText);
    bindOptionalText(statement, 9, record.thumbFilename);
    bindText(statement, 10, record.aspectRatio);
    bindText(statement, 11, record.presetId);
    sqlite3_bind_double(statement, 12, double(record.createdAt.toMSecsSinceEpoch()) / 1000.0);
    return stepWriteLocked(statement, error);
}

bool PhotoMetadataDatabase::updatePHAssetID(const QString &recordID, const QString &phAssetLocalIdentifier)
{
    std::list<WaitingWrite> waiting = takeWaiting();
    bool written = false;
    bool saved = false;
    {
        std::lock_guard lock(m_mutex);
        // A row still waiting takes the identifier along.
        auto isRow = [&](const WaitingWrite &write) { return !write.assetOnly && write.record.id == recordID; };
        const auto row = std::find_if(waiting.begin(), waiting.end(), isRow);
        const bool rowWaits = row != waiting.end();
        if (rowWaits)
            row->record.phAssetLocalIdentifier = phAssetLocalIdentifier;
        writeWaitingLocked(waiting);
        if (!rowWaits) {
            written = updateAssetIDLocked(recordID, phAssetLocalIdentifier);
            if (!written) {
                WaitingWrite update;
                update.record.id = recordID;
                update.record.phAssetLocalIdentifier = phAssetLocalIdentifier;
                update.assetOnly = true;
                waiting.push_back(std::move(update));
            }
        } else {
            written = std::none_of(waiting.begin(), waiting.end(), isRow);
        }
        keepWaitingLocked(std::move(waiting));
        saved = written && m_waiting.empty();
    }
    report(saved);
    return written;
}

bool PhotoMetadataDatabase::updateAssetIDLocked(const QString &recordID, const QString &phAssetLocalIdentifier)
{
    if (!m_db)
        return false;

    // The library identifier is part of the search text, so the stored text is rebuilt with it.
    PhotoAnnotationRecord searchable;
    {
        sqlite3_stmt *fields = preparedLocked(StoredSearchFields);
        if (!fields)
            return false;
        ResetOnExit reset{fields};
        bindText(fields, 1, recordID);
        const int code = sqlite3_step(fields);
        if (code == SQLITE_DONE)
            return true; // no such row: nothing to change
        if (code != SQLITE_ROW)
            return false;
        searchable.productCodeDisplay = columnText(fields, 0);
        searchable.productCodeRaw = columnText(fields, 1);
        searchable.combinedText = columnText(fields, 2);
    }
    searchable.phAssetLocalIdentifier = phAssetLocalIdentifier;

    sqlite3_stmt *statement = preparedLocked(UpdateAssetID);
    if (!statement)
        return false;
    ResetOnExit reset{statement};
    bindText(statement, 1, phAssetLocalIdentifier);
    bindText(statement, 2, searchTextOf(searchable));
    bindText(statement, 3, recordID);
    QString error;
    return stepWriteLocked(statement, error);
}

QList<PhotoAnnotationRecord> PhotoMetadataDatabase::search(const QString &query, int limit)
{
    const QList<SearchToken> tokens = searchTokens(query);
    QStringList wholeTokens;
    for (const SearchToken &token : tokens)
        if (!token.whole.isEmpty())
            wholeTokens.append(token.whole);
    limit = std::max(limit, 1);

    std::lock_guard lock(m_mutex);
    Statement scratch;
    sqlite3_stmt *statement = preparedSearchLocked(int(tokens.size()), scratch);
    if (!statement)
        return {};
    ResetOnExit reset{statement};
    int index = 1;
    for (const SearchToken &token : tokens)
        bindText(statement, index++, token.pattern);
    // A token matched by its head only is checked on each row, so the rows cannot stop at the limit.
    sqlite3_bind_int(statement, index, wholeTokens.isEmpty() ? limit : -1);

    QList<PhotoAnnotationRecord> records;
    int code = SQLITE_ROW;
    while (records.size() < limit && (code = sqlite3_step(statement)) == SQLITE_ROW) {
        std::optional<PhotoAnnotationRecord> record = readRow(statement);
        if (!record)
            continue;
        if (!wholeTokens.isEmpty()) {
            const QString text = searchTextOf(*record);
            if (!std::all_of(wholeTokens.cbegin(), wholeTokens.cend(),
                             [&text](const QString &whole) { return text.contains(whole); }))
                continue;
        }
        records.append(std::move(*record));
    }
    // A search cut short by an error would pass for a complete one.
    if (code != SQLITE_DONE && code != SQLITE_ROW)
        return {};
    return records;
}

std::optional<PhotoAnnotationRecord> PhotoMetadataDatabase::singleRecordLocked(StatementSlot slot,
                                                                               const QString &key)
{
    sqlite3_stmt *statement = preparedLocked(slot);
    if (!statement)
        return std::nullopt;
    ResetOnExit reset{statement};
    bindText(statement, 1, key);
    if (sqlite3_step(statement) != SQLITE_ROW)
        return std::nullopt;
    return readRow(statement);
}

std::optional<PhotoAnnotationRecord> PhotoMetadataDatabase::recordByID(const QString &id)
{
    std::lock_guard lock(m_mutex);
    return singleRecordLocked(ByID, id);
}

std::optional<PhotoAnnotationRecord> PhotoMetadataDatabase::recordForPHAssetID(const QString &phAssetLocalIdentifier)
{
    std::lock_guard lock(m_mutex);
    return singleRecordLocked(ByAssetID, phAssetLocalIdentifier);
}

qint64 PhotoMetadataDatabase::totalCount()
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt *statement = preparedLocked(Count);
    if (!statement)
        return 0;
    ResetOnExit reset{statement};
    if (sqlite3_step(statement) != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(statement, 0);
}

QString PhotoMetadataDatabase::normalizedSearchText(const QString &text)
{
    // Diacritic folding: decompose, drop the combining marks, recompose what is left (Hangul).
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    folded = folded.normalized(QString::NormalizationForm_C).toCaseFolded();
    // "đ" has no decomposition, so folding leaves it.
    folded.replace(QChar(0x0111), QLatin1Char('d'));
    folded.replace(QChar(0x0110), QLatin1Char('d'));
    // SQLite reads a LIKE pattern or a text only up to a NUL: a query would shrink to "%" and
    // match everything, a search text would hide what follows it.
    folded.remove(QChar(0));
    return folded.toLower().trimmed();
}

QString PhotoMetadataDatabase::searchTextOf(const PhotoAnnotationRecord &record)
{
    return normalizedSearchText(QStringList{record.productCodeDisplay, record.productCodeRaw, record.combinedText,
                                            record.phAssetLocalIdentifier.value_or(QString())}
                                    .join(QLatin1Char(' ')));
}

bool PhotoMetadataDatabase::isFileSafeRecordID(const QString &id)
{
    if (id.isEmpty())
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
    });
}

std::optional<QString> PhotoMetadataDatabase::saveThumbnailToDisk(const imagekit::Image &image,
                                                                  const QString &recordID, QString &error) const
{
    if (!isFileSafeRecordID(recordID)) {
        error = QStringLiteral("The record id %1 cannot name a file").arg(recordID);
        return std::nullopt;
    }
    const int width = image.pixelSize().width();
    const int height = image.pixelSize().height();
    if (width <= 1 || height <= 1) {
        error = QStringLiteral("The thumbnail image is empty");
        return std::nullopt;
    }
    const double factor = std::min(double(kThumbnailLongSide) / std::max(width, height), 1.0);
    const int targetWidth = std::max(int(std::floor(width * factor)), kThumbnailMinSide);
    const int targetHeight = std::max(int(std::floor(height * factor)), kThumbnailMinSide);

    // Opaque like the JPEG it becomes: transparent parts show black.
    QImage thumbnail(targetWidth, targetHeight, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    {
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, targetWidth, targetHeight), ImageHelpers::normalizeOrientation(image).bitmap());
    }

    const QString fileName = recordID + QStringLiteral(".jpg");
    if (!writeJpegAtomically(thumbnail, QDir(m_thumbnailsDirectory).filePath(fileName), kThumbnailQuality, error))
        return std::nullopt;
    return fileName;
}

bool PhotoMetadataDatabase::saveCleanSourceToDisk(const imagekit::Image &image, const QString &recordID,
                                                  QString &error) const
{
    if (!isFileSafeRecordID(recordID)) {
        error = QStringLiteral("The record id %1 cannot name a file").arg(recordID);
        return false;
    }
    const QString fileName = QStringLiteral("clean_") + recordID + QStringLiteral(".jpg");
    return writeJpegAtomically(
        ImageHelpers::normalizeOrientation(ImageHelpers::downscaleImageOffMain(image, kCleanSourceLongSide)).bitmap(),
        QDir(m_cleanSourcesDirectory).filePath(fileName), kCleanSourceQuality, error);
}
