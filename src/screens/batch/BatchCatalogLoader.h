#pragma once

#include "models/CatalogMediaItem.h"
#include "platform/imagekit/Image.h"
#include "platform/imagekit/PhotoReader.h"

#include <QImage>
#include <QString>

#include <optional>

class PhotoMetadataDatabase;

// Finds a catalogue item's picture (or a video's movie file) at the best resolution it has. Every
// member reads files or decodes: call them from background work, never on the UI thread. Bytes a
// user picked are untrusted: they are never decoded beyond kMaxDecodePixels on the longer side,
// and a picture whose header promises more than kMaxSourcePixels is not decoded at all.
class BatchCatalogLoader
{
public:
    static constexpr int kMaxDecodeSide = 3200;
    static constexpr int kMinAcceptedSide = 400; // smaller pictures in an item's bytes are thumbnails
    static constexpr qint64 kMaxSourcePixels = imagekit::PhotoReader::kMaxPixels;

    enum class Source { None, LibraryAsset, RecentCapture, CleanSource, ItemBytes, BuiltIn };
    struct Loaded
    {
        imagekit::Image image;
        Source source = Source::None;
    };

    // The first source that gives a picture: the library asset, the recent capture (`capture`, read
    // from the store by the caller on the UI thread), the photo index's clean copy, the item's own
    // bytes (at least kMinAcceptedSide), the built-in image.
    static Loaded loadFullResolutionImage(const CatalogMediaItem &item, const QImage &capture,
                                          PhotoMetadataDatabase &index);
    // A readable movie file of a video item: its own copy, else the library's file; empty when
    // neither exists.
    static QString loadMovieFile(const CatalogMediaItem &item);

    // Encoded bytes, upright, the longer side at most `maxSide`; nothing when they are no picture,
    // are cut short or promise more than kMaxSourcePixels.
    static std::optional<imagekit::Image> decodeBounded(const QByteArray &bytes, int maxSide);
    // The same for the file at `path`; nothing when it cannot be read.
    static std::optional<imagekit::Image> decodeFileBounded(const QString &path, int maxSide);
    // The item's own picture for tiles and the preview: its bytes, else its built-in image.
    static std::optional<imagekit::Image> itemPicture(const CatalogMediaItem &item, int maxSide);
    // The application's sample image of that name; null when there is none or the name is no
    // plain name.
    static QImage builtInImage(const QString &assetName);
};
