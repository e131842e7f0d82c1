#include "RudiruTest.h"
#include "tst_enums.h"

#include "models/DloEnums.h"
#include "models/JsonCoding.h"
#include "platform/DeviceLocale.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

template <typename E>
QString joinedRawValues()
{
    QStringList raws;
    for (E e : Dlo::allCases<E>()) {
        if constexpr (std::is_same_v<Dlo::RawOf<E>, QString>)
            raws << Dlo::rawValue(e);
        else
            raws << QString::number(Dlo::rawValue(e));
    }
    return raws.join(u',');
}

template <typename E>
bool everyCaseRoundTrips()
{
    QSet<Dlo::RawOf<E>> seen;
    for (E e : Dlo::allCases<E>()) {
        const auto raw = Dlo::rawValue(e);
        if (seen.contains(raw) || Dlo::fromRawValue<E>(raw) != e)
            return false;
        seen.insert(raw);
    }
    return true;
}

} // namespace

void EnumsTest::systemDefaultLanguage_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<DloLanguage>("expected");

    QTest::newRow("first match wins, not first English") << QStringList{u"de-CH"_s, u"en-US"_s} << DloLanguage::de;
    QTest::newRow("unknown codes skipped") << QStringList{u"xx"_s, u"sv-SE"_s, u"pt-PT"_s} << DloLanguage::pt;
    QTest::newRow("zh-Hant-TW") << QStringList{u"zh-Hant-TW"_s} << DloLanguage::zhHant;
    QTest::newRow("zh-TW") << QStringList{u"zh-TW"_s} << DloLanguage::zhHant;
    QTest::newRow("zh-HK") << QStringList{u"zh-HK"_s} << DloLanguage::zhHant;
    QTest::newRow("zh-MO") << QStringList{u"zh-MO"_s} << DloLanguage::zhHant;
    QTest::newRow("zh-Hans-CN") << QStringList{u"zh-Hans-CN"_s} << DloLanguage::zhHans;
    QTest::newRow("zh") << QStringList{u"zh"_s} << DloLanguage::zhHans;
    QTest::newRow("zh-Hans-HK contains -hk") << QStringList{u"zh-Hans-HK"_s} << DloLanguage::zhHant;
    QTest::newRow("legacy Indonesian code") << QStringList{u"in-ID"_s} << DloLanguage::id;
    QTest::newRow("upper case") << QStringList{u"EN-gb"_s} << DloLanguage::en;
    QTest::newRow("empty list") << QStringList{} << DloLanguage::en;
    QTest::newRow("nothing known") << QStringList{u"sv"_s, u"nl-NL"_s} << DloLanguage::en;
    QTest::newRow("Arabic after unknown") << QStringList{u"he"_s, u"ar-SA"_s} << DloLanguage::ar;
    QTest::newRow("Vietnamese") << QStringList{u"vi-VN"_s, u"en"_s} << DloLanguage::vi;
}

void EnumsTest::systemDefaultLanguage()
{
    QFETCH(QStringList, preferred);
    QFETCH(DloLanguage, expected);
    QCOMPARE(Dlo::systemDefaultLanguage(preferred), expected);
}

void EnumsTest::systemDefaultLanguageReadsTheDevice()
{
    const FakeDeviceLocale device({u"xx"_s, u"sv-SE"_s, u"pt-PT"_s}, u"EUR"_s);
    DeviceLocale::setCurrent(&device);
    const DloLanguage language = Dlo::systemDefaultLanguage();
    DeviceLocale::setCurrent(nullptr);
    QCOMPARE(language, DloLanguage::pt);
    // European Portuguese on the device still draws text tagged as Brazilian.
    QCOMPARE(Dlo::bcp47Tag(language), u"pt-BR"_s);
}

