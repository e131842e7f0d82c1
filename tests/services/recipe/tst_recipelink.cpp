/*
 * Checks the text form of a recipe in both directions. Encoding tests run encodePayload and unpack
 * the link with their own base64 and JSON helpers, so an error shared by encoder and decoder
 * cannot hide. Decoding tests wrap handwritten JSON into links and run decodePayload, which must
 * give a complete recipe with values in range or nothing at all. Most cases are table rows, and
 * each starts from a valid recipe or JSON text and changes one thing, so a failure points at one
 * rule.
 */
#include "RudiruTest.h"
#include "tst_recipe.h"

#include "services/QRRecipeCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <limits>

using namespace QRRecipeCodec;

namespace {

using RecipeEdit = std::function<void(DloRecipe &)>;

// Exposure is set to 0.08 because that is the value a link leaves out and a decoder fills in; the
// product default of 0.04 would add an x key to each link.
DloRecipe baseRecipe()
{
    DloRecipe r = DloRecipe::defaultProductRecipe();
    r.exposure = 0.08;
    return r;
}

// Gives empty bytes for a link without the prefix, so a wrong prefix fails the caller's
// comparison. Base64 without its trailing equals signs is accepted here.
QByteArray wireText(const QString &link)
{
    if (!link.startsWith(linkPrefix))
        return {};
    return QByteArray::fromBase64(link.mid(linkPrefix.size()).toLatin1(),
                                  QByteArray::Base64UrlEncoding);
}

// Text that is not a JSON object gives an empty object and no error, so callers must check that
// the expected keys are there.
QJsonObject wireObject(const QString &link)
{
    return QJsonDocument::fromJson(wireText(link)).object();
}

// Qt pads base64 unless told otherwise, so the unpadded form used in links has to be requested.
QString payloadText(const QByteArray &json, bool padded = false)
{
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded)
        options |= QByteArray::OmitTrailingEquals;
    return QString::fromLatin1(json.toBase64(options));
}

QString linkOf(const QByteArray &json)
{
    return linkPrefix + payloadText(json);
}

// The space after the closing brace matters: 99 bytes would divide by three and need no padding,
// while 100 leave one byte over and give two equals signs, 136 characters padded and 134 without.
// The keys x, a and h are missing on purpose, so the defaults get tested.
const QByteArray sampleWire
    = R"({"p":"food_dlo_fresh","s":70,"b":40,"c":50,"m":30,"y":20,"e":10,"t":0,"n":"Cà phê sữa","w":-12} )"; // 100 bytes: its base64 needs padding

// Splits text into what a reader sees as characters: an e with two combining marks is one entry,
// and so is a family emoji joined from four people. toNextBoundary returns -1 after the last
// boundary, which ends the loop; empty text gives an empty list.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        out << text.mid(from, at - from);
        from = at;
    }
    return out;
}

} // namespace

// Lets a function be stored in a test data column. The macro has to stand outside any namespace
// and before the first use of the type in addColumn.
Q_DECLARE_METATYPE(RecipeEdit)

void RecipeLinkTest::encodesKeysInOrder()
{
    const QString link = encodePayload(DloRecipe::defaultProductRecipe());
    // Compares raw bytes, because a parsed QJsonObject sorts its keys and would hide a change of
    // order. Exposure is written in hundredths, so 0.04 appears as 4; warmth, auto crisp and bands
    // have nothing to report and are left out.
    QCOMPARE(wireText(link),
             QByteArray(R"({"p":"shop_pure_flagship","s":88,"b":56,"c":62,"m":46,"y":45,"e":28,)"
                        R"("t":1,"n":"Pure Flagship","x":4})"));
    QVERIFY(!link.mid(linkPrefix.size()).contains(QLatin1Char('=')));
    QVERIFY(!link.contains(QLatin1Char('+')) && !link.mid(linkPrefix.size()).contains(QLatin1Char('/')));
}

