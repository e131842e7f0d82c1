#include "platform/imagekit/PhotoReader.h"

#include "platform/HeifLibrary.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/Image.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>
#include <jerror.h>
#include <libheif/heif.h>
// exiv2 0.27 declares std::auto_ptr in its API.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <mutex>
#include <vector>

namespace imagekit {

namespace {

// Enough of the file for the HEIF type box and its brands.
constexpr qint64 kSniffBytes = 64;
// libheif refuses a longer side while parsing; the pixel count is held to kMaxPixels before decoding.
constexpr int kHeifMaxSide = 16384;

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifOptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct HeifNclxFree {
    void operator()(heif_color_profile_nclx* p) const { heif_nclx_color_profile_free(p); }
};

void initHeif()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

bool ok(const heif_error& error) { return error.code == heif_error_Ok; }

QColorSpace transferOf(const heif_color_profile_nclx& nclx, QPointF white, QPointF r, QPointF g, QPointF b)
{
    switch (nclx.transfer_characteristics) {
    case heif_transfer_characteristic_linear:
        return QColorSpace(white, r, g, b, QColorSpace::TransferFunction::Linear);
    case heif_transfer_characteristic_ITU_R_BT_2100_0_PQ:
    case heif_transfer_characteristic_ITU_R_BT_2100_0_HLG:
        return {}; // HDR curves have no matching profile; shown as sRGB
    default:
        // sRGB and the camera curves of BT.709 / BT.601 / BT.2020 are shown as sRGB is.
        return QColorSpace(white, r, g, b, QColorSpace::TransferFunction::SRgb);
    }
}

// The picture's colour space: its ICC profile, else its nclx primaries; invalid for sRGB or
// when nothing usable is embedded.
QColorSpace colourSpaceOf(const heif_image_handle* handle)
{
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (ok(heif_image_handle_get_raw_color_profile(handle, icc.data()))) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                return space;
        }
    }
    heif_color_profile_nclx* raw = nullptr;
    if (!ok(heif_image_handle_get_nclx_color_profile(handle, &raw)) || !raw)
        return {};
    const std::unique_ptr<heif_color_profile_nclx, HeifNclxFree> nclx(raw);
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5
        || nclx->color_primaries == heif_color_primaries_unspecified)
        return {};
    return transferOf(*nclx, {nclx->color_primary_white_x, nclx->color_primary_white_y},
                      {nclx->color_primary_red_x, nclx->color_primary_red_y},
                      {nclx->color_primary_green_x, nclx->color_primary_green_y},
                      {nclx->color_primary_blue_x, nclx->color_primary_blue_y});
}

bool isJpeg(const QByteArray& head)
{
    return head.startsWith("\xFF\xD8\xFF");
}

// Markers cannot occur inside entropy-coded data, so a whole file has its end marker after its
// last scan (a thumbnail in the EXIF block has an end marker of its own, before the main scans).
bool cutShortJpeg(const QByteArray& bytes)
{
    // Searched forward from the last end marker: the scans of a baseline file begin near its
    // start, and a backward search would cross the whole file.
    return bytes.indexOf("\xFF\xDA", std::max<qsizetype>(0, bytes.lastIndexOf("\xFF\xD9"))) >= 0;
}

bool isWebp(const QByteArray& head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

Orientation exifOrientation(QByteArray exif)
{
    if (exif.startsWith(QByteArrayLiteral("Exif\0\0")))
        exif.remove(0, 6);
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, reinterpret_cast<const Exiv2::byte*>(exif.constData()),
                                  uint32_t(exif.size()));
        const auto tag = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        return tag == data.end() ? Orientation::Up : orientationFromExif(int(tag->toLong()));
    } catch (const std::exception&) {
        return Orientation::Up;
    }
}

// Qt's WebP reader leaves the EXIF chunk aside, where editors keep the orientation. The file is
// a RIFF container: chunks of a four-letter code, a little-endian size and the data, padded to
// an even length.
Orientation webpOrientation(const QByteArray& data)
{
    qsizetype at = 12;
    while (at + 8 <= data.size()) {
        const quint32 size = qFromLittleEndian<quint32>(data.constData() + at + 4);
        const qsizetype payload = at + 8;
        if (size > quint64(data.size() - payload))
            break;
        if (data.mid(at, 4) == "EXIF")
            return exifOrientation(data.mid(payload, size));
        at = payload + qsizetype(size) + qsizetype(size & 1);
    }
    return Orientation::Up;
}

} // namespace

