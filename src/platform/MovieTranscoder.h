#pragma once

#include "platform/imagekit/Image.h"

#include <QString>

#include <functional>

// Re-encodes a movie file with every picture passed through a filter, in place of the phone's
// export session with a per-frame video composition. FFmpeg: the pictures are decoded, turned
// upright as the display matrix says, filtered on a few threads at once and encoded in their
// order with libx264 (the input's own timestamps, so no frame is dropped or repeated); the sound
// is copied when a QuickTime movie can carry it, else re-encoded to AAC; the result is a
// QuickTime movie with its index at the front (fast start).
//
// Synchronous file I/O and encoding: call it from background work. Any thread, several at once.
namespace MovieTranscoder {

// An upright opaque picture and its time in seconds from the movie's start; returns the picture
// to encode (of any size: it is scaled to the first frame's size). A null result keeps the
// picture unfiltered.
using FrameFilter = std::function<imagekit::Image(const imagekit::Image &frame, double seconds)>;

struct Settings
{
    int filterLanes = 3;         // frames filtered at once
    int crf = 18;                // libx264 constant quality
    const char *preset = "veryfast";
    int audioBitRate = 192'000;  // when the sound is re-encoded
};

struct Result
{
    bool ok = false;
    int frames = 0;          // pictures encoded
    bool audioCopied = false;
    bool audioEncoded = false; // re-encoded to AAC
};

// Writes `output` (replacing any file there). On failure nothing is left at `output`; an input
// that cannot be opened or holds no decodable picture fails before anything is written.
Result transcode(const QString &input, const QString &output, const FrameFilter &filter,
                 const Settings &settings = {});

} // namespace MovieTranscoder
