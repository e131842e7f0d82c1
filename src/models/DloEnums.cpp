#include "models/DloEnums.h"

#include "platform/DeviceLocale.h"

using namespace Qt::StringLiterals;

namespace Dlo {

namespace {
template <typename E>
using Entries = QList<EnumEntry<E, QString>>;
}

const QList<EnumEntry<DloLanguage, QString>> &EnumTable<DloLanguage>::entries()
{
    using L = DloLanguage;
    static const Entries<L> table{
        {L::en, u"en"_s}, {L::vi, u"vi"_s}, {L::zhHans, u"zh-Hans"_s}, {L::zhHant, u"zh-Hant"_s},
        {L::ja, u"ja"_s}, {L::ko, u"ko"_s}, {L::th, u"th"_s}, {L::id, u"id"_s},
        {L::es, u"es"_s}, {L::pt, u"pt"_s}, {L::fr, u"fr"_s}, {L::de, u"de"_s},
        {L::ru, u"ru"_s}, {L::ar, u"ar"_s},
    };
    return table;
}

const QList<EnumEntry<DloCurrencyCode, QString>> &EnumTable<DloCurrencyCode>::entries()
{
    using C = DloCurrencyCode;
    static const Entries<C> table{
        {C::usd, u"USD"_s}, {C::vnd, u"VND"_s}, {C::eur, u"EUR"_s}, {C::gbp, u"GBP"_s},
        {C::jpy, u"JPY"_s}, {C::krw, u"KRW"_s}, {C::cny, u"CNY"_s}, {C::twd, u"TWD"_s},
        {C::thb, u"THB"_s}, {C::idr, u"IDR"_s}, {C::brl, u"BRL"_s}, {C::rub, u"RUB"_s},
        {C::sar, u"SAR"_s}, {C::sgd, u"SGD"_s}, {C::aud, u"AUD"_s},
    };
    return table;
}

const QList<EnumEntry<DloCurrencyPreference, QString>> &EnumTable<DloCurrencyPreference>::entries()
{
    static const Entries<DloCurrencyPreference> table = [] {
        Entries<DloCurrencyPreference> list{{DloCurrencyPreference::autoDevice, u"auto"_s}};
        for (const auto &currency : EnumTable<DloCurrencyCode>::entries())
            list.append({currencyPreference(currency.value), currency.raw});
        return list;
    }();
    return table;
}

const QList<EnumEntry<DloShootingMode, QString>> &EnumTable<DloShootingMode>::entries()
{
    using M = DloShootingMode;
    static const Entries<M> table{
        {M::product, u"product"_s}, {M::foodCafe, u"foodCafe"_s}, {M::video, u"video"_s}};
    return table;
}

const QList<EnumEntry<DloAspectRatio, QString>> &EnumTable<DloAspectRatio>::entries()
{
    using A = DloAspectRatio;
    static const Entries<A> table{
        {A::oneToOne, u"1:1"_s}, {A::threeToFour, u"3:4"_s}, {A::fourToFive, u"4:5"_s},
        {A::nineToSixteen, u"9:16"_s}, {A::fourToThree, u"4:3"_s},
    };
    return table;
}

const QList<EnumEntry<DloCaptureResolution, int>> &EnumTable<DloCaptureResolution>::entries()
{
    using R = DloCaptureResolution;
    static const QList<EnumEntry<R, int>> table{{R::mp12, 12}, {R::mp24, 24}, {R::mp48, 48}};
    return table;
}

const QList<EnumEntry<DloTimerOption, int>> &EnumTable<DloTimerOption>::entries()
{
    using T = DloTimerOption;
    static const QList<EnumEntry<T, int>> table{{T::off, 0}, {T::three, 3}, {T::five, 5}, {T::ten, 10}};
    return table;
}

const QList<EnumEntry<FramingGuideType, QString>> &EnumTable<FramingGuideType>::entries()
{
    using G = FramingGuideType;
    static const Entries<G> table{
        {G::cosmeticBottle, u"cosmeticBottle"_s}, {G::apparelBag45, u"apparelBag45"_s},
        {G::jewelryMacro2x, u"jewelryMacro2x"_s}, {G::flatlay90Lock, u"flatlay90Lock"_s},
        {G::foodCafeLFrame, u"foodCafeLFrame"_s}, {G::guideOff, u"guideOff"_s},
    };
    return table;
}

const QList<EnumEntry<DloFilterCategory, QString>> &EnumTable<DloFilterCategory>::entries()
{
    using F = DloFilterCategory;
    static const Entries<F> table{
        {F::shopCrisp, u"shopCrisp"_s}, {F::dloFood, u"dloFood"_s},
        {F::cafeSkin, u"cafeSkin"_s}, {F::filmDigicam, u"filmDigicam"_s},
    };
    return table;
}

const QList<EnumEntry<HSLChannel, QString>> &EnumTable<HSLChannel>::entries()
{
    using H = HSLChannel;
    static const Entries<H> table{
        {H::red, u"red"_s}, {H::orange, u"orange"_s}, {H::yellow, u"yellow"_s},
        {H::green, u"green"_s}, {H::aqua, u"aqua"_s}, {H::blue, u"blue"_s},
        {H::purple, u"purple"_s}, {H::magenta, u"magenta"_s},
    };
    return table;
}

const QList<EnumEntry<ShopWatermarkPosition, QString>> &EnumTable<ShopWatermarkPosition>::entries()
{
    using P = ShopWatermarkPosition;
    static const Entries<P> table{
        {P::bottomRight, u"bottomRight"_s}, {P::bottomLeft, u"bottomLeft"_s},
        {P::topLeft, u"topLeft"_s}, {P::topRight, u"topRight"_s},
        {P::bottomCenter, u"bottomCenter"_s},
    };
    return table;
}

const QList<EnumEntry<ProductCodeBadgeStyle, QString>> &EnumTable<ProductCodeBadgeStyle>::entries()
{
    using S = ProductCodeBadgeStyle;
    static const Entries<S> table{
        {S::darkGlass, u"darkGlass"_s}, {S::cleanWhite, u"cleanWhite"_s}, {S::coralTag, u"coralTag"_s}};
    return table;
}

const QList<EnumEntry<BackdropSourceType, QString>> &EnumTable<BackdropSourceType>::entries()
{
    using B = BackdropSourceType;
    static const Entries<B> table{
        {B::pureWhite, u"pureWhite"_s}, {B::studioPodium, u"studioPodium"_s},
        {B::customPhoto, u"customPhoto"_s}, {B::transparentPNG, u"transparentPNG"_s},
    };
    return table;
}

const QList<EnumEntry<FilterDeckSubTab, QString>> &EnumTable<FilterDeckSubTab>::entries()
{
    using T = FilterDeckSubTab;
    static const Entries<T> table{
        {T::filters, u"filters"_s}, {T::crispTune, u"crispTune"_s}, {T::recipesQR, u"recipesQR"_s}};
    return table;
}

const QList<EnumEntry<EditorBottomTab, QString>> &EnumTable<EditorBottomTab>::entries()
{
    using T = EditorBottomTab;
    static const Entries<T> table{
        {T::autoCrisp, u"autoCrisp"_s}, {T::clean, u"clean"_s}, {T::backdrop, u"backdrop"_s},
        {T::filters, u"filters"_s}, {T::textArt, u"textArt"_s}, {T::logo, u"logo"_s},
    };
    return table;
}

const QList<EnumEntry<CameraTopDropdown, QString>> &EnumTable<CameraTopDropdown>::entries()
{
    using D = CameraTopDropdown;
    static const Entries<D> table{
        {D::aspectRatio, u"aspectRatio"_s}, {D::timer, u"timer"_s},
        {D::productCode, u"productCode"_s}, {D::textTemplate, u"textTemplate"_s},
    };
    return table;
}

// ---- Languages ----------------------------------------------------------------------------

QString bcp47Tag(DloLanguage language)
{
    return language == DloLanguage::pt ? u"pt-BR"_s : rawValue(language);
}

QString nativeDisplayName(DloLanguage language)
{
    switch (language) {
    case DloLanguage::en: return u"English"_s;
    case DloLanguage::vi: return u"Tiếng Việt"_s;
    case DloLanguage::zhHans: return u"简体中文"_s;
    case DloLanguage::zhHant: return u"繁體中文"_s;
    case DloLanguage::ja: return u"日本語"_s;
    case DloLanguage::ko: return u"한국어"_s;
    case DloLanguage::th: return u"ไทย"_s;
    case DloLanguage::id: return u"Bahasa Indonesia"_s;
    case DloLanguage::es: return u"Español"_s;
    case DloLanguage::pt: return u"Português"_s;
    case DloLanguage::fr: return u"Français"_s;
    case DloLanguage::de: return u"Deutsch"_s;
    case DloLanguage::ru: return u"Русский"_s;
    case DloLanguage::ar: return u"العربية"_s;
    }
    return {};
}

QString webRouteCode(DloLanguage language)
{
    switch (language) {
    case DloLanguage::zhHans:
    case DloLanguage::zhHant: return u"zh"_s;
    case DloLanguage::ru: return u"en"_s; // no Russian legal pages
    default: return rawValue(language);
    }
}

DloCurrencyCode defaultCurrency(DloLanguage language)
{
    switch (language) {
    case DloLanguage::en: return DloCurrencyCode::usd;
    case DloLanguage::vi: return DloCurrencyCode::vnd;
    case DloLanguage::zhHans: return DloCurrencyCode::cny;
    case DloLanguage::zhHant: return DloCurrencyCode::twd;
    case DloLanguage::ja: return DloCurrencyCode::jpy;
    case DloLanguage::ko: return DloCurrencyCode::krw;
    case DloLanguage::th: return DloCurrencyCode::thb;
    case DloLanguage::id: return DloCurrencyCode::idr;
    case DloLanguage::es:
    case DloLanguage::fr:
    case DloLanguage::de: return DloCurrencyCode::eur;
    case DloLanguage::pt: return DloCurrencyCode::brl;
    case DloLanguage::ru: return DloCurrencyCode::rub;
    case DloLanguage::ar: return DloCurrencyCode::sar;
    }
    return DloCurrencyCode::usd;
}

DloLanguage systemDefaultLanguage(const QStringList &preferredLanguages)
{
    for (const QString &preferred : preferredLanguages) {
        const QString code = preferred.toLower();
        const auto starts = [&code](QLatin1StringView prefix) { return code.startsWith(prefix); };
        if (starts("en"_L1)) return DloLanguage::en;
        if (starts("vi"_L1)) return DloLanguage::vi;
        if (starts("zh"_L1)) {
            const bool traditional = code.contains("hant"_L1) || code.contains("-tw"_L1)
                || code.contains("-hk"_L1) || code.contains("-mo"_L1);
            return traditional ? DloLanguage::zhHant : DloLanguage::zhHans;
        }
        if (starts("ja"_L1)) return DloLanguage::ja;
        if (starts("ko"_L1)) return DloLanguage::ko;
        if (starts("th"_L1)) return DloLanguage::th;
        if (starts("id"_L1) || starts("in"_L1)) return DloLanguage::id;
        if (starts("es"_L1)) return DloLanguage::es;
        if (starts("pt"_L1)) return DloLanguage::pt;
        if (starts("fr"_L1)) return DloLanguage::fr;
        if (starts("de"_L1)) return DloLanguage::de;
        if (starts("ru"_L1)) return DloLanguage::ru;
        if (starts("ar"_L1)) return DloLanguage::ar;
    }
    return DloLanguage::en;
}

DloLanguage systemDefaultLanguage()
{
    return systemDefaultLanguage(DeviceLocale::current().preferredLanguages());
}

// ---- Currencies ---------------------------------------------------------------------------

QString symbol(DloCurrencyCode currency)
{
    switch (currency) {
    case DloCurrencyCode::usd: return u"$"_s;
    case DloCurrencyCode::vnd: return u"đ"_s;
    case DloCurrencyCode::eur: return u"€"_s;
    case DloCurrencyCode::gbp: return u"£"_s;
    case DloCurrencyCode::jpy:
    case DloCurrencyCode::cny: return u"¥"_s;
    case DloCurrencyCode::krw: return u"₩"_s;
    case DloCurrencyCode::twd: return u"NT$"_s;
    case DloCurrencyCode::thb: return u"฿"_s;
    case DloCurrencyCode::idr: return u"Rp"_s;
    case DloCurrencyCode::brl: return u"R$"_s;
    case DloCurrencyCode::rub: return u"₽"_s;
    case DloCurrencyCode::sar: return QStringLiteral(u"\u0631.\u0633");
    case DloCurrencyCode::sgd: return u"S$"_s;
    case DloCurrencyCode::aud: return u"A$"_s;
    }
    return {};
}

QString currencyLabel(DloCurrencyCode currency)
{
    return rawValue(currency) + u" ("_s + symbol(currency) + u')';
}

std::optional<DloCurrencyCode> currencyCode(DloCurrencyPreference preference)
{
    if (preference == DloCurrencyPreference::autoDevice)
        return std::nullopt;
    // Same order after the leading "auto".
    return DloCurrencyCode(int(preference) - 1);
}

DloCurrencyPreference currencyPreference(DloCurrencyCode currency)
{
    return DloCurrencyPreference(int(currency) + 1);
}

QString displayKey(DloCurrencyPreference preference)
{
    return preference == DloCurrencyPreference::autoDevice ? u"settings.currencyAuto"_s : QString();
}

// ---- Camera -------------------------------------------------------------------------------

QString displayKey(DloShootingMode mode)
{
    return u"mode."_s + rawValue(mode);
}

double ratioValue(DloAspectRatio ratio)
{
    switch (ratio) {
    case DloAspectRatio::oneToOne: return 1.0;
    case DloAspectRatio::threeToFour: return 0.75;
    case DloAspectRatio::fourToFive: return 0.8;
    case DloAspectRatio::nineToSixteen: return 0.5625;
    case DloAspectRatio::fourToThree: return 4.0 / 3.0;
    }
    return 1.0;
}

QString displayKey(DloAspectRatio ratio)
{
    switch (ratio) {
    case DloAspectRatio::oneToOne: return u"ratio.shopee"_s;
    case DloAspectRatio::threeToFour: return u"ratio.tiktokshop"_s;
    case DloAspectRatio::fourToFive: return u"ratio.social"_s;
    case DloAspectRatio::nineToSixteen: return u"ratio.reels"_s;
    case DloAspectRatio::fourToThree: return u"ratio.classic"_s;
    }
    return {};
}

QString displayLabel(DloCaptureResolution resolution)
{
    return QString::number(rawValue(resolution)) + u"MP"_s;
}

QString displayKey(DloTimerOption option)
{
    return option == DloTimerOption::off ? u"dropdown.timerOff"_s : u"dropdown.timerSeconds"_s;
}

QString displayKey(FramingGuideType guide)
{
    return u"guide."_s + rawValue(guide);
}

// ---- Grading ------------------------------------------------------------------------------

QString displayKey(DloFilterCategory category)
{
    return u"cat."_s + rawValue(category);
}

QString presetIdPrefix(DloFilterCategory category)
{
    switch (category) {
    case DloFilterCategory::shopCrisp: return u"shop_"_s;
    case DloFilterCategory::dloFood: return u"food_"_s;
    case DloFilterCategory::cafeSkin: return u"cafe_"_s;
    case DloFilterCategory::filmDigicam: return u"film_"_s;
    }
    return {};
}

std::optional<HSLChannel> channelAtIndex(int index)
{
    if (index < 0 || index >= allCases<HSLChannel>().size())
        return std::nullopt;
    return HSLChannel(index);
}

// ---- Stamps, backdrop and navigation ------------------------------------------------------

QString displayKey(ShopWatermarkPosition position)
{
    switch (position) {
    case ShopWatermarkPosition::bottomRight: return u"settings.posBottomRight"_s;
    case ShopWatermarkPosition::bottomLeft: return u"settings.posBottomLeft"_s;
    case ShopWatermarkPosition::topLeft: return u"settings.posTopLeft"_s;
    case ShopWatermarkPosition::topRight: return u"settings.posTopRight"_s;
    case ShopWatermarkPosition::bottomCenter: return u"settings.posBottomCenter"_s;
    }
    return {};
}

QString displayKey(ProductCodeBadgeStyle style)
{
    switch (style) {
    case ProductCodeBadgeStyle::darkGlass: return u"sku.styleDark"_s;
    case ProductCodeBadgeStyle::cleanWhite: return u"sku.styleWhite"_s;
    case ProductCodeBadgeStyle::coralTag: return u"sku.styleCoral"_s;
    }
    return {};
}

QString displayKey(BackdropSourceType source)
{
    switch (source) {
    case BackdropSourceType::pureWhite: return u"backdrop.pureWhite"_s;
    case BackdropSourceType::studioPodium: return u"backdrop.studioPodium"_s;
    case BackdropSourceType::customPhoto: return u"backdrop.yourPhoto"_s;
    case BackdropSourceType::transparentPNG: return u"backdrop.png"_s;
    }
    return {};
}

QString displayKey(FilterDeckSubTab tab)
{
    return u"deck."_s + rawValue(tab);
}

QString displayKey(EditorBottomTab tab)
{
    switch (tab) {
    case EditorBottomTab::autoCrisp: return u"editor.tabAutoCrisp"_s;
    case EditorBottomTab::clean: return u"editor.tabClean"_s;
    case EditorBottomTab::backdrop: return u"editor.tabBackdrop"_s;
    case EditorBottomTab::filters: return u"editor.tabFilters"_s;
    case EditorBottomTab::textArt: return u"editor.tabTextArt"_s;
    case EditorBottomTab::logo: return u"editor.tabLogo"_s;
    }
    return {};
}

QString titleKey(CameraTopDropdown dropdown)
{
    switch (dropdown) {
    case CameraTopDropdown::aspectRatio: return u"dropdown.aspectTitle"_s;
    case CameraTopDropdown::timer: return u"dropdown.timerTitle"_s;
    case CameraTopDropdown::productCode: return u"sku.quickTitle"_s;
    case CameraTopDropdown::textTemplate: return u"tpl.dropdownTitle"_s;
    }
    return {};
}

} // namespace Dlo

bool DloActiveSheet::isCover() const
{
    return kind == DloActiveSheetKind::photoEditor || kind == DloActiveSheetKind::batchStudio;
}

QString DloActiveSheet::identity() const
{
    switch (kind) {
    case DloActiveSheetKind::photoEditor: return u"photoEditor_"_s + Dlo::rawValue(initialTab);
    case DloActiveSheetKind::filtersDeck: return u"filtersDeck"_s;
    case DloActiveSheetKind::framingGuides: return u"framingGuides"_s;
    case DloActiveSheetKind::batchStudio: return u"batchStudio"_s;
    case DloActiveSheetKind::settings: return u"settings"_s;
    case DloActiveSheetKind::qrScannerShare: return u"qrScannerShare"_s;
    case DloActiveSheetKind::templateManager: return u"templateManager"_s;
    }
    return {};
}
