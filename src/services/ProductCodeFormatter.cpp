/*
 * Turns a template and a sequence number into a padded code, reads a typed start number back out
 * of a template, and cuts an overlong template. Filling and reading share one placeholder search,
 * so both work on the same first match. The only state is the compiled pattern, built on first use
 * and then only read.
 */
#include "services/ProductCodeFormatter.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr qsizetype kMinWidth = 1;
constexpr qsizetype kMaxWidth = 10;
constexpr qsizetype kAppendedMinDigits = 4;

// Unicode properties so that \d takes any decimal digit, not only ASCII ones.
const QRegularExpression *placeholderRegex()
{
    // The two brackets match independently, so "<xx}" counts, while a mixed run such as "<x0>"
    // does not.
    static const QRegularExpression regex(QStringLiteral("[<\\{]([xX]+|\\d+)[>\\}]"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    // Null here becomes an empty match in firstPlaceholder, so the template is handled as having
    // no placeholder.
    return regex.isValid() ? &regex : nullptr;
}

QRegularExpressionMatch firstPlaceholder(const QString &text)
{
    if (const QRegularExpression *regex = placeholderRegex())
        return regex->match(text);
    return {};
}

} // namespace

namespace ProductCodeFormatter {

AssignedProductCode format(const QString &templateText, qint64 sequence)
{
    QString trimmed = templateText.trimmed();
    if (trimmed.isEmpty())
        trimmed = QString::fromUtf16(kDefaultTemplate);

    // Zero and negative sequences print as 1.
    QString digits = QString::number(std::max<qint64>(sequence, 1));

    const QRegularExpressionMatch match = firstPlaceholder(trimmed);
    if (match.hasMatch()) {
        // Width counts characters: digits outside the BMP take two UTF-16 units each.
        const qsizetype width =
            std::clamp(qsizetype(match.captured(1).toUcs4().size()), kMinWidth, kMaxWidth);
        // Padding only widens: "<xxx>" turns 7 into "007" but leaves 12345 whole.
        if (digits.size() < width)
            digits.prepend(QString(width - digits.size(), u'0'));
        QString display = trimmed;
        display.replace(match.capturedStart(0), match.capturedLength(0), digits);
        return AssignedProductCode{display, digits};
    }

    if (digits.size() < kAppendedMinDigits)
        digits.prepend(QString(kAppendedMinDigits - digits.size(), u'0'));
    // With 7, "SKU-" gives "SKU-0007" and "SKU" gives "SKU 0007".
    const bool glued = trimmed.endsWith(u'-') || trimmed.endsWith(u'#');
    const QString display = trimmed + (glued ? QString() : QStringLiteral(" ")) + digits;
    return AssignedProductCode{display, digits};
}

std::optional<qint64> extractEmbeddedStartNumber(const QString &templateText)
{
    const QRegularExpressionMatch match = firstPlaceholder(templateText);
    if (!match.hasMatch())
        return std::nullopt;
    const QString run = match.captured(1);
    // Only ASCII digits parse as a number; other scripts' digits only set a width.
    const bool asciiDigits = !run.isEmpty()
        && std::all_of(run.begin(), run.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!asciiDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = run.toLongLong(&ok, 10);
    // A run too long for 64 bits clears ok; "{000}" parses as 0 and is refused too.
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

QString withinTemplateLimit(const QString &templateText)
{
    if (templateText.size() <= kMaxTemplateLength)
        return templateText;
    // Index cut exists because the text is longer than the limit. A low surrogate there means its
    // high half would be the last unit kept, so that goes too and 63 units remain.
    qsizetype cut = kMaxTemplateLength;
    if (templateText.at(cut).isLowSurrogate())
        --cut;
    return templateText.left(cut);
}

} // namespace ProductCodeFormatter
