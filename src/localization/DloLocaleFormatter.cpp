#include "localization/DloLocaleFormatter.h"

#include "models/ProductCodeConfig.h"
#include "models/TextArtStylePreset.h"
#include "platform/DeviceLocale.h"

#include <array>
#include <cmath>

namespace {

struct LanguageTexts
{
    DloLanguage language;
    const char *promoStamp;
    const char *saleBadge;
    const char *newSticker;
    const char *freeShipping;
    const char *fashionTitle;
    const char *fashionVariant;
    const char *beautyTitle;
    const char *beautySpec;
    const char *foodTitle;
    const char *foodSpec;
};

// English first: the answer for a language missing from the table.
constexpr std::array<LanguageTexts, 14> kLanguageTexts{{
    {DloLanguage::en, "30% OFF", "SALE -30%", "NEW!", "FREE SHIP", "Soft Knit Cardigan", "Color: Cream / Black • Size: S M L", "Vitamin C Glow Serum", "30ml • Authentic • Ready Stock", "Iced Matcha & Croissant", "Size M / L • Fresh Daily"},
    {DloLanguage::vi, "GIẢM 30%", "SALE -30%", "MỚI VỀ!", "FREESHIP", "Áo Cardigan Len Mềm", "Màu: Kem / Đen • Size: S M L", "Tinh Chất Vitamin C Sáng Da", "30ml • Chính hãng • Sẵn hàng", "Matcha Đá & Bánh Sừng Bò", "Size M / L • Nướng mới mỗi ngày"},
    {DloLanguage::zhHans, "立减 30%", "特惠 7折", "新品!", "全场包邮", "柔感针织开衫", "颜色: 米白 / 黑 • 尺码: S M L", "维C焕亮精华液", "30ml • 正品保障 • 现货速发", "冰抹茶拿铁 & 牛角包", "中杯 / 大杯 • 每日现烤"},
    {DloLanguage::zhHant, "限時 7 折", "特惠 -30%", "新品!", "免運優惠", "柔感針織開衫", "顏色: 米白 / 黑 • 尺寸: S M L", "維C煥亮精華液", "30ml • 正品保證 • 現貨供應", "冰抹茶拿鐵 & 可頌", "中杯 / 大杯 • 每日現烤"},
    {DloLanguage::ja, "30% OFF", "セール -30%", "新作!", "送料無料", "ソフトニットカーディガン", "カラー: クリーム / 黒 • サイズ: S M L", "ビタミンC ブライト美容液", "30ml • 正規品 • 即日発送", "アイス抹茶 & クロワッサン", "サイズ M / L • 毎日焼きたて"},
    {DloLanguage::ko, "30% 할인", "세일 -30%", "신상!", "무료배송", "소프트 니트 가디건", "색상: 크림 / 블랙 • 사이즈: S M L", "비타민C 글로우 세럼", "30ml • 정품 보장 • 당일 출고", "아이스 말차 & 크루아상", "사이즈 M / L • 매일 갓 구움"},
    {DloLanguage::th, "ลด 30%", "เซล -30%", "มาใหม่!", "ส่งฟรี", "คาร์ดิแกนไหมพรมนุ่ม", "สี: ครีม / ดำ • ไซส์: S M L", "เซรั่มวิตามินซีผิวใส", "30ml • ของแท้ 100% • พร้อมส่ง", "มัทฉะเย็น & ครัวซองต์", "ไซส์ M / L • อบสดใหม่ทุกวัน"},
    {DloLanguage::id, "DISKON 30%", "PROMO -30%", "BARU!", "GRATIS ONGKIR", "Kardigan Rajut Lembut", "Warna: Krem / Hitam • Ukuran: S M L", "Serum Vitamin C Cerah", "30ml • 100% Ori • Siap Kirim", "Matcha Es & Croissant", "Ukuran M / L • Segar Setiap Hari"},
    {DloLanguage::es, "-30% DTO", "OFERTA -30%", "¡NUEVO!", "ENVÍO GRATIS", "Cárdigan de Punto Suave", "Color: Crema / Negro • Talla: S M L", "Sérum Vitamina C Luminoso", "30ml • Original • Envío rápido", "Matcha Helado y Croissant", "Tamaño M / L • Recién hecho"},
    {DloLanguage::pt, "30% OFF", "OFERTA -30%", "NOVO!", "FRETE GRÁTIS", "Cardigã Tricô Macio", "Cor: Creme / Preto • Tam: P M G", "Sérum Vitamina C Radiante", "30ml • Original • Pronta entrega", "Matcha Gelado e Croissant", "Tam M / G • Fresquinho hoje"},
    {DloLanguage::fr, "-30%", "SOLDES -30%", "NOUVEAU!", "LIVRAISON OFFERTE", "Cardigan Maille Douce", "Couleur: Crème / Noir • Taille: S M L", "Sérum Éclat Vitamine C", "30ml • Authentique • En stock", "Matcha Glacé & Croissant", "Taille M / L • Frais du jour"},
    {DloLanguage::de, "-30% RABATT", "SALE -30%", "NEU!", "GRATIS VERSAND", "Weicher Strick-Cardigan", "Farbe: Creme / Schwarz • Größe: S M L", "Vitamin C Glow-Serum", "30ml • Original • Auf Lager", "Iced Matcha & Croissant", "Größe M / L • Täglich frisch"},
    {DloLanguage::ru, "СКИДКА 30%", "АКЦИЯ -30%", "НОВИНКА!", "БЕСПЛАТНО", "Мягкий кардиган", "Цвет: Крем / Чёрный • Размер: S M L", "Сыворотка с витамином C", "30 мл • Оригинал • В наличии", "Айс-матча и круассан", "Размер M / L • Свежая выпечка"},
    {DloLanguage::ar, "خصم 30%", "تخفيض 30%", "جديد!", "شحن مجاني", "كارديغان صوف ناعم", "اللون: كريمي / أسود • المقاس: S M L", "سيروم فيتامين سي للإشراقة", "30 مل • أصلي 100% • متوفر", "ماتشا مثلج وكرواسون", "حجم وسط / كبير • طازج يومياً"},
}};

struct CurrencyPrices
{
    DloCurrencyCode currency;
    std::array<const char *, 3> tiers;
};

// Every space is U+0020: these texts are drawn into photos and compared as written.
constexpr std::array<CurrencyPrices, 15> kPrices{{
    {DloCurrencyCode::usd, {"$29.00", "$45.00", "$59.00"}},
    {DloCurrencyCode::vnd, {"299.000đ", "450.000đ", "590.000đ"}},
    {DloCurrencyCode::eur, {"29,90 €", "45,00 €", "59,00 €"}},
    {DloCurrencyCode::gbp, {"£24.00", "£38.00", "£49.00"}},
    {DloCurrencyCode::jpy, {"¥2,980", "¥4,500", "¥5,900"}},
    {DloCurrencyCode::krw, {"₩29,000", "₩45,000", "₩59,000"}},
    {DloCurrencyCode::cny, {"¥129", "¥199", "¥259"}},
    {DloCurrencyCode::twd, {"NT$590", "NT$890", "NT$1,190"}},
    {DloCurrencyCode::thb, {"฿390", "฿590", "฿790"}},
    {DloCurrencyCode::idr, {"Rp149.000", "Rp229.000", "Rp299.000"}},
    {DloCurrencyCode::brl, {"R$89,90", "R$139,90", "R$179,90"}},
    {DloCurrencyCode::rub, {"2 490 ₽", "3 590 ₽", "4 590 ₽"}},
    {DloCurrencyCode::sar, {"99 ر.س", "149 ر.س", "199 ر.س"}},
    {DloCurrencyCode::sgd, {"S$39.00", "S$59.00", "S$79.00"}},
    {DloCurrencyCode::aud, {"A$39.00", "A$59.00", "A$79.00"}},
}};

const LanguageTexts &textsFor(DloLanguage language)
{
    for (const LanguageTexts &texts : kLanguageTexts) {
        if (texts.language == language)
            return texts;
    }
    return kLanguageTexts[0];
}

}

