#include "services/PhotoMetadataDatabase.h"

#include "platform/AppPaths.h"
#include "services/ImageHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QSaveFile>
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

// SQLite refuses LIKE patterns over 50,000 bytes and the search then finds nothing. A token's
// pattern takes at most 3 bytes per UTF-16 unit (escaped characters take 2) plus the two "%",
// so tokens are cut to this many units; a longer token still matches every text holding it.
constexpr qsizetype kMaxTokenUnits = 16000;

QString boundedToken(QString token)
{
    if (token.size() <= kMaxTokenUnits)
        return token;
    qsizetype cut = kMaxTokenUnits;
    if (token.at(cut - 1).isHighSurrogate())
        --cut;
    token.truncate(cut);
    return token;
}

QStringList searchTokens(const QString &query)
{
    QStringList tokens;
    QString current;
    for (const QChar c : PhotoMetadataDatabase::normalizedSearchText(query)) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                tokens.append(boundedToken(std::exchange(current, QString())));
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        tokens.append(boundedToken(current));
    return tokens;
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

// Writes through a temporary file that replaces the target only once complete.
bool writeJpegAtomically(const QImage &image, const QString &path, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "JPEG", quality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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

    std::lock_guard lock(m_mutex);
    openAndMigrateLocked();
}

PhotoMetadataDatabase::~PhotoMetadataDatabase()
{
    std::lock_guard lock(m_mutex);
    m_searchStatements.clear();
    for (Statement &statement : m_statements)
        statement.reset();
    m_db.reset();
}

void PhotoMetadataDatabase::openAndMigrateLocked()
{
    sqlite3 *raw = nullptr;
    const int result = sqlite3_open_v2(QFile::encodeName(m_databasePath).constData(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                       nullptr);
    Connection connection(raw);
    if (result != SQLITE_OK)
        return; // the handle, if any, closes here; the index stays unavailable
    m_db = std::move(connection);
    // A damaged file lets these fail; every later statement then fails too and reads as empty.
    for (const char *sql : kOpenStatements)
        sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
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
    const QDateTime &createdAt)
{
    PhotoAnnotationRecord record;
    record.id = id;
    record.phAssetLocalIdentifier = phAssetLocalIdentifier;
    record.productCodeRaw = productCodeRaw;
    record.productCodeDisplay = productCodeDisplay;
    record.insertedTexts = PhotoAnnotationRecord::insertedTextsOf(layers);
    record.layers = layers;
    record.combinedText = PhotoAnnotationRecord::combinedTextOf(record.insertedTexts);
    if (!thumbnailImage.isNull())
        record.thumbFilename = saveThumbnailToDisk(thumbnailImage, id);
    if (!cleanSourceImage.isNull())
        saveCleanSourceToDisk(cleanSourceImage, id);
    record.aspectRatio = aspectRatio;
    record.presetId = presetId;
    record.createdAt = createdAt;

    const QByteArray textsJson = compactJson(QJsonArray::fromStringList(record.insertedTexts));
    const QByteArray layersJson = compactJson(PhotoAnnotationRecord::layersToJson(layers));

    std::lock_guard lock(m_mutex);
    if (!m_db)
        return record;

    // The upsert keeps a stored library identifier, so the search text must cover it as well.
    PhotoAnnotationRecord searchable = record;
    if (!searchable.phAssetLocalIdentifier)
        searchable.phAssetLocalIdentifier = storedAssetIDLocked(id);
    const QString searchText = searchTextOf(searchable);

    sqlite3_stmt *statement = preparedLocked(Upsert);
    if (!statement)
        return record;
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
    sqlite3_step(statement);
    return record;
}

void PhotoMetadataDatabase::updatePHAssetID(const QString &recordID, const QString &phAssetLocalIdentifier)
{
    std::lock_guard lock(m_mutex);

    // The library identifier is part of the search text, so the stored text is rebuilt with it.
    PhotoAnnotationRecord searchable;
    {
        sqlite3_stmt *fields = preparedLocked(StoredSearchFields);
        if (!fields)
            return;
        ResetOnExit reset{fields};
        bindText(fields, 1, recordID);
        if (sqlite3_step(fields) != SQLITE_ROW)
            return;
        searchable.productCodeDisplay = columnText(fields, 0);
        searchable.productCodeRaw = columnText(fields, 1);
        searchable.combinedText = columnText(fields, 2);
    }
    searchable.phAssetLocalIdentifier = phAssetLocalIdentifier;

    sqlite3_stmt *statement = preparedLocked(UpdateAssetID);
    if (!statement)
        return;
    ResetOnExit reset{statement};
    bindText(statement, 1, phAssetLocalIdentifier);
    bindText(statement, 2, searchTextOf(searchable));
    bindText(statement, 3, recordID);
    sqlite3_step(statement);
}

QList<PhotoAnnotationRecord> PhotoMetadataDatabase::search(const QString &query, int limit)
{
    const QStringList tokens = searchTokens(query);

    std::lock_guard lock(m_mutex);
    Statement scratch;
    sqlite3_stmt *statement = preparedSearchLocked(int(tokens.size()), scratch);
    if (!statement)
        return {};
    ResetOnExit reset{statement};
    int index = 1;
    for (const QString &token : tokens)
        bindText(statement, index++, likePattern(token));
    sqlite3_bind_int(statement, index, std::max(limit, 1));

    QList<PhotoAnnotationRecord> records;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (auto record = readRow(statement))
            records.append(std::move(*record));
    }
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
                                                                  const QString &recordID) const
{
    if (!isFileSafeRecordID(recordID))
        return std::nullopt;
    const int width = image.pixelSize().width();
    const int height = image.pixelSize().height();
    if (width <= 1 || height <= 1)
        return std::nullopt;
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
    if (!writeJpegAtomically(thumbnail, QDir(m_thumbnailsDirectory).filePath(fileName), kThumbnailQuality))
        return std::nullopt;
    return fileName;
}

void PhotoMetadataDatabase::saveCleanSourceToDisk(const imagekit::Image &image, const QString &recordID) const
{
    if (!isFileSafeRecordID(recordID))
        return;
    const QString fileName = QStringLiteral("clean_") + recordID + QStringLiteral(".jpg");
    writeJpegAtomically(ImageHelpers::normalizeOrientation(ImageHelpers::downscaleImageOffMain(image, kCleanSourceLongSide))
                            .bitmap(),
                        QDir(m_cleanSourcesDirectory).filePath(fileName), kCleanSourceQuality);
}
