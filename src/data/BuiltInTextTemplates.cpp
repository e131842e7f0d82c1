/*
 * Builds the list of shipped text templates for one language, currency and code badge style. Each
 * item starts from the shared values of baseItem, gets its place and look from codeBadge or
 * textItem, and may then pass through bold or struck or have single fields set by hand. preset
 * wraps the finished items under a translated name. The list is made anew on each call of make and
 * prices and texts are fixed into it as strings, so a change of language or currency needs another
 * call.
 */
#include "data/BuiltInTextTemplates.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "platform/Clock.h"
#include "platform/DeviceLocale.h"

using namespace Qt::StringLiterals;

namespace {

using Font = TextArtFontChoice;
using Plate = TextArtBackgroundStyle;

// Values every shipped item shares; the rest is set per item.
TextTemplateItem baseItem()
{
    TextTemplateItem item;
    item.groupTag = u"combo"_s;
    item.scale = 1;
    item.alignment = TextArtAlignment::center;
    item.shadowColorHex = u"#000000"_s;
    item.logoBaseWidthRatio = 0.26;
    item.strokeColorHex = u"#111827"_s;
    // A width of 0 is the default for text without an outline. The beauty and food titles set a
    // width and replace the colour along with it.
    item.strokeWidth = 0;
    item.rotationDegrees = 0;
    item.opacity = 1;
    item.skuBadgeStyle = ProductCodeBadgeStyle::darkGlass;
    return item;
}

// Stores the placeholder and sets bindsLiveSKU, so the template itself carries no actual product
// code. Callers choose just the place, size ratio and badge style; the remaining look is the same
// for every code badge.
TextTemplateItem codeBadge(double x, double y, double ratio, ProductCodeBadgeStyle style)
{
    TextTemplateItem item = baseItem();
    item.kind = CanvasLayerKind::skuDecoration;
    item.text = TextTemplateItem::kSkuPlaceholder;
    item.bindsLiveSKU = true;
    item.normalizedX = x;
    item.normalizedY = y;
    item.fontSizeRatio = ratio;
    item.fontChoice = Font::modernBold;
    item.textColorHex = u"#FFFFFF"_s;
    item.backgroundStyle = Plate::frostedDark;
    item.backgroundColorHex = u"#101215"_s;
    item.backgroundOpacity = 0.72;
    item.shadowRadius = 6;
    item.shadowOpacity = 0.3;
    item.kerning = 0;
    // Replaces the darkGlass that baseItem put there, so it must come after that call.
    item.skuBadgeStyle = style;
    return item;
}

// Filled by position in braces, so the order of the fields is part of every call below: two
// doubles swapped still compile. In a spec ending in 0.72, 6, 0.3, 0 the plate opacity is 0.72,
// the shadow radius 6, the shadow opacity 0.3 and the kerning 0. A field added in the middle
// shifts the values after it.
struct TextSpec
{
    double x, y, ratio;
    Font font;
    QString color;
    Plate plate;
    QString plateColor;
    double plateOpacity;
    double shadowRadius, shadowOpacity, kerning;
};

// Copies the spec onto a base item. What the spec has no field for, such as rotation, whole-item
// opacity, stroke and the style flags, keeps its earlier value until the caller changes it on the
// returned item.
TextTemplateItem textItem(const QString &text, const TextSpec &s)
{
    TextTemplateItem item = baseItem();
    item.kind = CanvasLayerKind::text;
    item.text = text;
    item.bindsLiveSKU = false;
    item.normalizedX = s.x;
    item.normalizedY = s.y;
    item.fontSizeRatio = s.ratio;
    item.fontChoice = s.font;
    item.textColorHex = s.color;
    item.backgroundStyle = s.plate;
    item.backgroundColorHex = s.plateColor;
    item.backgroundOpacity = s.plateOpacity;
    item.shadowRadius = s.shadowRadius;
    item.shadowOpacity = s.shadowOpacity;
    item.kerning = s.kerning;
    return item;
}

// Takes the item by value and returns the changed copy, so it can wrap a textItem call inside a
// preset's item list.
TextTemplateItem bold(TextTemplateItem item)
{
    item.isBold = true;
    return item;
}

// The line gets its own red, independent of the text colour, so a greyed old price still shows a
// red strike.
TextTemplateItem struck(TextTemplateItem item)
{
    item.isStrikethrough = true;
    item.strikethroughColorHex = u"#EF4444"_s;
    return item;
}

// The id is the same in every language while the name is looked up from titleKey, so a template
// must be recognised by its id and not by its name.
TextTemplatePreset preset(const char *id, const char *titleKey, TextTemplateCategory category,
                          QList<TextTemplateItem> items, DloLanguage language, const QDateTime &now)
{
    TextTemplatePreset p;
    p.id = QString::fromLatin1(id);
    p.name = L10n::t(QString::fromLatin1(titleKey), language);
    p.category = category;
    p.isBuiltIn = true;
    p.items = std::move(items);
    p.createdAt = now;
    return p;
}

} // namespace

