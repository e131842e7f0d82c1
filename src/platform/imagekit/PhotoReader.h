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
// embedded colour profile. Files come from outside, so a picture is only decoded when its header
// tells a size of at most kMaxPixels, whatever size it is read at: a few kilobytes can claim
// gigapixels, and a reduced read of a progressive JPEG still holds the whole picture's coefficients.
// No decode may allocate more than kDecodeLimitMB either: Qt's default of 128 MB refuses an
// ordinary 48 MP photo. One reader serves one thread; separate readers may run at once.
class PhotoReader {
public:
    static constexpr int kDecodeLimitMB = 1024;
    static constexpr qint64 kMaxPixels = 100LL * 1000 * 1000;

    // Why bytes give no picture.
    enum class Problem {
        None,
        NotAPicture,   // no reader knows the bytes
        TooManyPixels, // the header tells more than kMaxPixels
        Damaged,       // cut short, corrupt, or a header that tells no size or more than the data holds
    };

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
    // What the header alone tells against reading: NotAPicture, TooManyPixels, Damaged (no size
    // told), else None. Decodes nothing.
    Problem check() const;
    // Null when the bytes are no picture, are cut short or damaged, or exceed the bounds; problem()
    // then says which.
    QImage read();
    Problem problem() const { return m_problem; }

    // True when the bytes start like an HEIF file libheif can decode.
    static bool isHeif(const QByteArray& head);
    // True when the first bytes of a file (a few kilobytes) are those of a picture some reader
    // knows; nothing beyond them is needed, so a large file can be told without reading it.
    static bool looksLikePicture(const QByteArray& head);

private:
    void open(const QByteArray& data);
    void openQt(const QByteArray& data);
    QImage decode();

    struct QtSource;
    struct HeifSource;
    struct JpegSource;
    std::unique_ptr<JpegSource> m_jpeg; // set while the file is a JPEG the direct path takes
    std::unique_ptr<QtSource> m_qt;
    std::unique_ptr<HeifSource> m_heif;
    QSize m_scaledSize;
    bool m_cutShort = false; // a JPEG whose data ends inside a scan
    Problem m_problem = Problem::None;
};

} // namespace imagekit