void RecipeLinkTest::encodesValues_data()
{
    QTest::addColumn<RecipeEdit>("edit");
    QTest::addColumn<QString>("key");
    // A null value means the key must be absent.
    QTest::addColumn<QJsonValue>("expected");

    // Turns each row into an edit on a fresh base recipe plus the one key it should affect.
    const auto row = [](const char *name, RecipeEdit edit, const char *key, QJsonValue expected) {
        QTest::newRow(name) << edit << QString::fromLatin1(key) << expected;
    };
    const QJsonValue absent(QJsonValue::Null);

    row("exposure at default omitted", [](DloRecipe &) {}, "x", absent);
    // The difference is 0.005, below the 0.01 that counts as a change.
    row("exposure within 0.01 omitted", [](DloRecipe &r) { r.exposure = 0.085; }, "x", absent);
    // Limited to -1.5 first and then written in hundredths.
    row("exposure clamps low", [](DloRecipe &r) { r.exposure = -2.0; }, "x", -150);
    row("exposure rounds", [](DloRecipe &r) { r.exposure = 0.555; }, "x", 56);
    row("small warmth omitted", [](DloRecipe &r) { r.warmth = 0.3; }, "w", absent);
    // Halves go away from zero, so -12.5 becomes -13 and, further down, 88.5 becomes 89.
    row("warmth half rounds away", [](DloRecipe &r) { r.warmth = -12.5; }, "w", -13);
    row("warmth clamps", [](DloRecipe &r) { r.warmth = 45; }, "w", 30);
    row("auto crisp on omitted", [](DloRecipe &) {}, "a", absent);
    row("auto crisp off", [](DloRecipe &r) { r.autoCrispEnabled = false; }, "a", 0);
    row("true colour off", [](DloRecipe &r) { r.trueColorLock = false; }, "t", 0);
    row("strength half rounds up", [](DloRecipe &r) { r.strength = 88.5; }, "s", 89);
    row("strength clamps high", [](DloRecipe &r) { r.strength = 250; }, "s", 100);
    row("clarity clamps low", [](DloRecipe &r) { r.crispClarity = -4; }, "c", 0);
    // Not-a-number needs a case of its own, because its comparisons are false and a plain range
    // check would let it through. Infinity does compare and ends at the upper limit.
    row("not-a-number counts as zero", [](DloRecipe &r) { r.shadowErase = std::nan(""); }, "e", 0);
    row("infinity clamps", [](DloRecipe &r) { r.deYellow = std::numeric_limits<double>::infinity(); },
        "y", 100);
    row("spaces-only name", [](DloRecipe &r) { r.name = QStringLiteral("  \n "); }, "n",
        QStringLiteral("Shop Recipe"));
    row("name trimmed", [](DloRecipe &r) { r.name = QStringLiteral("\t Latte \n"); }, "n",
        QStringLiteral("Latte"));
    row("no bands omitted", [](DloRecipe &) {}, "h", absent);
    // A band is dropped when its three values all round to zero; in the next row 0.5 rounds to 1
    // and keeps the band.
    row("weak band omitted",
        [](DloRecipe &r) { r.hsl[HSLChannel::red] = HSLAdjustment{0.4, -0.49, 0.2}; }, "h", absent);
    row("half a degree counts",
        [](DloRecipe &r) { r.hsl[HSLChannel::blue] = HSLAdjustment{0.5, 0, 0}; }, "h",
        QJsonArray{QJsonArray{5, 1, 0, 0}});
    // Each entry is the channel number followed by its three values, the first limited to 30
    // either way and the others to 50. Magenta is added first but written last, so channel order
    // counts and not insertion order; 2.5 becomes 3 and -7.4 becomes -7.
    row("bands in channel order and clamped",
        [](DloRecipe &r) {
            r.hsl[HSLChannel::magenta] = HSLAdjustment{-40, 60, -60};
            r.hsl[HSLChannel::orange] = HSLAdjustment{2.5, -7.4, 0};
        },
        "h", QJsonArray{QJsonArray{1, 3, -7, 0}, QJsonArray{7, -30, 50, -50}});
}

