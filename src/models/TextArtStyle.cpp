#include "models/TextArtStyle.h"

using namespace Qt::StringLiterals;

void TextArtStyle::writeJson(JsonCoding::JsonWriter &w) const
{
    w.set(u"fontChoice"_s, fontChoice);
    w.set(u"textColorHex"_s, textColorHex);
    w.set(u"strokeColorHex"_s, strokeColorHex);
    w.set(u"strokeWidth"_s, strokeWidth);
    w.set(u"backgroundStyle"_s, backgroundStyle);
    w.set(u"backgroundColorHex"_s, backgroundColorHex);
    w.set(u"backgroundOpacity"_s, backgroundOpacity);
    w.set(u"shadowRadius"_s, shadowRadius);
    w.set(u"shadowOpacity"_s, shadowOpacity);
    w.set(u"shadowColorHex"_s, shadowColorHex);
    w.set(u"kerning"_s, kerning);
    w.set(u"isUppercase"_s, isUppercase);
    w.set(u"isBold"_s, isBold);
    w.set(u"isItalic"_s, isItalic);
    w.set(u"isUnderline"_s, isUnderline);
    w.set(u"isStrikethrough"_s, isStrikethrough);
    w.setOptional(u"strikethroughColorHex"_s, strikethroughColorHex);
}

void TextArtStyle::readJson(JsonCoding::JsonReader &r)
{
    fontChoice = r.readEnum(u"fontChoice"_s, fontChoice);
    textColorHex = r.readString(u"textColorHex"_s, textColorHex);
    strokeColorHex = r.readString(u"strokeColorHex"_s, strokeColorHex);
    strokeWidth = r.readDouble(u"strokeWidth"_s, strokeWidth);
    backgroundStyle = r.readEnum(u"backgroundStyle"_s, backgroundStyle);
    backgroundColorHex = r.readString(u"backgroundColorHex"_s, backgroundColorHex);
    backgroundOpacity = r.readDouble(u"backgroundOpacity"_s, backgroundOpacity);
    shadowRadius = r.readDouble(u"shadowRadius"_s, shadowRadius);
    shadowOpacity = r.readDouble(u"shadowOpacity"_s, shadowOpacity);
    shadowColorHex = r.readString(u"shadowColorHex"_s, shadowColorHex);
    kerning = r.readDouble(u"kerning"_s, kerning);
    isUppercase = r.readBool(u"isUppercase"_s, isUppercase);
    isBold = r.readBool(u"isBold"_s, isBold);
    isItalic = r.readBool(u"isItalic"_s, isItalic);
    isUnderline = r.readBool(u"isUnderline"_s, isUnderline);
    isStrikethrough = r.readBool(u"isStrikethrough"_s, isStrikethrough);
    strikethroughColorHex = r.optionalString(u"strikethroughColorHex"_s);
}

void TextArtStyle::requireJson(JsonCoding::JsonReader &r)
{
    fontChoice = r.requireEnum<TextArtFontChoice>(u"fontChoice"_s);
    textColorHex = r.requireString(u"textColorHex"_s);
    strokeColorHex = r.requireString(u"strokeColorHex"_s);
    strokeWidth = r.requireDouble(u"strokeWidth"_s);
    backgroundStyle = r.requireEnum<TextArtBackgroundStyle>(u"backgroundStyle"_s);
    backgroundColorHex = r.requireString(u"backgroundColorHex"_s);
    backgroundOpacity = r.requireDouble(u"backgroundOpacity"_s);
    shadowRadius = r.requireDouble(u"shadowRadius"_s);
    shadowOpacity = r.requireDouble(u"shadowOpacity"_s);
    shadowColorHex = r.requireString(u"shadowColorHex"_s);
    kerning = r.requireDouble(u"kerning"_s);
    isUppercase = r.requireBool(u"isUppercase"_s);
    isBold = r.requireBool(u"isBold"_s);
    isItalic = r.requireBool(u"isItalic"_s);
    isUnderline = r.requireBool(u"isUnderline"_s);
    isStrikethrough = r.requireBool(u"isStrikethrough"_s);
    strikethroughColorHex = r.optionalString(u"strikethroughColorHex"_s);
}
