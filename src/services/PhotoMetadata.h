#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

// The camera metadata a still carries into its exported copies: the EXIF block (orientation, the
// TIFF, EXIF and GPS directories, maker notes), IPTC and XMP, as exiv2 reads them. A plain value:
// copies are cheap and any thread may use them.
class PhotoMetadata {
public:
    PhotoMetadata() = default;

    // The metadata of an encoded photo (JPEG, PNG, …); empty when it has none or cannot be read.
    static PhotoMetadata fromImageData(const QByteArray& encoded);
    // From exiv2's encoded forms: a TIFF-structured EXIF block, IPTC records, an XMP packet.
    static PhotoMetadata fromBlocks(QByteArray exif, QByteArray iptc = {}, QByteArray xmp = {});

    bool isEmpty() const { return m_exif.isEmpty() && m_iptc.isEmpty() && m_xmp.isEmpty(); }
    const QByteArray& exifBlock() const { return m_exif; }
    const QByteArray& iptcBlock() const { return m_iptc; }
    const QByteArray& xmpPacket() const { return m_xmp; }

    // The metadata written into `jpeg` (bytes of a JPEG of `pixelSize`), every key kept except
    // what no longer holds for the new pixels: orientation becomes 1, the pixel dimensions are
    // the new ones, and an embedded thumbnail (of the ungraded photo) is dropped. Nothing when
    // exiv2 cannot write them.
    static std::optional<QByteArray> embedInJPEG(const QByteArray& jpeg, const PhotoMetadata& metadata,
                                                 QSize pixelSize);

private:
    QByteArray m_exif;
    QByteArray m_iptc;
    QByteArray m_xmp;
};
