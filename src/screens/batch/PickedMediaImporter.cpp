/*
 * Turns picked photos and videos into catalogue items, each with a tile picture, or into refusals
 * that carry a message key and a name. importPick maps the picks in parallel: a photo's bytes go
 * through importPhoto, a movie goes through importVideo, which first has PickedVideoMovie::receive
 * copy it into the temporary folder. Each worker returns its own Outcome and shares no mutable
 * state with the others. The outcomes are sorted into the Result afterwards, on the calling
 * thread.
 */
#include "screens/batch/PickedMediaImporter.h"

#include "platform/MovieProbe.h"
#include "platform/imagekit/PhotoReader.h"
#include "screens/batch/BatchCatalogLoader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>
#include <QtConcurrent>

#include <cmath>

namespace {

QString upperUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// What one pick came to. `item` decides which half counts: with it, `tile` is read and `refusal`
// ignored; without it, only `refusal` is used.
struct Outcome
{
    std::optional<CatalogMediaItem> item;
    QImage tile;
    PickedMediaImporter::Refusal refusal;
};

QString nameOf(const PickedMedia &media)
{
    if (!media.displayName.isEmpty())
        return media.displayName;
    return QFileInfo(media.filePath).fileName();
}

Outcome importPhoto(const QByteArray &bytes, int n, const QString &name)
{
    Outcome out;
    // Empty bytes count as NotAPicture without asking the reader, which covers a pick whose file
    // could not be opened or was over the size limit.
    switch (bytes.isEmpty() ? imagekit::PhotoReader::Problem::NotAPicture : imagekit::PhotoReader(bytes).check()) {
    case imagekit::PhotoReader::Problem::None:
        break;
    case imagekit::PhotoReader::Problem::NotAPicture:
        out.refusal = {QStringLiteral("picker.refusedNotMedia"), name};
        return out;
    case imagekit::PhotoReader::Problem::TooManyPixels:
        out.refusal = {QStringLiteral("picker.refusedTooManyPixels"), name};
        return out;
    case imagekit::PhotoReader::Problem::Damaged:
        out.refusal = {QStringLiteral("batch.importDamaged"), name};
        return out;
    }
    // Decoding at tile size proves the bytes whole and gives the tile its picture in one pass.
    const auto tile = BatchCatalogLoader::decodeBounded(bytes, PickedMediaImporter::kTileSide);
    if (!tile) {
        out.refusal = {QStringLiteral("batch.importDamaged"), name};
        return out;
    }
    CatalogMediaItem item;
    item.id = QStringLiteral("picked_") + upperUuid();
    item.title = QStringLiteral("#%1").arg(n);
    item.isSelected = true;
    // The item keeps the picked bytes as they came; only the tile is the bounded decode.
    item.customImageData = bytes;
    out.item = item;
    out.tile = tile->bitmap();
    return out;
}

Outcome importVideo(const PickedMedia &media, int n, const QString &folder)
{
    Outcome out;
    const QString name = nameOf(media);
    QString problem;
    // From here on the copy belongs to this import: it is probed instead of the picked file, and
    // every later refusal has to delete it.
    const auto movie = PickedVideoMovie::receive(media.filePath, folder, &problem);
    if (!movie) {
        out.refusal = {problem, name};
        return out;
    }
    const MovieProbe::Summary probe = MovieProbe::summarize(
        movie->url, QSize(PickedMediaImporter::kPosterSide, PickedMediaImporter::kPosterSide));
    // A movie whose first picture does not decode would only fail at export.
    if (!probe.hasVideo || probe.poster.isNull()) {
        QFile::remove(movie->url);
        out.refusal = {QString::fromLatin1(probe.hasVideo ? "batch.importUnplayable" : "batch.importNoVideo"), name};
        return out;
    }
    CatalogMediaItem item;
    item.id = QStringLiteral("vid_") + upperUuid();
    item.title = QStringLiteral("Video #%1").arg(n);
    item.isVideo = true;
    item.isSelected = true;
    item.durationText = PickedMediaImporter::durationText(probe.duration);
    item.videoFileURLString = movie->url;
    const QImage &poster = probe.poster;
    if (!poster.isNull()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // JPEG has no alpha channel, hence the conversion to RGB888. If encoding fails, the item
        // still joins, without customImageData but with its tile.
        if (poster.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPEG", PickedMediaImporter::kPosterQuality)
            && !jpeg.isEmpty())
            item.customImageData = jpeg;
        out.tile = poster;
    }
    out.item = item;
    return out;
}

} // namespace