namespace BuiltInTextTemplates {

QList<TextTemplatePreset> make(DloLanguage language, DloCurrencyPreference currencyPref,
                               ProductCodeBadgeStyle skuStyle, const DeviceLocale &deviceLocale)
{
    namespace F = DloLocaleFormatter;
    // Resolved once, before any price is formatted, so all templates agree on the currency. The
    // amounts 29, 45 and 59 are passed on unchanged whatever the currency is.
    const DloCurrencyCode currency = F::effectiveCurrency(currencyPref, language, deviceLocale);
    const QString p29 = F::formatPrice(29, currency);
    const QString p45 = F::formatPrice(45, currency);
    const QString p59 = F::formatPrice(59, currency);
    const QString promoStamp = F::samplePromoStamp(language);
    const QString saleBadge = F::sampleSaleBadge(language);
    const QString freeShipping = F::sampleFreeShipping(language);
    // Read once, so all six presets carry the same creation time and sorting by it cannot tell
    // them apart.
    const QDateTime now = Clock::current().now();
    // The fashion and beauty templates fix their code badge to this style; skuStyle reaches just
    // the full shop and minimal ones. Flash sale and food menu have no code badge.
    const auto white = ProductCodeBadgeStyle::cleanWhite;

    QList<TextTemplatePreset> list;

    {
        // The struck 45 and the current 29 share the row at y 0.77. The current price stands out
        // by its size ratio, 0.068 against 0.044.
        TextTemplateItem oldPrice = struck(textItem(p45, {0.27, 0.77, 0.044, Font::geometricClean, u"#CBD5E1"_s,
                                                          Plate::frostedDark, u"#1E293B"_s, 0.68, 4, 0.24, 0.3}));
        oldPrice.opacity = 0.92;
        list << preset("builtin_ecom_price_sku", "tpl.builtin.fullShop", TextTemplateCategory::fashion,
                       {codeBadge(0.25, 0.11, 0.036, skuStyle),
                        oldPrice,
                        bold(textItem(p29, {0.65, 0.77, 0.068, Font::modernBold, u"#111827"_s,
                                            Plate::highlightStrip, u"#FFFFFF"_s, 0.96, 8, 0.24, 0.3})),
                        textItem(F::sampleFashionVariant(language),
                                 {0.5, 0.89, 0.038, Font::geometricClean, u"#FFFFFF"_s, Plate::frostedDark,
                                  u"#111827"_s, 0.76, 5, 0.22, 0.4})},
                       language, now);
    }

    // Title, price and variant are stacked at x 0.5 in steps of 0.09: y 0.73, 0.82 and 0.91. The
    // title has no plate, and its shadow is stronger than the price's, with opacity 0.55 against
    // 0.3. Its plate colour and opacity are still written out because the spec is filled by
    // position.
    list << preset("builtin_fashion_tag", "tpl.builtin.fashion", TextTemplateCategory::fashion,
                   {codeBadge(0.24, 0.11, 0.034, white),
                    bold(textItem(F::sampleFashionTitle(language),
                                  {0.5, 0.73, 0.056, Font::luxurySerif, u"#FFFFFF"_s, Plate::none,
                                   u"#101215"_s, 0.72, 10, 0.55, 1.0})),
                    bold(textItem(p29, {0.5, 0.82, 0.06, Font::modernBold, u"#FFFFFF"_s, Plate::roundedPill,
                                        u"#FF6B35"_s, 0.96, 8, 0.3, 0})),
                    textItem(F::sampleFashionVariant(language),
                             {0.5, 0.91, 0.036, Font::geometricClean, u"#F8FAFC"_s, Plate::frostedDark,
                              u"#1E293B"_s, 0.72, 6, 0.3, 0})},
                   language, now);

    {
        TextTemplateItem stamp = textItem(promoStamp, {0.26, 0.16, 0.058, Font::condensedPoster, u"#FFFFFF"_s,
                                                       Plate::roundedPill, u"#FF6B35"_s, 0.96, 10, 0.34, 1.2});
        stamp.rotationDegrees = -12;
        // The chained assignment sets all four flags, which is why the stamp does not go through
        // bold.
        stamp.isUppercase = stamp.isBold = stamp.isItalic = stamp.isUnderline = true;
        TextTemplateItem oldPrice = struck(textItem(p59, {0.28, 0.8, 0.044, Font::modernBold, u"#CBD5E1"_s,
                                                          Plate::frostedDark, u"#0F172A"_s, 0.72, 6, 0.3, 0}));
        oldPrice.isItalic = true;
        TextTemplateItem shipping = bold(textItem(freeShipping, {0.5, 0.91, 0.04, Font::geometricClean,
                                                                 u"#FFFFFF"_s, Plate::editorialBox, u"#10B981"_s,
                                                                 0.94, 6, 0.3, 1.0}));
        // Just the flag is set here; the stored text keeps the case the formatter gave it.
        shipping.isUppercase = true;
        list << preset("builtin_flash_sale", "tpl.builtin.flashSale", TextTemplateCategory::flashSale,
                       {stamp, oldPrice,
                        bold(textItem(p29, {0.68, 0.8, 0.07, Font::modernBold, u"#111827"_s,
                                            Plate::highlightStrip, u"#FFFFFF"_s, 0.96, 8, 0.25, 0})),
                        shipping},
                       language, now);
    }

    {
        TextTemplateItem title = bold(textItem(F::sampleBeautyTitle(language),
                                               {0.5, 0.74, 0.052, Font::luxurySerif, u"#FDE68A"_s, Plate::none,
                                                u"#101215"_s, 0.72, 10, 0.5, 1.2}));
        title.strokeColorHex = u"#78350F"_s;
        // Needed for the outline colour to matter, since baseItem leaves the width at 0.
        title.strokeWidth = 1.2;
        list << preset("builtin_beauty_spec", "tpl.builtin.beauty", TextTemplateCategory::beauty,
                       {codeBadge(0.74, 0.11, 0.034, white), title,
                        textItem(F::sampleBeautySpec(language),
                                 {0.5, 0.82, 0.036, Font::geometricClean, u"#FFFFFF"_s, Plate::frostedDark,
                                  u"#1E293B"_s, 0.76, 6, 0.3, 0}),
                        bold(textItem(p29, {0.5, 0.91, 0.056, Font::modernBold, u"#111827"_s,
                                            Plate::highlightStrip, u"#FFFFFF"_s, 0.95, 6, 0.3, 0}))},
                       language, now);
    }

    {
        // Same build as the beauty title, with a heavier outline: width 3 against 1.2. The price
        // sits apart from the text at y 0.14, while title and spec take 0.75 and 0.84.
        TextTemplateItem title = bold(textItem(F::sampleFoodTitle(language),
                                               {0.5, 0.75, 0.056, Font::cafeChalk, u"#FEF3C7"_s, Plate::none,
                                                u"#101215"_s, 0.72, 8, 0.48, 0}));
        title.strokeColorHex = u"#451A03"_s;
        title.strokeWidth = 3;
        list << preset("builtin_food_menu", "tpl.builtin.foodMenu", TextTemplateCategory::food,
                       {title,
                        textItem(F::sampleFoodSpec(language),
                                 {0.5, 0.84, 0.036, Font::geometricClean, u"#FFFFFF"_s, Plate::frostedDark,
                                  u"#292524"_s, 0.74, 6, 0.3, 0}),
                        bold(textItem(p29, {0.8, 0.14, 0.056, Font::roundedPop, u"#FFFFFF"_s, Plate::roundedPill,
                                            u"#FF6B35"_s, 0.96, 6, 0.3, 0}))},
                       language, now);
    }

    {
        // Mirrors the code badge across the middle: both lie at y 0.11, and their x values 0.24
        // and 0.76 add up to 1. Moving one calls for moving the other.
        TextTemplateItem badge = bold(textItem(saleBadge, {0.76, 0.11, 0.038, Font::condensedPoster, u"#FFFFFF"_s,
                                                           Plate::roundedPill, u"#FF6B35"_s, 0.94, 6, 0.3, 1.0}));
        badge.isUppercase = true;
        list << preset("builtin_catalog_minimal", "tpl.builtin.minimal", TextTemplateCategory::fashion,
                       {codeBadge(0.24, 0.11, 0.035, skuStyle), badge,
                        bold(textItem(p29, {0.78, 0.89, 0.058, Font::modernBold, u"#111827"_s,
                                            Plate::highlightStrip, u"#FFFFFF"_s, 0.94, 6, 0.3, 0}))},
                       language, now);
    }

    // The order is that of the appends. Fashion presets stand first, second and last, so a caller
    // that wants them together must group by category.
    return list;
}

} // namespace BuiltInTextTemplates
