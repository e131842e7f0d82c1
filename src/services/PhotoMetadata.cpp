#include "services/PhotoMetadata.h"

// exiv2 0.27 declares std::auto_ptr in its API.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>

namespace {

// exiv2's XMP toolkit is not safe from several threads unless it is given a lock.
void lockXmp(void* data, bool lock)
{
    auto* mutex = static_cast<std::mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// Set up once before any thread parses XMP; exiv2 would otherwise print its warnings.
void prepareExiv2()
{
    static std::once_flag once;
    static std::mutex xmpMutex;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, &xmpMutex);
    });
}

QByteArray toBytes(const Exiv2::Blob& blob)
{
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()));
}

const Exiv2::byte* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const Exiv2::byte*>(data.constData());
}

void setIfPresent(Exiv2::ExifData& data, const char* key, uint32_t value)
{
    if (data.findKey(Exiv2::ExifKey(key)) != data.end())
        data[key] = value;
}

void setIfPresent(Exiv2::XmpData& data, const char* key, const std::string& value)
{
    if (data.findKey(Exiv2::XmpKey(key)) != data.end())
        data[key] = value;
}

// Orientation 1 and the new size, wherever the camera stated them; the thumbnail goes.
void refreshExif(Exiv2::ExifData& exif, QSize size)
{
    const auto width = static_cast<uint32_t>(size.width());
    const auto height = static_cast<uint32_t>(size.height());
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.PixelXDimension"] = width;
    exif["Exif.Photo.PixelYDimension"] = height;
    setIfPresent(exif, "Exif.Image.ImageWidth", width);
    setIfPresent(exif, "Exif.Image.ImageLength", height);
    Exiv2::ExifThumb(exif).erase();
}

void refreshXmp(Exiv2::XmpData& xmp, QSize size)
{
    setIfPresent(xmp, "Xmp.tiff.Orientation", std::string("1"));
    setIfPresent(xmp, "Xmp.exif.PixelXDimension", std::to_string(size.width()));
    setIfPresent(xmp, "Xmp.exif.PixelYDimension", std::to_string(size.height()));
    setIfPresent(xmp, "Xmp.tiff.ImageWidth", std::to_string(size.width()));
    setIfPresent(xmp, "Xmp.tiff.ImageLength", std::to_string(size.height()));
}

} // namespace

PhotoMetadata PhotoMetadata::fromImageData(const QByteArray& encoded)
{
    if (encoded.isEmpty())
        return {};
    prepareExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytesOf(encoded), static_cast<long>(encoded.size()));
        if (!image.get())
            return {};
        image->readMetadata();
        PhotoMetadata metadata;
        if (!image->exifData().empty()) {
            Exiv2::Blob blob;
            Exiv2::ExifParser::encode(blob, image->byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian
                                                                                         : image->byteOrder(),
                                      image->exifData());
            metadata.m_exif = toBytes(blob);
        }
        if (!image->iptcData().empty()) {
            const Exiv2::DataBuf buf = Exiv2::IptcParser::encode(image->iptcData());
            metadata.m_iptc = QByteArray(reinterpret_cast<const char*>(buf.pData_), buf.size_);
        }
        metadata.m_xmp = QByteArray::fromStdString(image->xmpPacket());
        return metadata;
    } catch (const std::exception&) {
        return {};
    }
}

PhotoMetadata PhotoMetadata::fromBlocks(QByteArray exif, QByteArray iptc, QByteArray xmp)
{
    PhotoMetadata metadata;
    metadata.m_exif = std::move(exif);
    metadata.m_iptc = std::move(iptc);
    metadata.m_xmp = std::move(xmp);
    return metadata;
}

std::optional<QByteArray> PhotoMetadata::embedInJPEG(const QByteArray& jpeg, const PhotoMetadata& metadata,
                                                     QSize pixelSize)
{
    if (jpeg.isEmpty())
        return std::nullopt;
    prepareExiv2();
    try {
        Exiv2::ExifData exif;
        if (!metadata.m_exif.isEmpty())
            Exiv2::ExifParser::decode(exif, bytesOf(metadata.m_exif), static_cast<uint32_t>(metadata.m_exif.size()));
        refreshExif(exif, pixelSize);

        Exiv2::IptcData iptc;
        if (!metadata.m_iptc.isEmpty()
            && Exiv2::IptcParser::decode(iptc, bytesOf(metadata.m_iptc), static_cast<uint32_t>(metadata.m_iptc.size()))
                != 0)
            return std::nullopt;

        Exiv2::XmpData xmp;
        if (!metadata.m_xmp.isEmpty()) {
            if (Exiv2::XmpParser::decode(xmp, metadata.m_xmp.toStdString()) != 0)
                return std::nullopt;
            refreshXmp(xmp, pixelSize);
        }

        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytesOf(jpeg), static_cast<long>(jpeg.size()));
        if (!image.get() || image->imageType() != Exiv2::ImageType::jpeg)
            return std::nullopt;
        image->setExifData(exif);
        image->setIptcData(iptc);
        image->setXmpData(xmp);
        image->writeMetadata();

        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return std::nullopt;
        const long size = io.size();
        QByteArray out(reinterpret_cast<const char*>(io.mmap()), size);
        io.munmap();
        io.close();
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

#pragma GCC diagnostic pop
