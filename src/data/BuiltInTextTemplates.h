#pragma once

#include "models/TextTemplatePreset.h"

class DeviceLocale;

// The six shipped text templates. Built anew on every call so titles, sample texts and prices
// follow the language and currency; item ids are fresh each time.
namespace BuiltInTextTemplates {

QList<TextTemplatePreset> make(DloLanguage language, DloCurrencyPreference currencyPref,
                               ProductCodeBadgeStyle skuStyle, const DeviceLocale &deviceLocale);

} // namespace BuiltInTextTemplates