void EnumsTest::casesInListedOrder_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("DloLanguage") << joinedRawValues<DloLanguage>()
                                 << u"en,vi,zh-Hans,zh-Hant,ja,ko,th,id,es,pt,fr,de,ru,ar"_s;
    QTest::newRow("DloCurrencyCode") << joinedRawValues<DloCurrencyCode>()
                                     << u"USD,VND,EUR,GBP,JPY,KRW,CNY,TWD,THB,IDR,BRL,RUB,SAR,SGD,AUD"_s;
    QTest::newRow("DloCurrencyPreference") << joinedRawValues<DloCurrencyPreference>()
                                           << u"auto,USD,VND,EUR,GBP,JPY,KRW,CNY,TWD,THB,IDR,BRL,RUB,SAR,SGD,AUD"_s;
    QTest::newRow("DloShootingMode") << joinedRawValues<DloShootingMode>() << u"product,foodCafe,video"_s;
    QTest::newRow("DloAspectRatio") << joinedRawValues<DloAspectRatio>() << u"1:1,3:4,4:5,9:16,4:3"_s;
    QTest::newRow("DloCaptureResolution") << joinedRawValues<DloCaptureResolution>() << u"12,24,48"_s;
    QTest::newRow("DloTimerOption") << joinedRawValues<DloTimerOption>() << u"0,3,5,10"_s;
    QTest::newRow("FramingGuideType") << joinedRawValues<FramingGuideType>()
                                      << u"cosmeticBottle,apparelBag45,jewelryMacro2x,flatlay90Lock,foodCafeLFrame,guideOff"_s;
    QTest::newRow("DloFilterCategory") << joinedRawValues<DloFilterCategory>()
                                       << u"shopCrisp,dloFood,cafeSkin,filmDigicam"_s;
    QTest::newRow("HSLChannel") << joinedRawValues<HSLChannel>()
                                << u"red,orange,yellow,green,aqua,blue,purple,magenta"_s;
    QTest::newRow("ShopWatermarkPosition") << joinedRawValues<ShopWatermarkPosition>()
                                           << u"bottomRight,bottomLeft,topLeft,topRight,bottomCenter"_s;
    QTest::newRow("ProductCodeBadgeStyle") << joinedRawValues<ProductCodeBadgeStyle>()
                                           << u"darkGlass,cleanWhite,coralTag"_s;
    QTest::newRow("BackdropSourceType") << joinedRawValues<BackdropSourceType>()
                                        << u"pureWhite,studioPodium,customPhoto,transparentPNG"_s;
    QTest::newRow("FilterDeckSubTab") << joinedRawValues<FilterDeckSubTab>() << u"filters,crispTune,recipesQR"_s;
    QTest::newRow("EditorBottomTab") << joinedRawValues<EditorBottomTab>()
                                     << u"autoCrisp,clean,backdrop,filters,textArt,logo"_s;
    QTest::newRow("CameraTopDropdown") << joinedRawValues<CameraTopDropdown>()
                                       << u"aspectRatio,timer,productCode,textTemplate"_s;
}

void EnumsTest::casesInListedOrder()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void EnumsTest::rawValuesRoundTrip()
{
    QVERIFY(everyCaseRoundTrips<DloLanguage>());
    QVERIFY(everyCaseRoundTrips<DloCurrencyCode>());
    QVERIFY(everyCaseRoundTrips<DloCurrencyPreference>());
    QVERIFY(everyCaseRoundTrips<DloShootingMode>());
    QVERIFY(everyCaseRoundTrips<DloAspectRatio>());
    QVERIFY(everyCaseRoundTrips<DloCaptureResolution>());
    QVERIFY(everyCaseRoundTrips<DloTimerOption>());
    QVERIFY(everyCaseRoundTrips<FramingGuideType>());
    QVERIFY(everyCaseRoundTrips<DloFilterCategory>());
    QVERIFY(everyCaseRoundTrips<HSLChannel>());
    QVERIFY(everyCaseRoundTrips<ShopWatermarkPosition>());
    QVERIFY(everyCaseRoundTrips<ProductCodeBadgeStyle>());
    QVERIFY(everyCaseRoundTrips<BackdropSourceType>());
    QVERIFY(everyCaseRoundTrips<FilterDeckSubTab>());
    QVERIFY(everyCaseRoundTrips<EditorBottomTab>());
    QVERIFY(everyCaseRoundTrips<CameraTopDropdown>());
    // The band index is the position in the list.
    for (int i = 0; i < 8; ++i)
        QCOMPARE(Dlo::allCases<HSLChannel>().at(i), Dlo::channelAtIndex(i).value());
    QVERIFY(!Dlo::channelAtIndex(8));
    QVERIFY(!Dlo::channelAtIndex(-1));

    // Cases work as set members and hash keys.
    const QSet<CameraTopDropdown> open{CameraTopDropdown::timer, CameraTopDropdown::timer};
    QCOMPARE(open.size(), 1);
    QVERIFY(qHash(HSLChannel::red) != qHash(HSLChannel::blue));
}

