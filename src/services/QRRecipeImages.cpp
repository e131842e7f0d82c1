// QR images of recipe links, recipe detection in photos and the printable recipe card.
#define ZX_USE_UTF8 1

#include "services/QRRecipeCodec.h"

#include "data/FilterPresetCatalog.h"
#include "models/ShopWatermarkConfig.h"
#include "platform/imagekit/PhotoReader.h"
#include "services/ImageHelpers.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace QRRecipeCodec {
namespace {

// At this smallest side generateQRCodeImage leaves a margin of 7 pixels (96 * 0.08 cut down) and
// 82 pixels for the modules.
constexpr int minimumQRSide = 96;
// zxing maps its 0-8 scale onto the four QR levels; 4 is level M (about 15 % recoverable).
constexpr int eccLevelM = 4;

// One pixel per module, black on white; a null image when the text cannot be encoded.
QImage qrModules(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return {};
    try {
        // Size 0 x 0 asks for the smallest matrix, one cell per module. The margin stays 0 because
        // generateQRCodeImage adds the quiet zone itself; a margin here would be added to that one
        // and shrink the modules.
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                            .setEncoding(ZXing::CharacterSet::UTF8)
                                            .setEccLevel(eccLevelM)
                                            .setMargin(0)
                                            .encode(utf8.toStdString(), 0, 0);
        if (matrix.width() <= 0 || matrix.height() <= 0)
            return {};
        QImage modules(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        // Image rows are padded to a multiple of four bytes, so a matrix 33 modules wide takes 36
        // bytes a row. Each row is therefore reached through scanLine and not by counting on from
        // the previous one.
        for (int y = 0; y < matrix.height(); ++y) {
            uchar *row = modules.scanLine(y);
            for (int x = 0; x < matrix.width(); ++x)
                row[x] = matrix.get(x, y) ? 0 : 255;
        }
        return modules;
    } catch (const std::exception &) {
        // An encoder exception becomes a null image, which generateQRCodeImage answers with its
        // plain white square.
        return {};
    }
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Covers `target` with the image, centred and keeping its aspect ratio; the caller clips.
void drawAspectFill(QPainter &painter, const QImage &image, const QRectF &target)
{
    // The height is raised to at least 1 so that an empty image cannot divide by zero.
    const qreal imageAspect = qreal(image.width()) / std::max(image.height(), 1);
    const qreal targetAspect = target.height() < 1 ? target.width() : target.width() / target.height();
    QRectF drawn;
    if (imageAspect > targetAspect) {
        // The image is wider than the target, so the heights match and the sides hang over. A 1600
        // x 1200 photo in a 752 square is drawn about 1002.7 wide from x = -125.3, which loses
        // about 125 pixels on each side.
        const qreal width = imageAspect * target.height();
        drawn = QRectF(target.center().x() - width / 2, target.top(), width, target.height());
    } else {
        // The image is narrower than the target or equal to it, so the widths match and top and
        // bottom hang over. The floor of 0.01 keeps a zero-width image from dividing by zero.
        const qreal height = target.width() / std::max(imageAspect, 0.01);
        drawn = QRectF(target.left(), target.center().y() - height / 2, target.width(), height);
    }
    painter.drawImage(drawn, image);
}

// Black at `opacity` under the card's shape, blurred and offset like a soft drop shadow.
QImage cardShadow(QSize canvas, const QPainterPath &shape, QPointF offset, double blur, double opacity)
{
    QImage mask(canvas, QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(offset);
        p.fillPath(shape, Qt::white);
    }
    // The matrix borrows the mask's pixels, row padding included, so the blur works in place and
    // its result is read back from the mask. The painter above has to be finished by then, which
    // is why it has its own block. The empty kernel size lets OpenCV derive the kernel from sigma,
    // here half of `blur`: 32 gives 16.
    cv::Mat view(mask.height(), mask.width(), CV_8UC1, mask.bits(), mask.bytesPerLine());
    cv::GaussianBlur(view, view, cv::Size(), blur / 2.0);

    QImage shadow(canvas, QImage::Format_ARGB32_Premultiplied);
    // Black has zero colour channels at any alpha, so these values are already valid premultiplied
    // pixels. With an opacity of 0.08 a full mask value of 255 becomes alpha 20.
    for (int y = 0; y < canvas.height(); ++y) {
        const uchar *in = mask.constScanLine(y);
        auto *out = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < canvas.width(); ++x)
            out[x] = qRgba(0, 0, 0, int(std::lround(in[x] * opacity)));
    }
    return shadow;
}

QFont cardFont(int pixelSize, QFont::Weight weight)
{
    // Sizes are set in pixels, not points, so the text fits the card's fixed pixel layout whatever
    // the screen resolution.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void drawBoxedText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                   QColor colour)
{
    // The clip cuts off lines that wrap below the box and words too long for its width. Saving and
    // restoring the painter keeps that clip, the font and the pen from reaching later drawing.
    painter.save();
    painter.setClipRect(box);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

// Whole percent cut towards zero; values outside the sliders' range still print sensibly.
QString wholeNumber(double value)
{
    // NaN would pass through the clamp below unchanged, and converting it or an infinity to an
    // integer is undefined.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The clamp keeps the number inside the range of qint64 before the cast. 87.9 prints as 87 and
    // -0.5 as 0.
    return QString::number(static_cast<qint64>(std::clamp(std::trunc(value), -1e15, 1e15)));
}

} // namespace

imagekit::Image generateQRCodeImage(const DloRecipe &recipe, int size)
{
    // A zero or negative size also ends up at the minimum.
    const int side = std::max(size, minimumQRSide);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);

    const QImage modules = qrModules(encodePayload(recipe));
    if (modules.isNull())
        return imagekit::Image(image);

    // The margin is 8 % of the side, cut to whole pixels: a side of 224 gives 17, which leaves 190
    // for the modules.
    const int quiet = int(std::floor(side * 0.08));
    const int inner = side - 2 * quiet;
    QPainter painter(&image);
    // Without smoothing each pixel stays pure black or white. The modules need not divide the
    // space evenly: 45 modules in 190 pixels come out 4 or 5 pixels wide, with hard edges between
    // them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(quiet, quiet, inner, inner), modules);
    painter.end();
    return imagekit::Image(image);
}

namespace {

// The first recipe among the codes of a grey picture, the one nearest the top-left corner first,
// so the answer does not depend on the order the detector finds them in.
std::optional<DloRecipe> firstRecipeIn(const QImage &grey)
{
    // The view only points into `grey`, which has to stay alive and unchanged until the codes are
    // read. The bytes per line are passed because image rows may be padded.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const auto hints = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setTryHarder(true)
                           .setTryRotate(true);
    ZXing::Results results = ZXing::ReadBarcodes(view, hints);
    // The distance is the left edge plus the top edge of the code's bounding box, and equal sums
    // go to the higher code. A box starting at (350, 40) scores 390 and comes before one at (100,
    // 300) with 400.
    const auto cornerDistance = [](const ZXing::Result &result) {
        const ZXing::Position &p = result.position();
        const int left = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
        const int top = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
        return std::pair(left + top, top);
    };
    std::stable_sort(results.begin(), results.end(), [&](const ZXing::Result &a, const ZXing::Result &b) {
        return cornerDistance(a) < cornerDistance(b);
    });
    for (const ZXing::Result &result : results) {
        if (!result.isValid())
            continue;
        // A readable code that holds no recipe, such as a shop's web link, does not end the
        // search; the next code is tried.
        if (auto recipe = decodePayload(QString::fromStdString(result.text())))
            return recipe;
    }
    return std::nullopt;
}

} // namespace

std::optional<DloRecipe> detectRecipe(const imagekit::Image &photo)
{
    const imagekit::Image upright = ImageHelpers::normalizeOrientation(photo);
    if (upright.isNull())
        return std::nullopt;
    // ZXing's Lum format expects one brightness byte per pixel, which is what this conversion
    // produces.
    const QImage grey = upright.bitmap().convertToFormat(QImage::Format_Grayscale8);
    // The picture is tried at its own size first, since the enlarged copy has 2.25 times the
    // pixels: 4000 x 3000 becomes 6000 x 4500.
    if (auto recipe = firstRecipeIn(grey))
        return recipe;
    // A small code, often tilted on a photographed card, is found once the picture is enlarged.
    return firstRecipeIn(grey.scaled(grey.width() * 3 / 2, grey.height() * 3 / 2, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation));
}

PhotoScan scanPhoto(const QByteArray &bytes)
{
    PhotoScan scan;
    imagekit::PhotoReader reader(bytes);
    // Empty input is answered without asking the reader. The check comes before the size is used
    // and before any pixels are decoded.
    scan.problem = bytes.isEmpty() ? imagekit::PhotoReader::Problem::NotAPicture : reader.check();
    if (scan.problem != imagekit::PhotoReader::Problem::None)
        return scan;
    const QSize full = reader.size();
    const bool reduced = std::max(full.width(), full.height()) > kScanMaxSide;
    // The scaled size has to be set before read(). 8000 x 6000 is read at 4000 x 3000, while a
    // strip of 20000 x 2 would round to a height of 0 and is raised to 1.
    if (reduced)
        reader.setScaledSize(full.scaled(kScanMaxSide, kScanMaxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    {
        // The block frees the first copy before the whole photo may be decoded, so the two are not
        // held in memory together.
        const QImage photo = reader.read();
        if (photo.isNull()) {
            // Only a failed reading is reported as a problem. A photo that reads well but holds no
            // recipe keeps Problem::None with an empty recipe.
            scan.problem = reader.problem();
            return scan;
        }
        scan.passes.append(photo.size());
        scan.recipe = detectRecipe(imagekit::Image(photo));
    }
    // A code too fine for the reduced copy may still read in the whole photo, if that is small enough.
    if (!scan.recipe && reduced && qint64(full.width()) * full.height() <= kScanMaxPixels) {
        // The new reader has no scaled size set. A photo of 5000 x 3000 gets here with 15 million
        // pixels; one of 8000 x 6000 does not with 48 million. If this reading fails, the problem
        // stays None because the first one succeeded.
        imagekit::PhotoReader whole(bytes);
        const QImage photo = whole.read();
        if (!photo.isNull()) {
            scan.passes.append(photo.size());
            scan.recipe = detectRecipe(imagekit::Image(photo));
        }
    }
    return scan;
}

RecipeCardTexts recipeCardTexts(const DloRecipe &recipe, const QString &shopName)
{
    const DloFilterPreset &preset = FilterPresetCatalog::preset(recipe.presetId);
    const QString trimmedShop = shopName.trimmed();
    const QString separator = QStringLiteral("  \u2022  ");
    RecipeCardTexts texts;
    // A name of nothing but spaces counts as missing. The house name is used as it is, without
    // being put in capitals.
    texts.shopLine = trimmedShop.isEmpty() ? ShopWatermarkConfig::kHouseName : trimmedShop.toUpper();
    texts.name = recipe.name;
    texts.values = preset.name + separator + QStringLiteral("Strength ") + wholeNumber(recipe.strength)
                   + QStringLiteral("%") + separator + QStringLiteral("Crisp ")
                   + wholeNumber(recipe.crispClarity) + QStringLiteral("%");
    texts.footer = QStringLiteral("Auto Crisp Studio") + separator
                   + (recipe.trueColorLock ? QStringLiteral("True-Color Lock")
                                           : QStringLiteral("Rudiru Recipe Card"));
    return texts;
}

imagekit::Image renderPolaroidQRCard(const DloRecipe &recipe, const imagekit::Image &previewImage,
                                     const QString &shopName)
{
    const RecipeCardTexts texts = recipeCardTexts(recipe, shopName);
    const QImage qr = generateQRCodeImage(recipe, 224).bitmap();
    const QImage preview = ImageHelpers::normalizeOrientation(previewImage).bitmap();

    const QSize canvas(900, 1180);
    QImage card(canvas, QImage::Format_RGB32);
    card.fill(QColor(0xF8, 0xF9, 0xFA));

    QPainter painter(&card);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);

    const QPainterPath cardShape = roundedRect(QRectF(36, 36, 828, 1108), 34);
    // The shadow goes down first and the white card covers its middle, so only the soft rim shows,
    // mostly below the card because of the 14 pixel offset.
    painter.drawImage(0, 0, cardShadow(canvas, cardShape, QPointF(0, 14), 32, 0.08));
    painter.fillPath(cardShape, Qt::white);
    painter.strokePath(cardShape, QPen(QColor(0xE5, 0xE7, 0xEB), 2));

    if (!preview.isNull()) {
        // Filling the rounded path with the photo keeps its corners antialiased, unlike a clip.
        const QRectF photoRect(74, 74, 752, 752);
        QImage photo(photoRect.size().toSize(), QImage::Format_RGB32);
        // White goes under the preview so that its transparent parts do not come out black.
        photo.fill(Qt::white);
        {
            QPainter p(&photo);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            drawAspectFill(p, preview, QRectF(QPointF(0, 0), photoRect.size()));
        }
        QBrush photoBrush(photo);
        // A texture brush starts at the canvas origin and repeats. Moving it to the corner of the
        // photo area makes the 752 pixel picture fill that area exactly once.
        photoBrush.setTransform(QTransform::fromTranslate(photoRect.x(), photoRect.y()));
        painter.fillPath(roundedRect(photoRect, 22), photoBrush);
    }

    QFont shopFont = cardFont(20, QFont::Bold);
    shopFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    painter.setFont(shopFont);
    painter.setPen(QColor(0xFF, 0x6B, 0x35));
    painter.drawText(QRectF(82, 868, canvas.width() - 82, 200),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texts.shopLine);

    // The three text boxes end at x = 582, 8 pixels before the plate of the QR code, so long text
    // is cut before it can touch the code.
    drawBoxedText(painter, QRectF(82, 902, 500, 56), texts.name, cardFont(40, QFont::Bold),
                  QColor(0x11, 0x18, 0x27));
    drawBoxedText(painter, QRectF(82, 966, 500, 34), texts.values, cardFont(22, QFont::Medium),
                  QColor(0x6B, 0x72, 0x80));
    drawBoxedText(painter, QRectF(82, 1016, 500, 32), texts.footer, cardFont(20, QFont::DemiBold),
                  QColor(0x10, 0xB9, 0x81));

    const QPainterPath plate = roundedRect(QRectF(590, 856, 236, 236), 18);
    painter.fillPath(plate, Qt::white);
    painter.strokePath(plate, QPen(QColor(0xE5, 0xE7, 0xEB), 2));
    // The code is drawn at its own size, because scaling it with this painter's smoothing would
    // blur the modules. The plate leaves 6 pixels around it: 6 + 224 + 6 = 236.
    painter.drawImage(QPoint(596, 862), qr);
    painter.end();
    return imagekit::Image(card);
}

} // namespace QRRecipeCodec
