#include "models/DloHexColor.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

// Combining marks are neither, so a stray accent at either end is trimmed like a "#".
bool isAlphanumeric(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

// Whole code points, so a letter outside the BMP is not split at its surrogates.
char32_t codePointAt(const QString &text, qsizetype i)
{
    if (QChar::isHighSurrogate(text[i].unicode()) && i + 1 < text.size()
        && QChar::isLowSurrogate(text[i + 1].unicode()))
        return QChar::surrogateToUcs4(text[i], text[i + 1]);
    return text[i].unicode();
}

char32_t codePointBefore(const QString &text, qsizetype end)
{
    if (QChar::isLowSurrogate(text[end - 1].unicode()) && end >= 2
        && QChar::isHighSurrogate(text[end - 2].unicode()))
        return QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
    return text[end - 1].unicode();
}

qsizetype unitsOf(char32_t c)
{
    return QChar::requiresSurrogates(c) ? 2 : 1;
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Hex digits up to the first other character; 0 when there are none.
quint64 scanHex(const QString &text, DloHexColor::Scan scan)
{
    qsizetype i = 0;
    if (scan == DloHexColor::Scan::optionalZeroXPrefix && text.size() > 2 && text[0] == u'0'
        && (text[1] == u'x' || text[1] == u'X'))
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

} // namespace

namespace DloHexColor {

std::optional<QColor> readSixDigits(const QString &hex, Scan scan)
{
    qsizetype begin = 0;
    qsizetype end = hex.size();
    while (begin < end) {
        const char32_t c = codePointAt(hex, begin);
        if (isAlphanumeric(c))
            break;
        begin += unitsOf(c);
    }
    while (end > begin) {
        const char32_t c = codePointBefore(hex, end);
        if (isAlphanumeric(c))
            break;
        end -= unitsOf(c);
    }
    const QString trimmed = hex.mid(begin, end - begin);

    if (graphemeCount(trimmed) != 6)
        return std::nullopt;
    const quint64 value = scanHex(trimmed, scan);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

QColor toColor(const QString &hex)
{
    return readSixDigits(hex, Scan::optionalZeroXPrefix).value_or(QColor::fromRgb(255, 255, 255));
}

QString fromColor(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("#FFFFFF");
    float r = 0, g = 0, b = 0;
    color.getRgbF(&r, &g, &b);
    // Clamped before rounding: far out-of-range components come back as infinities.
    const auto channel = [](float c) {
        const double unit = std::isnan(c) ? 0.0 : std::clamp(double(c), 0.0, 1.0);
        return int(std::lround(unit * 255.0));
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(r), 2, 16, QLatin1Char('0'))
        .arg(channel(g), 2, 16, QLatin1Char('0'))
        .arg(channel(b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace DloHexColor
