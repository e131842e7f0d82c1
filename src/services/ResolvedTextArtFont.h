#pragma once

#include "models/TextArtModels.h"

#include <QFont>
#include <QString>
#include <QStringList>

// A text-art family resolved to a concrete installed face for one size, weight switch, slant
// switch and interface language. Sizes are in the caller's drawing units; fonts made here are
// meant for layout on a 72-dpi device (TextArtFonts::layoutDevice()), where a point is one unit.
struct ResolvedTextArtFont
{
    QFont font;                         // already carries the language's fallback families
    qreal syntheticOblique = 0;         // 0, or the shear to draw with when no real italic serves
    qreal syntheticBoldStrokeBoost = 0; // 0, or the extra stroke imitating a missing bold face
};

class QPaintDevice;

namespace TextArtFonts {

inline constexpr qreal kSyntheticOblique = 0.2126; // about 12 degrees

// "Studio Bold", "Rounded Pop", ...: the label of the editor's font chips.
QString displayName(TextArtFontChoice choice);

// Never fails: missing faces move to the next look-alike, then to the semibold interface font.
// Sizes below 8 resolve at 8. Results are shared through FontCascadeCache.
ResolvedTextArtFont resolvedFont(TextArtFontChoice choice, qreal size, bool isBold, bool isItalic,
                                 DloLanguage language);

// Whether the font's primary face has a glyph for each of the nine Vietnamese test letters.
bool supportsVietnameseDiacritics(const QFont &font);

// The interface font ("system font") at a weight with the language's fallback families,
// used by logo and code badges.
QFont systemFont(qreal size, QFont::Weight weight, DloLanguage language);

// The installed Noto families that carry the language's own letter forms, then the other scripts
// a shop might mix in (sans-serif faces).
const QStringList &fallbackFamilies(DloLanguage language);

// A device whose logical dpi is 72, so a font's point size equals its size in drawing units.
QPaintDevice *layoutDevice();

} // namespace TextArtFonts
