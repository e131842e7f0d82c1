#include "services/PhotoExporter.h"

#include "platform/PhotoLibrary.h"
#include "platform/imagekit/GeometryFilters.h"
#include "services/ImageHelpers.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <opencv2/imgproc.hpp>

#include <cmath>

using imagekit::Image;

namespace {

std::optional<QByteArray> encode(const QImage& bitmap, const char* format, int quality)
{
    if (bitmap.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(bitmap) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// JPEG has no alpha: the premultiplied colour is the colour over black. RGB888 goes into the
// encoder without a per-pixel conversion of its own.
QImage jpegSource(const QImage& bitmap)
{
    QImage rgb(bitmap.size(), QImage::Format_RGB888);
    if (rgb.isNull())
        return rgb;
    const cv::Mat from(bitmap.height(), bitmap.width(), CV_8UC4, const_cast<uchar*>(bitmap.constBits()),
                       size_t(bitmap.bytesPerLine()));
    cv::Mat to(rgb.height(), rgb.width(), CV_8UC3, rgb.bits(), size_t(rgb.bytesPerLine()));
    cv::cvtColor(from, to, cv::COLOR_RGBA2RGB);
    return rgb;
}

PhotoLibrary& orCurrent(PhotoLibrary* library)
{
    return library ? *library : PhotoLibrary::current();
}

} // namespace

Image PhotoExporter::crop(const Image& image, DloAspectRatio aspect)
{
    const Image base = ImageHelpers::normalizeOrientation(image);
    if (base.isNull())
        return base;
    const int w = base.width();
    const int h = base.height();
    if (w == 0 || h == 0)
        return base;
    const double target = Dlo::ratioValue(aspect);
    const double current = double(w) / double(h);
    if (std::abs(current - target) < 0.005)
        return base;
    int cropWidth = w;
    int cropHeight = h;
    if (target < current)
        cropWidth = int(std::floor(target * h));
    else
        cropHeight = int(std::floor(w / target));
    cropWidth = std::clamp(cropWidth, 1, w);
    cropHeight = std::clamp(cropHeight, 1, h);
    const QRect rect((w - cropWidth) / 2, (h - cropHeight) / 2, cropWidth, cropHeight);
    const Image cropped = imagekit::crop(base, rect);
    return cropped.isNull() ? base : cropped.withScale(base.scale());
}

std::optional<QByteArray> PhotoExporter::exportJPEGDataPreservingEXIF(const Image& image,
                                                                      const PhotoMetadata& originalEXIF)
{
    const Image base = ImageHelpers::normalizeOrientation(image);
    if (base.isNull())
        return std::nullopt;
    std::optional<QByteArray> plain = encode(jpegSource(base.bitmap()), "jpeg", kJPEGQuality);
    if (!plain)
        return std::nullopt;
    // Orientation and size are written even without camera metadata, so readers agree on them.
    if (std::optional<QByteArray> tagged = PhotoMetadata::embedInJPEG(*plain, originalEXIF, base.bitmap().size()))
        return tagged;
    return plain;
}

std::optional<QByteArray> PhotoExporter::encodePNG(const Image& image)
{
    const Image base = ImageHelpers::normalizeOrientation(image);
    if (base.isNull())
        return std::nullopt;
    return encode(base.bitmap(), "png", -1);
}

PhotoSaveOutcome PhotoExporter::saveImage(PhotoLibrary& library, const Image& image, bool asTransparentPNG,
                                          const PhotoMetadata& originalEXIF)
{
    if (!PhotoLibrary::allowsReading(library.requestAuthorization(PhotoAccessLevel::AddOnly)))
        return {std::nullopt, true, std::nullopt};
    const std::optional<QByteArray> bytes =
        asTransparentPNG ? encodePNG(image) : exportJPEGDataPreservingEXIF(image, originalEXIF);
    if (!bytes)
        return {std::nullopt, false, QStringLiteral("Image encoding failed")};
    const PhotoLibraryAddition added = library.addPhoto(*bytes);
    if (!added.succeeded())
        return {std::nullopt, false,
                added.errorDetail.isEmpty() ? std::nullopt : std::optional<QString>(added.errorDetail)};
    return {added.localIdentifier, false, std::nullopt};
}

bool PhotoExporter::isDecodablePhoto(const QByteArray& data)
{
    // The header must read as a picture of some size; a signature alone lists files no one can open.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    return (format == "jpeg" || format == "png") && reader.size().isValid() && !reader.size().isEmpty();
}

std::optional<QString> PhotoExporter::saveRawData(PhotoLibrary& library, const QByteArray& data)
{
    if (!PhotoLibrary::allowsReading(library.requestAuthorization(PhotoAccessLevel::AddOnly)))
        return std::nullopt;
    if (!isDecodablePhoto(data))
        return std::nullopt;
    const PhotoLibraryAddition added = library.addPhoto(data);
    if (!added.succeeded())
        return std::nullopt;
    return added.localIdentifier;
}

QFuture<PhotoSaveOutcome> PhotoExporter::saveToPhotoLibraryReturningIDResult(const Image& image,
                                                                             bool asTransparentPNG,
                                                                             const PhotoMetadata& originalEXIF,
                                                                             PhotoLibrary* library)
{
    PhotoLibrary* target = &orCurrent(library);
    return QtConcurrent::run([target, image, asTransparentPNG, originalEXIF] {
        return saveImage(*target, image, asTransparentPNG, originalEXIF);
    });
}

QFuture<std::optional<QString>> PhotoExporter::saveRawPhotoDataToLibrary(const QByteArray& data,
                                                                         PhotoLibrary* library)
{
    PhotoLibrary* target = &orCurrent(library);
    return QtConcurrent::run([target, data] { return saveRawData(*target, data); });
}
