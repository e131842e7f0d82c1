#include "RudiruTest.h"
#include "tst_records.h"

#include "localization/DloLocaleFormatter.h"
#include "models/AssignedProductCode.h"
#include "models/BackdropCompositeConfig.h"
#include "models/CatalogMediaItem.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"
#include "models/StudioBackdropPreset.h"
#include "platform/DeviceLocale.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Writes and reads back through JSON text.
template <typename T>
std::optional<T> throughText(const T &value)
{
    return T::fromJson(QJsonDocument::fromJson(QJsonDocument(value.toJson()).toJson()).object());
}

// Installs a device language list for the life of the object.
class DeviceLanguages
{
public:
    explicit DeviceLanguages(QStringList languages) : m_locale(std::move(languages), u"USD"_s)
    {
        DeviceLocale::setCurrent(&m_locale);
    }
    ~DeviceLanguages() { DeviceLocale::setCurrent(nullptr); }

private:
    FakeDeviceLocale m_locale;
};

} // namespace

void RecordsTest::tolerantDefaultsFromEmptyObject()
{
    const auto backdrop = BackdropCompositeConfig::fromJson(QJsonObject());
    QVERIFY(backdrop);
    QCOMPARE(backdrop->sourceType, BackdropSourceType::studioPodium);
    QCOMPARE(backdrop->presetId, u"studio_marble_podium"_s);
    QCOMPARE(backdrop->contactShadow, 74.0);
    QCOMPARE(backdrop->lightMatch, 86.0);
    QCOMPARE(backdrop->mirrorReflection, 30.0);
    QCOMPARE(backdrop->subjectScale, 1.0);
    QCOMPARE(backdrop->subjectOffsetX, 0.0);
    QCOMPARE(backdrop->subjectOffsetY, 0.0);
    QVERIFY(backdrop->snapToCenter);
    QCOMPARE(backdrop->edgeShrink, 1.0);
    QCOMPARE(backdrop->edgeFeather, 0.8);

    const auto watermark = ShopWatermarkConfig::fromJson(QJsonObject());
    QVERIFY(watermark);
    QVERIFY(watermark->enabled);
    QCOMPARE(watermark->shopName, u"RURERA VUDIDI"_s);
    QCOMPARE(watermark->position, ShopWatermarkPosition::bottomRight);
    QCOMPARE(watermark->opacity, 35.0);
    QVERIFY(!watermark->useCustomLogoImage);
    QVERIFY(!watermark->customLogoPNGData);

    const DeviceLanguages device({u"en-US"_s});
    const auto code = ProductCodeConfig::fromJson(QJsonObject());
    QVERIFY(code);
    QVERIFY(!code->defaultAutoEnabled);
    QCOMPARE(code->codeTemplate, DloLocaleFormatter::defaultSKUTemplate(DloLanguage::en));
    QCOMPARE(code->nextSequence, 1);
    QCOMPARE(code->position, ShopWatermarkPosition::bottomLeft);
    QCOMPARE(code->badgeStyle, ProductCodeBadgeStyle::darkGlass);
    QCOMPARE(code->sizeScale, 100.0);
    QCOMPARE(*code, ProductCodeConfig());

    // Values that a screen would never set still decode unchanged.
    const auto odd = ShopWatermarkConfig::fromJson(parse(R"({"shopName":"","opacity":250})"));
    QVERIFY(odd);
    QCOMPARE(odd->shopName, QString());
    QCOMPARE(odd->opacity, 250.0);
}

void RecordsTest::productCodeTemplateFollowsTheDevice()
{
    const QString vietnamese = DloLocaleFormatter::defaultSKUTemplate(DloLanguage::vi);
    QVERIFY(vietnamese != DloLocaleFormatter::defaultSKUTemplate(DloLanguage::en));
    const DeviceLanguages device({u"vi-VN"_s, u"en-US"_s});
    QCOMPARE(ProductCodeConfig::fromJson(parse(R"({"nextSequence":7})"))->codeTemplate, vietnamese);
    QCOMPARE(ProductCodeConfig::fromJson(parse(R"({"template":null})"))->codeTemplate, vietnamese);
    QCOMPARE(ProductCodeConfig().codeTemplate, vietnamese);
    // A stored template is kept whatever the device says.
    QCOMPARE(ProductCodeConfig::fromJson(parse(R"({"template":"SKU: <xxxx>"})"))->codeTemplate,
             u"SKU: <xxxx>"_s);
}

