// Helper of bench/run-hostile.sh: one hostile input per run, so that `/usr/bin/time -v` reports the
// peak memory of exactly that step.
//   hostile_input_tool stamp <chars>          the stamping step of a capture or an export: a product
//                                             code of <chars> characters on a 4032 x 3024 photo
//   hostile_input_tool preview <chars>        the settings screen's preview of that code
//   hostile_input_tool thumbnail <side>       one library thumbnail of a 2 kB progressive JPEG whose
//                                             header claims side x side
//   hostile_input_tool preload <side>         the start-up preload over 24 such files
//   hostile_input_tool write-photo <side> <f> writes a side x side JPEG photo to <f>
//   hostile_input_tool albumscan <f>          the QR sheet's album scan of the photo in <f>
// Prints what came of it; the exit status is 0 unless the step could not be set up.
#include "support/HostileImages.h"

#include "models/ProductCodeConfig.h"
#include "platform/PhotoLibrary.h"
#include "services/OverlayStamper.h"
#include "services/QRRecipeCodec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

int stamp(int chars, bool preview)
{
    const QString code = QStringLiteral("SKU-") + QString(chars, QLatin1Char('7'));
    ProductCodeConfig config;
    config.defaultAutoEnabled = true;
    try {
        if (preview) {
            const auto overlay = OverlayStamper::renderCornerStampsOverlay(QSizeF(390, 520), std::nullopt, code, config,
                                                                           3, DloLanguage::en);
            std::printf("preview: %s\n", overlay ? "drawn" : "nothing");
            return 0;
        }
        QImage photo(4032, 3024, QImage::Format_RGBA8888_Premultiplied);
        photo.fill(QColor(180, 170, 160));
        const imagekit::Image out = OverlayStamper::renderCombinedOverlays(imagekit::Image(photo), std::nullopt, code,
                                                                           config, {}, false, DloLanguage::en);
        std::printf("stamp: %dx%d\n", out.pixelSize().width(), out.pixelSize().height());
    } catch (const std::exception& e) {
        std::printf("stamp: exception %s\n", e.what());
    }
    return 0;
}

int thumbnails(int side, int count)
{
    QTemporaryDir dir;
    const QByteArray bomb = hostile::progressiveJpegBomb(QSize(side, side));
    if (!dir.isValid() || bomb.isEmpty())
        return 1;
    for (int i = 0; i < count; ++i) {
        QFile file(dir.filePath(QStringLiteral("bomb%1.jpg").arg(i, 2, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly) || file.write(bomb) != bomb.size())
            return 1;
    }
    FolderPhotoLibrary library(dir.path());
    int shown = 0;
    for (const PhotoAsset& asset : library.fetchNewestAssets(24))
        shown += library.requestImage(asset.localIdentifier, QSize(300, 300)).isNull() ? 0 : 1;
    std::printf("%d of %d files (%lld bytes each, claiming %dx%d) gave a thumbnail\n", shown, count,
                qint64(bomb.size()), side, side);
    return 0;
}

int writePhoto(int side, const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(hostile::jpeg(hostile::scene(QSize(side, side)), false)) > 0
        ? 0
        : 1;
}

int albumScan(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QRRecipeCodec::PhotoScan scan = QRRecipeCodec::scanPhoto(file.readAll());
    QStringList passes;
    for (const QSize& pass : scan.passes)
        passes.append(QStringLiteral("%1x%2").arg(pass.width()).arg(pass.height()));
    std::printf("album scan: %s, read at %s\n",
                scan.recipe                                                  ? "recipe"
                    : scan.problem == imagekit::PhotoReader::Problem::None ? "no recipe"
                                                                             : "unreadable",
                qPrintable(passes.join(QStringLiteral(", "))));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString verb = args.value(0);
    const int n = args.value(1).toInt();
    if (verb == QLatin1String("stamp") || verb == QLatin1String("preview"))
        return stamp(n, verb == QLatin1String("preview"));
    if (verb == QLatin1String("thumbnail"))
        return thumbnails(n, 1);
    if (verb == QLatin1String("preload"))
        return thumbnails(n, 24);
    if (verb == QLatin1String("write-photo") && args.size() == 3)
        return writePhoto(n, args[2]);
    if (verb == QLatin1String("albumscan") && args.size() == 2)
        return albumScan(args[1]);
    std::fprintf(stderr, "usage: hostile_input_tool stamp|preview <chars> | thumbnail|preload <side> | "
                         "write-photo <side> <file> | albumscan <file>\n");
    return 2;
}
