/*
 * Keeps photos and videos as plain files in one folder: the file name is the identifier, its
 * suffix gives the media type, and a UTC time inside the name gives the order. An addition is
 * written to a staging folder, synced to disk and then renamed into place. In the folder library,
 * reads need the read-write grant and additions the add-only one, checked at each call. An
 * in-memory counterpart keeps its assets in a mutex-guarded list, and an atomic pointer selects
 * the library that callers get, with the folder one as default.
 */
#include "platform/PhotoLibrary.h"

#include "platform/AtomicFileWriter.h"
#include "platform/MovieProbe.h"
#include "platform/imagekit/PhotoReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>


namespace {
// Null selects the folder library. An installed library is not owned, so it must outlive its use.
std::atomic<PhotoLibrary *> g_current{nullptr};

const QStringList kImageSuffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                 QStringLiteral("png"), QStringLiteral("heic"),
                                 QStringLiteral("webp")};
const QStringList kVideoSuffixes{QStringLiteral("mov"), QStringLiteral("mp4"),
                                 QStringLiteral("m4v")};

PhotoMediaType mediaTypeOf(const QString &fileName)
{
    // Only the last suffix counts and case is ignored: "a.b.JPG" is an image.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (kImageSuffixes.contains(suffix))
        return PhotoMediaType::Image;
    if (kVideoSuffixes.contains(suffix))
        return PhotoMediaType::Video;
    return PhotoMediaType::Unknown;
}

// Smallest size that keeps the aspect ratio and covers the target.
QSize coverSize(const QSize &source, const QSize &target)
{
    if (source.isEmpty() || target.isEmpty())
        return source;
    // 4000x3000 for a 300x300 target gives 400x300: the shorter side fits and the longer one
    // overhangs.
    return source.scaled(target, Qt::KeepAspectRatioByExpanding);
}

