#pragma once

// The closed vocabularies shared across the application. Each enumeration has a raw value (its
// stored and exchanged form), an ordered list of cases and, where screens show it, a display key
// of the text tables. Construction from a raw value is an exact, case-sensitive match.
//
//     Dlo::rawValue(DloAspectRatio::fourToFive)            -> "4:5"
//     Dlo::fromRawValue<DloLanguage>(u"zh-Hans"_s)          -> DloLanguage::zhHans
//     Dlo::allCases<DloShootingMode>()                      -> {product, foodCafe, video}
//     displayKey(DloShootingMode::video)                    -> "mode.video" (found by ADL)

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace Dlo {
Q_NAMESPACE
QML_NAMED_ELEMENT(Dlo)
// QML spells cases with their type (Dlo.EditorBottomTab.filters): several types share case names.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

enum class DloLanguage { en, vi, zhHans, zhHant, ja, ko, th, id, es, pt, fr, de, ru, ar };
Q_ENUM_NS(DloLanguage)

enum class DloCurrencyCode { usd, vnd, eur, gbp, jpy, krw, cny, twd, thb, idr, brl, rub, sar, sgd, aud };
Q_ENUM_NS(DloCurrencyCode)

enum class DloCurrencyPreference {
    autoDevice, usd, vnd, eur, gbp, jpy, krw, cny, twd, thb, idr, brl, rub, sar, sgd, aud
};
Q_ENUM_NS(DloCurrencyPreference)

enum class DloShootingMode { product, foodCafe, video };
Q_ENUM_NS(DloShootingMode)

enum class DloAspectRatio { oneToOne, threeToFour, fourToFive, nineToSixteen, fourToThree };
Q_ENUM_NS(DloAspectRatio)

// Whole-number raw values: the enumerator's value is its raw value.
enum class DloCaptureResolution { mp12 = 12, mp24 = 24, mp48 = 48 };
Q_ENUM_NS(DloCaptureResolution)

enum class DloTimerOption { off = 0, three = 3, five = 5, ten = 10 };
Q_ENUM_NS(DloTimerOption)

enum class FramingGuideType {
    cosmeticBottle, apparelBag45, jewelryMacro2x, flatlay90Lock, foodCafeLFrame, guideOff
};
Q_ENUM_NS(FramingGuideType)

enum class DloFilterCategory { shopCrisp, dloFood, cafeSkin, filmDigicam };
Q_ENUM_NS(DloFilterCategory)

// The enumerator's value is the band index (0 to 7) used by recipe links.
enum class HSLChannel { red, orange, yellow, green, aqua, blue, purple, magenta };
Q_ENUM_NS(HSLChannel)

enum class ShopWatermarkPosition { bottomRight, bottomLeft, topLeft, topRight, bottomCenter };
Q_ENUM_NS(ShopWatermarkPosition)

enum class ProductCodeBadgeStyle { darkGlass, cleanWhite, coralTag };
Q_ENUM_NS(ProductCodeBadgeStyle)

enum class BackdropSourceType { pureWhite, studioPodium, customPhoto, transparentPNG };
Q_ENUM_NS(BackdropSourceType)

enum class FilterDeckSubTab { filters, crispTune, recipesQR };
Q_ENUM_NS(FilterDeckSubTab)

enum class EditorBottomTab { autoCrisp, clean, backdrop, filters, textArt, logo };
Q_ENUM_NS(EditorBottomTab)

enum class CameraTopDropdown { aspectRatio, timer, productCode, textTemplate };
Q_ENUM_NS(CameraTopDropdown)

// The case of DloActiveSheet without its editor tab.
enum class DloActiveSheetKind {
    photoEditor, filtersDeck, framingGuides, batchStudio, settings, qrScannerShare, templateManager
};
Q_ENUM_NS(DloActiveSheetKind)

// ---- Raw values ---------------------------------------------------------------------------

template <typename E, typename R>
struct EnumEntry
{
    E value;
    R raw;
};

// Specialised for every enumeration below: Raw is QString or int; entries() lists the cases in
// their listed order.
template <typename E>
struct EnumTable;

#define DLO_ENUM_TABLE(E, R)                                \
    template <>                                             \
    struct EnumTable<E>                                     \
    {                                                       \
        using Raw = R;                                      \
        static const QList<EnumEntry<E, R>> &entries();     \
    };
DLO_ENUM_TABLE(DloLanguage, QString)
DLO_ENUM_TABLE(DloCurrencyCode, QString)
DLO_ENUM_TABLE(DloCurrencyPreference, QString)
DLO_ENUM_TABLE(DloShootingMode, QString)
DLO_ENUM_TABLE(DloAspectRatio, QString)
DLO_ENUM_TABLE(DloCaptureResolution, int)
DLO_ENUM_TABLE(DloTimerOption, int)
DLO_ENUM_TABLE(FramingGuideType, QString)
DLO_ENUM_TABLE(DloFilterCategory, QString)
DLO_ENUM_TABLE(HSLChannel, QString)
DLO_ENUM_TABLE(ShopWatermarkPosition, QString)
DLO_ENUM_TABLE(ProductCodeBadgeStyle, QString)
DLO_ENUM_TABLE(BackdropSourceType, QString)
DLO_ENUM_TABLE(FilterDeckSubTab, QString)
DLO_ENUM_TABLE(EditorBottomTab, QString)
DLO_ENUM_TABLE(CameraTopDropdown, QString)
#undef DLO_ENUM_TABLE

template <typename E>
using RawOf = typename EnumTable<E>::Raw;

template <typename E>
RawOf<E> rawValue(E value)
{
    for (const auto &entry : EnumTable<E>::entries())
        if (entry.value == value)
            return entry.raw;
    return {};
}

// Exact match of the whole raw value, letter case included.
template <typename E>
std::optional<E> fromRawValue(const RawOf<E> &raw)
{
    for (const auto &entry : EnumTable<E>::entries())
        if (entry.raw == raw)
            return entry.value;
    return std::nullopt;
}

template <typename E>
const QList<E> &allCases()
{
    static const QList<E> cases = [] {
        QList<E> list;
        for (const auto &entry : EnumTable<E>::entries())
            list.append(entry.value);
        return list;
    }();
    return cases;
}

// Hashing follows equality of cases (Qt 6.4 has no qHash for enumerations); found by argument lookup.
template <typename E>
    requires std::is_enum_v<E>
constexpr size_t qHash(E value, size_t seed = 0) noexcept
{
    return ::qHash(std::underlying_type_t<E>(value), seed);
}

// ---- Per-case data ------------------------------------------------------------------------

// Language tag of drawn text; the raw value except "pt-BR" for Portuguese.
QString bcp47Tag(DloLanguage language);
// The language's own name, shown untranslated.
QString nativeDisplayName(DloLanguage language);
// Language segment of the legal-page links.
QString webRouteCode(DloLanguage language);
DloCurrencyCode defaultCurrency(DloLanguage language);

// The first preferred language code (most preferred first) with a known prefix decides;
// `en` when none has one.
DloLanguage systemDefaultLanguage(const QStringList &preferredLanguages);
// The same over DeviceLocale::current().preferredLanguages().
DloLanguage systemDefaultLanguage();

QString symbol(DloCurrencyCode currency);
// "USD ($)": how a currency choice is shown.
QString currencyLabel(DloCurrencyCode currency);
// No value for autoDevice.
std::optional<DloCurrencyCode> currencyCode(DloCurrencyPreference preference);
DloCurrencyPreference currencyPreference(DloCurrencyCode currency);
// "settings.currencyAuto" for autoDevice; other cases are shown with currencyLabel().
QString displayKey(DloCurrencyPreference preference);

QString displayKey(DloShootingMode mode);

// Width divided by height.
double ratioValue(DloAspectRatio ratio);
QString displayKey(DloAspectRatio ratio);

// "24MP"; not localised.
QString displayLabel(DloCaptureResolution resolution);

// "dropdown.timerOff" for off, else "dropdown.timerSeconds" (formatted with the seconds).
QString displayKey(DloTimerOption option);
inline int seconds(DloTimerOption option) { return int(option); }

QString displayKey(FramingGuideType guide);

QString displayKey(DloFilterCategory category);
// "shop_", "food_", "cafe_", "film_".
QString presetIdPrefix(DloFilterCategory category);

inline int bandIndex(HSLChannel channel) { return int(channel); }
std::optional<HSLChannel> channelAtIndex(int index);

QString displayKey(ShopWatermarkPosition position);
QString displayKey(ProductCodeBadgeStyle style);
QString displayKey(BackdropSourceType source);
QString displayKey(FilterDeckSubTab tab);
QString displayKey(EditorBottomTab tab);
QString titleKey(CameraTopDropdown dropdown);

} // namespace Dlo

