#pragma once

struct AVStream;

// Small readings of a demuxed FFmpeg stream shared by the movie reader and the transcoder.
namespace FFmpegStream {
// The turn the stream's display matrix asks for, in whole quarter turns clockwise (0 to 3).
int quarterTurns(const AVStream *stream);
} // namespace FFmpegStream