void EnumsTest::rawValueMatchIsExact()
{
    QVERIFY(!Dlo::fromRawValue<DloLanguage>(u"zh-hans"_s));
    QVERIFY(!Dlo::fromRawValue<DloLanguage>(u"pt-BR"_s)); // the tag, not the raw value
    QVERIFY(!Dlo::fromRawValue<DloLanguage>(u" en"_s));
    QCOMPARE(Dlo::fromRawValue<DloCurrencyPreference>(u"auto"_s), DloCurrencyPreference::autoDevice);
    QVERIFY(!Dlo::fromRawValue<DloCurrencyPreference>(u"AUTO"_s));
    QVERIFY(!Dlo::fromRawValue<DloCurrencyPreference>(u"usd"_s));
    QCOMPARE(Dlo::fromRawValue<DloCurrencyPreference>(u"USD"_s), DloCurrencyPreference::usd);
    QVERIFY(!Dlo::fromRawValue<DloTimerOption>(4));
    QCOMPARE(Dlo::fromRawValue<DloTimerOption>(0), DloTimerOption::off);
    QVERIFY(!Dlo::fromRawValue<DloCaptureResolution>(0));
}

void EnumsTest::perCaseTables()
{
    QCOMPARE(Dlo::webRouteCode(DloLanguage::ru), u"en"_s);
    QCOMPARE(Dlo::webRouteCode(DloLanguage::zhHant), u"zh"_s);
    QCOMPARE(Dlo::webRouteCode(DloLanguage::pt), u"pt"_s);
    QCOMPARE(Dlo::bcp47Tag(DloLanguage::zhHans), u"zh-Hans"_s);
    QCOMPARE(Dlo::defaultCurrency(DloLanguage::es), DloCurrencyCode::eur);
    QCOMPARE(Dlo::defaultCurrency(DloLanguage::ar), DloCurrencyCode::sar);
    QCOMPARE(Dlo::nativeDisplayName(DloLanguage::vi), u"Tiếng Việt"_s);

    QCOMPARE(Dlo::symbol(DloCurrencyCode::jpy), Dlo::symbol(DloCurrencyCode::cny));
    QCOMPARE(Dlo::symbol(DloCurrencyCode::sar).toUtf8(), QByteArray("\xd8\xb1.\xd8\xb3"));
    QCOMPARE(Dlo::currencyLabel(DloCurrencyCode::usd), u"USD ($)"_s);
    // Every currency choice but "auto" names the currency with the same raw value.
    for (DloCurrencyPreference p : Dlo::allCases<DloCurrencyPreference>()) {
        const auto code = Dlo::currencyCode(p);
        QCOMPARE(code.has_value(), p != DloCurrencyPreference::autoDevice);
        if (code) {
            QCOMPARE(Dlo::rawValue(*code), Dlo::rawValue(p));
            QCOMPARE(Dlo::currencyPreference(*code), p);
        }
    }

    QCOMPARE(Dlo::ratioValue(DloAspectRatio::fourToThree), 4.0 / 3.0);
    QCOMPARE(Dlo::ratioValue(DloAspectRatio::nineToSixteen), 0.5625);
    QCOMPARE(Dlo::displayKey(DloAspectRatio::threeToFour), u"ratio.tiktokshop"_s);
    QCOMPARE(Dlo::displayLabel(DloCaptureResolution::mp24), u"24MP"_s);
    QCOMPARE(Dlo::displayKey(DloTimerOption::off), u"dropdown.timerOff"_s);
    QCOMPARE(Dlo::displayKey(DloTimerOption::ten), u"dropdown.timerSeconds"_s);
    QCOMPARE(Dlo::displayKey(FramingGuideType::flatlay90Lock), u"guide.flatlay90Lock"_s);
    QCOMPARE(Dlo::displayKey(DloShootingMode::foodCafe), u"mode.foodCafe"_s);
    QCOMPARE(Dlo::displayKey(BackdropSourceType::customPhoto), u"backdrop.yourPhoto"_s);
    QCOMPARE(Dlo::displayKey(EditorBottomTab::textArt), u"editor.tabTextArt"_s);
    QCOMPARE(Dlo::displayKey(FilterDeckSubTab::recipesQR), u"deck.recipesQR"_s);
    QCOMPARE(Dlo::displayKey(DloCurrencyPreference::autoDevice), u"settings.currencyAuto"_s);
    QCOMPARE(Dlo::presetIdPrefix(DloFilterCategory::cafeSkin), u"cafe_"_s);
    QCOMPARE(Dlo::titleKey(CameraTopDropdown::productCode), u"sku.quickTitle"_s);
}

