#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>

enum class PhotoAccessLevel { AddOnly, ReadWrite };

enum class PhotoAuthorization {
    NotDetermined, // never asked
    Restricted,    // not the user's to grant
    Denied,        // the user said no
    Authorized,    // full access
    Limited,       // access to the photos the user picked
};

enum class PhotoMediaType { Unknown, Image, Video, Audio };

// One asset as a fetch lists it.
struct PhotoAsset
{
    QString localIdentifier;
    PhotoMediaType mediaType = PhotoMediaType::Unknown;
    QDateTime creationDate;
    double durationSeconds = 0; // videos only
};

// The photo library. Every member may be called from any thread; image requests are synchronous,
// so call them from background work.
class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;

    // The current status, without asking the user.
    virtual PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const = 0;
    // Assets of every media type, newest creation date first; at most `limit` (all when <= 0).
    virtual QList<PhotoAsset> fetchNewestAssets(int limit) const = 0;
    // The asset's picture scaled to cover `targetSize` (aspect fill); null when there is none.
    virtual QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const = 0;
    // A readable file of a video asset; empty when there is none.
    virtual QString videoFilePath(const QString &localIdentifier) const = 0;
    // Adds encoded photo bytes ("jpg" or "png") or a movie file; the new identifier, or empty.
    virtual QString addPhoto(const QByteArray &encoded, const QString &fileExtension) = 0;
    virtual QString addVideo(const QString &filePath) = 0;

    static PhotoLibrary &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(PhotoLibrary *library);

    static bool allowsReading(PhotoAuthorization status)
    {
        return status == PhotoAuthorization::Authorized || status == PhotoAuthorization::Limited;
    }
};

// A folder the user can open in any file manager: $RUDIRU_PHOTO_LIBRARY_DIR, else the Pictures
// folder's "Rudiru". The file name is the identifier; files appear only once complete.
class FolderPhotoLibrary final : public PhotoLibrary
{
public:
    FolderPhotoLibrary();
    explicit FolderPhotoLibrary(QString directory);

    PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const override;
    QList<PhotoAsset> fetchNewestAssets(int limit) const override;
    QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const override;
    QString videoFilePath(const QString &localIdentifier) const override;
    QString addPhoto(const QByteArray &encoded, const QString &fileExtension) override;
    QString addVideo(const QString &filePath) override;

    QString directory() const { return m_directory; }

private:
    QString pathFor(const QString &localIdentifier) const;
    QString m_directory;
};

// In memory, with statuses tests choose.
class FakePhotoLibrary final : public PhotoLibrary
{
public:
    PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const override;
    QList<PhotoAsset> fetchNewestAssets(int limit) const override;
    QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const override;
    QString videoFilePath(const QString &localIdentifier) const override;
    QString addPhoto(const QByteArray &encoded, const QString &fileExtension) override;
    QString addVideo(const QString &filePath) override;

    void setAuthorization(PhotoAccessLevel level, PhotoAuthorization status);
    // Puts an asset in the library as if it had been there; `image` may be null.
    void insertAsset(const PhotoAsset &asset, const QImage &image = QImage());
    int imageRequestCount() const;

private:
    struct Stored
    {
        PhotoAsset asset;
        QImage image;
        QString videoPath;
    };
    mutable QMutex m_mutex;
    QList<Stored> m_assets;
    PhotoAuthorization m_addOnly = PhotoAuthorization::Authorized;
    PhotoAuthorization m_readWrite = PhotoAuthorization::Authorized;
    mutable int m_imageRequests = 0;
    int m_nextId = 1;
};
