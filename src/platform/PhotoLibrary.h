#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>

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

// What an addition did: the new asset's identifier, or why there is none.
struct PhotoLibraryAddition
{
    QString localIdentifier; // empty when nothing was added
    QString errorDetail;     // a readable reason when nothing was added
    bool succeeded() const { return !localIdentifier.isEmpty(); }
};

// The photo library. Every member may be called from any thread; image requests and additions are
// synchronous, so call them from background work.
class PhotoLibrary
{
public:
    virtual ~PhotoLibrary() = default;

    // The current status, without asking the user.
    virtual PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const = 0;
    // Asks the user when the status is not yet determined and returns the answer. Nothing on this
    // platform asks, so the default answers with the current status.
    virtual PhotoAuthorization requestAuthorization(PhotoAccessLevel level)
    {
        return authorizationStatus(level);
    }
    // Assets of every media type, newest creation date first; at most `limit` (all when <= 0).
    virtual QList<PhotoAsset> fetchNewestAssets(int limit) const = 0;
    // The asset's picture (a video's first frame) scaled to cover `targetSize` (aspect fill); null
    // when there is none.
    virtual QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const = 0;
    // A readable file of a video asset; empty when there is none.
    virtual QString videoFilePath(const QString &localIdentifier) const = 0;
    // A readable file with the asset's original bytes (photo or video); empty when there is none.
    virtual QString assetFilePath(const QString &localIdentifier) const = 0;
    // Adds encoded JPEG or PNG bytes unchanged (the type is read from the bytes) or a copy of a
    // movie file. Refused without add access.
    virtual PhotoLibraryAddition addPhoto(const QByteArray &encoded) = 0;
    virtual PhotoLibraryAddition addVideo(const QString &filePath) = 0;

    static PhotoLibrary &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(PhotoLibrary *library);

    static bool allowsReading(PhotoAuthorization status)
    {
        return status == PhotoAuthorization::Authorized || status == PhotoAuthorization::Limited;
    }
};

// A folder the user can open in any file manager: $RUDIRU_PHOTO_LIBRARY_DIR, else the Pictures
// folder's "Rudiru". The file name is the identifier. Our files are named
// IMG_/VID_<UTC yyyyMMdd_HHmmsszzz>_<8 hex>, and that time is their creation date (other files
// the user drops in date from the file system). Additions are written into the hidden ".staging"
// subfolder and renamed into place when complete, so no half-written file is ever listed.
class FolderPhotoLibrary final : public PhotoLibrary
{
public:
    FolderPhotoLibrary();
    explicit FolderPhotoLibrary(QString directory);

    PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const override;
    QList<PhotoAsset> fetchNewestAssets(int limit) const override;
    QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const override;
    QString videoFilePath(const QString &localIdentifier) const override;
    QString assetFilePath(const QString &localIdentifier) const override;
    PhotoLibraryAddition addPhoto(const QByteArray &encoded) override;
    PhotoLibraryAddition addVideo(const QString &filePath) override;

    QString directory() const { return m_directory; }
    // Always granted here; tests set other answers to reach the refused paths.
    void setAuthorization(PhotoAccessLevel level, PhotoAuthorization status);

    static QString defaultDirectory();

private:
    QString pathFor(const QString &localIdentifier) const;
    // Writes through `write` into a staged file, then moves it into the folder under a new name.
    template<typename Writer>
    PhotoLibraryAddition addFile(const QString &prefix, const QString &suffix, Writer &&write);

    QString m_directory;
    std::atomic<PhotoAuthorization> m_addOnly{PhotoAuthorization::Authorized};
    std::atomic<PhotoAuthorization> m_readWrite{PhotoAuthorization::Authorized};
};

// In memory, with statuses tests choose.
class FakePhotoLibrary final : public PhotoLibrary
{
public:
    PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const override;
    QList<PhotoAsset> fetchNewestAssets(int limit) const override;
    QImage requestImage(const QString &localIdentifier, const QSize &targetSize) const override;
    QString videoFilePath(const QString &localIdentifier) const override;
    QString assetFilePath(const QString &localIdentifier) const override;
    PhotoLibraryAddition addPhoto(const QByteArray &encoded) override;
    PhotoLibraryAddition addVideo(const QString &filePath) override;

    void setAuthorization(PhotoAccessLevel level, PhotoAuthorization status);
    // Puts an asset in the library as if it had been there; `image` may be null, `filePath` the
    // file that holds its bytes.
    void insertAsset(const PhotoAsset &asset, const QImage &image = QImage(),
                     const QString &filePath = QString());
    int imageRequestCount() const;
    // The bytes an addPhoto stored, unchanged.
    QByteArray photoData(const QString &localIdentifier) const;

private:
    struct Stored
    {
        PhotoAsset asset;
        QImage image;
        QByteArray data;
        QString videoPath;
        QString filePath;
    };
    mutable QMutex m_mutex;
    QList<Stored> m_assets;
    PhotoAuthorization m_addOnly = PhotoAuthorization::Authorized;
    PhotoAuthorization m_readWrite = PhotoAuthorization::Authorized;
    mutable int m_imageRequests = 0;
    int m_nextId = 1;
};
