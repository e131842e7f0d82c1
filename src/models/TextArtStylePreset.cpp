#include "models/TextArtStylePreset.h"

namespace {

using Font = TextArtFontChoice;
using Plate = TextArtBackgroundStyle;

enum Flag : unsigned { U = 1, B = 2, I = 4, Un = 8, S = 16 };

struct Look
{
    const char *id;
    const char *nameKey;
    const char *sampleLabel;
    Font font;
    unsigned flags;
    double defaultOpacity;
    std::optional<double> rotation;
    const char *textColor;
    const char *strokeColor;
    double strokeWidth;
    Plate plate;
    const char *plateColor;
    double plateOpacity;
    double shadowRadius;
    double shadowOpacity;
    const char *shadowColor;
    double kerning;
    const char *strikeColor; // nullptr: absent
};

// clang-format off
const Look kLooks[] = {
    {"boutique_minimal", "textart.preset.boutique", "STUDIO", Font::geometricClean, U | B, 1.0, {},
     "#FFFFFF", "#111827", 0, Plate::frostedDark, "#1E293B", 0.78, 6, 0.28, "#000000", 2.0, nullptr},
    {"old_price_muted", "textart.preset.oldPrice", "$45.00", Font::geometricClean, S, 0.86, {},
     "#CBD5E1", "#1E293B", 0, Plate::frostedDark, "#1E293B", 0.56, 4, 0.22, "#000000", 0.4, "#CBD5E1"},
    {"old_price_light", "textart.preset.oldPriceLight", "$59.00", Font::modernBold, I | S, 0.86, {},
     "#64748B", "#FFFFFF", 0, Plate::none, "#FFFFFF", 0, 0, 0, "#000000", 0.2, "#EF4444"},
    {"tilted_sale_stamp", "textart.preset.tiltedSale", "30% OFF", Font::condensedPoster, U | B | I | Un, 1.0, -12.0,
     "#FFFFFF", "#FFFFFF", 0, Plate::roundedPill, "#FF6B35", 0.96, 10, 0.34, "#FF6B35", 1.4, nullptr},
    {"sale_coral", "textart.preset.saleCoral", "SALE -30%", Font::condensedPoster, U | B, 1.0, {},
     "#FFFFFF", "#FFFFFF", 0, Plate::roundedPill, "#FF6B35", 0.96, 8, 0.30, "#FF6B35", 1.5, nullptr},
    {"price_highlight", "textart.preset.priceTag", "$29.00", Font::modernBold, B, 1.0, {},
     "#111827", "#FFFFFF", 0, Plate::highlightStrip, "#FFFFFF", 0.94, 8, 0.22, "#000000", 0.4, nullptr},
    {"sticker_outline", "textart.preset.sticker", "NEW!", Font::roundedPop, U | B, 1.0, {},
     "#FF6B35", "#FFFFFF", 7, Plate::none, "#FFFFFF", 0, 10, 0.38, "#111827", 0.6, nullptr},
    {"luxury_gold", "textart.preset.luxuryGold", "Luxury", Font::luxurySerif, B, 1.0, {},
     "#FDE68A", "#78350F", 1.5, Plate::none, "#101215", 0, 10, 0.55, "#000000", 2.4, nullptr},
    {"neon_glow", "textart.preset.neon", "GLOW", Font::modernBold, U | B, 1.0, {},
     "#FFFFFF", "#38BDF8", 3, Plate::none, "#0F172A", 0, 16, 0.90, "#38BDF8", 2.2, nullptr},
    {"editorial_magazine", "textart.preset.magazine", "Vogue", Font::editorialItalic, I, 1.0, {},
     "#FFFFFF", "#111827", 0, Plate::none, "#111827", 0, 12, 0.55, "#000000", 1.2, nullptr},
    {"cafe_warm", "textart.preset.cafeWarm", "Matcha", Font::cafeChalk, B, 1.0, {},
     "#FEF3C7", "#451A03", 3.5, Plate::none, "#451A03", 0, 8, 0.45, "#000000", 0.5, nullptr},
    {"clean_box", "textart.preset.cleanBox", "FREE SHIP", Font::geometricClean, U | B, 1.0, {},
     "#FFFFFF", "#FFFFFF", 0, Plate::editorialBox, "#10B981", 0.94, 6, 0.25, "#047857", 1.0, nullptr},
    {"classic_outline", "textart.preset.outline", "PURE", Font::minimalLight, U, 1.0, {},
     "#FFFFFF", "#111827", 2, Plate::none, "#111827", 0, 8, 0.40, "#000000", 4.5, nullptr},
};
// clang-format on

TextArtStylePreset toPreset(const Look &look)
{
    TextArtStylePreset p;
    p.id = QString::fromUtf8(look.id);
    p.nameKey = QString::fromUtf8(look.nameKey);
    p.sampleLabel = QString::fromUtf8(look.sampleLabel);
    p.fontChoice = look.font;
    p.textColorHex = QString::fromUtf8(look.textColor);
    p.strokeColorHex = QString::fromUtf8(look.strokeColor);
    p.strokeWidth = look.strokeWidth;
    p.backgroundStyle = look.plate;
    p.backgroundColorHex = QString::fromUtf8(look.plateColor);
    p.backgroundOpacity = look.plateOpacity;
    p.shadowRadius = look.shadowRadius;
    p.shadowOpacity = look.shadowOpacity;
    p.shadowColorHex = QString::fromUtf8(look.shadowColor);
    p.kerning = look.kerning;
    p.isUppercase = look.flags & U;
    p.isBold = look.flags & B;
    p.isItalic = look.flags & I;
    p.isUnderline = look.flags & Un;
    p.isStrikethrough = look.flags & S;
    if (look.strikeColor)
        p.strikethroughColorHex = QString::fromUtf8(look.strikeColor);
    p.defaultOpacity = look.defaultOpacity;
    p.presetRotation = look.rotation;
    return p;
}

} // namespace

const QList<TextArtStylePreset> &TextArtStylePreset::catalog()
{
    static const QList<TextArtStylePreset> looks = [] {
        QList<TextArtStylePreset> list;
        for (const Look &look : kLooks)
            list.append(toPreset(look));
        return list;
    }();
    return looks;
}

const TextArtStylePreset &TextArtStylePreset::preset(const QString &id)
{
    const QList<TextArtStylePreset> &looks = catalog();
    for (const TextArtStylePreset &look : looks) {
        if (look.id == id)
            return look;
    }
    return looks.first();
}

void TextArtStylePreset::applyTo(TextArtLayer &layer) const
{
    static_cast<TextArtStyle &>(layer) = *this;
    layer.opacity = defaultOpacity;
    layer.rotationDegrees = presetRotation.value_or(0);
}
