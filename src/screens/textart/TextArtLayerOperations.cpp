#include "screens/textart/TextArtLayerOperations.h"

#include "localization/DloLocaleFormatter.h"
#include "localization/L10n.h"
#include "models/DloHexColor.h"

#include <algorithm>
#include <cmath>

std::optional<int> TextArtSelection::selectedIndex() const
{
    if (!selectedID)
        return std::nullopt;
    const int index = indexOf(*selectedID);
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

int TextArtSelection::indexOf(const QUuid &id) const
{
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].id == id)
            return i;
    return -1;
}

std::optional<QUuid> TextArtSelection::activeGroupID() const
{
    const std::optional<int> index = selectedIndex();
    if (!index || !layers[*index].groupId)
        return std::nullopt;
    const QUuid group = *layers[*index].groupId;
    const auto members = std::count_if(layers.begin(), layers.end(),
                                       [&](const TextArtLayer &l) { return l.groupId == group; });
    return members > 1 ? std::optional<QUuid>(group) : std::nullopt;
}

void TextArtSelection::addAndSelect(const TextArtLayer &layer)
{
    layers.append(layer);
    selectedID = layer.id;
    selectedIDs = {layer.id};
    multiSelect = false;
}

bool TextArtSelection::addTemplateLayers(const QList<TextArtLayer> &fresh)
{
    if (fresh.isEmpty())
        return false;
    layers.append(fresh);
    selectedID = fresh.first().id;
    selectedIDs.clear();
    for (const TextArtLayer &layer : fresh)
        selectedIDs.insert(layer.id);
    multiSelect = false;
    return true;
}

bool TextArtSelection::groupSelected()
{
    if (selectedIDs.size() < 2)
        return false;
    const QUuid group = QUuid::createUuid();
    std::optional<QUuid> first;
    for (TextArtLayer &layer : layers) {
        if (!selectedIDs.contains(layer.id))
            continue;
        layer.groupId = group;
        if (!first)
            first = layer.id;
    }
    multiSelect = false;
    if (first)
        selectedID = first;
    return true;
}

bool TextArtSelection::ungroupActive()
{
    const std::optional<QUuid> group = activeGroupID();
    if (!group)
        return false;
    for (TextArtLayer &layer : layers)
        if (layer.groupId == group)
            layer.groupId.reset();
    if (selectedID)
        selectedIDs = {*selectedID};
    return true;
}

void TextArtSelection::toggleMultiSelect()
{
    multiSelect = !multiSelect;
    if (!selectedID)
        return;
    if (multiSelect)
        selectedIDs.insert(*selectedID);
    else
        selectedIDs = {*selectedID};
}

void TextArtSelection::tapSelectAll()
{
    multiSelect = true;
    if (allSelected()) {
        selectedIDs.clear();
        return;
    }
    selectedIDs.clear();
    for (const TextArtLayer &layer : layers)
        selectedIDs.insert(layer.id);
    if (!layers.isEmpty())
        selectedID = layers.first().id;
}

void TextArtSelection::tapChip(const QUuid &id)
{
    const int index = indexOf(id);
    if (index < 0)
        return;
    if (multiSelect) {
        if (selectedIDs.contains(id)) {
            selectedIDs.remove(id);
        } else {
            selectedIDs.insert(id);
            selectedID = id;
        }
        return;
    }
    selectedID = id;
    const std::optional<QUuid> group = layers[index].groupId;
    if (!group) {
        selectedIDs = {id};
        return;
    }
    QSet<QUuid> members;
    for (const TextArtLayer &layer : layers)
        if (layer.groupId == group)
            members.insert(layer.id);
    selectedIDs = members;
}

bool TextArtSelection::chipSelected(const TextArtLayer &layer) const
{
    return multiSelect ? selectedIDs.contains(layer.id) : selectedID == layer.id;
}

