#pragma once

#include "models/DloEnums.h"
#include "platform/imagekit/Image.h"
#include "services/PhotoMetadata.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

class PhotoLibrary;

// How an image save ended.
struct PhotoSaveOutcome {
    std::optional<QString> assetID;    // the library identifier of the new asset
    bool permissionDenied = false;     // the user did not grant adding to the library
    std::optional<QString> errorDetail; // why the save failed, when it did

    friend bool operator==(const PhotoSaveOutcome&, const PhotoSaveOutcome&) = default;
};

// The output side of the grading engine: the centre crop to an aspect ratio, JPEG export that
// keeps the camera's metadata, PNG with transparency, and saving into the photo library.
// Stateless; any thread may call everything, several at once.
class PhotoExporter {
public:
    static constexpr int kJPEGQuality = 92;

    // The centre crop of the upright image to the ratio (width / height); upright at scale 1.
    // An image already within 0.005 of the ratio is only turned upright.
    static imagekit::Image crop(const imagekit::Image& image, DloAspectRatio aspect);

    // JPEG bytes of the upright image at quality 0.92 carrying `originalEXIF` (every key kept,
    // orientation 1, the exported size as pixel dimensions, no stale thumbnail). Metadata that
    // cannot be written gives a plain JPEG; nothing only when the image cannot be encoded at all.
    static std::optional<QByteArray> exportJPEGDataPreservingEXIF(const imagekit::Image& image,
                                                                  const PhotoMetadata& originalEXIF = {});
    // PNG bytes of the upright image, alpha kept.
    static std::optional<QByteArray> encodePNG(const imagekit::Image& image);

    // Asks for add access, encodes (PNG without metadata when transparent, else the JPEG above)
    // and adds the bytes to the photo library (the current one unless given), on a worker thread.
    static QFuture<PhotoSaveOutcome> saveToPhotoLibraryReturningIDResult(const imagekit::Image& image,
                                                                         bool asTransparentPNG,
                                                                         const PhotoMetadata& originalEXIF = {},
                                                                         PhotoLibrary* library = nullptr);
    // Adds already-encoded photo bytes untouched; the new identifier, or nothing when refused or failed.
    static QFuture<std::optional<QString>> saveRawPhotoDataToLibrary(const QByteArray& data,
                                                                     PhotoLibrary* library = nullptr);

    // The synchronous bodies of the two saves, for callers already off the UI thread.
    static PhotoSaveOutcome saveImage(PhotoLibrary& library, const imagekit::Image& image, bool asTransparentPNG,
                                      const PhotoMetadata& originalEXIF);
    static std::optional<QString> saveRawData(PhotoLibrary& library, const QByteArray& data);
    // JPEG or PNG bytes whose header reads as a picture with a size.
    static bool isDecodablePhoto(const QByteArray& data);
};
