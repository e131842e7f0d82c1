#include "RudiruTest.h"
#include "tst_recipe.h"

#include "models/DloFilterPreset.h"
#include "models/DloRecipe.h"
#include "models/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

DloRecipe tunedRecipe()
{
    DloRecipe r = DloRecipe::defaultFoodRecipe();
    r.id = u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s;
    r.name = u"Bánh mì ☕"_s;
    r.hsl.insert(HSLChannel::red, {4, -10, 0});
    r.hsl.insert(HSLChannel::magenta, {-30.25, 50, 39.5});
    r.createdAt = QDateTime::fromMSecsSinceEpoch(1766707200123, Qt::UTC);
    return r;
}

DloFilterPreset samplePreset()
{
    DloFilterPreset p;
    p.id = u"film_portra_soft"_s;
    p.name = u"Portra Soft"_s;
    p.category = DloFilterCategory::filmDigicam;
    p.rGain = 1.03;
    p.gGain = 0.99;
    p.bGain = 0.94;
    p.warmthBias = 6;
    p.tintBias = -2;
    p.shadowLift = 0.05;
    p.highlightSoftness = 0.3;
    p.saturation = 0.92;
    p.contrast = 0.12;
    p.microClarity = 0.4;
    p.trueColorWeight = 0.2;
    p.sampleAssetName = u"sample_cafe"_s;
    p.toneProfile = {{0.02, 0.26, 0.51, 0.76, 0.97}, {0.01, 0, -0.02}, {0.03, 0.01, 0}, 0.35, 0.08, 0.1, 72};
    return p;
}

} // namespace

void RecipeTest::builtInRecipes()
{
    const DloRecipe &product = DloRecipe::defaultProductRecipe();
    QCOMPARE(product.id, u"recipe_shop_bright_crisp"_s);
    QCOMPARE(product.presetId, u"shop_pure_flagship"_s);
    QVERIFY(product.trueColorLock);
    QCOMPARE(product.exposure, 0.04);
    QCOMPARE(product.shadowErase, 28.0);
    const DloRecipe &food = DloRecipe::defaultFoodRecipe();
    QCOMPARE(food.id, u"recipe_dlo_fresh_cafe"_s);
    QCOMPARE(food.name, u"Dlo Fresh"_s);
    QVERIFY(!food.trueColorLock);
    QCOMPARE(food.warmth, 4.0);
    QCOMPARE(food.strength, 88.0);
    QVERIFY(food.hsl.isEmpty());

    // Built once: every caller, on any thread, sees the same recipe and the same date.
    const QList<QDateTime> seen = QtConcurrent::blockingMapped(QList<int>(16, 0), [](int) {
        return DloRecipe::defaultProductRecipe().createdAt;
    });
    for (const QDateTime &date : seen)
        QCOMPARE(date, product.createdAt);
    QCOMPARE(&DloRecipe::defaultProductRecipe(), &product);
}

void RecipeTest::recipeRoundTripsThroughText()
{
    for (const DloRecipe &recipe : {DloRecipe::defaultProductRecipe(), tunedRecipe()}) {
        const QByteArray text = QJsonDocument(recipe.toJson()).toJson();
        QString error;
        const auto decoded = DloRecipe::fromJson(parse(text), &error);
        QVERIFY2(decoded, qPrintable(error));
        QCOMPARE(*decoded, recipe);
        QCOMPARE(decoded->createdAt, recipe.createdAt);
    }
    const QJsonObject json = tunedRecipe().toJson();
    QVERIFY(json.value(u"hsl"_s).isArray());
    QCOMPARE(json.value(u"hsl"_s).toArray().size(), 4);
    QCOMPARE(json.value(u"createdAt"_s).toDouble(), 788400000.123);
}

void RecipeTest::strictRecipeDecoding_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value"); // undefined: remove the key
    QTest::addColumn<QString>("errorPart");

    QTest::newRow("missing warmth") << u"warmth"_s << QJsonValue(QJsonValue::Undefined) << u"warmth"_s;
    QTest::newRow("null warmth") << u"warmth"_s << QJsonValue(QJsonValue::Null) << u"warmth"_s;
    QTest::newRow("warmth as text") << u"warmth"_s << QJsonValue(u"4"_s) << u"warmth"_s;
    QTest::newRow("switch as number") << u"autoCrispEnabled"_s << QJsonValue(1) << u"autoCrispEnabled"_s;
    QTest::newRow("name as number") << u"name"_s << QJsonValue(7) << u"name"_s;
    QTest::newRow("date as text") << u"createdAt"_s << QJsonValue(u"2025-01-01"_s) << u"createdAt"_s;
    QTest::newRow("missing date") << u"createdAt"_s << QJsonValue(QJsonValue::Undefined) << u"createdAt"_s;
    QTest::newRow("hsl keyed object")
        << u"hsl"_s << QJsonValue(parse(R"({"red":{"hue":1,"saturation":0,"luminance":0}})")) << u"hsl"_s;
    QTest::newRow("hsl band without adjustment")
        << u"hsl"_s << QJsonValue(QJsonArray{u"red"_s}) << u"hsl"_s;
    QTest::newRow("hsl unknown band")
        << u"hsl"_s << QJsonValue(QJsonArray{u"cyan"_s, parse(R"({"hue":1,"saturation":0,"luminance":0})")})
        << u"hsl[0]"_s;
    QTest::newRow("hsl band in wrong case")
        << u"hsl"_s << QJsonValue(QJsonArray{u"Red"_s, parse(R"({"hue":1,"saturation":0,"luminance":0})")})
        << u"hsl[0]"_s;
    QTest::newRow("hsl adjustment missing a key")
        << u"hsl"_s << QJsonValue(QJsonArray{u"red"_s, parse(R"({"hue":1,"saturation":0})")})
        << u"luminance"_s;
    QTest::newRow("hsl pair reversed")
        << u"hsl"_s << QJsonValue(QJsonArray{parse(R"({"hue":1,"saturation":0,"luminance":0})"), u"red"_s})
        << u"hsl[0]"_s;
}

