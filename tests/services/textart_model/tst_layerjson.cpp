
/*
 * Checks how layers, template items and whole templates are written to JSON and read back. Layers
 * are read leniently: an absent key takes its default, but a value of the wrong type fails the
 * read. Templates and their items are strict, so a missing required key fails too, and one bad
 * entry fails the list that holds it. Most tests start from fullLayer() or from a default layer,
 * the two ends between which optional fields are present or absent.
 */
#include "RudiruTest.h"
#include "models/TextTemplatePreset.h"

#include <QtTest>

#include <QJsonDocument>

namespace {

// Malformed text gives an empty object, which TextArtLayer reads as a valid default layer. A
// typing slip in a badValuesFail row therefore makes that row fail instead of passing for the
// wrong reason.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The values differ from the defaults listed in emptyObjectTakesDefaults, so a field lost in
// writing or reading comes back as its default and breaks the equality check. A new field needs a
// non-default value here to be covered.
TextArtLayer fullLayer()
{
    TextArtLayer l;
    l.kind = CanvasLayerKind::skuDecoration;
    l.groupId = QUuid::createUuid();
    l.text = QStringLiteral("Mã SP: 0042 🛍️");
    l.normalizedX = 0.25;
    l.normalizedY = 0.11;
    l.fontSizeRatio = 0.036;
    // Has to stay between 0.35 and 3.5, the limits applied on reading, or the round trip would
    // return another number.
    l.scale = 2.25;
    l.rotationDegrees = -12;
    l.fontChoice = TextArtFontChoice::classicReceipt;
    l.textColorHex = QStringLiteral("#CBD5E1");
    l.strokeColorHex = QStringLiteral("#78350F");
    l.strokeWidth = 1.2;
    l.backgroundStyle = TextArtBackgroundStyle::highlightStrip;
    l.backgroundColorHex = QStringLiteral("#FFFFFF");
    l.backgroundOpacity = 0.96;
    l.shadowRadius = 8;
    l.shadowOpacity = 0.24;
    l.shadowColorHex = QStringLiteral("#FF6B35");
    l.kerning = 0.3;
    l.alignment = TextArtAlignment::right;
    l.isUppercase = l.isBold = l.isItalic = l.isUnderline = l.isStrikethrough = true;
    l.strikethroughColorHex = QStringLiteral("#EF4444");
    l.opacity = 0.92;
    l.isCustomUserText = false;
    l.activePresetId = QStringLiteral("neon_glow");
    l.bindsLiveSKU = true;
    l.skuBadgeStyle = ProductCodeBadgeStyle::coralTag;
    // The length is given because the data contains a zero byte; without it the array would end
    // there, after eight of the ten bytes.
    l.customLogoPNGData = QByteArray("\x89PNG\r\n\x1a\n\0\1", 10);
    l.logoBaseWidthRatio = 0.3;
    return l;
}

} // namespace

class LayerJsonTest : public QObject
{
    Q_OBJECT
private slots:
    void emptyObjectTakesDefaults()
    {
        const auto decoded = TextArtLayer::fromJson(QJsonObject());
        QVERIFY(decoded);
        const TextArtLayer &l = *decoded;
        QVERIFY(!l.id.isNull());
        // With no id in the JSON, each read makes a fresh one, so reading the same object twice
        // gives two different layers.
        QVERIFY(TextArtLayer::fromJson(QJsonObject())->id != l.id);
        QCOMPARE(l.kind, CanvasLayerKind::text);
        QVERIFY(!l.groupId);
        QCOMPARE(l.text, QString());
        QCOMPARE(l.normalizedX, 0.5);
        QCOMPARE(l.normalizedY, 0.5);
        QCOMPARE(l.fontSizeRatio, 0.072);
        QCOMPARE(l.scale, 1.0);
        QCOMPARE(l.fontChoice, TextArtFontChoice::modernBold);
        QCOMPARE(l.textColorHex, QStringLiteral("#FFFFFF"));
        QCOMPARE(l.strokeColorHex, QStringLiteral("#111827"));
        QCOMPARE(l.backgroundStyle, TextArtBackgroundStyle::frostedDark);
        QCOMPARE(l.backgroundColorHex, QStringLiteral("#101215"));
        QCOMPARE(l.backgroundOpacity, 0.72);
        QCOMPARE(l.shadowRadius, 6.0);
        QCOMPARE(l.shadowOpacity, 0.32);
        QCOMPARE(l.shadowColorHex, QStringLiteral("#000000"));
        QCOMPARE(l.alignment, TextArtAlignment::center);
        QVERIFY(l.isCustomUserText);
        QVERIFY(!l.isUppercase && !l.isBold && !l.isItalic && !l.isUnderline && !l.isStrikethrough);
        QVERIFY(!l.bindsLiveSKU);
        QCOMPARE(l.opacity, 1.0);
        QCOMPARE(l.skuBadgeStyle, ProductCodeBadgeStyle::darkGlass);
        QCOMPARE(l.logoBaseWidthRatio, 0.26);
        QVERIFY(!l.strikethroughColorHex && !l.activePresetId && !l.customLogoPNGData);

        // Every other field equals a default-constructed layer's.
        TextArtLayer expected;
        // The two layers have ids of their own, so the id is copied before the comparison. The
        // comparison then covers fields that aren't listed above, such as kerning, strokeWidth and
        // rotationDegrees.
        expected.id = l.id;
        QCOMPARE(l, expected);
    }

