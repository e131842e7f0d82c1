#pragma once

#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

// Small pieces of FFmpeg shared by the movie reader and the transcoder.
namespace FFmpegStream {

struct InputCloser { void operator()(AVFormatContext *c) const; };
struct CodecFreer { void operator()(AVCodecContext *c) const; };
struct FrameFreer { void operator()(AVFrame *f) const; };
struct PacketFreer { void operator()(AVPacket *p) const; };
struct ScalerFreer { void operator()(SwsContext *s) const; };
using InputPtr = std::unique_ptr<AVFormatContext, InputCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;

// The movie file opened and its streams read, FFmpeg's log silenced; null when it is no movie.
InputPtr openInput(const QString &path);

// The turn the stream's display matrix asks for, in whole quarter turns clockwise (0 to 3).
int quarterTurns(const AVStream *stream);

} // namespace FFmpegStream
