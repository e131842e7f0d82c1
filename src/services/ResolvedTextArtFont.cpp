/*
 * Turns a text-art font choice, a size, bold and italic flags and a language into a concrete
 * QFont, plus amounts for a bold or slant that has to be faked. resolvedFont asks the shared
 * FontCascadeCache first; on a miss resolveUncached goes from the base face to a bold and then an
 * italic one, falling back when a face is not installed or lacks the Vietnamese test letters, and
 * adds the language's fallback families last. systemFont takes a shorter way with its own cache
 * and no letter test. The fallback lists are built once and shared by both ways. Qt's font
 * database needs a running QGuiApplication, so no font may be resolved before one exists.
 */
#include "services/ResolvedTextArtFont.h"

#include "services/LockedCache.h"

#include "services/FontCascadeCache.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QRawFont>

#include <algorithm>
#include <optional>

namespace TextArtFonts {
namespace {

// The interface fonts of this platform and the installed look-alikes of the named faces.
const QString kSans = QStringLiteral("Noto Sans");
const QString kSerif = QStringLiteral("Noto Serif");
const QString kDisplay = QStringLiteral("Noto Sans Display");
const QString kMono = QStringLiteral("Noto Sans Mono");
const QString kMonoFallback = QStringLiteral("DejaVu Sans Mono");

// Capital A with breve and acute ... small d with stroke.
constexpr char16_t kVietnameseTestLetters[] = {0x1EAE, 0x1EB6, 0x1EAA, 0x1EC2, 0x1ED0,
                                               0x1EE2, 0x1EEE, 0x0110, 0x0111};

// The order matters: styleName uses the value as an index into its names, and monoFace compares
// weights with >=. A new weight needs its name at the same position there.
enum class Weight { light, regular, medium, semibold, bold, heavy, black };

QString styleName(Weight weight, bool italic)
{
    static const char *const names[] = {"Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};
    QString name = QString::fromLatin1(names[int(weight)]);
    if (!italic)
        return name;
    // The slanted regular face is called plain "Italic", not "Regular Italic"; semibold gives
    // "SemiBold Italic".
    return weight == Weight::regular ? QStringLiteral("Italic") : name + QStringLiteral(" Italic");
}

// One installed face, made at a size; a face identity stands in for a PostScript name.
std::optional<QFont> face(const QString &family, const QString &style, qreal size)
{
    // Qt silently substitutes another font for a missing one, so the exact style is looked up
    // first. An empty result lets the caller try its next candidate.
    if (!QFontDatabase::styles(family).contains(style))
        return std::nullopt;
    QFont font(family);
    font.setStyleName(style);
    // Weight and slant too, so the fallback families of the cascade pick matching faces.
    font.setWeight(QFont::Weight(QFontDatabase::weight(family, style)));
    font.setItalic(QFontDatabase::italic(family, style));
    font.setPointSizeF(size);
    // Hinting snaps outlines to the pixel grid, so text widths would not grow evenly with the
    // size.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The size is left out, so two fonts compare equal when they are the same face, for example "Noto
// Sans-Bold".
QString identity(const QFont &font) { return font.family() + u'-' + font.styleName(); }
bool hasItalicTrait(const QFont &font) { return QFontDatabase::italic(font.family(), font.styleName()); }

std::optional<QFont> systemFace(Weight w, qreal size) { return face(kSans, styleName(w, false), size); }
std::optional<QFont> serifFace(Weight w, bool italic, qreal size) { return face(kSerif, styleName(w, italic), size); }
std::optional<QFont> monoFace(Weight w, qreal size)
{
    if (auto f = face(kMono, styleName(w, false), size))
        return f;
    // Only two styles of the fallback family are used: semibold and heavier become "Bold",
    // everything lighter becomes "Book".
    return face(kMonoFallback, w >= Weight::semibold ? QStringLiteral("Bold") : QStringLiteral("Book"), size);
}
// No rounded interface design is installed here; the tables move on to their next step.
std::optional<QFont> roundedFace(Weight, qreal) { return std::nullopt; }

// The named faces of the original look, mapped to the closest installed free faces.
std::optional<QFont> named(const char *name, qreal size)
{
    struct Entry { const char *name; const QString *family; const char *style; };
    static const Entry table[] = {
        {"Georgia", &kSerif, "Regular"},
        {"Georgia-Italic", &kSerif, "Italic"},
        {"Georgia-Bold", &kSerif, "Bold"},
        {"Georgia-BoldItalic", &kSerif, "Bold Italic"},
        {"AvenirNextCondensed-DemiBold", &kSans, "Condensed SemiBold"},
        {"AvenirNextCondensed-Heavy", &kSans, "Condensed Black"},
        {"AvenirNext-Medium", &kDisplay, "Medium"},
        {"AvenirNext-Bold", &kDisplay, "Bold"},
    };
    // A name missing from the table and a mapped face that is not installed both give an empty
    // result, so callers treat them alike.
    for (const Entry &e : table)
        if (qstrcmp(e.name, name) == 0)
            return face(*e.family, QString::fromLatin1(e.style), size);
    return std::nullopt; // handwriting, chalk and typewriter faces have no free look-alike installed
}

std::optional<QFont> namedIfVietnamese(const char *name, qreal size)
{
    auto f = named(name, size);
    // Testing the letters inside the chain lets the next candidate have its turn. Tested only at
    // the end of baseVietnameseFont, an unsuitable face would lead straight to the system
    // fallback.
    if (f && !supportsVietnameseDiacritics(*f))
        return std::nullopt;
    return f;
}

// The steps run from left to right, and once one has given a font the rest are not called. They
// are passed as lambdas so that the font lookups of later steps are not made needlessly.
template <typename... Steps>
std::optional<QFont> firstOf(Steps &&...steps)
{
    std::optional<QFont> result;
    ((result ? void() : void(result = steps())), ...);
    return result;
}

// This is the end of the line for base faces, so it returns a font in every case and does not test
// for the Vietnamese letters.
QFont fallbackSystemFont(qreal size)
{
    if (auto f = systemFace(Weight::semibold, size))
        return *f;
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(QFont::DemiBold);
    f.setPointSizeF(size);
    return f;
}

QFont baseVietnameseFont(TextArtFontChoice choice, qreal s)
{
    using C = TextArtFontChoice;
    std::optional<QFont> f;
    switch (choice) {
    case C::modernBold: f = systemFace(Weight::bold, s); break;
    case C::roundedPop:
        // roundedFace gives nothing, so this comes down to Noto Sans SemiBold, the face that
        // fallbackSystemFont also tries first.
        f = firstOf([&] { return roundedFace(Weight::semibold, s); }, [&] { return systemFace(Weight::semibold, s); });
        break;
    case C::luxurySerif:
        f = firstOf([&] { return serifFace(Weight::semibold, false, s); }, [&] { return named("Georgia", s); });
        break;
    case C::editorialItalic:
        f = firstOf([&] { return named("Georgia-Italic", s); }, [&] { return serifFace(Weight::medium, true, s); },
                    [&] { return face(kSans, QStringLiteral("Italic"), s); });
        break;
    case C::condensedPoster:
        // Weight::heavy carries the style name "ExtraBold", so the second step looks for Noto Sans
        // ExtraBold.
        f = firstOf([&] { return named("AvenirNextCondensed-DemiBold", s); }, [&] { return systemFace(Weight::heavy, s); });
        break;
    case C::geometricClean:
        f = firstOf([&] { return named("AvenirNext-Medium", s); }, [&] { return systemFace(Weight::medium, s); });
        break;
    case C::handwrittenNote:
        // The table in named() has no entry for this name, so the first face really looked up is
        // Noto Serif Medium Italic.
        f = firstOf([&] { return namedIfVietnamese("Noteworthy-Light", s); },
                    [&] { return serifFace(Weight::medium, true, s); },
                    [&] { return face(kSans, QStringLiteral("Italic"), s); });
        break;
    case C::cafeChalk:
        f = firstOf([&] { return namedIfVietnamese("ChalkboardSE-Regular", s); },
                    [&] { return roundedFace(Weight::bold, s); }, [&] { return systemFace(Weight::bold, s); });
        break;
    case C::classicReceipt:
        f = firstOf([&] { return namedIfVietnamese("CourierNewPSMT", s); }, [&] { return monoFace(Weight::medium, s); });
        break;
    case C::minimalLight: f = systemFace(Weight::light, s); break;
    }
    // The first installed face of a chain is tested here once. If it lacks a letter, the chain is
    // not resumed and the system fallback is used.
    if (!f || !supportsVietnameseDiacritics(*f))
        return fallbackSystemFont(s);
    return *f;
}

// The family's bold face, or the font it was given when the family has none.
QFont applyBoldVariant(TextArtFontChoice choice, const QFont &base, qreal s)
{
    using C = TextArtFontChoice;
    std::optional<QFont> f;
    switch (choice) {
    case C::modernBold: f = systemFace(Weight::black, s); break;
    case C::roundedPop:
        f = firstOf([&] { return roundedFace(Weight::heavy, s); }, [&] { return systemFace(Weight::heavy, s); });
        break;
    case C::luxurySerif:
        f = firstOf([&] { return serifFace(Weight::black, false, s); }, [&] { return named("Georgia-Bold", s); });
        break;
    case C::editorialItalic: f = named("Georgia-BoldItalic", s); break;
    case C::condensedPoster:
        f = firstOf([&] { return named("AvenirNextCondensed-Heavy", s); }, [&] { return systemFace(Weight::black, s); });
        break;
    case C::geometricClean:
        f = firstOf([&] { return named("AvenirNext-Bold", s); }, [&] { return systemFace(Weight::bold, s); });
        break;
    // The table in named() has neither this name nor the chalk one below, so both choices return
    // the base font and get a synthetic bold.
    case C::handwrittenNote: f = named("Noteworthy-Bold", s); break;
    case C::cafeChalk: f = named("ChalkboardSE-Bold", s); break;
    case C::classicReceipt:
        f = firstOf([&] { return named("CourierNewPS-BoldMT", s); }, [&] { return monoFace(Weight::bold, s); });
        break;
    case C::minimalLight: f = systemFace(Weight::bold, s); break;
    }
    return f ? *f : base;
}

// Families that carry the language's own letter forms (Japanese vs Chinese Han, Thai, Arabic),
// then the other scripts a shop might mix in; Qt's own fallback covers anything beyond.
QStringList cascadeFamilies(DloLanguage language, bool serif)
{
    // Chinese, Japanese and Korean share many code points, so the CJK family that comes first
    // decides which regional letter forms are drawn.
    const QString cjk = serif ? QStringLiteral("Noto Serif CJK ") : QStringLiteral("Noto Sans CJK ");
    const QString thai = serif ? QStringLiteral("Noto Serif Thai") : QStringLiteral("Noto Sans Thai");
    const QString arabic = serif ? QStringLiteral("Noto Naskh Arabic") : QStringLiteral("Noto Sans Arabic");
    QStringList own;
    switch (language) {
    case DloLanguage::ja: own << cjk + QStringLiteral("JP"); break;
    case DloLanguage::zhHans: own << cjk + QStringLiteral("SC"); break;
    case DloLanguage::zhHant: own << cjk + QStringLiteral("TC"); break;
    case DloLanguage::ko: own << cjk + QStringLiteral("KR"); break;
    case DloLanguage::th: own << thai; break;
    case DloLanguage::ar: own << arabic; break;
    default: break;
    }
    // The language's own family keeps its first place and is not added twice. Japanese without
    // serifs gives CJK JP, Arabic, Thai, CJK SC, CJK KR.
    for (const QString &f : {arabic, thai, cjk + QStringLiteral("SC"), cjk + QStringLiteral("JP"), cjk + QStringLiteral("KR")})
        if (!own.contains(f))
            own << f;
    QStringList installed;
    const QStringList all = QFontDatabase::families();
    // The order is kept while families that are not installed drop out; the list may end up empty.
    for (const QString &f : own)
        if (all.contains(f))
            installed << f;
    return installed;
}

// Installed fonts do not change while the application runs: the lists are worked out once.
const QStringList &cachedCascade(DloLanguage language, bool serif)
{
    static const auto table = [] {
        QHash<int, QStringList> lists;
        // Doubling the language value leaves room for the serif flag, so no two lists share a key:
        // value 3 uses 6 for sans and 7 for serif. The table is filled inside a static
        // initialiser, which C++ runs once even with several threads, and is only read afterwards.
        for (DloLanguage l : Dlo::allCases<DloLanguage>())
            for (bool s : {false, true})
                lists.insert(int(l) * 2 + int(s), cascadeFamilies(l, s));
        return lists;
    }();
    // The function returns a reference, so the empty list for an unknown key has to outlive the
    // call as well.
    static const QStringList none;
    const auto it = table.constFind(int(language) * 2 + int(serif));
    return it == table.constEnd() ? none : *it;
}

QFont applyLanguageCascade(const QFont &font, DloLanguage language)
{
    const QStringList &extra = cachedCascade(language, font.family() == kSerif);
    if (extra.isEmpty())
        return font;
    QFont cascaded = font;
    // The font's own family stays first, so the added families only supply characters that it
    // lacks.
    cascaded.setFamilies(QStringList{font.family()} + extra);
    return cascaded;
}

ResolvedTextArtFont resolveUncached(TextArtFontChoice choice, qreal s, bool isBold, bool isItalic,
                                    DloLanguage language)
{
    ResolvedTextArtFont result;
    const QFont base = baseVietnameseFont(choice, s);
    QFont current = base;
    if (isBold) {
        const QFont bold = applyBoldVariant(choice, base, s);
        // The same identity means that no separate bold face was found. The stroke grows with the
        // size, 1.04 at size 40, and does not fall below 0.65, the value reached at size 25.
        if (identity(bold) == identity(base) || !supportsVietnameseDiacritics(bold))
            result.syntheticBoldStrokeBoost = std::max(s * 0.026, 0.65);
        else
            current = bold;
    }
    // The test looks at the current face, after the bold step. A face that is already slanted,
    // such as the editorial one, is left alone and gets no second slant.
    if (isItalic && !hasItalicTrait(current)) {
        const QString style = current.styleName();
        // "Regular" and "Book" are replaced by "Italic", while other styles are extended: "Bold"
        // becomes "Bold Italic".
        const QString italicStyle = (style == u"Regular" || style == u"Book") ? QStringLiteral("Italic")
                                                                              : style + QStringLiteral(" Italic");
        const std::optional<QFont> italic = face(current.family(), italicStyle, s);
        if (!italic || identity(*italic) == identity(current))
            result.syntheticOblique = kSyntheticOblique;
        else if (hasItalicTrait(*italic) && supportsVietnameseDiacritics(*italic))
            current = *italic;
        else
            result.syntheticOblique = kSyntheticOblique;
    }
    // The fallback families come last, so the comparisons and letter tests above deal with single
    // faces.
    result.font = applyLanguageCascade(current, language);
    return result;
}

QFont makeSystemFont(qreal size, QFont::Weight weight, DloLanguage language)
{
    // A weight between two steps takes the lower one, so 650 becomes semibold. Everything under
    // Normal becomes light.
    const Weight w = weight >= QFont::Black      ? Weight::black
                     : weight >= QFont::ExtraBold ? Weight::heavy
                     : weight >= QFont::Bold      ? Weight::bold
                     : weight >= QFont::DemiBold  ? Weight::semibold
                     : weight >= QFont::Medium    ? Weight::medium
                     : weight >= QFont::Normal    ? Weight::regular
                                                  : Weight::light;
    if (auto f = systemFace(w, size))
        return applyLanguageCascade(*f, language);
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(weight);
    f.setPointSizeF(size);
    return applyLanguageCascade(f, language);
}

} // namespace

// The list is the one without serifs. The reference points into the static table and stays valid
// while the application runs.
const QStringList &fallbackFamilies(DloLanguage language)
{
    return cachedCascade(language, false);
}

QString displayName(TextArtFontChoice choice)
{
    static const char *const names[] = {"Studio Bold", "Rounded Pop", "Luxury Serif", "Editorial", "Poster Pro",
                                        "Boutique", "Note Script", "Café Chalk", "Receipt", "Minimal"};
    // The names are indexed by the enum value, so their order has to follow TextArtFontChoice and
    // a new choice needs a name at its position.
    return QString::fromUtf8(names[int(choice)]);
}

bool supportsVietnameseDiacritics(const QFont &font)
{
    QFont single = font;
    // The fallback families are removed so that the answer is about this face alone and not about
    // a font that would step in for it.
    single.setFamilies({});
    single.setFamily(font.family());
    const QRawFont raw = QRawFont::fromFont(single);
    // A face that cannot be loaded counts as lacking the letters, which sends the callers to their
    // fallbacks.
    if (!raw.isValid())
        return false;
    for (char16_t c : kVietnameseTestLetters)
        if (!raw.supportsCharacter(QChar(c)))
            return false;
    return true;
}

ResolvedTextArtFont resolvedFont(TextArtFontChoice choice, qreal size, bool isBold, bool isItalic,
                                 DloLanguage language)
{
    // The size is raised before the key is made, so sizes 5 and 8 share one cache entry and one
    // result.
    const qreal s = std::max(size, qreal(8));
    const QString key = FontCascadeCache::cacheKey(choice, s, isBold, isItalic, language);
    FontCascadeCache &cache = FontCascadeCache::shared();
    if (auto hit = cache.lookup(key))
        return *hit;
    ResolvedTextArtFont resolved = resolveUncached(choice, s, isBold, isItalic, language);
    cache.set(key, resolved);
    return resolved;
}

QFont systemFont(qreal size, QFont::Weight weight, DloLanguage language)
{
    // Badges measure on every frame of the editor; the cascaded face is made once per weight and language.
    static LockedCache<QString, QFont> made;
    // The size is not part of the key: one entry serves every size of a weight and language, and
    // its stored size is that of the first caller.
    const QString key = QString::number(int(weight)) + u'_' + Dlo::rawValue(language);
    if (std::optional<QFont> hit = made.object(key)) {
        // The hit is a copy, so setting the requested size on it leaves the stored font unchanged.
        // Without this line the caller would get the size of whoever asked first.
        hit->setPointSizeF(size);
        return *hit;
    }
    QFont f = makeSystemFont(size, weight, language);
    made.insert(key, f);
    return f;
}

// The pointer refers to the calling thread's own image. It must not be passed to another thread or
// kept after this one ends.
QPaintDevice *layoutDevice()
{
    // Each thread gets its own so background stamping never shares a device with the UI thread.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 2835 dots per metre times 0.0254 is about 72 per inch, so one point measures one pixel
        // and text layout does not depend on the screen.
        image.setDotsPerMeterX(2835); // 72 dpi
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

} // namespace TextArtFonts