struct PhotoReader::QtSource {
    std::unique_ptr<QIODevice> device;
    QImageReader reader;

    // Turned upright after reading, where Qt does not know the file's orientation.
    Orientation ownTurn = Orientation::Up;

    explicit QtSource(std::unique_ptr<QIODevice> d) : device(std::move(d)), reader(device.get())
    {
        reader.setAllocationLimit(kDecodeLimitMB);
        reader.setAutoTransform(true);
    }
    bool turns()
    {
        return orientationSwapsAxes(ownTurn)
            || reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    }
};

struct PhotoReader::HeifSource {
    QByteArray data; // libheif reads it in place
    std::unique_ptr<heif_context, HeifContextFree> context;
    std::unique_ptr<heif_image_handle, HeifHandleRelease> handle;

    explicit HeifSource(QByteArray bytes) : data(std::move(bytes))
    {
        initHeif();
        context.reset(heif_context_alloc());
        if (!context)
            return;
        heif_context_set_maximum_image_size_limit(context.get(), kHeifMaxSide);
        if (!ok(heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()),
                                                           nullptr)))
            return;
        heif_image_handle* primary = nullptr;
        if (ok(heif_context_get_primary_image_handle(context.get(), &primary)))
            handle.reset(primary);
    }

    // Width and height with the file's rotation already applied.
    QSize size() const
    {
        if (!handle)
            return {};
        return {heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())};
    }

    // The picture as stored, without its colour space tag.
    QImage decode() const
    {
        const QSize s = size();
        if (s.isEmpty() || qint64(s.width()) * s.height() > kMaxPixels)
            return {};
        const std::unique_ptr<heif_decoding_options, HeifOptionsFree> options(heif_decoding_options_alloc());
        options->convert_hdr_to_8bit = 1;
        heif_image* raw = nullptr;
        // Decoding applies the file's rotation, mirroring and crop. Phones write the same
        // rotation into EXIF too; it is not applied a second time.
        if (!ok(heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                                  options.get()))
            || !raw)
            return {};
        int stride = 0;
        uchar* pixels = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
        const int w = heif_image_get_primary_width(raw), h = heif_image_get_primary_height(raw);
        if (!pixels || w < 1 || h < 1) {
            heif_image_release(raw);
            return {};
        }
        // Opaque pixels are the same premultiplied or not.
        const bool straight = heif_image_handle_has_alpha_channel(handle.get())
            && !heif_image_handle_is_premultiplied_alpha(handle.get());
        return QImage(pixels, w, h, stride,
                      straight ? QImage::Format_RGBA8888 : QImage::Format_RGBA8888_Premultiplied,
                      [](void* image) { heif_image_release(static_cast<heif_image*>(image)); }, raw);
    }
};

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the decode. Warnings (a file cut short, stray bytes) are only noted; data that ends before the
// picture the header promised is noted apart.
struct JpegErrors {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    bool warned = false;
    bool endedEarly = false;
};

void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->warned = true;
    if (errors->base.msg_code == JWRN_JPEG_EOF || errors->base.msg_code == JWRN_HIT_MARKER)
        errors->endedEarly = true;
}

} // namespace

// JPEG reads straight through libjpeg, the same steps Qt's JPEG reader takes (its decode scale,
// its filters, its final smooth resize) without Qt's per-read plugin lookup and with the pixels
// written directly in the image's own layout. Data that ends before the promised picture is
// refused; anything else this does not take (CMYK, a file libjpeg warns about otherwise) goes to
// Qt's reader, as before.
struct PhotoReader::JpegSource {
    static constexpr qsizetype kScratchBytes = 4 << 20; // a tile-sized decode of up to 48 MP

    QByteArray data;
    QSize stored; // as the header tells, before turning upright
    Orientation turn = Orientation::Up;
    QByteArray icc;
    bool usable = false;

