#include "platform/PhotoLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<PhotoLibrary *> g_current{nullptr};

const QStringList kImageSuffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                 QStringLiteral("png"), QStringLiteral("heic"),
                                 QStringLiteral("webp")};
const QStringList kVideoSuffixes{QStringLiteral("mov"), QStringLiteral("mp4"),
                                 QStringLiteral("m4v")};

PhotoMediaType mediaTypeOf(const QString &fileName)
{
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
    return source.scaled(target, Qt::KeepAspectRatioByExpanding);
}

QString newFileName(const QString &prefix, const QString &suffix)
{
    return prefix + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd_HHmmsszzz"))
        + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(8)
        + QLatin1Char('.') + suffix;
}
} // namespace

PhotoLibrary &PhotoLibrary::current()
{
    static FolderPhotoLibrary folderLibrary;
    PhotoLibrary *installed = g_current.load();
    return installed ? *installed : folderLibrary;
}

void PhotoLibrary::setCurrent(PhotoLibrary *library)
{
    g_current.store(library);
}

FolderPhotoLibrary::FolderPhotoLibrary()
    : FolderPhotoLibrary([] {
          const QString overridden = qEnvironmentVariable("RUDIRU_PHOTO_LIBRARY_DIR");
          if (!overridden.isEmpty())
              return overridden;
          return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
              + QStringLiteral("/Rudiru");
      }())
{
}

FolderPhotoLibrary::FolderPhotoLibrary(QString directory) : m_directory(std::move(directory)) {}

QString FolderPhotoLibrary::pathFor(const QString &localIdentifier) const
{
    // Identifiers are bare file names; anything that could leave the folder names no asset.
    if (localIdentifier.isEmpty() || localIdentifier.contains(QLatin1Char('/'))
        || localIdentifier.contains(QLatin1Char('\\')) || localIdentifier.startsWith(QLatin1Char('.')))
        return {};
    return m_directory + QLatin1Char('/') + localIdentifier;
}

PhotoAuthorization FolderPhotoLibrary::authorizationStatus(PhotoAccessLevel) const
{
    return PhotoAuthorization::Authorized;
}

QList<PhotoAsset> FolderPhotoLibrary::fetchNewestAssets(int limit) const
{
    QList<PhotoAsset> assets;
    const QFileInfoList files = QDir(m_directory).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo &info : files) {
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        PhotoAsset asset;
        asset.localIdentifier = info.fileName();
        asset.mediaType = mediaTypeOf(info.fileName());
        const QDateTime born = info.birthTime();
        asset.creationDate = born.isValid() ? born : info.lastModified();
        assets.append(asset);
    }
    std::stable_sort(assets.begin(), assets.end(), [](const PhotoAsset &a, const PhotoAsset &b) {
        return a.creationDate != b.creationDate ? a.creationDate > b.creationDate
                                                : a.localIdentifier > b.localIdentifier;
    });
    if (limit > 0 && assets.size() > limit)
        assets.resize(limit);
    return assets;
}

QImage FolderPhotoLibrary::requestImage(const QString &localIdentifier, const QSize &targetSize) const
{
    const QString path = pathFor(localIdentifier);
    if (path.isEmpty() || mediaTypeOf(path) != PhotoMediaType::Image)
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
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
    if (path.isEmpty() || mediaTypeOf(path) != PhotoMediaType::Video || !QFile::exists(path))
        return {};
    return path;
}

QString FolderPhotoLibrary::addPhoto(const QByteArray &encoded, const QString &fileExtension)
{
    const QString suffix = fileExtension.toLower() == QLatin1String("png") ? QStringLiteral("png")
                                                                           : QStringLiteral("jpg");
    if (encoded.isEmpty() || !QDir().mkpath(m_directory))
        return {};
    const QString name = newFileName(QStringLiteral("IMG_"), suffix);
    QSaveFile file(m_directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size()) {
        file.cancelWriting();
        return {};
    }
    return file.commit() ? name : QString();
}

QString FolderPhotoLibrary::addVideo(const QString &filePath)
{
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(m_directory))
        return {};
    QString suffix = QFileInfo(filePath).suffix().toLower();
    if (!kVideoSuffixes.contains(suffix))
        suffix = QStringLiteral("mov");
    const QString name = newFileName(QStringLiteral("VID_"), suffix);
    QSaveFile file(m_directory + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
            file.cancelWriting();
            return {};
        }
    }
    return file.commit() ? name : QString();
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
    ++m_imageRequests;
    for (const Stored &stored : m_assets) {
        if (stored.asset.localIdentifier != localIdentifier || stored.image.isNull())
            continue;
        if (targetSize.isEmpty())
            return stored.image;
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

QString FakePhotoLibrary::addPhoto(const QByteArray &encoded, const QString &)
{
    QMutexLocker lock(&m_mutex);
    if (m_addOnly != PhotoAuthorization::Authorized && m_addOnly != PhotoAuthorization::Limited)
        return {};
    Stored stored;
    stored.asset.localIdentifier = QStringLiteral("fake-%1").arg(m_nextId++);
    stored.asset.mediaType = PhotoMediaType::Image;
    stored.asset.creationDate = QDateTime::currentDateTimeUtc();
    stored.image = QImage::fromData(encoded);
    m_assets.append(stored);
    return stored.asset.localIdentifier;
}

QString FakePhotoLibrary::addVideo(const QString &filePath)
{
    QMutexLocker lock(&m_mutex);
    if (m_addOnly != PhotoAuthorization::Authorized && m_addOnly != PhotoAuthorization::Limited)
        return {};
    Stored stored;
    stored.asset.localIdentifier = QStringLiteral("fake-%1").arg(m_nextId++);
    stored.asset.mediaType = PhotoMediaType::Video;
    stored.asset.creationDate = QDateTime::currentDateTimeUtc();
    stored.videoPath = filePath;
    m_assets.append(stored);
    return stored.asset.localIdentifier;
}

void FakePhotoLibrary::setAuthorization(PhotoAccessLevel level, PhotoAuthorization status)
{
    QMutexLocker lock(&m_mutex);
    (level == PhotoAccessLevel::AddOnly ? m_addOnly : m_readWrite) = status;
}

void FakePhotoLibrary::insertAsset(const PhotoAsset &asset, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_assets.append({asset, image, QString()});
}

int FakePhotoLibrary::imageRequestCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_imageRequests;
}
