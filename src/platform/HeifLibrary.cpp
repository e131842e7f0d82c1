#include "platform/HeifLibrary.h"

#include "platform/SharedLibrary.h"

#include <libheif/heif.h>

namespace {

static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the library's name carries its major version");
SharedLibrary g_heif("libheif.so.1");

} // namespace

bool HeifLibrary::available()
{
    return g_heif.open();
}

bool HeifLibrary::isOpen()
{
    return g_heif.isOpen();
}

RUDIRU_FORWARD(g_heif, enum heif_filetype_result, heif_check_filetype, (const uint8_t *data, int len), (data, len))
RUDIRU_FORWARD(g_heif, struct heif_context *, heif_context_alloc, (void), ())
RUDIRU_FORWARD(g_heif, void, heif_context_free, (struct heif_context *ctx), (ctx))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_context_get_primary_image_handle, (struct heif_context *ctx, struct heif_image_handle **handle), (ctx, handle))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_context_read_from_memory_without_copy, (struct heif_context *ctx, const void *mem, size_t size, const struct heif_reading_options *options), (ctx, mem, size, options))
RUDIRU_FORWARD(g_heif, void, heif_context_set_maximum_image_size_limit, (struct heif_context *ctx, int maximum_width), (ctx, maximum_width))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_decode_image, (const struct heif_image_handle *in_handle, struct heif_image **out_img, enum heif_colorspace colorspace, enum heif_chroma chroma, const struct heif_decoding_options *options), (in_handle, out_img, colorspace, chroma, options))
RUDIRU_FORWARD(g_heif, struct heif_decoding_options *, heif_decoding_options_alloc, (), ())
RUDIRU_FORWARD(g_heif, void, heif_decoding_options_free, (struct heif_decoding_options *options), (options))
RUDIRU_FORWARD(g_heif, uint8_t *, heif_image_get_plane, (struct heif_image *image, enum heif_channel channel, int *out_stride), (image, channel, out_stride))
RUDIRU_FORWARD(g_heif, int, heif_image_get_primary_height, (const struct heif_image *image), (image))
RUDIRU_FORWARD(g_heif, int, heif_image_get_primary_width, (const struct heif_image *image), (image))
RUDIRU_FORWARD(g_heif, int, heif_image_handle_get_height, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_image_handle_get_nclx_color_profile, (const struct heif_image_handle *handle, struct heif_color_profile_nclx **out_data), (handle, out_data))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_image_handle_get_raw_color_profile, (const struct heif_image_handle *handle, void *out_data), (handle, out_data))
RUDIRU_FORWARD(g_heif, size_t, heif_image_handle_get_raw_color_profile_size, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, int, heif_image_handle_get_width, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, int, heif_image_handle_has_alpha_channel, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, int, heif_image_handle_is_premultiplied_alpha, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, void, heif_image_handle_release, (const struct heif_image_handle *handle), (handle))
RUDIRU_FORWARD(g_heif, void, heif_image_release, (const struct heif_image *image), (image))
RUDIRU_FORWARD(g_heif, struct heif_error, heif_init, (struct heif_init_params *params), (params))
RUDIRU_FORWARD(g_heif, void, heif_nclx_color_profile_free, (struct heif_color_profile_nclx *nclx_profile), (nclx_profile))