    explicit JpegSource(QByteArray bytes) : data(std::move(bytes))
    {
        JpegErrors errors;
        jpeg_decompress_struct info{};
        handle(info, errors);
        if (setjmp(errors.jump) == 0) {
            start(info);
            jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
            jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
            if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && !errors.warned
                && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB
                    || info.jpeg_color_space == JCS_GRAYSCALE)
                && info.image_width > 0 && info.image_height > 0) {
                stored = QSize(int(info.image_width), int(info.image_height));
                for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
                    const QByteArray payload = QByteArray::fromRawData(reinterpret_cast<const char*>(m->data),
                                                                       qsizetype(m->data_length));
                    if (m->marker == JPEG_APP0 + 1 && payload.startsWith(QByteArrayLiteral("Exif\0\0"))) {
                        turn = exifOrientation(payload);
                        break;
                    }
                }
                JOCTET* profile = nullptr;
                unsigned int length = 0;
                if (jpeg_read_icc_profile(&info, &profile, &length) && profile) {
                    icc = QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length));
                    std::free(profile);
                }
                usable = true;
            }
        }
        jpeg_destroy_decompress(&info);
    }

    QSize upright() const { return orientationSwapsAxes(turn) ? stored.transposed() : stored; }

    // `size` is upright. Null when libjpeg reports anything at all, so that Qt's reader, which
    // carries on past warnings, gives its own result for such a file; `endedEarly` tells when the
    // data ran out before the picture did, which no reader can mend.
    QImage read(const QSize& size, bool& endedEarly) const
    {
        const QSize target = orientationSwapsAxes(turn) ? size.transposed() : size;
        JpegErrors errors;
        jpeg_decompress_struct info{};
        QImage image;
        handle(info, errors);
        volatile bool done = false; // read after a jump back
        if (setjmp(errors.jump) == 0) {
            start(info);
            jpeg_read_header(&info, TRUE);
            const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
            // RGBX is what the engine's premultiplied RGBA takes over without reordering.
            info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBX;
            // The smallest of libjpeg's eighths that still covers the target, as Qt picks it.
            const double f = std::min(double(info.image_width) / target.width(),
                                      double(info.image_height) / target.height());
            info.scale_num = std::clamp(int(std::ceil(8 / f)), 1, 8);
            info.scale_denom = 8;
            jpeg_calc_output_dimensions(&info);
            const int w = int(info.output_width), h = int(info.output_height);
            const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGBX8888;
            const qsizetype stride = grey ? (qsizetype(w) + 3) & ~qsizetype(3) : qsizetype(w) * 4;
            if (!errors.warned && qint64(stride) * h <= (qint64(kDecodeLimitMB) << 20)) {
                // A decode that is resized after goes to a buffer kept for the thread: fresh pages
                // for every tile cost more than decoding it.
                if (QSize(w, h) != target && stride * h <= kScratchBytes) {
                    thread_local std::vector<uchar> scratch;
                    scratch.resize(size_t(stride * h));
                    image = QImage(scratch.data(), w, h, stride, format);
                } else {
                    image = QImage(w, h, format);
                }
                if (!image.isNull()) {
                    jpeg_start_decompress(&info);
                    while (info.output_scanline < info.output_height) {
                        JSAMPROW row = image.scanLine(int(info.output_scanline));
                        jpeg_read_scanlines(&info, &row, 1);
                    }
                    jpeg_finish_decompress(&info);
                    done = !errors.warned;
                }
            }
        }
        jpeg_destroy_decompress(&info);
        endedEarly = errors.endedEarly;
        if (!done)
            return {};
        if (image.size() != target)
            image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!icc.isEmpty())
            image.setColorSpace(QColorSpace::fromIccProfile(icc));
        return applyOrientation(image, turn);
    }

private:
    // Called inside the caller's setjmp block: a failure jumps back there.
    void start(jpeg_decompress_struct& info) const
    {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()), (unsigned long)data.size());
    }

    static void handle(jpeg_decompress_struct& info, JpegErrors& errors)
    {
        info.err = jpeg_std_error(&errors.base);
        errors.base.error_exit = jpegFail;
        errors.base.emit_message = jpegMessage;
    }
};

