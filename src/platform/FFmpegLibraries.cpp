/*
 * Routes a fixed set of FFmpeg calls to shared libraries held as SharedLibrary objects. One table,
 * built on first use, keeps an object for each FFmpeg library under a file name that carries the
 * major version of the headers compiled against. The rows at the end pair a function and its
 * signature with its library, and a macro hands them to RUDIRU_FORWARD together with the object
 * from that table. Lookups by name and the question whether a library is open go to the same
 * objects, so all of them share one state. The FFmpeg headers bring no C++ guards, so the extern
 * "C" block gives their declarations C linkage.
 */
#include "platform/FFmpegLibraries.h"

#include "platform/SharedLibrary.h"

#include <QtGlobal>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// The library name is stringified as written, but the major goes through QT_STRINGIFY, which
// expands it first; a bare # would put the text LIBAVUTIL_VERSION_MAJOR into the file name. The
// neighbouring literals then join into one: with a major of 59, avutil gives "libavutil.so.59".
// The major belongs in the name because FFmpeg changes struct layouts and signatures between
// majors, and the code here is compiled against one set of headers.
#define RUDIRU_SONAME(name, major) "lib" #name ".so." QT_STRINGIFY(major)

// The single way to the SharedLibrary objects. It returns a reference, so whatever one caller
// changes in an object, such as opening it, is seen by the forwarders, symbol and anyOpened alike.
SharedLibrary &libraryOf(FFmpegLibraries::Library library)
{
    // Static inside the function, so the table is built by the first call, even when that call
    // comes from another file's static initialiser, and the language makes concurrent first calls
    // wait for it. The order must follow the values of the Library enum, since the entry is picked
    // by index: avutil 0, avcodec 1, avformat 2, swscale 3, swresample 4.
    static SharedLibrary libraries[] = {
        SharedLibrary(RUDIRU_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)),
        SharedLibrary(RUDIRU_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)),
        SharedLibrary(RUDIRU_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)),
        SharedLibrary(RUDIRU_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR)),
        SharedLibrary(RUDIRU_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR)),
    };
    // The enum value is the index and has no range check. With a new enumerator placed in the
    // middle but its entry appended to the table, the later libraries would be asked for each
    // other's functions.
    return libraries[library];
}

} // namespace

// Looks a function up by name in one library only, through the same object the forwarders use. The
// result is an untyped address, so the caller has to cast it to the function's exact type; the
// compiler cannot check that cast against the FFmpeg headers.
void *FFmpegLibraries::symbol(Library library, const char *name)
{
    return libraryOf(library).symbol(name);
}

// Asks the libraries in turn and stops at the first that is open, so true says nothing about which
// one it is or whether the others are open too.
bool FFmpegLibraries::anyOpened()
{
    // This list is written out by hand and is separate from the table in libraryOf. A library
    // added there must be added here as well, or it could be open while this still answers false.
    for (Library library : {avutil, avcodec, avformat, swscale, swresample})
        if (libraryOf(library).isOpen())
            return true;
    return false;
}

// Lets a row name its library by the bare enumerator, which is qualified here. Parameters and
// arguments are each wrapped in parentheses, so their commas do not split them into further macro
// arguments. The av_frame_unref row, for example, becomes RUDIRU_FORWARD with
// libraryOf(FFmpegLibraries::avutil), void, av_frame_unref, (AVFrame *frame) and (frame).
#define RUDIRU_FFMPEG(library, result, name, parameters, arguments) \
    RUDIRU_FORWARD(libraryOf(FFmpegLibraries::library), result, name, parameters, arguments)

