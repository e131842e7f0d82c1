/*
 * Packs a recipe into a short link for a QR code and reads it back. Encoding turns the settings
 * into compact JSON with one-letter keys, then into URL-safe base64 behind the link prefix,
 * shortening the name until the link fits its length limit. Decoding finds the payload in a link,
 * a URL query or bare text, checks the base64 strictly and builds a recipe with a new id and
 * creation time. Values travel as whole numbers clamped to the same ranges on both sides. Optional
 * keys are left out near their defaults, so writer and reader must agree on those defaults.
 */
#include "services/QRRecipeCodec.h"

#include "data/FilterPresetCatalog.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace QRRecipeCodec {
namespace {

// Stands for a missing "x" key on both sides. Changing it would alter the exposure of links
// already shared without that key.
constexpr double defaultExposure = 0.08;
// Also the bound that lets wireHslEntries dereference channelAtIndex without a check: each index
// below it must have a channel.
constexpr int hslChannelCount = 8;

// Rounds half away from zero and clamps; NaN (never produced by the sliders) counts as `neutral`.
qint64 wireInteger(double value, qint64 low, qint64 high, double neutral = 0.0)
{
    // NaN must go before the cast, since clamp does not remove it and converting it to an integer
    // is undefined. Infinities are handled by the clamp.
    if (std::isnan(value))
        value = neutral;
    return static_cast<qint64>(std::clamp(std::round(value), double(low), double(high)));
}

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        // Compared as unsigned because char may be signed. The bytes of multi-byte UTF-8
        // characters would then look negative and be escaped as control codes instead of passing
        // through.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20)
                out += "\\u00" + QByteArray::number(byte, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

// Writes its own leading comma, so it can only follow an earlier member; in wireJson that is "p".
void appendMember(QByteArray &out, char key, qint64 value)
{
    out += ",\"";
    out += key;
    out += "\":";
    out += QByteArray::number(value);
}

// Grapheme boundaries of `text`, so names are never cut inside a user-visible character.
std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    std::vector<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder returns -1 past the end, which stops the loop. Entry n - 1 is the length of the
    // first n characters: a letter with a combining accent gives the single boundary 2.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.push_back(at);
    return boundaries;
}

// One adjusted colour channel, already rounded and clamped for the wire. Its four numbers go out
// in this order and readHsl expects the same.
struct WireHslEntry
{
    int channel;
    qint64 hue;
    qint64 saturation;
    qint64 luminance;
};

std::vector<WireHslEntry> wireHslEntries(const DloRecipe &recipe)
{
    std::vector<WireHslEntry> entries;
    for (int channel = 0; channel < hslChannelCount; ++channel) {
        const auto found = recipe.hsl.constFind(*Dlo::channelAtIndex(channel));
        // Channels without effect are left out to save space; the reader leaves them untouched in
        // the new recipe.
        if (found == recipe.hsl.cend() || !found->hasEffect())
            continue;
        const HSLAdjustment &a = *found;
        entries.push_back({channel, wireInteger(a.hue, -30, 30), wireInteger(a.saturation, -50, 50),
                           wireInteger(a.luminance, -50, 50)});
    }
    return entries;
}

// The wire object, written by hand because the keys go out in a fixed order.
QByteArray wireJson(const DloRecipe &recipe, const QString &name,
                    const std::vector<WireHslEntry> &hsl)
{
    QByteArray out = "{\"p\":";
    appendJsonString(out, recipe.presetId);
    appendMember(out, 's', wireInteger(recipe.strength, 0, 100));
    appendMember(out, 'b', wireInteger(recipe.backdropBright, 0, 100));
    appendMember(out, 'c', wireInteger(recipe.crispClarity, 0, 100));
    appendMember(out, 'm', wireInteger(recipe.smoothPolish, 0, 100));
    appendMember(out, 'y', wireInteger(recipe.deYellow, 0, 100));
    appendMember(out, 'e', wireInteger(recipe.shadowErase, 0, 100));
    appendMember(out, 't', recipe.trueColorLock ? 1 : 0);
    out += ",\"n\":";
    appendJsonString(out, name);
    // Written only when off, because the reader takes a missing "a" as on.
    if (!recipe.autoCrispEnabled)
        appendMember(out, 'a', 0);
    const double exposure = std::isnan(recipe.exposure) ? defaultExposure : recipe.exposure;
    // Sent in hundredths: 0.25 becomes 25, and the limits stand for -1.5 and 1.5. A value within
    // 0.01 of the default, such as 0.085, is omitted and comes back as 0.08.
    if (std::abs(exposure - defaultExposure) > 0.01)
        appendMember(out, 'x', wireInteger(exposure * 100.0, -150, 150));
    // A NaN warmth fails this comparison and is omitted, so it comes back as zero.
    if (std::abs(recipe.warmth) > 0.5)
        appendMember(out, 'w', wireInteger(recipe.warmth, -30, 30));
    if (!hsl.empty()) {
        out += ",\"h\":[";
        for (std::size_t i = 0; i < hsl.size(); ++i) {
            const WireHslEntry &e = hsl[i];
            if (i > 0)
                out += ',';
            out += '[' + QByteArray::number(e.channel) + ',' + QByteArray::number(e.hue) + ','
                   + QByteArray::number(e.saturation) + ',' + QByteArray::number(e.luminance) + ']';
        }
        out += ']';
    }
    out += '}';
    return out;
}

QString linkFor(const QByteArray &json)
{
    // The URL-safe alphabet without trailing "=" needs no percent escapes in a link. base64Bytes
    // reverses both choices.
    return linkPrefix
           + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding
                                               | QByteArray::OmitTrailingEquals));
}

