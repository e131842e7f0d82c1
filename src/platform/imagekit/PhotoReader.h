#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace imagekit {

// Reads one photo file: whatever Qt's image readers know (JPEG, PNG, WebP, TIFF, ...) and
// HEIC/HEIF, which phones save by default, through libheif. Pictures come upright (the EXIF
// orientation, or HEIF's own rotation and mirroring, applied once) and tagged with the file's
// embedded colour profile. No decode may allocate more than kDecodeLimitMB: Qt's default of
// 128 MB refuses an ordinary 48 MP photo, this still refuses absurd headers. One reader serves
// one thread; separate readers may run at once.
class PhotoReader {
public:
    static constexpr int kDecodeLimitMB = 1024;

    explicit PhotoReader(const QByteArray& data);
    // Reads the file at `path`; HEIF, WebP and JPEG files are read into memory whole, others streamed.
    explicit PhotoReader(const QString& path);
    ~PhotoReader();
    PhotoReader(const PhotoReader&) = delete;
    PhotoReader& operator=(const PhotoReader&) = delete;

    // Whether the bytes look like a picture some reader knows.
    bool canRead() const;
    // The upright size (a quarter turn already swaps the sides); invalid when the header
    // does not tell.
    QSize size() const;
    // Decode at `size` (upright, like size()) instead: JPEG reduces while decoding, other
    // formats are decoded whole and then reduced.
    void setScaledSize(const QSize& size);
    // Null when the bytes are no picture, are cut short, or exceed the decode limit.
    QImage read();

    // True when the bytes start like an HEIF file libheif can decode.
    static bool isHeif(const QByteArray& head);

private:
    void open(const QByteArray& data);
    void openQt(const QByteArray& data);

    struct QtSource;
    struct HeifSource;
    struct JpegSource;
    std::unique_ptr<JpegSource> m_jpeg; // set while the file is a JPEG the direct path takes
    std::unique_ptr<QtSource> m_qt;
    std::unique_ptr<HeifSource> m_heif;
    QSize m_scaledSize;
};

} // namespace imagekit
