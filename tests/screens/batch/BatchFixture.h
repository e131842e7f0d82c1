#pragma once

#include "support/RudiruTest.h"
#include "support/ScreenHarness.h"
#include "support/TestData.h"

#include "state/AppStateStore.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QtEndian>

// Media for the batch studio's tests: encoded photos, damaged ones, and movies made with the
// ffmpeg tool; and the studio opened in a window.
namespace BatchFixture {

// The studio's cover opened in `language` on a window of `size`, once it fills the window.
inline void openStudio(ScreenHarness &screen, AppStateStore &store, QSize size, DloLanguage language)
{
    screen.resize(size);
    store.setLanguage(language);
    store.setActiveSheet(DloActiveSheet::batchStudio());
    QTRY_VERIFY(screen.item(QStringLiteral("batchClose")));
    screen.settle();
    QCOMPARE(screen.item(QStringLiteral("batchStudio"))->height(), qreal(size.height()));
}

inline QByteArray jpeg(QSize size, QColor colour = QColor(200, 60, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = size.height() / 4; y < size.height() * 3 / 4; ++y)
        for (int x = size.width() / 4; x < size.width() * 3 / 4; ++x)
            image.setPixelColor(x, y, colour);
    return TestData::encoded(image, "JPEG", 90);
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header promises width x height pixels of RGBA; the pixels themselves are missing.
inline QByteArray promisingPng(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&](const QByteArray &type, const QByteArray &body) {
        char length[4];
        qToBigEndian(quint32(body.size()), length);
        png.append(length, 4);
        const QByteArray typed = type + body;
        png.append(typed);
        char crc[4];
        qToBigEndian(crc32(typed), crc);
        png.append(crc, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    chunk("IHDR", header);
    chunk("IDAT", QByteArray::fromHex("789c63000000010001"));
    chunk("IEND", {});
    return png;
}

// Runs the ffmpeg tool; false when it is missing or fails.
inline bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "quiet", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A two-second test-pattern movie at `folder/name`: encoded once per run, then copied.
inline QString movie(const QString &folder, const QString &name)
{
    static const QString encoded = [] {
        const QString path = QDir(RudiruTest::runRoot()).filePath(QStringLiteral("batch-fixture.mp4"));
        const bool made = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=10", "-t", "2", "-pix_fmt", "yuv420p", path});
        return made ? path : QString();
    }();
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (encoded.isEmpty() || !QFile::copy(encoded, path))
        return {};
    return path;
}

inline QString soundOnly(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    if (!ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", "-f", "mov", path}))
        return {};
    return path;
}

// A movie whose header boxes are whole but whose picture data is gone: the file is cut right after
// the header of its data box.
inline QString headerOnlyMovie(const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=10", "-t", "1", "-pix_fmt", "yuv420p", "-movflags",
                 "+faststart", path})
        || !file.open(QIODevice::ReadWrite))
        return {};
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + at);
        if (bytes.mid(at + 4, 4) == "mdat")
            return file.resize(at + 8) ? path : QString();
        if (size < 8)
            return {};
        at += size;
    }
    return {};
}

} // namespace BatchFixture
