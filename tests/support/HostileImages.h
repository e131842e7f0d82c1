#pragma once

// Small picture files whose headers promise more than their data holds, as an outsider could hand
// them over: a few kilobytes that would cost gigabytes if decoded as they claim. Shared by the tests
// and the benchmarks.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSize>

namespace hostile {

inline QByteArray jpeg(const QImage& picture, bool progressive, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

// A plain picture with some structure, so that it compresses like a photo would not.
inline QImage scene(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 190, 170));
    QPainter painter(&image);
    painter.setBrush(QColor(40, 90, 160));
    painter.drawEllipse(QRect(QPoint(size.width() / 4, size.height() / 4), size / 2));
    return image;
}

// The JPEG with the size in its frame header replaced by `claimed` (each side at most 65535).
inline QByteArray withClaimedJpegSize(QByteArray bytes, QSize claimed)
{
    for (qsizetype at = 2; at + 9 < bytes.size();) {
        if (uchar(bytes[at]) != 0xFF)
            return {};
        const uchar marker = uchar(bytes[at + 1]);
        const int length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[at + 5] = char(claimed.height() >> 8);
            bytes[at + 6] = char(claimed.height() & 0xFF);
            bytes[at + 7] = char(claimed.width() >> 8);
            bytes[at + 8] = char(claimed.width() & 0xFF);
            return bytes;
        }
        at += 2 + length;
    }
    return {};
}

// A progressive JPEG of about 2 kB whose header claims `claimed`: libjpeg keeps a whole-image
// coefficient buffer for such files, so a reduced read costs as much as the claim.
inline QByteArray progressiveJpegBomb(QSize claimed)
{
    return withClaimedJpegSize(jpeg(scene(QSize(64, 64)), true, 50), claimed);
}

// A baseline JPEG of `real` pixels whose header claims `claimed`.
inline QByteArray lyingJpeg(QSize real, QSize claimed)
{
    return withClaimedJpegSize(jpeg(scene(real), false), claimed);
}

} // namespace hostile
