#include "theme/DloTheme.h"

#include <QTextBoundaryFinder>

namespace {

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Leading hex digits (after an optional "0x"), stopping at the first other character.
quint64 scanHex(const QString &text)
{
    qsizetype i = 0;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = (value << 4) | quint64(digit);
    }
    return value;
}

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

namespace DloTheme {

QColor fromHex(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !isLetterOrDigit(text[begin]))
        ++begin;
    while (end > begin && !isLetterOrDigit(text[end - 1]))
        --end;
    const QString remainder = text.mid(begin, end - begin);
    if (graphemeCount(remainder) != 6)
        return QColor::fromRgb(255, 107, 53);
    const quint64 value = scanHex(remainder);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

// Each colour is built once; function-local statics are initialised thread-safely.
QColor cameraBg() { static const QColor c = fromHex(QStringLiteral("#101215")); return c; }
QColor cameraSurface() { static const QColor c = fromHex(QStringLiteral("#181B20")); return c; }
QColor cameraGlass() { static const QColor c = QColor::fromRgb(22, 25, 31, 204); return c; }
QColor cameraBorder() { static const QColor c = withOpacity(Qt::white, 0.14); return c; }
QColor studioBg() { static const QColor c = fromHex(QStringLiteral("#F8F9FA")); return c; }
QColor studioCard() { static const QColor c = fromHex(QStringLiteral("#FFFFFF")); return c; }
QColor studioBorder() { static const QColor c = fromHex(QStringLiteral("#E5E7EB")); return c; }
QColor inkPrimary() { static const QColor c = fromHex(QStringLiteral("#111827")); return c; }
QColor inkSecondary() { static const QColor c = fromHex(QStringLiteral("#6B7280")); return c; }
QColor coralAccent() { static const QColor c = fromHex(QStringLiteral("#FF6B35")); return c; }
QColor coralTint() { static const QColor c = withOpacity(fromHex(QStringLiteral("#FF6B35")), 0.12); return c; }
QColor emeraldLock() { static const QColor c = fromHex(QStringLiteral("#10B981")); return c; }
QColor emeraldTint() { static const QColor c = withOpacity(fromHex(QStringLiteral("#10B981")), 0.14); return c; }

QColor platformSheetBackground() { return QColor(Qt::white); }
QColor systemRed() { static const QColor c = QColor::fromRgb(255, 59, 48); return c; }

} // namespace DloTheme
