#pragma once

#include <QStringView>

// Script checks shared by text-art measuring and the stamping of watermark and code texts.
namespace TextArtScriptHelper {

// True when any character lies in the Arabic, Arabic Supplement, Arabic Extended-A or the two
// Arabic presentation-form blocks; such text is laid out right to left and without letter spacing.
bool containsArabicScript(QStringView text);

} // namespace TextArtScriptHelper