void RecipeLinkTest::encodesValues()
{
    QFETCH(RecipeEdit, edit);
    QFETCH(QString, key);
    QFETCH(QJsonValue, expected);

    DloRecipe recipe = baseRecipe();
    edit(recipe);
    const QJsonObject wire = wireObject(encodePayload(recipe));
    // Without this check, a link that failed to parse would give an empty object and pass each row
    // that expects a missing key.
    QVERIFY(wire.size() >= 9); // the nine keys that are always written
    if (expected.isNull())
        QVERIFY2(!wire.contains(key), qPrintable(key));
    else
        QCOMPARE(wire.value(key), expected);
}

void RecipeLinkTest::shortensNamesByCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withBands");
    QTest::addColumn<int>("expectedCharacters"); // -1: whatever fits under the limit

    QTest::newRow("30 ascii") << QString(30, QLatin1Char('A')) << false << 22;
    // Decomposed Vietnamese: each letter carries up to two combining marks.
    QTest::newRow("vietnamese decomposed")
        << QStringLiteral("Tie\u0302\u0301m Ba\u0301nh Mi\u0300 Ca\u0300 Phe\u0302 Su\u031B\u0303a Nga\u0323t Nga\u0300o")
        << false << -1;
    // One family takes 25 bytes in UTF-8, four people of 4 bytes and three joiners of 3, which
    // cost about 33 characters of base64. Cutting by code unit would split it into separate people
    // or broken halves.
    QTest::newRow("family emoji") << QString::fromUtf8("👨‍👩‍👧‍👦").repeated(20) << false << -1;
    // A flag is a pair of code points, so a cut in the middle of a pair would leave half a flag.
    // The bands make the link longer, and a separate limit applies to it.
    QTest::newRow("flags with bands") << QString::fromUtf8("🇻🇳🇯🇵").repeated(12) << true << -1;
}

void RecipeLinkTest::shortensNamesByCharacter()
{
    QFETCH(QString, name);
    QFETCH(bool, withBands);
    QFETCH(int, expectedCharacters);

    DloRecipe recipe = baseRecipe();
    recipe.name = name;
    if (withBands)
        recipe.hsl[HSLChannel::green] = HSLAdjustment{10, 20, -5};

    const QString link = encodePayload(recipe);
    // The length must stay strictly below the limit, which differs for links with bands.
    QVERIFY(link.size() < (withBands ? linkLengthLimitWithHsl : linkLengthLimit));

    const QString written = wireObject(link).value(QLatin1String("n")).toString();
    const QStringList all = graphemes(name);
    const QStringList kept = graphemes(written);
    // Even the longest characters must leave at least one in the name.
    QVERIFY(!kept.isEmpty());
    QVERIFY(kept.size() <= maxNameCharacters);
    QCOMPARE(kept, all.mid(0, kept.size())); // whole characters only, from the start
    if (expectedCharacters >= 0)
        QCOMPARE(kept.size(), expectedCharacters);
    else {
        // One more character would have crossed the limit.
        recipe.name = all.mid(0, kept.size() + 1).join(QString());
        // Encoding a name one character longer must give the same cut, which proves that the
        // encoder kept as many as fit. The check is skipped when the character limit or the end of
        // the name stopped it, as the link length was then not what decided.
        if (kept.size() < maxNameCharacters && kept.size() < all.size())
            QCOMPARE(wireObject(encodePayload(recipe)).value(QLatin1String("n")).toString(), written);
    }
    // The decoder strips controls and direction marks from names; the joiners inside the family
    // emoji must survive that.
    QCOMPARE(decodePayload(link)->name, written);
}