namespace TextArtLayerOperations {

namespace {
constexpr double kTiltTolerance = 1.5;
} // namespace

void applyStylePreset(const TextArtStylePreset &preset, TextArtLayer &layer, DloLanguage language,
                      DloCurrencyPreference currency, const DeviceLocale &locale)
{
    std::optional<double> previousTilt;
    if (layer.activePresetId)
        previousTilt = TextArtStylePreset::preset(*layer.activePresetId).presetRotation;
    static_cast<TextArtStyle &>(layer) = preset;
    layer.opacity = preset.defaultOpacity;
    if (preset.presetRotation)
        layer.rotationDegrees = *preset.presetRotation;
    else if (previousTilt && std::abs(layer.rotationDegrees - *previousTilt) < kTiltTolerance)
        layer.rotationDegrees = 0;
    if (layer.kind == CanvasLayerKind::text && !layer.isCustomUserText)
        layer.text = DloLocaleFormatter::presetSampleText(preset, language, currency, locale);
    layer.activePresetId = preset.id;
}

TextArtLayer newTextLayer(int layersBefore, DloLanguage language)
{
    TextArtLayer layer;
    layer.normalizedY = std::clamp(0.44 + 0.08 * (layersBefore % 4), 0.22, 0.78);
    layer.fontSizeRatio = 0.072;
    layer.isCustomUserText = false;
    // The look only: the default sample replaces the preset's own sample below.
    const TextArtStylePreset &look = TextArtStylePreset::preset(QString::fromLatin1(kNewLayerPresetID));
    static_cast<TextArtStyle &>(layer) = look;
    layer.opacity = look.defaultOpacity;
    layer.activePresetId = look.id;
    layer.text = L10n::t(QStringLiteral("textart.defaultSample"), language);
    return layer;
}

TextArtLayer newPresetLayer(const TextArtStylePreset &preset, int layersBefore, DloLanguage language,
                            DloCurrencyPreference currency, const DeviceLocale &locale)
{
    TextArtLayer layer;
    layer.normalizedY = std::clamp(0.46 + 0.08 * (layersBefore % 4), 0.24, 0.76);
    layer.fontSizeRatio = 0.074;
    // Not typed: the preset gives the sample text.
    layer.isCustomUserText = false;
    applyStylePreset(preset, layer, language, currency, locale);
    return layer;
}

TextArtLayer newProductCodeLayer(const QString &code, ProductCodeBadgeStyle style)
{
    TextArtLayer layer;
    layer.kind = CanvasLayerKind::skuDecoration;
    layer.text = code;
    layer.normalizedX = 0.25;
    layer.normalizedY = 0.14;
    layer.fontSizeRatio = 0.036;
    layer.fontChoice = TextArtFontChoice::modernBold;
    layer.backgroundStyle = TextArtBackgroundStyle::roundedPill;
    layer.shadowRadius = 6;
    layer.shadowOpacity = 0.26;
    layer.shadowColorHex = QStringLiteral("#000000");
    layer.kerning = 0.3;
    layer.isBold = true;
    layer.isCustomUserText = false;
    layer.bindsLiveSKU = true;
    layer.skuBadgeStyle = style;
    switch (style) {
    case ProductCodeBadgeStyle::cleanWhite:
        layer.textColorHex = QStringLiteral("#111827");
        layer.backgroundColorHex = QStringLiteral("#FFFFFF");
        layer.backgroundOpacity = 0.94;
        break;
    case ProductCodeBadgeStyle::coralTag:
        layer.textColorHex = QStringLiteral("#FFFFFF");
        layer.backgroundColorHex = QStringLiteral("#FF6B35");
        layer.backgroundOpacity = 0.88;
        break;
    case ProductCodeBadgeStyle::darkGlass:
        layer.textColorHex = QStringLiteral("#FFFFFF");
        layer.backgroundColorHex = QStringLiteral("#12161E");
        layer.backgroundOpacity = 0.88;
        break;
    }
    return layer;
}

bool commitTypedText(TextArtLayer &layer, const QString &draft, const QString &originalText)
{
    const QString trimmed = draft.trimmed();
    if (trimmed.isEmpty())
        return false;
    layer.text = trimmed;
    if (trimmed != originalText)
        layer.isCustomUserText = true;
    return true;
}

bool hexMatches(const QString &stored, const QString &entry)
{
    return stored.toUpper() == entry;
}

QColor pickerColor(const QString &hex)
{
    return DloHexColor::readSixDigits(hex, DloHexColor::Scan::digitsOnly).value_or(QColor(255, 107, 53));
}

double fontSizeShown(double fontSizeRatio) { return fontSizeRatio * 1000; }
double fontSizeRatioFor(double shown) { return std::clamp(shown / 1000, 0.03, 0.22); }
double opacityShown(double opacity) { return opacity * 100; }
double opacityFor(double shown) { return std::clamp(shown / 100, 0.15, 1.0); }

void choosePlateStyle(TextArtLayer &layer, TextArtBackgroundStyle style)
{
    layer.backgroundStyle = style;
    if (style != TextArtBackgroundStyle::none && layer.backgroundOpacity < 0.2)
        layer.backgroundOpacity = 0.85;
}

void chooseStrokeColor(TextArtLayer &layer, const QString &hex)
{
    layer.strokeColorHex = hex;
    if (layer.strokeWidth < 0.5)
        layer.strokeWidth = 3.5;
}

bool quickAngleOn(double rotationDegrees, int angle)
{
    return std::abs(rotationDegrees - angle) < kTiltTolerance;
}

QString quickAngleLabel(int angle)
{
    return (angle > 0 ? QStringLiteral("+") : QString()) + QString::number(angle) + QChar(0x00B0);
}

} // namespace TextArtLayerOperations