std::optional<PickedVideoMovie> PickedVideoMovie::receive(const QString &pickedFile, const QString &folder,
                                                           QString *refusalKey)
{
    auto refuse = [refusalKey](const char *key) {
        if (refusalKey)
            *refusalKey = QString::fromLatin1(key);
        return std::nullopt;
    };
    const QFileInfo picked(pickedFile);
    // The folder is made before fits() runs, so that the disk query and the copy both have an
    // existing path.
    if (pickedFile.isEmpty() || !picked.isFile() || !QDir().mkpath(folder))
        return refuse("picker.refusedUnreadable");
    // Movies have no size bound but the disk: one that cannot fit is refused before any copying.
    auto fits = [&] {
        // Called again after a failed copy, so the free space is read afresh. An invalid disk or a
        // negative byte count means the space is unknown, and the copy is tried anyway. A movie of
        // 100 MiB needs 164 MiB free.
        QStorageInfo disk(folder);
        disk.refresh();
        return !disk.isValid() || disk.bytesAvailable() < 0 || picked.size() + kSpareBytes <= disk.bytesAvailable();
    };
    if (!fits())
        return refuse("batch.importNoSpace");
    const QString destination = QDir(folder).filePath(QStringLiteral("rudiru_import_") + upperUuid()
                                                      + QStringLiteral(".mov"));
    if (!QFile::copy(pickedFile, destination)) {
        // A failed copy may leave part of a file behind, so the destination is removed before
        // space is measured again.
        QFile::remove(destination);
        // The disk may have filled meanwhile.
        return refuse(fits() ? "picker.refusedUnreadable" : "batch.importNoSpace");
    }
    return PickedVideoMovie{destination};
}

QString PickedMediaImporter::durationText(std::optional<double> seconds)
{
    long s = 0;
    // Negative lengths become 0, and the cap at 1e9 keeps the rounded value within a 32-bit long.
    // There is no hours part: 59.5 gives "1:00" and 3725 gives "62:05".
    if (seconds && std::isfinite(*seconds))
        s = std::max(0L, std::lround(std::min(*seconds, 1e9)));
    return QString::asprintf("%ld:%02ld", s / 60, s % 60);
}

PickedMediaImporter::Result PickedMediaImporter::importPick(const QList<PickedMedia> &picks,
                                                           const QString &temporaryFolder)
{
    QList<int> positions;
    for (int i = 0; i < picks.size(); ++i)
        positions.append(i);
    // Items are independent; they are received side by side and kept in pick order.
    const QList<Outcome> outcomes = QtConcurrent::blockingMapped(positions, [&](int p) {
        // Capturing by reference works because blockingMapped returns only once all picks are
        // done.
        const PickedMedia &media = picks[p];
        const int n = p + 1;
        if (media.type == PickedMediaType::Video) {
            Outcome video = importVideo(media, n, temporaryFolder);
            return video;
        }
        QByteArray bytes = media.data;
        // Data handed over by the picker wins; the file is read only when there is none.
        if (bytes.isEmpty() && !media.filePath.isEmpty()) {
            QFile file(media.filePath);
            if (file.open(QIODevice::ReadOnly) && file.size() <= PickerRules::kMaxFileBytes)
                bytes = file.readAll();
        }
        return importPhoto(bytes, n, nameOf(media));
    });
    Result result;
    for (const Outcome &outcome : outcomes) {
        if (outcome.item) {
            // Items and tiles are appended together, so the same index in both lists means the
            // same pick. Refusals have no such link to a position.
            result.items.append(*outcome.item);
            result.tiles.append(outcome.tile);
        } else {
            result.refusals.append(outcome.refusal);
        }
    }
    return result;
}