// The suffix the bytes' own signature calls for; empty when they are neither JPEG nor PNG.
QString photoSuffixOf(const QByteArray &encoded)
{
    // Only the leading signature is compared; the rest of the data is not decoded.
    if (encoded.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QStringLiteral("jpg");
    if (encoded.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return QStringLiteral("png");
    return {};
}

// Must stay in step with the pattern below, which expects eight digits, an underscore and nine
// digits, as in 20240131_154502123.
const QString kNameTimeFormat = QStringLiteral("yyyyMMdd_HHmmsszzz");
const QRegularExpression kOwnName(QStringLiteral("^(?:IMG|VID)_(\\d{8}_\\d{9})_[0-9a-f]{8}\\."));

// Creation times of this process's additions strictly increase, so newest-first stays the order
// of adding even within one millisecond.
QDateTime nextCreationTime()
{
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 next = 0;
    do {
        // A failed exchange reloads previous, so next is worked out again from the newer value.
        // With last at 1000 and the clock also at 1000 the result is 1001; if the clock then steps
        // back to 900, the next one is 1002.
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return QDateTime::fromMSecsSinceEpoch(next, Qt::UTC);
}

// The eight random hex digits keep names apart when two processes add in the same millisecond,
// which matters because the final rename would replace a file of the same name.
QString newFileName(const QString &prefix, const QString &suffix)
{
    return prefix + nextCreationTime().toString(kNameTimeFormat) + QLatin1Char('_')
        + QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1Char('.') + suffix;
}

QDateTime creationDateOf(const QFileInfo &info)
{
    const QRegularExpressionMatch match = kOwnName.match(info.fileName());
    if (match.hasMatch()) {
        QDateTime named = QDateTime::fromString(match.captured(1), kNameTimeFormat);
        // The text was parsed as local time; this relabels the same clock reading as UTC without
        // shifting it, matching how the name was written.
        named.setTimeSpec(Qt::UTC);
        // Digits can fit the pattern without being a date, such as month 13; those names fall
        // through to the file's own times.
        if (named.isValid())
            return named;
    }
    // Not every file system records a birth time, hence the fall back to the last modification.
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

bool grants(PhotoAuthorization status)
{
    return PhotoLibrary::allowsReading(status);
}

const QString kDeniedDetail = QStringLiteral("Adding to the photo library is not allowed");

// Why no file can be made in the library's staging folder, in the system's words: the nearest
// existing part of the path is not a folder, or is closed (permission, read-only, no space).
QString folderProblem(const QString &library, const QString &staging)
{
    QFileInfo existing(staging);
    // Climbs one folder at a time and stops at the root, whose parent is itself. If only /a exists
    // of /a/b/.staging, the checks below run on /a.
    while (!existing.exists() && existing.absoluteFilePath() != existing.absolutePath())
        existing = QFileInfo(existing.absolutePath());
    if (!existing.isDir())
        return QStringLiteral("The photo library %1 cannot be used: %2 is not a folder")
            .arg(library, existing.absoluteFilePath());
    QByteArray probe = QFile::encodeName(existing.absoluteFilePath() + QStringLiteral("/.rudiru-probe-XXXXXX"));
    // Really creating a file makes the system report the actual reason in errno. mkstemp replaces
    // the X's in the buffer, so the later unlink removes the file that was made.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return QStringLiteral("The photo library %1 cannot be written: %2")
            .arg(library, AtomicFileWriter::describeError(errno));
    ::close(fd);
    ::unlink(probe.constData());
    // The probe file could be made, so there is no system error to quote.
    return QStringLiteral("The photo library folder %1 cannot be created").arg(staging);
}
} // namespace

PhotoLibrary &PhotoLibrary::current()
{
    // Built on the first call even when another library is installed, so the default directory is
    // read and its staging folder swept at that moment.
    static FolderPhotoLibrary folderLibrary;
    PhotoLibrary *installed = g_current.load();
    return installed ? *installed : folderLibrary;
}

void PhotoLibrary::setCurrent(PhotoLibrary *library)
{
    g_current.store(library);
}

QString FolderPhotoLibrary::defaultDirectory()
{
    // An empty value counts as unset. The default constructor reads this once, so a later change
    // does not move an existing library.
    const QString overridden = qEnvironmentVariable("RUDIRU_PHOTO_LIBRARY_DIR");
    if (!overridden.isEmpty())
        return overridden;
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath() + QStringLiteral("/Pictures");
    return pictures + QStringLiteral("/Rudiru");
}

FolderPhotoLibrary::FolderPhotoLibrary() : FolderPhotoLibrary(defaultDirectory()) {}

FolderPhotoLibrary::FolderPhotoLibrary(QString directory) : m_directory(std::move(directory))
{
    // Additions a crash cut short.
    const QDir staging(m_directory + QStringLiteral("/.staging"));
    // A missing staging folder simply lists nothing; it is created by the first addition, not
    // here.
    for (const QString &name : staging.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden))
        QFile::remove(staging.filePath(name));
}

QString FolderPhotoLibrary::pathFor(const QString &localIdentifier) const
{
    // Identifiers are bare file names; anything that could leave the folder names no asset.
    if (localIdentifier.isEmpty() || localIdentifier.contains(QLatin1Char('/'))
        || localIdentifier.contains(QLatin1Char('\\')) || localIdentifier.startsWith(QLatin1Char('.')))
        return {};
    // Whether the file exists is not checked here. Callers take an empty result as "no such
    // asset".
    return m_directory + QLatin1Char('/') + localIdentifier;
}

PhotoAuthorization FolderPhotoLibrary::authorizationStatus(PhotoAccessLevel level) const
{
    return level == PhotoAccessLevel::AddOnly ? m_addOnly.load() : m_readWrite.load();
}

void FolderPhotoLibrary::setAuthorization(PhotoAccessLevel level, PhotoAuthorization status)
{
    (level == PhotoAccessLevel::AddOnly ? m_addOnly : m_readWrite).store(status);
}

QList<PhotoAsset> FolderPhotoLibrary::fetchNewestAssets(int limit) const
{
    QList<PhotoAsset> assets;
    if (!grants(m_readWrite.load()))
        return assets;
    // Hidden entries (the staging folder among them) are left out by QDir.
    const QFileInfoList files = QDir(m_directory).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &info : files) {
        const PhotoMediaType type = mediaTypeOf(info.fileName());
        if (type == PhotoMediaType::Unknown)
            continue;
        // The duration stays 0 until the list has been cut to the limit.
        assets.append({info.fileName(), type, creationDateOf(info), 0});
    }
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset &a, const PhotoAsset &b) {
        // Equal times are ordered by name, so the result does not depend on the order in which the
        // directory lists its files.
        return a.creationDate != b.creationDate ? a.creationDate > b.creationDate
                                                : a.localIdentifier > b.localIdentifier;
    });
    // A limit of zero or less means no limit.
    if (limit > 0 && assets.size() > limit)
        assets.resize(limit);
    // Probing opens each movie, so it comes after the cut: a limit of 20 over 500 files probes at
    // most 20.
    for (PhotoAsset &asset : assets) {
        if (asset.mediaType == PhotoMediaType::Video)
            asset.durationSeconds = MovieProbe::duration(pathFor(asset.localIdentifier)).value_or(0);
    }
    return assets;
}

