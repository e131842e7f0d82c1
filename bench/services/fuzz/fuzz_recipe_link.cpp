#include "services/QRRecipeCodec.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Whatever a link holds, a decoded recipe is in range and survives its own link unchanged.
void check(const std::optional<DloRecipe> &decoded)
{
    if (!decoded)
        return;
    const DloRecipe &r = *decoded;
    for (double percent : {r.strength, r.backdropBright, r.crispClarity, r.smoothPolish, r.deYellow,
                           r.shadowErase}) {
        if (!within(percent, 0, 100))
            std::abort();
    }
    if (!within(r.exposure, -1.5, 1.5) || !within(r.warmth, -30, 30) || r.name.isEmpty())
        std::abort();

    const auto again = QRRecipeCodec::decodePayload(QRRecipeCodec::encodePayload(r));
    if (!again || again->presetId != r.presetId || again->strength != r.strength
        || again->backdropBright != r.backdropBright || again->crispClarity != r.crispClarity
        || again->smoothPolish != r.smoothPolish || again->deYellow != r.deYellow
        || again->shadowErase != r.shadowErase || again->trueColorLock != r.trueColorLock
        || again->autoCrispEnabled != r.autoCrispEnabled || again->warmth != r.warmth
        || std::abs(again->exposure - r.exposure) > 0.0101)
        std::abort();

    // Bands without effect are not written, so only the effective ones must come back.
    const auto effective = [](const DloRecipe &recipe) {
        QMap<HSLChannel, HSLAdjustment> bands;
        for (auto it = recipe.hsl.cbegin(); it != recipe.hsl.cend(); ++it) {
            if (!within(it->hue, -30, 30) || !within(it->saturation, -50, 50)
                || !within(it->luminance, -50, 50))
                std::abort();
            if (it->hasEffect())
                bands.insert(it.key(), it.value());
        }
        return bands;
    };
    if (effective(r) != effective(*again))
        std::abort();
}

} // namespace

// Each input goes in as text, and again as the payload of a link so the JSON reader sees the
// fuzzed bytes directly rather than only what survives base64.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QRRecipeCodec::decodePayload(QString::fromUtf8(bytes)));
    const QString link = QRRecipeCodec::linkPrefix
                         + QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding
                                                              | QByteArray::OmitTrailingEquals));
    check(QRRecipeCodec::decodePayload(link));
    return 0;
}
