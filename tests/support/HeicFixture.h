#pragma once

// HEIC files made with libheif's own encoder, shaped the way phones write them: the rotation
// as the file's rotation / mirroring boxes and, optionally, the same value again in an EXIF
// block, and a colour profile. Shared by the tests and the benchmarks.

#include <QByteArray>
#include <QImage>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace heicfixture {

// A big-endian TIFF header with one IFD entry: the orientation tag.
inline QByteArray exifWithOrientation(int orientation)
{
    const char bytes[] = {'M', 'M', 0, 42, 0, 0, 0, 8, // header, IFD at 8
                          0, 1,                        // one entry
                          0x01, 0x12, 0, 3, 0, 0, 0, 1, char(0), char(orientation), 0, 0,
                          0, 0, 0, 0};                 // no next IFD
    return QByteArray(bytes, sizeof bytes);
}

struct Options {
    int orientation = 1;     // shown after turning the stored picture so (EXIF numbering)
    int exifOrientation = 0; // the same in an EXIF block; 0 writes none
    QByteArray icc;          // an ICC colour profile
    bool displayP3Nclx = false; // Display P3 as coded colour primaries (nclx) instead
    int quality = 90;
};

// `picture` as HEIC; empty on failure.
inline QByteArray encode(const QImage& picture, const Options& o = {})
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const auto context = std::unique_ptr<heif_context, void (*)(heif_context*)>(heif_context_alloc(), heif_context_free);
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
        return {};
    const auto encoder = std::unique_ptr<heif_encoder, void (*)(heif_encoder*)>(rawEncoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder.get(), o.quality);
    heif_encoder_set_parameter(encoder.get(), "chroma", "420"); // as phones code

    heif_image* rawImage = nullptr;
    if (heif_image_create(rgba.width(), rgba.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok)
        return {};
    const auto image = std::unique_ptr<heif_image, void (*)(const heif_image*)>(rawImage, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, rgba.width(), rgba.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* in = rgba.constScanLine(y);
        uint8_t* out = plane + y * stride;
        for (int x = 0; x < rgba.width(); ++x)
            std::memcpy(out + 3 * x, in + 4 * x, 3);
    }
    if (!o.icc.isEmpty())
        heif_image_set_raw_color_profile(image.get(), "prof", o.icc.constData(), size_t(o.icc.size()));
    const auto nclx = std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)>(
        heif_nclx_color_profile_alloc(), heif_nclx_color_profile_free);
    heif_nclx_color_profile_set_color_primaries(nclx.get(), o.displayP3Nclx ? heif_color_primaries_SMPTE_EG_432_1
                                                                             : heif_color_primaries_ITU_R_BT_709_5);
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_601_6);
    nclx->full_range_flag = 1;

    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(o.orientation);
    // YCbCr as phones code it (without this, RGB input is coded as RGB).
    options->output_nclx_profile = nclx.get();
    if (o.displayP3Nclx) {
        heif_image_set_nclx_color_profile(image.get(), nclx.get());
        options->macOS_compatibility_workaround_no_nclx_profile = 0;
    }
    heif_image_handle* rawHandle = nullptr;
    const heif_error encoded = heif_context_encode_image(context.get(), image.get(), encoder.get(), options, &rawHandle);
    heif_encoding_options_free(options);
    if (encoded.code != heif_error_Ok)
        return {};
    const auto handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>(
        rawHandle, heif_image_handle_release);
    if (o.exifOrientation) {
        const QByteArray exif = exifWithOrientation(o.exifOrientation);
        heif_context_add_exif_metadata(context.get(), handle.get(), exif.constData(), int(exif.size()));
    }

    QByteArray bytes;
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* out) {
                           static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return {};
    return bytes;
}

} // namespace heicfixture