QImage FolderPhotoLibrary::requestImage(const QString &localIdentifier, const QSize &targetSize) const
{
    const QString path = pathFor(localIdentifier);
    const PhotoMediaType type = mediaTypeOf(path);
    if (path.isEmpty() || type == PhotoMediaType::Unknown || !grants(m_readWrite.load()))
        return {};
    if (type == PhotoMediaType::Video) {
        const QImage poster = MovieProbe::posterFrame(path);
        if (poster.isNull() || targetSize.isEmpty())
            return poster;
        // Posters are only ever shrunk: 1600x900 for a 450x450 target becomes 800x450, while a
        // larger target returns the poster as it is. Comparing widths is enough because the aspect
        // ratio is kept.
        const QSize cover = coverSize(poster.size(), targetSize);
        return cover.width() < poster.width() ? poster.scaled(cover, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                              : poster;
    }
    imagekit::PhotoReader reader(path);
    const QSize size = reader.size();
    // An unknown size or an empty target leaves the picture at full size. The scaled size has to
    // be set before read().
    if (size.isValid() && !targetSize.isEmpty()) {
        const QSize cover = coverSize(size, targetSize);
        if (cover.width() < size.width())
            reader.setScaledSize(cover);
    }
    return reader.read();
}

QString FolderPhotoLibrary::videoFilePath(const QString &localIdentifier) const
{
    const QString path = pathFor(localIdentifier);
    if (path.isEmpty() || mediaTypeOf(path) != PhotoMediaType::Video || !grants(m_readWrite.load())
        || !QFile::exists(path))
        return {};
    return path;
}

QString FolderPhotoLibrary::assetFilePath(const QString &localIdentifier) const
{
    // Accepts images as well as videos, unlike videoFilePath.
    const QString path = pathFor(localIdentifier);
    if (path.isEmpty() || mediaTypeOf(path) == PhotoMediaType::Unknown || !grants(m_readWrite.load())
        || !QFile::exists(path))
        return {};
    return path;
}

// write fills the open staging file and returns false on failure. The prefix must be one that
// kOwnName knows, or the creation time cannot be read back from the name.
template<typename Writer>
PhotoLibraryAddition FolderPhotoLibrary::addFile(const QString &prefix, const QString &suffix,
                                                 Writer &&write)
{
    if (!grants(m_addOnly.load()))
        return {{}, kDeniedDetail};
    // Staging lies inside the library folder so that the final rename normally stays on one file
    // system; rename cannot cross between two.
    const QString staging = m_directory + QStringLiteral("/.staging");
    if (!QDir().mkpath(staging))
        return {{}, folderProblem(m_directory, staging)};
    // Removes itself when it goes out of scope, so every early return below also cleans up.
    QTemporaryFile file(staging + QStringLiteral("/XXXXXX.part"));
    if (!file.open())
        return {{}, folderProblem(m_directory, staging)};
    // Cleared so that an older error is not reported as this one; if it is still 0 after a
    // failure, Qt's own message is used.
    errno = 0;
    // fsync is where a full disk shows for what the kernel only buffered.
    if (!write(file) || !file.flush() || ::fsync(file.handle()) != 0) {
        // Saved at once, since building the message may change errno.
        const int error = errno;
        return {{}, QStringLiteral("Writing into the photo library %1 failed: %2")
                        .arg(m_directory, error ? AtomicFileWriter::describeError(error) : file.errorString())};
    }
    // Temporary files are private to the owner; a library file is as readable as any photo.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    // Named only after the data is written, so the creation time marks the end of a long copy, not
    // its start.
    const QString name = newFileName(prefix, suffix);
    const QString target = m_directory + QLatin1Char('/') + name;
    // One rename within the folder: the asset appears whole or not at all.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return {{}, QStringLiteral("The photo could not be moved into the photo library %1: %2")
                        .arg(m_directory, AtomicFileWriter::describeError(errno))};
    // Only now, because until the rename succeeds the staged file must still be deleted on
    // failure.
    file.setAutoRemove(false);
    return {name, {}};
}

PhotoLibraryAddition FolderPhotoLibrary::addPhoto(const QByteArray &encoded)
{
    // The suffix comes from the bytes, so a PNG is stored as png whatever the caller believes it
    // to be.
    const QString suffix = photoSuffixOf(encoded);
    if (suffix.isEmpty())
        return {{}, QStringLiteral("The data is not a JPEG or PNG image")};
    return addFile(QStringLiteral("IMG_"), suffix,
                   [&](QFile &file) { return file.write(encoded) == encoded.size(); });
}

PhotoLibraryAddition FolderPhotoLibrary::addVideo(const QString &filePath)
{
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("The movie %1 cannot be read").arg(filePath)};
    QString suffix = QFileInfo(filePath).suffix().toLower();
    // A suffix outside the video list would hide the file from listings, so it is stored as mov;
    // the contents are copied unchanged.
    if (!kVideoSuffixes.contains(suffix))
        suffix = QStringLiteral("mov");
    return addFile(QStringLiteral("VID_"), suffix, [&](QFile &file) {
        while (!source.atEnd()) {
            // Copies 1 MiB at a time, so memory use does not grow with the movie. An empty chunk
            // before the end means a failed read and cancels the addition.
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() || file.write(chunk) != chunk.size())
                return false;
        }
        return true;
    });
}

