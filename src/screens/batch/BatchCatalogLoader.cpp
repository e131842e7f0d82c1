/*
 * Finds and decodes the picture or movie behind a catalogue item. The file and byte decoders share
 * one path: open, check the header, ask for a scaled decode, then shrink what is still too large.
 * The loaders try their sources in order, and one that gives nothing hands over to the next.
 * Nothing is kept between calls, so a result depends on the arguments, the library, the index and
 * the files of that moment.
 */
#include "screens/batch/BatchCatalogLoader.h"

#include "platform/PhotoLibrary.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/PhotoReader.h"
#include "services/ImageHelpers.h"
#include "services/PhotoMetadataDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using imagekit::Image;

std::optional<Image> BatchCatalogLoader::decodeFileBounded(const QString &path, int maxSide)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeBounded(file.readAll(), maxSide);
}

std::optional<Image> BatchCatalogLoader::decodeBounded(const QByteArray &bytes, int maxSide)
{
    imagekit::PhotoReader reader(bytes);
    if (bytes.isEmpty() || reader.check() != imagekit::PhotoReader::Problem::None)
        return std::nullopt;
    // The size comes from the header, so a large picture is scaled as it is decoded. With a target
    // of 3200, 6400 x 4800 is asked for as 3200 x 2400. The target never drops below 64, even for
    // a zero or negative `maxSide`.
    const QSize size = reader.size();
    const int target = std::max(64, maxSide);
    if (std::max(size.width(), size.height()) > target)
        reader.setScaledSize(size.scaled(target, target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return std::nullopt;
    // Checks the real pixels again, for a decode that came back larger than asked. A very thin
    // strip would scale to a side of 0, so both sides are kept at 1 or more.
    if (std::max(decoded.width(), decoded.height()) > target) {
        const QSize fit = decoded.size().scaled(target, target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return imagekit::resize(Image(decoded), fit);
    }
    return Image(decoded);
}

QImage BatchCatalogLoader::builtInImage(const QString &assetName)
{
    if (assetName.isEmpty() || assetName.contains(QLatin1Char('/')))
        return {};
    return ImageHelpers::applicationSample(assetName);
}

std::optional<Image> BatchCatalogLoader::itemPicture(const CatalogMediaItem &item, int maxSide)
{
    // Bytes that do not decode are no failure here: the built-in image is tried next.
    if (item.customImageData)
        if (auto decoded = decodeBounded(*item.customImageData, maxSide))
            return decoded;
    const QImage named = builtInImage(item.assetName);
    if (named.isNull())
        return std::nullopt;
    return ImageHelpers::downscaleImageOffMain(Image(named), maxSide);
}

BatchCatalogLoader::Loaded BatchCatalogLoader::loadFullResolutionImage(const CatalogMediaItem &item,
                                                                       const QImage &capture,
                                                                       PhotoMetadataDatabase &index)
{
    PhotoLibrary &library = PhotoLibrary::current();
    // Without read permission, or when the asset does not decode, the search goes on to the
    // capture.
    if (item.phAssetLocalIdentifier
        && PhotoLibrary::allowsReading(library.authorizationStatus(PhotoAccessLevel::ReadWrite))) {
        if (auto decoded = decodeFileBounded(library.assetFilePath(*item.phAssetLocalIdentifier), kMaxDecodeSide))
            return {*decoded, Source::LibraryAsset};
    }
    if (!capture.isNull())
        return {Image(capture), Source::RecentCapture};
    // The id becomes part of a file name below, so it has to pass the file-safe check first.
    if (item.annotationRecordID && PhotoMetadataDatabase::isFileSafeRecordID(*item.annotationRecordID)) {
        if (const auto record = index.recordByID(*item.annotationRecordID)) {
            // The index writes its clean copies at most 2048 px, so this read is bounded too.
            if (auto decoded = decodeFileBounded(QDir(index.cleanSourcesDirectory())
                                                     .filePath(QStringLiteral("clean_") + record->id
                                                               + QStringLiteral(".jpg")),
                                                 kMaxDecodeSide))
                return {*decoded, Source::CleanSource};
        }
    }
    if (item.customImageData)
        if (auto decoded = decodeBounded(*item.customImageData, kMaxDecodeSide)) {
            // The longer side decides: 400 x 100 is accepted, while 399 x 399 falls through to the
            // built-in image.
            const QSize px = decoded->pixelSize();
            if (std::max(px.width(), px.height()) >= kMinAcceptedSide)
                return {*decoded, Source::ItemBytes};
        }
    const QImage named = builtInImage(item.assetName);
    if (!named.isNull())
        return {Image(named), Source::BuiltIn};
    return {};
}

QString BatchCatalogLoader::loadMovieFile(const CatalogMediaItem &item)
{
    // A stored path counts only while a file is there; otherwise the library is asked.
    if (item.videoFileURLString && QFileInfo(*item.videoFileURLString).isFile())
        return *item.videoFileURLString;
    if (item.phAssetLocalIdentifier) {
        PhotoLibrary &library = PhotoLibrary::current();
        if (PhotoLibrary::allowsReading(library.authorizationStatus(PhotoAccessLevel::ReadWrite)))
            return library.videoFilePath(*item.phAssetLocalIdentifier);
    }
    return {};
}
