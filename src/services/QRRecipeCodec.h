#pragma once

#include "models/DloRecipe.h"
#include "platform/imagekit/Image.h"
#include "platform/imagekit/PhotoReader.h"

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// A grading recipe travels between devices as "rudiru://recipe?r=<payload>": compact JSON with
// one-letter keys in unpadded base64url. There is no signature, so every value is checked and
// clamped again when read. All functions are pure and may run on any thread.
namespace QRRecipeCodec {

inline constexpr QLatin1String linkPrefix{"rudiru://recipe?r="};

// Names are cut to this many user-visible characters, then shortened further until the link
// stays under the length limit (longer when hue bands are present).
inline constexpr int maxNameCharacters = 22;
inline constexpr int linkLengthLimit = 180;
inline constexpr int linkLengthLimitWithHsl = 280;

// Links come from codes anyone can print; longer text is refused before any parsing.
inline constexpr int maxInputLength = 8192;

// The link of a recipe. Never fails.
QString encodePayload(const DloRecipe &recipe);

// A full link, any URL whose query item "r" holds the payload, or the bare payload (with or
// without "=" padding). A new recipe (new id, created now), or nothing when the text holds no
// valid payload.
std::optional<DloRecipe> decodePayload(const QString &text);

// A square opaque image of the recipe link's QR code (level M) with a white quiet zone; the side
// is at least 96 pixels. When no code can be made the result is a plain white square.
imagekit::Image generateQRCodeImage(const DloRecipe &recipe, int size);

// The recipe of the first QR code in a photo that holds a valid recipe link; the photo is
// turned upright by its orientation before reading.
std::optional<DloRecipe> detectRecipe(const imagekit::Image &photo);

// A photo file's bytes, as picked from an album, read for a recipe code. Decoding is bounded: the
// photo is read with its long side at most kScanMaxSide (codes read well below that), and only
// when that finds nothing and the whole photo holds at most kScanMaxPixels is it read again whole.
inline constexpr int kScanMaxSide = 4000;
inline constexpr qint64 kScanMaxPixels = qint64(kScanMaxSide) * kScanMaxSide;
struct PhotoScan
{
    imagekit::PhotoReader::Problem problem = imagekit::PhotoReader::Problem::None; // why nothing was read
    std::optional<DloRecipe> recipe;
    QList<QSize> passes; // the size each reading was made at, in order
};
PhotoScan scanPhoto(const QByteArray &bytes);

// The lines printed on the recipe card.
struct RecipeCardTexts
{
    QString shopLine; // the trimmed shop name in capitals, or the house name
    QString name;
    QString values;   // preset, strength and crisp as whole percent
    QString footer;
};
RecipeCardTexts recipeCardTexts(const DloRecipe &recipe, const QString &shopName);

// The printable 900 x 1180 opaque card: preview photo, shop line, recipe name and values, QR code.
imagekit::Image renderPolaroidQRCard(const DloRecipe &recipe, const imagekit::Image &previewImage,
                                     const QString &shopName);

} // namespace QRRecipeCodec
