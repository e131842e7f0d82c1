#include "theme/DloSymbols.h"

namespace DloSymbols {

const QList<Entry> &table()
{
    // Codepoints of Debian's fonts-material-design-icons-iconfont.
    static const QList<Entry> entries = {
        {"checkmark.circle.fill", 0xE86C}, // check_circle
        {"xmark", 0xE5CD},                 // close
    };
    return entries;
}

QString glyph(const QString &symbol)
{
    for (const Entry &entry : table())
        if (symbol == QLatin1String(entry.symbol))
            return QString(QChar(entry.codepoint));
    return {};
}

} // namespace DloSymbols