void RecipeLinkTest::roundTripsRecipe()
{
    DloRecipe recipe = baseRecipe();
    // The quotes and the backslash need escaping in JSON, and at 18 characters the name is short
    // enough to go through whole.
    recipe.name = QStringLiteral("Say \"cheese\" \\ now");
    recipe.presetId = QStringLiteral("film_portra_soft");
    recipe.autoCrispEnabled = false;
    recipe.trueColorLock = false;
    recipe.exposure = -0.37;
    recipe.warmth = 7;
    recipe.hsl[HSLChannel::aqua] = HSLAdjustment{-3, 12, 40};

    const auto decoded = decodePayload(encodePayload(recipe));
    QVERIFY(decoded);
    QCOMPARE(decoded->name, recipe.name);
    QCOMPARE(decoded->presetId, recipe.presetId);
    QCOMPARE(decoded->autoCrispEnabled, false);
    QCOMPARE(decoded->trueColorLock, false);
    // Sent as -37 and divided again, so two decimals survive the trip.
    QCOMPARE(decoded->exposure, -0.37);
    QCOMPARE(decoded->warmth, 7.0);
    QCOMPARE(decoded->hsl, recipe.hsl);
    // Strength and shadow erase were not edited, so these are the product defaults of 88 and 28.
    QCOMPARE(decoded->strength, 88.0);
    QCOMPARE(decoded->shadowErase, 28.0);
}

void RecipeLinkTest::acceptsInputForms_data()
{
    QTest::addColumn<QString>("input");
    const QString payload = payloadText(sampleWire);
    const QString padded = payloadText(sampleWire, true);

    QTest::newRow("full link") << linkPrefix + payload;
    QTest::newRow("full link padded") << linkPrefix + padded;
    QTest::newRow("link inside text") << QStringLiteral("Scan me: ") + linkPrefix + payload;
    // The r parameter is found between others on a foreign host, and its value ends at the next
    // ampersand.
    QTest::newRow("web address with r")
        << QStringLiteral("https://shop.example/recipe?lang=vi&r=") + payload + QStringLiteral("&utm=qr");
    QTest::newRow("upper-case scheme") << QStringLiteral("RUDIRU://recipe?r=") + payload;
    // A second r must not replace the first or be joined to it.
    QTest::newRow("first r wins") << QStringLiteral("https://x.example/?r=") + payload
                                         + QStringLiteral("&r=bm9wZQ");
    QTest::newRow("bare") << payload;
    QTest::newRow("bare padded") << padded;
    // White space around the payload is dropped, while the same characters inside it are refused
    // in the table of bad input.
    QTest::newRow("spaces and line break") << QStringLiteral("  \n") + payload + QStringLiteral(" \r\n");
    // Plain base64 with plus, slash and padding is accepted next to the URL form.
    QTest::newRow("standard alphabet") << QString::fromLatin1(sampleWire.toBase64());
}

void RecipeLinkTest::acceptsInputForms()
{
    QFETCH(QString, input);
    const auto recipe = decodePayload(input);
    QVERIFY(recipe);
    QCOMPARE(recipe->presetId, QStringLiteral("food_dlo_fresh"));
    QCOMPARE(recipe->name, QStringLiteral("Cà phê sữa"));
    QCOMPARE(recipe->strength, 70.0);
    QCOMPARE(recipe->backdropBright, 40.0);
    QCOMPARE(recipe->crispClarity, 50.0);
    QCOMPARE(recipe->smoothPolish, 30.0);
    QCOMPARE(recipe->deYellow, 20.0);
    QCOMPARE(recipe->shadowErase, 10.0);
    // One set of expectations serves each row, since they all wrap the same JSON. Here t is 0,
    // while auto crisp and exposure have no key and take true and 0.08.
    QCOMPARE(recipe->trueColorLock, false);
    QCOMPARE(recipe->autoCrispEnabled, true);
    QCOMPARE(recipe->exposure, 0.08);
    QCOMPARE(recipe->warmth, -12.0);
    QVERIFY(recipe->hsl.empty());
}

