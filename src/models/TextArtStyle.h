#pragma once

#include "models/JsonCoding.h"
#include "models/TextArtModels.h"

#include <QString>

#include <optional>

// The look of a styled text, shared by canvas layers, template items and style presets. Units:
// stroke width in 28ths, shadow radius and kerning in 26ths of the font size.
struct TextArtStyle
{
    TextArtFontChoice fontChoice = TextArtFontChoice::modernBold;
    QString textColorHex = QStringLiteral("#FFFFFF");
    QString strokeColorHex = QStringLiteral("#111827");
    double strokeWidth = 0;
    TextArtBackgroundStyle backgroundStyle = TextArtBackgroundStyle::frostedDark;
    QString backgroundColorHex = QStringLiteral("#101215");
    double backgroundOpacity = 0.72;
    double shadowRadius = 6;
    double shadowOpacity = 0.32;
    QString shadowColorHex = QStringLiteral("#000000");
    double kerning = 0;
    bool isUppercase = false;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    std::optional<QString> strikethroughColorHex; // absent: the text colour

    bool operator==(const TextArtStyle &other) const = default;

    // The style's keys, beside the owner's own; strikethroughColorHex only when present.
    void writeJson(JsonCoding::JsonWriter &w) const;
    // Tolerant: a missing key or a null keeps the value already held.
    void readJson(JsonCoding::JsonReader &r);
    // Strict: every key but strikethroughColorHex is required.
    void requireJson(JsonCoding::JsonReader &r);
};