void RecipeTest::strictRecipeDecoding()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, errorPart);
    QJsonObject json = DloRecipe::defaultProductRecipe().toJson();
    if (value.isUndefined())
        json.remove(key);
    else
        json.insert(key, value);
    QString error;
    QVERIFY(!DloRecipe::fromJson(json, &error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));
}

void RecipeTest::hslArrayRules()
{
    QJsonObject json = DloRecipe::defaultProductRecipe().toJson();
    json.insert(u"hsl"_s, QJsonArray{u"red"_s, parse(R"({"hue":1,"saturation":0,"luminance":0})"),
                                     u"blue"_s, parse(R"({"hue":-3,"saturation":12,"luminance":5})"),
                                     u"red"_s, parse(R"({"hue":2,"saturation":0,"luminance":0})")});
    json.insert(u"fromNewerVersion"_s, true); // unknown keys are dropped
    const auto decoded = DloRecipe::fromJson(json);
    QVERIFY(decoded);
    QCOMPARE(decoded->hsl.size(), 2);
    QCOMPARE(decoded->hsl.value(HSLChannel::red).hue, 2.0); // the later pair wins
    QCOMPARE(decoded->hsl.value(HSLChannel::blue), (HSLAdjustment{-3, 12, 5}));
    QVERIFY(!decoded->toJson().contains(u"fromNewerVersion"_s));

    QVERIFY(!(HSLAdjustment{0.49, -0.49, 0.2}.hasEffect()));
    QVERIFY((HSLAdjustment{0, -0.5, 0}.hasEffect()));
}

void RecipeTest::equalityAndHashing()
{
    const DloRecipe a = tunedRecipe();
    DloRecipe b = a;
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<DloRecipe>()(a), std::hash<DloRecipe>()(b));
    b.createdAt = a.createdAt.addMSecs(1);
    QVERIFY(a != b); // recipes differing only in their date are different recipes
    b = a;
    b.hsl[HSLChannel::red].luminance = 1;
    QVERIFY(a != b);
}

void RecipeTest::presetRoundTrip()
{
    const DloFilterPreset preset = samplePreset();
    const QByteArray text = QJsonDocument(preset.toJson()).toJson();
    QString error;
    const auto decoded = DloFilterPreset::fromJson(parse(text), &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, preset);
    QCOMPARE(qHash(*decoded), qHash(preset));
    QCOMPARE(preset.toJson().value(u"category"_s).toString(), u"filmDigicam"_s);
}

void RecipeTest::strictPresetDecoding_data()
{
    QTest::addColumn<QByteArray>("patch"); // merged over the sample preset's JSON
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("unknown category") << QByteArray(R"({"category":"portrait"})") << u"category"_s;
    QTest::newRow("category null") << QByteArray(R"({"category":null})") << u"category"_s;
    QTest::newRow("tone profile as text") << QByteArray(R"({"toneProfile":"soft"})") << u"toneProfile"_s;
    QTest::newRow("tone profile incomplete")
        << QByteArray(R"({"toneProfile":{"curve":[0,0.25,0.5,0.75,1],"shadowRGB":[0,0,0],"highlightRGB":[0,0,0],"splitAmount":0,"grain":0,"halation":0}})")
        << u"defaultStrength"_s;
    QTest::newRow("curve point as text")
        << QByteArray(R"({"toneProfile":{"curve":[0,"0.25",0.5,0.75,1],"shadowRGB":[0,0,0],"highlightRGB":[0,0,0],"splitAmount":0,"grain":0,"halation":0,"defaultStrength":80}})")
        << u"curve[1]"_s;
    QTest::newRow("gain as boolean") << QByteArray(R"({"rGain":true})") << u"rGain"_s;
}

void RecipeTest::strictPresetDecoding()
{
    QFETCH(QByteArray, patch);
    QFETCH(QString, errorPart);
    QJsonObject json = samplePreset().toJson();
    const QJsonObject changes = parse(patch);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        json.insert(it.key(), it.value());
    QString error;
    QVERIFY(!DloFilterPreset::fromJson(json, &error));
    QVERIFY2(error.contains(errorPart), qPrintable(error));

    QJsonObject missing = samplePreset().toJson();
    missing.remove(u"toneProfile"_s);
    QVERIFY(!DloFilterPreset::fromJson(missing));
}

void RecipeTest::referenceDates()
{
    using namespace JsonCoding;
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QCOMPARE(dateToReferenceSeconds(reference), 0.0);
    QCOMPARE(dateFromReferenceSeconds(0), reference);
    QCOMPARE(dateFromReferenceSeconds(-0.5), reference.addMSecs(-500));
    QCOMPARE(dateFromReferenceSeconds(86400.25), reference.addDays(1).addMSecs(250));
    // Whole JSON numbers are dates too.
    const auto recipe = DloRecipe::fromJson([] {
        QJsonObject json = DloRecipe::defaultProductRecipe().toJson();
        json.insert(u"createdAt"_s, 3600);
        return json;
    }());
    QVERIFY(recipe);
    QCOMPARE(recipe->createdAt, reference.addSecs(3600));
}

RUDIRU_TEST(RecipeTest);