// --- reading -----------------------------------------------------------------------------------

// A JSON number that is a whole number within 64-bit range; anything else fails the payload.
// Read exactly: through a double, values near the ends of the range would round out of it.
std::optional<qint64> readInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives its fallback for fractions and out-of-range numbers; two fallbacks tell
    // that apart from a real value equal to one of them.
    const qint64 number = value.toInteger(0);
    // For 2.5 the calls give 0 and 1, so it is refused; a real 1 gives 1 twice and passes.
    if (number != value.toInteger(1))
        return std::nullopt;
    return number;
}

// Present-and-valid, absent (or null), or invalid: an optional key of the wrong type fails.
enum class Presence { present, absent, invalid };

// `out` is written only when the value is present, so the caller's initial value serves as the
// default.
Presence readOptionalInteger(const QJsonObject &object, QLatin1String key, qint64 &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return Presence::absent;
    const auto number = readInteger(value);
    if (!number)
        return Presence::invalid;
    out = *number;
    return Presence::present;
}

double clamped(qint64 value, qint64 low, qint64 high)
{
    // Clamped while still an integer, so huge numbers from a payload never lose precision before
    // the comparison.
    return static_cast<double>(std::clamp(value, low, high));
}

// Names arrive from anyone's QR code: keep control and bidi-override characters off the screen.
// Line and paragraph breaks and tabs separate words: a run of them between words becomes one
// space, and at either end of the name they go.
QString displaySafeName(const QString &name)
{
    QString safe;
    safe.reserve(name.size());
    bool pendingSpace = false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool wordBreak = u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r'
                               || u == 0x85 || c.category() == QChar::Separator_Line
                               || c.category() == QChar::Separator_Paragraph;
        const bool control = c.category() == QChar::Other_Control;
        const bool bidiControl = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        // Tested before the control check, because tabs and line feeds are control characters too
        // and would otherwise vanish and join two words.
        if (wordBreak) {
            // Nothing is written yet. A break before the first kept character is forgotten and one
            // at the end is never flushed, so "A\r\n\tB" becomes "A B" while "\nA\n" becomes "A".
            pendingSpace = !safe.isEmpty();
        } else if (!control && !bidiControl) {
            if (pendingSpace)
                safe += QLatin1Char(' ');
            pendingSpace = false;
            safe += c;
        }
    }
    return safe;
}

