#pragma once

#include "models/DloEnums.h"

#include <QSet>
#include <QString>

class DeviceLocale;
struct TextArtStylePreset;

// Language- and currency-dependent defaults: product-code templates, the currency of sample
// prices, and the fixed sample texts of the style presets and built-in templates. Nothing here
// formats a real price; every text is picked from a fixed table. Pure, callable from any thread.
namespace DloLocaleFormatter {

// The product-code record's default templates (see ProductCodeConfig).
QString defaultSKUTemplate(DloLanguage language);
const QSet<QString> &allDefaultSKUTemplates();

DloCurrencyCode effectiveCurrency(DloCurrencyPreference preference, DloLanguage language,
                                  const DeviceLocale &deviceLocale);

// One of three fixed texts of `currency`: up to 32 is the first tier, up to 48 the second,
// anything above (or not a number) the third. Nothing is converted or rounded.
QString formatPrice(double usdReference, DloCurrencyCode currency);

// A style preset's chip sample: prices in the effective currency, promotion texts in the
// language, else the preset's sampleLabel.
QString presetSampleText(const TextArtStylePreset &preset, DloLanguage language,
                         DloCurrencyPreference currencyPref, const DeviceLocale &deviceLocale);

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