QString DloLocaleFormatter::defaultSKUTemplate(DloLanguage language)
{
    return ProductCodeConfig::defaultTemplate(language);
}

const QSet<QString> &DloLocaleFormatter::allDefaultSKUTemplates()
{
    return ProductCodeConfig::allDefaultTemplates();
}

DloCurrencyCode DloLocaleFormatter::effectiveCurrency(DloCurrencyPreference preference,
                                                      DloLanguage language,
                                                      const DeviceLocale &deviceLocale)
{
    if (const auto chosen = Dlo::currencyCode(preference))
        return *chosen;
    // A user who picked another language than the device's sees that language's currency.
    if (language != Dlo::systemDefaultLanguage(deviceLocale.preferredLanguages()))
        return Dlo::defaultCurrency(language);
    if (const auto regional = Dlo::fromRawValue<DloCurrencyCode>(deviceLocale.regionCurrencyCode().toUpper()))
        return *regional;
    return Dlo::defaultCurrency(language);
}

QString DloLocaleFormatter::formatPrice(double usdReference, DloCurrencyCode currency)
{
    const int tier = std::isnan(usdReference) ? 2 : usdReference <= 32.0 ? 0 : usdReference <= 48.0 ? 1 : 2;
    for (const CurrencyPrices &prices : kPrices) {
        if (prices.currency == currency)
            return QString::fromUtf8(prices.tiers[std::size_t(tier)]);
    }
    return QString::fromUtf8(kPrices[0].tiers[std::size_t(tier)]);
}