// Standard-alphabet base64 with padding only at the end; QByteArray alone is laxer than this.
bool isStrictBase64(const QString &text)
{
    // An empty string passes this function; decodePayload still refuses it, since empty bytes are
    // not a JSON object.
    if (text.size() % 4 != 0)
        return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                              || c == '+' || c == '/';
        // Any alphabet character after a "=" fails, which confines padding to the end.
        if (!alphabet || padding > 0)
            return false;
    }
    return padding <= 2;
}

QString payloadOf(const QString &trimmed)
{
    // The prefix may stand anywhere, so text in front of the link is ignored. All that follows it
    // counts as payload, and trailing text there makes decoding fail.
    const qsizetype at = trimmed.indexOf(linkPrefix);
    if (at >= 0)
        return trimmed.mid(at + linkPrefix.size());
    const QUrl url(trimmed, QUrl::StrictMode);
    // Without the prefix, another URL may carry the payload in its "r" parameter. Anything else is
    // tried as a bare payload.
    if (url.isValid() && url.hasQuery()) {
        const QUrlQuery query(url);
        if (query.hasQueryItem(QStringLiteral("r")))
            return query.queryItemValue(QStringLiteral("r"), QUrl::FullyDecoded);
    }
    return trimmed;
}

std::optional<QByteArray> base64Bytes(QString payload)
{
    payload.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Restores the padding linkFor leaves out: 6 characters gain two "=". A length of 4n + 1 would
    // gain three, which isStrictBase64 refuses. Input that is already padded is not changed.
    while (payload.size() % 4 != 0)
        payload += QLatin1Char('=');
    if (!isStrictBase64(payload))
        return std::nullopt;
    // The check above leaves only ASCII, so converting to Latin-1 loses nothing.
    auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// A wrong type anywhere fails the whole payload, but a well-formed entry with an unknown channel
// or a count other than four is just skipped. If a channel appears twice, the later entry wins.
bool readHsl(const QJsonValue &value, DloRecipe &recipe)
{
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue &entryValue : value.toArray()) {
        if (!entryValue.isArray())
            return false;
        const QJsonArray entry = entryValue.toArray();
        std::vector<qint64> numbers;
        for (const QJsonValue &n : entry) {
            const auto number = readInteger(n);
            if (!number)
                return false;
            numbers.push_back(*number);
        }
        // The range is tested on the 64-bit value before the narrowing cast; otherwise a number
        // like 4294967296 could wrap round to channel 0.
        const auto channel = numbers.size() == 4 && numbers[0] >= 0 && numbers[0] < hslChannelCount
                                 ? Dlo::channelAtIndex(int(numbers[0]))
                                 : std::nullopt;
        if (!channel)
            continue;
        recipe.hsl[*channel] = HSLAdjustment{
            clamped(numbers[1], -30, 30), clamped(numbers[2], -50, 50), clamped(numbers[3], -50, 50)};
    }
    return true;
}