void EnumsTest::enumerationsInJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("resolution as number") << QByteArray(R"({"r":24,"t":3,"l":"zh-Hant"})") << true;
    QTest::newRow("resolution as text") << QByteArray(R"({"r":"24","t":3,"l":"en"})") << false;
    QTest::newRow("unknown resolution") << QByteArray(R"({"r":36,"t":3,"l":"en"})") << false;
    QTest::newRow("fractional resolution") << QByteArray(R"({"r":24.5,"t":3,"l":"en"})") << false;
    QTest::newRow("unknown timer") << QByteArray(R"({"r":24,"t":4,"l":"en"})") << false;
    QTest::newRow("language tag, not raw") << QByteArray(R"({"r":24,"t":3,"l":"pt-BR"})") << false;
    QTest::newRow("language as number") << QByteArray(R"({"r":24,"t":3,"l":1})") << false;
}

void EnumsTest::enumerationsInJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    JsonCoding::JsonReader r(QJsonDocument::fromJson(json).object());
    r.requireEnum<DloCaptureResolution>(u"r"_s);
    r.requireEnum<DloTimerOption>(u"t"_s);
    r.requireEnum<DloLanguage>(u"l"_s);
    QCOMPARE(r.ok(), decodes);

    const QJsonObject written = JsonCoding::JsonWriter()
                                    .set(u"r"_s, DloCaptureResolution::mp24)
                                    .set(u"l"_s, DloLanguage::zhHant)
                                    .object();
    QCOMPARE(QJsonDocument(written).toJson(QJsonDocument::Compact), QByteArray(R"({"l":"zh-Hant","r":24})"));
}

void EnumsTest::activeSheetIdentityAndEquality()
{
    const auto filters = DloActiveSheet::photoEditor(EditorBottomTab::filters);
    QVERIFY(filters != DloActiveSheet::photoEditor(EditorBottomTab::textArt));
    QVERIFY(filters == DloActiveSheet::photoEditor(EditorBottomTab::filters));
    QCOMPARE(filters.identity(), u"photoEditor_filters"_s);
    QVERIFY(filters.isCover());
    QVERIFY(DloActiveSheet::batchStudio().isCover());
    QVERIFY(!DloActiveSheet::settings().isCover());
    QCOMPARE(DloActiveSheet::qrScannerShare().identity(), u"qrScannerShare"_s);
    QVERIFY(DloActiveSheet::settings() != DloActiveSheet::templateManager());
    // The tab is ignored by cases that do not carry one.
    DloActiveSheet deck = DloActiveSheet::filtersDeck();
    deck.initialTab = EditorBottomTab::logo;
    QVERIFY(deck == DloActiveSheet::filtersDeck());
}

void EnumsTest::enumsReachQml()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Rudiru
        Item {
            property int tab: Dlo.EditorBottomTab.textArt
            property int timer: Dlo.DloTimerOption.ten
        })", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("tab").toInt(), int(EditorBottomTab::textArt));
    QCOMPARE(object->property("timer").toInt(), 10);
}

RUDIRU_TEST(EnumsTest);
