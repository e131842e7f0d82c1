#pragma once

#include "models/AssignedProductCode.h"
#include "models/ProductCodeConfig.h"

#include <QString>

#include <optional>

// Turns a code template ("SKU: <xxxx>") and a sequence number into the printed product code.
// Pure functions; callable from any thread.
namespace ProductCodeFormatter {

// Used when the template is blank.
inline constexpr char16_t kDefaultTemplate[] = u"Mã SP: <xxxx>";

// Fills the first placeholder ("<xxxx>", "{000}", "<0100>": the run's length is the width, 1…10)
// with the zero-padded number; without a placeholder the number (at least 4 digits) is appended.
AssignedProductCode format(const QString &templateText, qint64 sequence);

// The code the next photo would get; the counter is not touched.
inline AssignedProductCode preview(const ProductCodeConfig &config)
{
    return format(config.codeTemplate, config.nextSequence);
}

// The start number typed inside the first placeholder ("{0100}" → 100), if it is a number ≥ 1.
std::optional<qint64> extractEmbeddedStartNumber(const QString &templateText);

// The most a typed template may hold (UTF-16 units, as text fields count): a code is stamped on
// every photo and searched for in the archive, and a longer one only runs off the picture.
inline constexpr int kMaxTemplateLength = 64;
// The text cut to kMaxTemplateLength, never between the two halves of a surrogate pair.
QString withinTemplateLimit(const QString &templateText);

} // namespace ProductCodeFormatter
