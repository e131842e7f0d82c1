#pragma once

#include "models/DloEnums.h"

#include <QSet>
#include <QString>

class DeviceLocale;

// Language- and currency-dependent defaults: product-code templates, the currency of sample
// prices, and the fixed sample texts of the style presets and built-in templates. Nothing here
// formats a real price; every text is picked from a fixed table. Pure, callable from any thread.
namespace DloLocaleFormatter {

// "<xxxx>" is the numeric placeholder the product-code formatter fills.
QString defaultSKUTemplate(DloLanguage language);
// The templates of all languages (Spanish and Portuguese share one), built once; a template
// found here was never edited by the user.
const QSet<QString> &allDefaultSKUTemplates();

DloCurrencyCode effectiveCurrency(DloCurrencyPreference preference, DloLanguage language,
                                  const DeviceLocale &deviceLocale);

// One of three fixed texts of `currency`: up to 32 is the first tier, up to 48 the second,
// anything above (or not a number) the third. Nothing is converted or rounded.
QString formatPrice(double usdReference, DloCurrencyCode currency);

QString samplePromoStamp(DloLanguage language);
QString sampleSaleBadge(DloLanguage language);
QString sampleNewSticker(DloLanguage language);
QString sampleFreeShipping(DloLanguage language);
QString sampleFashionTitle(DloLanguage language);
QString sampleFashionVariant(DloLanguage language);
QString sampleBeautyTitle(DloLanguage language);
QString sampleBeautySpec(DloLanguage language);
QString sampleFoodTitle(DloLanguage language);
QString sampleFoodSpec(DloLanguage language);

}