QString DloLocaleFormatter::presetSampleText(const TextArtStylePreset &preset, DloLanguage language,
                                             DloCurrencyPreference currencyPref,
                                             const DeviceLocale &deviceLocale)
{
    namespace F = DloLocaleFormatter;
    const QString &id = preset.id;
    const auto price = [&](double usdReference) {
        return F::formatPrice(usdReference, F::effectiveCurrency(currencyPref, language, deviceLocale));
    };
    if (id == u"old_price_muted")
        return price(45);
    if (id == u"old_price_light")
        return price(59);
    if (id == u"price_highlight")
        return price(29);
    if (id == u"tilted_sale_stamp")
        return F::samplePromoStamp(language);
    if (id == u"sale_coral")
        return F::sampleSaleBadge(language);
    if (id == u"sticker_outline")
        return F::sampleNewSticker(language);
    if (id == u"clean_box")
        return F::sampleFreeShipping(language);
    return preset.sampleLabel;
}

QString DloLocaleFormatter::samplePromoStamp(DloLanguage language) { return QString::fromUtf8(textsFor(language).promoStamp); }
QString DloLocaleFormatter::sampleSaleBadge(DloLanguage language) { return QString::fromUtf8(textsFor(language).saleBadge); }
QString DloLocaleFormatter::sampleNewSticker(DloLanguage language) { return QString::fromUtf8(textsFor(language).newSticker); }
QString DloLocaleFormatter::sampleFreeShipping(DloLanguage language) { return QString::fromUtf8(textsFor(language).freeShipping); }
QString DloLocaleFormatter::sampleFashionTitle(DloLanguage language) { return QString::fromUtf8(textsFor(language).fashionTitle); }
QString DloLocaleFormatter::sampleFashionVariant(DloLanguage language) { return QString::fromUtf8(textsFor(language).fashionVariant); }
QString DloLocaleFormatter::sampleBeautyTitle(DloLanguage language) { return QString::fromUtf8(textsFor(language).beautyTitle); }
QString DloLocaleFormatter::sampleBeautySpec(DloLanguage language) { return QString::fromUtf8(textsFor(language).beautySpec); }
QString DloLocaleFormatter::sampleFoodTitle(DloLanguage language) { return QString::fromUtf8(textsFor(language).foodTitle); }
QString DloLocaleFormatter::sampleFoodSpec(DloLanguage language) { return QString::fromUtf8(textsFor(language).foodSpec); }
