#pragma once

#include "models/DloEnums.h"
#include "models/TextArtLayer.h"
#include "models/TextArtStylePreset.h"
#include "models/TextTemplatePreset.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <optional>

class DeviceLocale;

// The photo editor's text-art layers with their selection, and every rule the text-art panel
// applies to them. Plain values and functions: the panel model feeds them the canvas's state and
// hands the result back.
struct TextArtSelection
{
    QList<TextArtLayer> layers;
    std::optional<QUuid> selectedID;
    QSet<QUuid> selectedIDs;
    bool multiSelect = false;

    // The index of the first layer with the selected id.
    std::optional<int> selectedIndex() const;
    int indexOf(const QUuid &id) const;
    // The selected layer's group, only when more than one layer carries it.
    std::optional<QUuid> activeGroupID() const;
    // Appends and selects `layer` alone, multi-selection off.
    void addAndSelect(const TextArtLayer &layer);
    // Appends a template's fresh layers and selects them all; false when there are none.
    bool addTemplateLayers(const QList<TextArtLayer> &fresh);
    // Puts the multi-selected layers into one new group; false (nothing changed) below two ids.
    bool groupSelected();
    // Dissolves the active group; false when there is none.
    bool ungroupActive();
    // The multi-select button.
    void toggleMultiSelect();
    // The select-all chip.
    void tapSelectAll();
    bool allSelected() const { return selectedIDs.size() == layers.size(); }
    // A layer chip.
    void tapChip(const QUuid &id);
    bool chipSelected(const TextArtLayer &layer) const;
};

namespace TextArtLayerOperations {

inline constexpr auto kNewLayerPresetID = "boutique_minimal";

// The colour swatches of the text and plate rows; the stroke row offers the first eight.
inline const QStringList kColorSwatches = {"#FFFFFF", "#111827", "#FF6B35", "#F59E0B", "#10B981", "#38BDF8",
                                           "#EC4899", "#8B5CF6", "#FDE68A", "#FEF3C7", "#E11D48", "#334155"};
inline constexpr int kStrokeSwatchCount = 8;
// "MATCH" stands for a layer whose strike line takes the text colour.
inline const QStringList kStrikeChoices = {"MATCH", "#EF4444", "#FF6B35", "#94A3B8", "#FFFFFF", "#111827"};
inline const QList<int> kQuickAngles = {-90, -15, 0, 15, 90};

// Gives the layer the preset's look: style, opacity, the tilt rule, the sample text unless typed.
void applyStylePreset(const TextArtStylePreset &preset, TextArtLayer &layer, DloLanguage language,
                      DloCurrencyPreference currency, const DeviceLocale &locale);

// The add-text button's layer for a list that holds `layersBefore` layers.
TextArtLayer newTextLayer(int layersBefore, DloLanguage language);
// A preset button's new layer when no text layer is selected.
TextArtLayer newPresetLayer(const TextArtStylePreset &preset, int layersBefore, DloLanguage language,
                            DloCurrencyPreference currency, const DeviceLocale &locale);
// The product-code badge layer, coloured by the badge look.
TextArtLayer newProductCodeLayer(const QString &code, ProductCodeBadgeStyle style);

// The text sheet's commit: trimmed, never blank; marks the text as typed when it changed.
// False when nothing was written.
bool commitTypedText(TextArtLayer &layer, const QString &draft, const QString &originalText);

// A stored colour against a swatch entry (entries are upper case).
bool hexMatches(const QString &stored, const QString &entry);
// The colour a picker well shows: unreadable text gives the accent (255, 107, 53).
QColor pickerColor(const QString &hex);

// Slider conversions: what the row shows, and what a move writes.
double fontSizeShown(double fontSizeRatio);
double fontSizeRatioFor(double shown);
double opacityShown(double opacity);
double opacityFor(double shown);

// A plate chosen over a nearly invisible one becomes visible at once.
void choosePlateStyle(TextArtLayer &layer, TextArtBackgroundStyle style);
// A stroke colour chosen on a layer without an outline gives it one.
void chooseStrokeColor(TextArtLayer &layer, const QString &hex);
bool quickAngleOn(double rotationDegrees, int angle);
QString quickAngleLabel(int angle);

} // namespace TextArtLayerOperations