PhotoAuthorization FakePhotoLibrary::authorizationStatus(PhotoAccessLevel level) const
{
    QMutexLocker lock(&m_mutex);
    return level == PhotoAccessLevel::AddOnly ? m_addOnly : m_readWrite;
}

QList<PhotoAsset> FakePhotoLibrary::fetchNewestAssets(int limit) const
{
    QMutexLocker lock(&m_mutex);
    QList<PhotoAsset> assets;
    for (const Stored &stored : m_assets)
        assets.append(stored.asset);
    // Assets with equal times keep the order in which they were added, as there is no tie-break by
    // name. The read grant is not consulted here.
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset &a, const PhotoAsset &b) {
        return a.creationDate > b.creationDate;
    });
    if (limit > 0 && assets.size() > limit)
        assets.resize(limit);
    return assets;
}

QImage FakePhotoLibrary::requestImage(const QString &localIdentifier, const QSize &targetSize) const
{
    QMutexLocker lock(&m_mutex);
    // Counted before the lookup, so requests that find nothing count too.
    ++m_imageRequests;
    for (const Stored &stored : m_assets) {
        if (stored.asset.localIdentifier != localIdentifier || stored.image.isNull())
            continue;
        if (targetSize.isEmpty())
            return stored.image;
        // Enlarges as well as shrinks, unlike the folder library.
        return stored.image.scaled(coverSize(stored.image.size(), targetSize),
                                   Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    return {};
}

QString FakePhotoLibrary::videoFilePath(const QString &localIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    for (const Stored &stored : m_assets) {
        if (stored.asset.localIdentifier == localIdentifier)
            return stored.videoPath;
    }
    return {};
}

PhotoLibraryAddition FakePhotoLibrary::addPhoto(const QByteArray &encoded)
{
    QMutexLocker lock(&m_mutex);
    // Reads the field directly, as authorizationStatus would take the lock already held here.
    if (!grants(m_addOnly))
        return {{}, kDeniedDetail};
    if (photoSuffixOf(encoded).isEmpty())
        return {{}, QStringLiteral("The data is not a JPEG or PNG image")};
    Stored stored;
    stored.asset.localIdentifier = QStringLiteral("fake-%1").arg(m_nextId++);
    stored.asset.mediaType = PhotoMediaType::Image;
    stored.asset.creationDate = QDateTime::currentDateTimeUtc();
    // May be null when the signature fits but the data does not decode; the addition still
    // succeeds and photoData returns the bytes.
    stored.image = QImage::fromData(encoded);
    stored.data = encoded;
    m_assets.append(stored);
    return {stored.asset.localIdentifier, {}};
}

PhotoLibraryAddition FakePhotoLibrary::addVideo(const QString &filePath)
{
    QMutexLocker lock(&m_mutex);
    if (!grants(m_addOnly))
        return {{}, kDeniedDetail};
    Stored stored;
    stored.asset.localIdentifier = QStringLiteral("fake-%1").arg(m_nextId++);
    stored.asset.mediaType = PhotoMediaType::Video;
    stored.asset.creationDate = QDateTime::currentDateTimeUtc();
    // Only the path is kept; the movie is neither opened nor copied, so the file must stay where
    // it is.
    stored.videoPath = filePath;
    m_assets.append(stored);
    return {stored.asset.localIdentifier, {}};
}

void FakePhotoLibrary::setAuthorization(PhotoAccessLevel level, PhotoAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    (level == PhotoAccessLevel::AddOnly ? m_addOnly : m_readWrite) = status;
}

void FakePhotoLibrary::insertAsset(const PhotoAsset &asset, const QImage &image, const QString &filePath)
{
    QMutexLocker lock(&m_mutex);
    // Skips the add-only check and stores no encoded bytes, so photoData returns nothing for such
    // an asset.
    m_assets.append({asset, image, QByteArray(), QString(), filePath});
}

QString FakePhotoLibrary::assetFilePath(const QString &localIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    for (const Stored &stored : m_assets) {
        // Assets from addVideo carry only a video path, hence the fall back; those from addPhoto
        // have neither and give an empty string.
        if (stored.asset.localIdentifier == localIdentifier)
            return stored.filePath.isEmpty() ? stored.videoPath : stored.filePath;
    }
    return {};
}

int FakePhotoLibrary::imageRequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_imageRequests;
}

QByteArray FakePhotoLibrary::photoData(const QString &localIdentifier) const
{
    QMutexLocker lock(&m_mutex);
    for (const Stored &stored : m_assets) {
        if (stored.asset.localIdentifier == localIdentifier)
            return stored.data;
    }
    return {};
}