std::optional<DloRecipe> recipeFromWire(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject wire = document.object();

    const QJsonValue presetValue = wire.value(QLatin1String("p"));
    const QJsonValue nameValue = wire.value(QLatin1String("n"));
    if (!presetValue.isString() || !nameValue.isString())
        return std::nullopt;

    // The order here fixes the meaning of numbers[0] to numbers[6] below, so a new key must be
    // added in step with those assignments.
    constexpr std::array<char, 7> requiredIntegers{'s', 'b', 'c', 'm', 'y', 'e', 't'};
    std::array<qint64, requiredIntegers.size()> numbers{};
    for (std::size_t i = 0; i < requiredIntegers.size(); ++i) {
        // A two-character array, because QLatin1String needs a terminated string and not a single
        // char.
        const char key[2] = {requiredIntegers[i], '\0'};
        const auto number = readInteger(wire.value(QLatin1String(key)));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }

    // The value for a missing key: automatic crispness stays on. For exposure and warmth the
    // presence flags decide instead.
    qint64 autoCrisp = 1;
    qint64 exposure = 0;
    qint64 warmth = 0;
    const Presence autoCrispPresence = readOptionalInteger(wire, QLatin1String("a"), autoCrisp);
    const Presence exposurePresence = readOptionalInteger(wire, QLatin1String("x"), exposure);
    const Presence warmthPresence = readOptionalInteger(wire, QLatin1String("w"), warmth);
    if (autoCrispPresence == Presence::invalid || exposurePresence == Presence::invalid
        || warmthPresence == Presence::invalid)
        return std::nullopt;

    DloRecipe recipe;
    if (!readHsl(wire.value(QLatin1String("h")), recipe))
        return std::nullopt;

    // The recipe stores the id of the preset the catalog returned, not the text from the wire, so
    // the two cannot disagree.
    const DloFilterPreset &preset = FilterPresetCatalog::preset(presetValue.toString());
    const QString name = displaySafeName(nameValue.toString());

    // Each decode makes a new id, so reading the same code twice gives two separate recipes.
    recipe.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // An empty name, whether sent that way or emptied by the filtering, is replaced by the
    // preset's.
    recipe.name = name.isEmpty() ? preset.name : name;
    recipe.presetId = preset.id;
    recipe.strength = clamped(numbers[0], 0, 100);
    recipe.backdropBright = clamped(numbers[1], 0, 100);
    recipe.crispClarity = clamped(numbers[2], 0, 100);
    recipe.smoothPolish = clamped(numbers[3], 0, 100);
    recipe.deYellow = clamped(numbers[4], 0, 100);
    recipe.shadowErase = clamped(numbers[5], 0, 100);
    // Any number other than zero counts as on, not just the 1 that the encoder writes.
    recipe.trueColorLock = numbers[6] != 0;
    recipe.autoCrispEnabled = autoCrisp != 0;
    // Presence is checked, not the value, because an explicit 0 means zero exposure while a
    // missing key means 0.08.
    recipe.exposure = exposurePresence == Presence::present ? clamped(exposure, -150, 150) / 100.0
                                                            : defaultExposure;
    recipe.warmth = warmthPresence == Presence::present ? clamped(warmth, -30, 30) : 0.0;
    recipe.createdAt = QDateTime::currentDateTimeUtc();
    return recipe;
}

} // namespace

QString encodePayload(const DloRecipe &recipe)
{
    QString name = recipe.name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Shop Recipe");

    const std::vector<WireHslEntry> hsl = wireHslEntries(recipe);
    // Colour adjustments lengthen the payload, so a recipe that has them is measured against its
    // own limit.
    const qsizetype limit = hsl.empty() ? linkLengthLimit : linkLengthLimitWithHsl;

    const std::vector<qsizetype> boundaries = graphemeBoundaries(name);
    std::size_t characters = std::min<std::size_t>(boundaries.size(), maxNameCharacters);
    // The link is rebuilt for each candidate name, because escaping, UTF-8 and base64 make its
    // length hard to predict from the character count. The loop ends at zero characters at the
    // latest and then returns the link even if it is still too long; its empty name decodes to the
    // preset's.
    for (;;) {
        const QString cut = name.left(characters == 0 ? 0 : boundaries[characters - 1]);
        const QString link = linkFor(wireJson(recipe, cut, hsl));
        if (link.size() < limit || characters == 0)
            return link;
        --characters;
    }
}

std::optional<DloRecipe> decodePayload(const QString &text)
{
    // Checked before any trimming or parsing, so oversized input costs almost nothing.
    if (text.size() > maxInputLength)
        return std::nullopt;
    const auto bytes = base64Bytes(payloadOf(text.trimmed()));
    if (!bytes)
        return std::nullopt;
    return recipeFromWire(*bytes);
}

} // namespace QRRecipeCodec