using Dlo::BackdropSourceType;
using Dlo::CameraTopDropdown;
using Dlo::DloActiveSheetKind;
using Dlo::DloAspectRatio;
using Dlo::DloCaptureResolution;
using Dlo::DloCurrencyCode;
using Dlo::DloCurrencyPreference;
using Dlo::DloFilterCategory;
using Dlo::DloLanguage;
using Dlo::DloShootingMode;
using Dlo::DloTimerOption;
using Dlo::EditorBottomTab;
using Dlo::FilterDeckSubTab;
using Dlo::FramingGuideType;
using Dlo::HSLChannel;
using Dlo::ProductCodeBadgeStyle;
using Dlo::ShopWatermarkPosition;

// The one modal screen that is up; the store holds it as an optional (absent: no modal).
struct DloActiveSheet
{
    DloActiveSheetKind kind = DloActiveSheetKind::filtersDeck;
    // Meaningful for photoEditor only.
    EditorBottomTab initialTab = EditorBottomTab::autoCrisp;

    static DloActiveSheet photoEditor(EditorBottomTab initialTab) { return {DloActiveSheetKind::photoEditor, initialTab}; }
    static DloActiveSheet filtersDeck() { return {DloActiveSheetKind::filtersDeck}; }
    static DloActiveSheet framingGuides() { return {DloActiveSheetKind::framingGuides}; }
    static DloActiveSheet batchStudio() { return {DloActiveSheetKind::batchStudio}; }
    static DloActiveSheet settings() { return {DloActiveSheetKind::settings}; }
    static DloActiveSheet qrScannerShare() { return {DloActiveSheetKind::qrScannerShare}; }
    static DloActiveSheet templateManager() { return {DloActiveSheetKind::templateManager}; }

    // Full-screen covers (editor, batch studio); every other case is a sheet.
    bool isCover() const;
    // "photoEditor_textArt", "filtersDeck", …: what the presentation keys its modal on.
    QString identity() const;

    friend bool operator==(const DloActiveSheet &a, const DloActiveSheet &b)
    {
        return a.kind == b.kind
            && (a.kind != DloActiveSheetKind::photoEditor || a.initialTab == b.initialTab);
    }
};