// Rows are grouped by the library that exports the function, which the prefix does not always
// show: av_packet_alloc lives in avcodec, av_read_frame and avio_open in avformat. The last list
// must repeat the parameter names in order; two swapped names of one type, as in av_rescale's
// three int64_t, would still compile. A function without parameters takes (void) and (). Variadic
// functions such as av_log do not fit this form, because their extra arguments have no names to
// pass on. Signatures follow the headers, so compare them when moving to another FFmpeg major.
RUDIRU_FFMPEG(avutil, AVAudioFifo *, av_audio_fifo_alloc, (enum AVSampleFormat sample_fmt, int channels, int nb_samples), (sample_fmt, channels, nb_samples))
RUDIRU_FFMPEG(avutil, void, av_audio_fifo_free, (AVAudioFifo *af), (af))
RUDIRU_FFMPEG(avutil, int, av_audio_fifo_read, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
RUDIRU_FFMPEG(avutil, int, av_audio_fifo_size, (AVAudioFifo *af), (af))
RUDIRU_FFMPEG(avutil, int, av_audio_fifo_write, (AVAudioFifo *af, void **data, int nb_samples), (af, data, nb_samples))
RUDIRU_FFMPEG(avutil, AVBufferRef *, av_buffer_create, (uint8_t *data, size_t size, void (*free)(void *opaque, uint8_t *data), void *opaque, int flags), (data, size, free, opaque, flags))
RUDIRU_FFMPEG(avutil, void, av_buffer_unref, (AVBufferRef **buf), (buf))
RUDIRU_FFMPEG(avutil, int, av_channel_layout_copy, (AVChannelLayout *dst, const AVChannelLayout *src), (dst, src))
RUDIRU_FFMPEG(avutil, void, av_channel_layout_default, (AVChannelLayout *ch_layout, int nb_channels), (ch_layout, nb_channels))
RUDIRU_FFMPEG(avutil, void, av_dict_free, (AVDictionary **m), (m))
RUDIRU_FFMPEG(avutil, int, av_dict_set, (AVDictionary **pm, const char *key, const char *value, int flags), (pm, key, value, flags))
RUDIRU_FFMPEG(avutil, int, av_dict_set_int, (AVDictionary **pm, const char *key, int64_t value, int flags), (pm, key, value, flags))
RUDIRU_FFMPEG(avutil, double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
RUDIRU_FFMPEG(avutil, AVFrame *, av_frame_alloc, (void), ())
RUDIRU_FFMPEG(avutil, void, av_frame_free, (AVFrame **frame), (frame))
RUDIRU_FFMPEG(avutil, int, av_frame_get_buffer, (AVFrame *frame, int align), (frame, align))
RUDIRU_FFMPEG(avutil, int, av_frame_make_writable, (AVFrame *frame), (frame))
RUDIRU_FFMPEG(avutil, void, av_frame_unref, (AVFrame *frame), (frame))
RUDIRU_FFMPEG(avutil, void, av_freep, (void *ptr), (ptr))
RUDIRU_FFMPEG(avutil, void, av_log_set_level, (int level), (level))
RUDIRU_FFMPEG(avutil, int, av_opt_set_int, (void *obj, const char *name, int64_t val, int search_flags), (obj, name, val, search_flags))
RUDIRU_FFMPEG(avutil, const AVPixFmtDescriptor *, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
RUDIRU_FFMPEG(avutil, int64_t, av_rescale, (int64_t a, int64_t b, int64_t c), (a, b, c))
RUDIRU_FFMPEG(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
RUDIRU_FFMPEG(avutil, int, av_samples_alloc_array_and_samples, (uint8_t ***audio_data, int *linesize, int nb_channels, int nb_samples, enum AVSampleFormat sample_fmt, int align), (audio_data, linesize, nb_channels, nb_samples, sample_fmt, align))
RUDIRU_FFMPEG(avcodec, AVPacket *, av_packet_alloc, (void), ())
RUDIRU_FFMPEG(avcodec, AVPacket *, av_packet_clone, (const AVPacket *src), (src))
RUDIRU_FFMPEG(avcodec, void, av_packet_free, (AVPacket **pkt), (pkt))
RUDIRU_FFMPEG(avcodec, void, av_packet_rescale_ts, (AVPacket *pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
RUDIRU_FFMPEG(avcodec, void, av_packet_unref, (AVPacket *pkt), (pkt))
RUDIRU_FFMPEG(avcodec, AVCodecContext *, avcodec_alloc_context3, (const AVCodec *codec), (codec))
RUDIRU_FFMPEG(avcodec, const AVCodec *, avcodec_find_decoder, (enum AVCodecID id), (id))
RUDIRU_FFMPEG(avcodec, const AVCodec *, avcodec_find_encoder, (enum AVCodecID id), (id))
RUDIRU_FFMPEG(avcodec, const AVCodec *, avcodec_find_encoder_by_name, (const char *name), (name))
RUDIRU_FFMPEG(avcodec, void, avcodec_free_context, (AVCodecContext **avctx), (avctx))
RUDIRU_FFMPEG(avcodec, int, avcodec_open2, (AVCodecContext *avctx, const AVCodec *codec, AVDictionary **options), (avctx, codec, options))
RUDIRU_FFMPEG(avcodec, int, avcodec_parameters_copy, (AVCodecParameters *dst, const AVCodecParameters *src), (dst, src))
RUDIRU_FFMPEG(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters *par, const AVCodecContext *codec), (par, codec))
RUDIRU_FFMPEG(avcodec, int, avcodec_parameters_to_context, (AVCodecContext *codec, const AVCodecParameters *par), (codec, par))
RUDIRU_FFMPEG(avcodec, int, avcodec_receive_frame, (AVCodecContext *avctx, AVFrame *frame), (avctx, frame))
RUDIRU_FFMPEG(avcodec, int, avcodec_receive_packet, (AVCodecContext *avctx, AVPacket *avpkt), (avctx, avpkt))
RUDIRU_FFMPEG(avcodec, int, avcodec_send_frame, (AVCodecContext *avctx, const AVFrame *frame), (avctx, frame))
RUDIRU_FFMPEG(avcodec, int, avcodec_send_packet, (AVCodecContext *avctx, const AVPacket *avpkt), (avctx, avpkt))
RUDIRU_FFMPEG(avformat, int, av_find_best_stream, (AVFormatContext *ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec **decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
RUDIRU_FFMPEG(avformat, AVRational, av_guess_frame_rate, (AVFormatContext *ctx, AVStream *stream, AVFrame *frame), (ctx, stream, frame))
RUDIRU_FFMPEG(avformat, int, av_interleaved_write_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
RUDIRU_FFMPEG(avformat, int, av_read_frame, (AVFormatContext *s, AVPacket *pkt), (s, pkt))
RUDIRU_FFMPEG(avformat, int, av_write_trailer, (AVFormatContext *s), (s))
RUDIRU_FFMPEG(avformat, int, avformat_alloc_output_context2, (AVFormatContext **ctx, const AVOutputFormat *oformat, const char *format_name, const char *filename), (ctx, oformat, format_name, filename))
RUDIRU_FFMPEG(avformat, void, avformat_close_input, (AVFormatContext **s), (s))
RUDIRU_FFMPEG(avformat, int, avformat_find_stream_info, (AVFormatContext *ic, AVDictionary **options), (ic, options))
RUDIRU_FFMPEG(avformat, void, avformat_free_context, (AVFormatContext *s), (s))
RUDIRU_FFMPEG(avformat, AVStream *, avformat_new_stream, (AVFormatContext *s, const AVCodec *c), (s, c))
RUDIRU_FFMPEG(avformat, int, avformat_open_input, (AVFormatContext **ps, const char *url, const AVInputFormat *fmt, AVDictionary **options), (ps, url, fmt, options))
RUDIRU_FFMPEG(avformat, int, avformat_query_codec, (const AVOutputFormat *ofmt, enum AVCodecID codec_id, int std_compliance), (ofmt, codec_id, std_compliance))
RUDIRU_FFMPEG(avformat, int, avformat_write_header, (AVFormatContext *s, AVDictionary **options), (s, options))
RUDIRU_FFMPEG(avformat, int, avio_closep, (AVIOContext **s), (s))
RUDIRU_FFMPEG(avformat, int, avio_open, (AVIOContext **s, const char *url, int flags), (s, url, flags))
RUDIRU_FFMPEG(swscale, struct SwsContext *, sws_alloc_context, (void), ())
RUDIRU_FFMPEG(swscale, void, sws_freeContext, (struct SwsContext *swsContext), (swsContext))
RUDIRU_FFMPEG(swscale, struct SwsContext *, sws_getCachedContext, (struct SwsContext *context, int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (context, srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
RUDIRU_FFMPEG(swscale, const int *, sws_getCoefficients, (int colorspace), (colorspace))
RUDIRU_FFMPEG(swscale, struct SwsContext *, sws_getContext, (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter *srcFilter, SwsFilter *dstFilter, const double *param), (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
RUDIRU_FFMPEG(swscale, int, sws_init_context, (struct SwsContext *sws_context, SwsFilter *srcFilter, SwsFilter *dstFilter), (sws_context, srcFilter, dstFilter))
RUDIRU_FFMPEG(swscale, int, sws_scale, (struct SwsContext *c, const uint8_t *const srcSlice[], const int srcStride[], int srcSliceY, int srcSliceH, uint8_t *const dst[], const int dstStride[]), (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
RUDIRU_FFMPEG(swscale, int, sws_scale_frame, (struct SwsContext *c, AVFrame *dst, const AVFrame *src), (c, dst, src))
RUDIRU_FFMPEG(swscale, int, sws_setColorspaceDetails, (struct SwsContext *c, const int inv_table[4], int srcRange, const int table[4], int dstRange, int brightness, int contrast, int saturation), (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
RUDIRU_FFMPEG(swresample, int, swr_alloc_set_opts2, (struct SwrContext **ps, AVChannelLayout *out_ch_layout, enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout *in_ch_layout, enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void *log_ctx), (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx))
RUDIRU_FFMPEG(swresample, int, swr_convert, (struct SwrContext *s, uint8_t **out, int out_count, const uint8_t **in , int in_count), (s, out, out_count, in, in_count))
RUDIRU_FFMPEG(swresample, void, swr_free, (struct SwrContext **s), (s))
RUDIRU_FFMPEG(swresample, int, swr_get_out_samples, (struct SwrContext *s, int in_samples), (s, in_samples))
RUDIRU_FFMPEG(swresample, int, swr_init, (struct SwrContext *s), (s))