void RecipeLinkTest::rejectsBadInput_data()
{
    QTest::addColumn<QString>("input");
    const QString payload = payloadText(sampleWire);
    const auto wire = [](const char *json) { return linkOf(QByteArray(json)); };
    // Has every required key except n and no braces, so a row can add the name and further keys
    // before withHead closes the object.
    const char *head = R"("p":"shop_pure_flagship","s":1,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1)";
    const auto withHead = [&](const char *rest) {
        return linkOf("{" + QByteArray(head) + QByteArray(rest) + "}");
    };
    // If this base were itself invalid, the rows built on it would be refused for the wrong reason
    // and prove nothing.
    QVERIFY(decodePayload(withHead(R"(,"n":"ok")"))); // the base of the rows below is valid

    QTest::newRow("empty") << QString();
    QTest::newRow("prefix only") << QString(linkPrefix);
    QTest::newRow("line break inside") << payload.left(20) + QLatin1Char('\n') + payload.mid(20);
    QTest::newRow("space inside") << payload.left(20) + QLatin1Char(' ') + payload.mid(20);
    QTest::newRow("not base64") << QStringLiteral("rudiru://recipe?r=%%%%!!");
    QTest::newRow("padding inside") << payload.left(8) + QStringLiteral("==") + payload.mid(8);
    // 135 characters are still a possible length for unpadded base64. The extra A stands for six
    // zero bits and yields a zero byte after the JSON, so a check of the length alone would miss
    // it.
    QTest::newRow("one char too many") << payload + QStringLiteral("A");
    QTest::newRow("not json") << linkOf("hello shop");
    QTest::newRow("json array") << wire(R"([1,2,3])");
    QTest::newRow("missing n") << withHead("");
    // An empty name is valid, so the missing strength is the sole reason for refusal; the rows
    // below rely on the same.
    QTest::newRow("missing s")
        << wire(R"({"p":"shop_pure_flagship","b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    // Null is no name, although null for an optional key such as x counts as absent.
    QTest::newRow("null n") << withHead(R"(,"n":null)");
    QTest::newRow("number as text") << wire(
        R"({"p":"shop_pure_flagship","s":"88","b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    // A fraction is refused and not rounded, while 88.0 is accepted as a whole number.
    QTest::newRow("fraction") << wire(
        R"({"p":"shop_pure_flagship","s":88.5,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    QTest::newRow("beyond 64 bits") << wire(
        R"({"p":"shop_pure_flagship","s":1e300,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    // This is 2^63, one more than the largest accepted value. Read as doubles the two are equal,
    // so the decoder has to tell them apart as integers.
    QTest::newRow("just past 64 bits") << wire(
        R"({"p":"shop_pure_flagship","s":9223372036854775808,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    QTest::newRow("boolean flag") << wire(
        R"({"p":"shop_pure_flagship","s":1,"b":1,"c":1,"m":1,"y":1,"e":1,"t":true,"n":""})");
    QTest::newRow("preset id number") << wire(
        R"({"p":7,"s":1,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})");
    // Optional keys may be missing, but a present one of the wrong type rejects the whole link
    // instead of falling back to a default.
    QTest::newRow("optional of wrong type") << withHead(R"(,"n":"","x":"high")");
    QTest::newRow("optional fraction") << withHead(R"(,"n":"","w":2.5)");
    QTest::newRow("bands as object") << withHead(R"(,"n":"","h":{"red":[1,2,3]})");
    QTest::newRow("band not an array") << withHead(R"(,"n":"","h":[5])");
    QTest::newRow("band with fraction") << withHead(R"(,"n":"","h":[[1,2.5,0,0]])");
    // The r value at the end is valid, so just the total length can cause the refusal.
    QTest::newRow("over 8 KB") << QStringLiteral("https://shop.example/?pad=")
                                      + QString(maxInputLength, QLatin1Char('a'))
                                      + QStringLiteral("&r=") + payload;
}

void RecipeLinkTest::rejectsBadInput()
{
    QFETCH(QString, input);
    QVERIFY(!decodePayload(input));
}

void RecipeLinkTest::readsAndClampsValues_data()
{
    QTest::addColumn<QByteArray>("rest"); // appended to a valid head
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    // The head already has s as 5; the repeated key here must win and is then limited from 250 to
    // 100.
    QTest::newRow("strength clamps") << QByteArray(R"(,"n":"x","s":250)") << "strength" << QVariant(100.0);
    QTest::newRow("negative percent") << QByteArray(R"(,"n":"x","c":-20)") << "crispClarity" << QVariant(0.0);
    QTest::newRow("whole number written as fraction") << QByteArray(R"(,"n":"x","s":88.0)") << "strength"
                                                      << QVariant(88.0);
    // 300 hundredths are 3.0, which is limited to 1.5.
    QTest::newRow("exposure clamps") << QByteArray(R"(,"n":"x","x":300)") << "exposure" << QVariant(1.5);
    QTest::newRow("exposure scaled") << QByteArray(R"(,"n":"x","x":-37)") << "exposure" << QVariant(-0.37);
    QTest::newRow("exposure null is absent") << QByteArray(R"(,"n":"x","x":null)") << "exposure"
                                             << QVariant(0.08);
    QTest::newRow("warmth clamps") << QByteArray(R"(,"n":"x","w":-99)") << "warmth" << QVariant(-30.0);
    QTest::newRow("huge warmth clamps") << QByteArray(R"(,"n":"x","w":9000000000000000000)") << "warmth"
                                        << QVariant(30.0);
    // Values at the ends of the 64-bit range must be clamped and not overflow; the next row does
    // the same for the lowest number.
    QTest::newRow("largest 64-bit strength") << QByteArray(R"(,"n":"x","s":9223372036854775807)")
                                             << "strength" << QVariant(100.0);
    QTest::newRow("smallest 64-bit exposure") << QByteArray(R"(,"n":"x","x":-9223372036854775808)")
                                              << "exposure" << QVariant(-1.5);
    QTest::newRow("auto crisp any nonzero") << QByteArray(R"(,"n":"x","a":5)") << "autoCrispEnabled"
                                            << QVariant(true);
    QTest::newRow("auto crisp zero") << QByteArray(R"(,"n":"x","a":0)") << "autoCrispEnabled" << QVariant(false);
    QTest::newRow("lock any nonzero") << QByteArray(R"(,"n":"x","t":-3)") << "trueColorLock" << QVariant(true);
    QTest::newRow("lock zero") << QByteArray(R"(,"n":"x","t":0)") << "trueColorLock" << QVariant(false);
    QTest::newRow("empty name takes preset's") << QByteArray(R"(,"n":"")") << "name"
                                               << QVariant(QStringLiteral("Dlo Fresh"));
    // The raw string leaves the escapes to the JSON parser. The direction marks and the bell
    // vanish without a trace, while the line break becomes the space between the words.
    QTest::newRow("controls and overrides stripped")
        << QByteArray(R"(,"n":"\u202eLatte\u0007\n\u2066Shop\u2069")") << "name"
        << QVariant(QStringLiteral("Latte Shop"));
    // A run of breaks, such as a carriage return with a line feed, gives one space, and those at
    // the ends disappear.
    QTest::newRow("breaks and tabs become one space")
        << QByteArray(R"(,"n":"\nLine one\r\nLine\ttwo\u2028\u2029three\n")") << "name"
        << QVariant(QStringLiteral("Line one Line two three"));
    // Stripping leaves nothing, so the name is treated as empty and the preset's name is used.
    QTest::newRow("only controls takes preset's") << QByteArray(R"(,"n":"\u202e\u0000")") << "name"
                                                  << QVariant(QStringLiteral("Dlo Fresh"));
    QTest::newRow("extra key ignored") << QByteArray(R"(,"n":"x","z":[1,{"q":2}])") << "name"
                                       << QVariant(QStringLiteral("x"));
}

void RecipeLinkTest::readsAndClampsValues()
{
    QFETCH(QByteArray, rest);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // Keys may come in any order and a later key overrides the head's value of it.
    const QByteArray json = R"({"t":1,"e":5,"y":5,"m":5,"c":5,"b":5,"s":5,"p":"food_dlo_fresh")" + rest + "}";
    const auto recipe = decodePayload(linkOf(json));
    QVERIFY(recipe);
    QCOMPARE(recipe->presetId, QStringLiteral("food_dlo_fresh"));

    const QHash<QString, QVariant> fields{
        {QStringLiteral("strength"), recipe->strength},
        {QStringLiteral("crispClarity"), recipe->crispClarity},
        {QStringLiteral("exposure"), recipe->exposure},
        {QStringLiteral("warmth"), recipe->warmth},
        {QStringLiteral("autoCrispEnabled"), recipe->autoCrispEnabled},
        {QStringLiteral("trueColorLock"), recipe->trueColorLock},
        {QStringLiteral("name"), recipe->name},
    };
    // Catches a mistyped field name in a row, which would otherwise be compared as an invalid
    // QVariant with a confusing message.
    QVERIFY(fields.contains(field));
    QCOMPARE(fields.value(field), expected);
}

void RecipeLinkTest::readsBands()
{
    // Entries are skipped one by one: channels 9 and -1 are out of range, and two have fewer than
    // four numbers. Red appears twice and blue is limited from 99, -99, 77 to 30, -50, 50, so two
    // bands remain.
    const QByteArray json = R"({"p":"shop_pure_flagship","s":1,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":"x",)"
                            R"("h":[[9,10,10,10],[2,10,10],[-1,1,1,1],[0,1,2,3],[5,99,-99,77],[0,4,5,6],[]]})";
    const auto recipe = decodePayload(linkOf(json));
    QVERIFY(recipe);
    QCOMPARE(recipe->hsl.size(), 2);
    QCOMPARE(recipe->hsl.value(HSLChannel::red), (HSLAdjustment{4, 5, 6})); // the later entry wins
    QCOMPARE(recipe->hsl.value(HSLChannel::blue), (HSLAdjustment{30, -50, 50}));
}

void RecipeLinkTest::unknownPresetFallsBack()
{
    const QByteArray json = R"({"p":"SHOP_PURE_FLAGSHIP","s":1,"b":1,"c":1,"m":1,"y":1,"e":1,"t":1,"n":""})";
    const auto recipe = decodePayload(linkOf(json));
    QVERIFY(recipe);
    // The id from the link is not kept as written; the recipe gets the preset's own id, and the
    // empty name takes that preset's name.
    QCOMPARE(recipe->presetId, QStringLiteral("shop_pure_flagship"));
    QCOMPARE(recipe->name, QStringLiteral("Pure Flagship"));
}

void RecipeLinkTest::eachDecodeIsANewRecipe()
{
    const QString link = linkOf(sampleWire);
    // Taken just before and after the two decodes, so the creation times can be checked without a
    // fixed clock. The bounds are inclusive because all of this can happen within one millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto first = decodePayload(link);
    const auto second = decodePayload(link);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY(first && second);
    // The same link gives a new id each time, so reading a card twice yields two separate recipes.
    QVERIFY(first->id != second->id);
    QVERIFY(!QUuid::fromString(first->id).isNull());
    for (const auto &r : {*first, *second})
        QVERIFY(r.createdAt >= before && r.createdAt <= after);
}

RUDIRU_TEST(RecipeLinkTest);