    void roundTripKeepsEveryField()
    {
        const TextArtLayer original = fullLayer();
        // Going through bytes also tests number formatting and the UTF-8 form of the accented
        // letters and the emoji, which passing the object straight on would not.
        const QByteArray text = QJsonDocument(original.toJson()).toJson();
        const auto decoded = TextArtLayer::fromJson(QJsonDocument::fromJson(text).object());
        QVERIFY(decoded);
        QCOMPARE(*decoded, original);
        QCOMPARE(qHash(*decoded), qHash(original));

        // The second case has the optional fields absent, and they must still be absent after
        // reading.
        const TextArtLayer plain;
        QCOMPARE(*TextArtLayer::fromJson(plain.toJson()), plain);
    }

    void encodingForm()
    {
        TextArtLayer layer;
        QJsonObject json = layer.toJson();
        QCOMPARE(json.size(), 30); // 34 fields, the four absent optionals left out
        for (const char *key : {"groupId", "strikethroughColorHex", "activePresetId", "customLogoPNGData"})
            QVERIFY2(!json.contains(QLatin1String(key)), key);
        // Ids are written in upper case without braces. Reading also takes lower case, as a row of
        // partialObjects shows, but not braces.
        QCOMPARE(json.value("id").toString(), layer.id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(json.value("kind").toString(), QStringLiteral("text"));
        QCOMPARE(json.value("backgroundStyle").toString(), QStringLiteral("frostedDark"));

        json = fullLayer().toJson();
        QCOMPARE(json.size(), 34);
        // An absent groupId would pass this line as an empty string; the count of 34 above makes
        // sure that it is there.
        QCOMPARE(json.value("groupId").toString(), json.value("groupId").toString().toUpper());
        // Ten bytes make three full groups of three and one byte over, hence 16 characters ending
        // in two padding signs.
        QCOMPARE(json.value("customLogoPNGData").toString(), QStringLiteral("iVBORw0KGgoAAQ=="));
        QCOMPARE(json.value("skuBadgeStyle").toString(), QStringLiteral("coralTag"));
    }

    void partialObjects_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("hasGroup");
        // A scale outside the limits is moved to the nearest one instead of being refused: 10
        // becomes 3.5, and 0.1 in the next row becomes 0.35.
        QTest::newRow("scale above range") << QByteArray(R"({"scale": 10})") << 3.5 << false;
        QTest::newRow("scale below range") << QByteArray(R"({"scale": 0.1})") << 0.35 << false;
        QTest::newRow("scale in range") << QByteArray(R"({"scale": 2})") << 2.0 << false;
        // Null counts as absent, so scale falls back to 1 and, in the next row, the layer has no
        // group.
        QTest::newRow("scale null") << QByteArray(R"({"scale": null})") << 1.0 << false;
        QTest::newRow("group null") << QByteArray(R"({"groupId": null})") << 1.0 << false;
        QTest::newRow("group lower case")
            << QByteArray(R"({"groupId": "6f1c1a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b"})") << 1.0 << true;
        QTest::newRow("unknown key ignored") << QByteArray(R"({"futureField": [1, 2]})") << 1.0 << false;
        QTest::newRow("colours not checked") << QByteArray(R"({"textColorHex": "red"})") << 1.0 << false;
    }
    void partialObjects()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, scale);
        QFETCH(bool, hasGroup);
        const auto layer = TextArtLayer::fromJson(QJsonDocument::fromJson(json).object());
        QVERIFY(layer);
        QCOMPARE(layer->scale, scale);
        QCOMPARE(layer->groupId.has_value(), hasGroup);
        // No row sets this key, so its default of true must hold whatever else the object
        // contains.
        QVERIFY(layer->isCustomUserText);
    }

    void badValuesFail_data()
    {
        // The column holds a QJsonValue, not an object, so that a row can also pass an array.
        QTest::addColumn<QJsonValue>("json");
        QTest::newRow("not an object") << QJsonValue(QJsonArray{1});
        QTest::newRow("unknown font") << QJsonValue(parse(R"({"fontChoice": "comicSans"})"));
        // Enum names are matched by exact case; the accepted form is "text".
        QTest::newRow("raw value in other case") << QJsonValue(parse(R"({"kind": "Text"})"));
        QTest::newRow("string for number") << QJsonValue(parse(R"({"normalizedX": "0.5"})"));
        QTest::newRow("number for bool") << QJsonValue(parse(R"({"isBold": 1})"));
        QTest::newRow("bad uuid") << QJsonValue(parse(R"({"id": "not-a-uuid"})"));
        // QUuid's own parser accepts braces, so this row pins a stricter rule in the reader.
        QTest::newRow("braced uuid") << QJsonValue(parse(R"({"groupId": "{6f1c1a2e-3b4d-4e5f-8a9b-0c1d2e3f4a5b}"})"));
        QTest::newRow("bad base64") << QJsonValue(parse(R"({"customLogoPNGData": "***"})"));
        QTest::newRow("number for optional text") << QJsonValue(parse(R"({"activePresetId": 3})"));
    }
    void badValuesFail()
    {
        QFETCH(QJsonValue, json);
        QString error;
        QVERIFY(!TextArtLayer::fromJson(json, &error));
        // A failed read has to say why as well as return nothing.
        QVERIFY(!error.isEmpty());
    }

    void equalityAndHashCoverId()
    {
        const TextArtLayer a = fullLayer();
        TextArtLayer b = a;
        QCOMPARE(a, b);
        b.id = QUuid::createUuid();
        QVERIFY(a != b);
        // Equal values must have equal hashes, but unequal ones are not bound to differ. This line
        // checks that the id goes into the hash.
        QVERIFY(qHash(a) != qHash(b));
        // Starting again from the original leaves the logo data as the only difference.
        b = a;
        b.customLogoPNGData.reset();
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
    }

    void templateJsonIsStrict()
    {
        TextTemplatePreset preset;
        preset.id = QStringLiteral("user_ABCDEF12");
        preset.name = QStringLiteral("Combo");
        preset.category = TextTemplateCategory::flashSale;
        preset.createdAt = QDateTime::fromMSecsSinceEpoch(1766700000123, Qt::UTC);
        TextTemplateItem item = TextTemplateItem::fromLayer(fullLayer(), QStringLiteral("grp_1"));
        preset.items = {item, TextTemplateItem::fromLayer(TextArtLayer(), std::nullopt)};

        const QJsonObject json = preset.toJson();
        QCOMPARE(json.size(), 6);
        // The date is written in seconds, with 978307200 taken off the Unix time and the
        // milliseconds kept as a fraction: 1766700000.123 becomes 788392800.123.
        QCOMPARE(json.value("createdAt").toDouble(), 1766700000.123 - 978307200);
        const QJsonObject itemJson = json.value("items").toArray().at(0).toObject();
        QCOMPARE(itemJson.size(), 32);
        // The second item came from a plain layer without a tag, so it lacks the three optional
        // keys named further down: 32 less 3 is 29.
        QCOMPARE(json.value("items").toArray().at(1).toObject().size(), 29);

        const auto decoded = TextTemplatePreset::fromJson(json);
        QVERIFY(decoded);
        QCOMPARE(*decoded, preset);
        QCOMPARE(qHash(*decoded), qHash(preset));

        // Every required key of the template and of its items is needed.
        for (const QString &key : json.keys()) {
            // Each pass starts from a complete copy, so exactly one key is missing at a time.
            QJsonObject broken = json;
            broken.remove(key);
            QVERIFY2(!TextTemplatePreset::fromJson(broken), qPrintable(key));
        }
        for (const QString &key : itemJson.keys()) {
            QJsonObject brokenItem = itemJson;
            brokenItem.remove(key);
            const bool optional = key == u"groupTag" || key == u"strikethroughColorHex"
                || key == u"customLogoPNGData";
            // The item must be readable exactly when the removed key is an optional one.
            QCOMPARE(TextTemplateItem::fromJson(brokenItem).has_value(), optional);
            QJsonObject broken = json;
            // The damaged item comes after a good one, which shows that the template checks beyond
            // its first item.
            broken["items"] = QJsonArray{itemJson, brokenItem};
            QCOMPARE(TextTemplatePreset::fromJson(broken).has_value(), optional);
        }
        // Even under the strict rules, null in an optional key means absent.
        QJsonObject nullTag = itemJson;
        nullTag["groupTag"] = QJsonValue::Null;
        QVERIFY(!TextTemplateItem::fromJson(nullTag)->groupTag);

        // One bad template fails a whole list.
        QJsonObject badTemplate = json;
        badTemplate["category"] = QStringLiteral("shoes");
        QString error;
        QVERIFY(!TextTemplatePreset::listFromJson(QJsonArray{json, badTemplate}, &error));
        // The message must name the key at fault, even though the error arose inside one template
        // of the list.
        QVERIFY(error.contains(u"category"));
        // The same template twice is accepted: reading a list does not reject repeated ids.
        QCOMPARE(TextTemplatePreset::listFromJson(QJsonArray{json, json})->size(), 2);
    }
};

RUDIRU_TEST(LayerJsonTest);
#include "tst_layerjson.moc"