PhotoReader::PhotoReader(const QByteArray& data)
{
    open(data);
}

PhotoReader::PhotoReader(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (file->open(QIODevice::ReadOnly)) {
        const QByteArray head = file->peek(kSniffBytes);
        if (isHeif(head) || isWebp(head) || isJpeg(head)) {
            open(file->readAll());
            return;
        }
    }
    m_qt = std::make_unique<QtSource>(std::move(file));
}

void PhotoReader::open(const QByteArray& data)
{
    if (isHeif(data)) {
        m_heif = std::make_unique<HeifSource>(data);
        return;
    }
    if (isJpeg(data)) {
        m_cutShort = cutShortJpeg(data);
        m_jpeg = std::make_unique<JpegSource>(data);
        if (m_jpeg->usable)
            return; // Qt's reader only if a read needs it
        m_jpeg.reset();
    }
    openQt(data);
}

void PhotoReader::openQt(const QByteArray& data)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    m_qt = std::make_unique<QtSource>(std::move(buffer));
    if (isWebp(data) && m_qt->reader.transformation() == QImageIOHandler::TransformationNone)
        m_qt->ownTurn = webpOrientation(data);
}

PhotoReader::~PhotoReader() = default;

bool PhotoReader::isHeif(const QByteArray& head)
{
    // Only a file of boxes can be HEIF: any other photo is told apart without opening libheif.
    return head.size() >= 12 && head.mid(4, 4) == "ftyp" && HeifLibrary::available()
        && heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()))
        == heif_filetype_yes_supported;
}

bool PhotoReader::looksLikePicture(const QByteArray& head)
{
    if (isHeif(head) || isJpeg(head) || isWebp(head))
        return true;
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).canRead();
}

bool PhotoReader::canRead() const
{
    if (m_jpeg)
        return true;
    return m_heif ? m_heif->handle != nullptr : m_qt->reader.canRead();
}

QSize PhotoReader::size() const
{
    if (m_heif)
        return m_heif->size();
    if (m_jpeg)
        return m_jpeg->upright();
    const QSize stored = m_qt->reader.size();
    return stored.isValid() && m_qt->turns() ? stored.transposed() : stored;
}

void PhotoReader::setScaledSize(const QSize& size)
{
    m_scaledSize = size;
}

PhotoReader::Problem PhotoReader::check() const
{
    if (!canRead())
        return Problem::NotAPicture;
    if (m_cutShort)
        return Problem::Damaged;
    const QSize s = size();
    // A header that does not tell its size cannot be bounded, so it is not decoded.
    if (!s.isValid() || s.isEmpty())
        return Problem::Damaged;
    return qint64(s.width()) * s.height() > kMaxPixels ? Problem::TooManyPixels : Problem::None;
}

QImage PhotoReader::read()
{
    m_problem = check();
    if (m_problem != Problem::None)
        return {};
    QImage image = decode();
    if (image.isNull() && m_problem == Problem::None)
        m_problem = Problem::Damaged;
    return image;
}

QImage PhotoReader::decode()
{
    if (m_jpeg && !m_qt) {
        bool endedEarly = false;
        QImage image = m_jpeg->read(m_scaledSize.isValid() ? m_scaledSize : m_jpeg->upright(), endedEarly);
        if (!image.isNull())
            return image;
        if (endedEarly) {
            m_problem = Problem::Damaged;
            return {};
        }
        openQt(m_jpeg->data);
    }
    if (m_qt) {
        if (m_scaledSize.isValid()) // Qt scales before turning upright
            m_qt->reader.setScaledSize(m_qt->turns() ? m_scaledSize.transposed() : m_scaledSize);
        return applyOrientation(m_qt->reader.read(), m_qt->ownTurn);
    }
    QImage image = m_heif->decode();
    if (image.isNull())
        return image;
    // HEVC cannot decode at a reduced size: the whole picture is reduced, in its own colours
    // (the tag comes after, or the engine's image would convert them first).
    if (m_scaledSize.isValid() && m_scaledSize != image.size())
        image = resize(Image(image), m_scaledSize).bitmap();
    image.setColorSpace(colourSpaceOf(m_heif->handle.get()));
    return image;
}

} // namespace imagekit