void RecordsTest::nextSequenceFloor_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("zero") << QByteArray(R"({"nextSequence":0})") << qint64(1);
    QTest::newRow("negative") << QByteArray(R"({"nextSequence":-5})") << qint64(1);
    QTest::newRow("one") << QByteArray(R"({"nextSequence":1})") << qint64(1);
    QTest::newRow("forty-two") << QByteArray(R"({"nextSequence":42})") << qint64(42);
    QTest::newRow("large") << QByteArray(R"({"nextSequence":9007199254740993})") << qint64(9007199254740993);
}

void RecordsTest::nextSequenceFloor()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    const auto config = ProductCodeConfig::fromJson(parse(json));
    QVERIFY(config);
    QCOMPARE(config->nextSequence, expected);
}

void RecordsTest::tolerantDecodingFailures_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("unknown source") << u"backdrop"_s << QByteArray(R"({"sourceType":"marble"})") << u"sourceType"_s;
    QTest::newRow("source in wrong case") << u"backdrop"_s << QByteArray(R"({"sourceType":"PureWhite"})") << u"sourceType"_s;
    QTest::newRow("preset id as number") << u"backdrop"_s << QByteArray(R"({"presetId":3})") << u"presetId"_s;
    QTest::newRow("snap as text") << u"backdrop"_s << QByteArray(R"({"snapToCenter":"true"})") << u"snapToCenter"_s;
    QTest::newRow("scale as text") << u"backdrop"_s << QByteArray(R"({"subjectScale":"1.2"})") << u"subjectScale"_s;
    QTest::newRow("backdrop not an object") << u"backdrop"_s << QByteArray(R"([])") << u"object"_s;
    QTest::newRow("unknown position") << u"watermark"_s << QByteArray(R"({"position":"center"})") << u"position"_s;
    QTest::newRow("enabled as number") << u"watermark"_s << QByteArray(R"({"enabled":1})") << u"enabled"_s;
    QTest::newRow("logo not Base64") << u"watermark"_s << QByteArray(R"({"customLogoPNGData":"%%%"})") << u"customLogoPNGData"_s;
    QTest::newRow("logo as number") << u"watermark"_s << QByteArray(R"({"customLogoPNGData":12})") << u"customLogoPNGData"_s;
    QTest::newRow("fractional sequence") << u"code"_s << QByteArray(R"({"nextSequence":2.5})") << u"nextSequence"_s;
    QTest::newRow("sequence as text") << u"code"_s << QByteArray(R"({"nextSequence":"3"})") << u"nextSequence"_s;
    QTest::newRow("template as number") << u"code"_s << QByteArray(R"({"template":12})") << u"template"_s;
    QTest::newRow("unknown badge style") << u"code"_s << QByteArray(R"({"badgeStyle":"gold"})") << u"badgeStyle"_s;
}

void RecordsTest::tolerantDecodingFailures()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QString, errorPart);
    const QJsonValue value = QJsonDocument::fromJson(json).isArray()
        ? QJsonValue(QJsonDocument::fromJson(json).array())
        : QJsonValue(parse(json));
    QString error;
    bool decoded = true;
    if (type == u"backdrop"_s)
        decoded = BackdropCompositeConfig::fromJson(value, &error).has_value();
    else if (type == u"watermark"_s)
        decoded = ShopWatermarkConfig::fromJson(value, &error).has_value();
    else
        decoded = ProductCodeConfig::fromJson(value, &error).has_value();
    QVERIFY(!decoded);
    QVERIFY2(error.contains(errorPart), qPrintable(error));
}

void RecordsTest::nullTakesTheDefault()
{
    const auto backdrop = BackdropCompositeConfig::fromJson(
        parse(R"({"edgeFeather":null,"presetId":"studio_no_such_backdrop","futureKey":[1,2]})"));
    QVERIFY(backdrop);
    QCOMPARE(backdrop->edgeFeather, 0.8);
    QCOMPARE(backdrop->presetId, u"studio_no_such_backdrop"_s); // the lookup falls back, not the decoder
}

