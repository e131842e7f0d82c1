/*
 * Turns symbol names into one-character strings for an icon font: glyph() scans the fixed list
 * that table() holds and returns the matching codepoint as text.
 */
#include "theme/DloSymbols.h"

namespace DloSymbols {

// Built on the first call and kept until exit, so callers may hold the reference.
const QList<Entry> &table()
{
    // Codepoints of Debian's fonts-material-design-icons-iconfont.
    static const QList<Entry> entries = {
        {"checkmark.circle.fill", 0xE86C}, // check_circle
        {"xmark", 0xE5CD},                 // close
        {"checkmark", 0xE5CA},             // check
        {"chevron.up.chevron.down", 0xE5D7}, // unfold_more
        {"folder", 0xE2C7},                // folder
        {"square.and.arrow.down", 0xE171}, // save_alt
        {"doc.on.doc", 0xE14D},            // content_copy
        {"arrow.up.forward.app", 0xE89E},  // open_in_new
        {"square.and.arrow.up", 0xE80D},   // share
        {"camera.aperture", 0xE3AF},       // camera
        {"tag.fill", 0xE54E},              // local_offer
        {"number.square.fill", 0xE638},    // confirmation_number
        {"rectangle.3.group.fill", 0xE871}, // dashboard
        {"sparkles", 0xE3E4},              // flare
        {"globe", 0xE894},                 // language
        {"minus", 0xE15B},                 // remove
        {"plus", 0xE145},                  // add
        {"photo.badge.plus", 0xE43E},      // add_photo_alternate
        {"slider.horizontal.3", 0xE429},   // tune
    };
    return entries;
}

QString glyph(const QString &symbol)
{
    // Whole names are compared, case included: "plus" gives U+E145, "Plus" nothing. One QChar
    // holds one UTF-16 unit, so codepoints must stay at or below 0xFFFF.
    for (const Entry &entry : table())
        if (symbol == QLatin1String(entry.symbol))
            return QString(QChar(entry.codepoint));
    // An unlisted name gives a null string, not a substitute glyph.
    return {};
}

} // namespace DloSymbols
