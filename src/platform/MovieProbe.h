#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// What the phone's movie asset reader tells about a movie file, read with FFmpeg: its length and
// its first picture. File I/O and decoding: call it from background work. Any thread, several at
// once.
namespace MovieProbe {

// The length in seconds; nothing when the file is no movie or does not say (an unknown,
// indefinite or non-finite length).
std::optional<double> duration(const QString &path);

// The first picture, turned as the movie's display matrix says; when `maxSize` is valid, scaled
// to fit inside it, proportions kept (never enlarged). Null when there is none.
QImage posterFrame(const QString &path, QSize maxSize = {});

// All three from one opening of the file (reading its streams is the costly part).
struct Summary
{
    bool hasVideo = false; // a video stream a decoder is found for
    std::optional<double> duration;
    QImage poster;
};
Summary summarize(const QString &path, QSize posterMaxSize = {});

} // namespace MovieProbe