void RecordsTest::roundTrips()
{
    BackdropCompositeConfig backdrop;
    backdrop.sourceType = BackdropSourceType::transparentPNG;
    backdrop.subjectOffsetX = -0.2;
    backdrop.subjectScale = 1.3;
    backdrop.snapToCenter = false;
    backdrop.edgeShrink = -0.5;
    QCOMPARE(throughText(backdrop), backdrop);

    ShopWatermarkConfig watermark;
    watermark.enabled = false;
    watermark.shopName = u"Tiệm Bánh Cô Ba"_s;
    watermark.position = ShopWatermarkPosition::bottomCenter;
    watermark.opacity = 62.5;
    QCOMPARE(throughText(watermark), watermark);

    ProductCodeConfig code;
    code.defaultAutoEnabled = true;
    code.codeTemplate = u"MÃ-<xxxx>"_s;
    code.nextSequence = 1042;
    code.position = ShopWatermarkPosition::topRight;
    code.badgeStyle = ProductCodeBadgeStyle::coralTag;
    code.sizeScale = 140;
    QCOMPARE(throughText(code), code);
    QCOMPARE(code.toJson().value(u"template"_s).toString(), u"MÃ-<xxxx>"_s);

    const StudioBackdropPreset preset{u"studio_marble_podium"_s, u"bg.marble"_s, u"#F4F1EC"_s,
                                      u"#D9D3C7"_s, u"podium"_s, -150};
    QCOMPARE(throughText(preset), preset);
    const AssignedProductCode assigned{u"SKU: 0042"_s, u"0042"_s};
    QCOMPARE(throughText(assigned), assigned);
}

void RecordsTest::logoBytes()
{
    ShopWatermarkConfig watermark;
    QVERIFY(!watermark.toJson().contains(u"customLogoPNGData"_s));

    const QByteArray png("\x89PNG\r\n\x1a\n\0\xff binary", 18);
    watermark.useCustomLogoImage = true;
    watermark.customLogoPNGData = png;
    const QJsonObject json = watermark.toJson();
    QCOMPARE(json.value(u"customLogoPNGData"_s).toString(), QString::fromLatin1(png.toBase64()));
    const auto decoded = throughText(watermark);
    QVERIFY(decoded);
    QCOMPARE(decoded->customLogoPNGData, std::optional<QByteArray>(png));

    // Present but empty is not the same as absent.
    watermark.customLogoPNGData = QByteArray();
    QVERIFY(watermark.toJson().contains(u"customLogoPNGData"_s));
    QCOMPARE(throughText(watermark)->customLogoPNGData, std::optional<QByteArray>(QByteArray()));
}

void RecordsTest::strictRecords_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    const QByteArray preset = R"({"id":"studio_linen_soft","nameKey":"bg.linen","primaryHex":"#EEE8DD",
        "secondaryHex":"#CFC6B5","styleKind":"linen","warmthKelvinOffset":200)";
    QTest::newRow("preset complete") << u"preset"_s << preset + "}" << true;
    QTest::newRow("preset unknown key ignored") << u"preset"_s << preset + R"(,"extra":1})" << true;
    QTest::newRow("preset missing warmth")
        << u"preset"_s << QByteArray(R"({"id":"a","nameKey":"b","primaryHex":"#000000","secondaryHex":"#000000","styleKind":"x"})")
        << false;
    QTest::newRow("preset warmth null")
        << u"preset"_s << QByteArray(R"({"id":"a","nameKey":"b","primaryHex":"#000000","secondaryHex":"#000000","styleKind":"x","warmthKelvinOffset":null})")
        << false;
    QTest::newRow("code complete") << u"code"_s << QByteArray(R"({"display":"SKU-0001","rawCode":"0001"})") << true;
    QTest::newRow("code raw as number") << u"code"_s << QByteArray(R"({"display":"SKU-0001","rawCode":1})") << false;
    QTest::newRow("code missing display") << u"code"_s << QByteArray(R"({"rawCode":"0001"})") << false;
}

void RecordsTest::strictRecords()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(json, &parseError).object();
    QCOMPARE(parseError.error, QJsonParseError::NoError);
    const bool decoded = type == u"preset"_s ? StudioBackdropPreset::fromJson(object).has_value()
                                            : AssignedProductCode::fromJson(object).has_value();
    QCOMPARE(decoded, decodes);
}

void RecordsTest::catalogItemEqualityAndHashing()
{
    CatalogMediaItem a;
    a.id = u"capture-1"_s;
    a.title = u"Lipstick"_s;
    a.customImageData = QByteArray("jpeg");
    a.productCodeRaw = u"0007"_s;
    CatalogMediaItem b = a;
    QCOMPARE(a, b);
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<CatalogMediaItem>()(a), std::hash<CatalogMediaItem>()(b));

    b.isSelected = true;
    QVERIFY(a != b); // same id, different selection
    b = a;
    b.durationText = QString(); // present but empty differs from absent
    QVERIFY(a != b);

    QSet<CatalogMediaItem> set{a, a, b};
    QCOMPARE(set.size(), 2);
    QSet<AssignedProductCode> codes{{u"SKU 1"_s, u"1"_s}, {u"SKU 1"_s, u"1"_s}};
    QCOMPARE(codes.size(), 1);
}

RUDIRU_TEST(RecordsTest);
