#pragma once

#include "models/BackdropCompositeConfig.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/ShopWatermarkConfig.h"

#include <QSet>
#include <QString>
#include <optional>

// The text keys that decide which editor work can be reused. A cached result is reused only while
// the key it was tagged with equals, character for character, the key of the current inputs.
struct EditorKeyInputs
{
    bool compositeEnabled = false;
    QString imageID;
    QString assetName;
    DloRecipe recipe;
    int spotCleanCount = 0;
    BackdropCompositeConfig backdrop;
    DloAspectRatio aspect = DloAspectRatio::oneToOne;
    bool customBackdropPresent = false;
    // Raised by every custom backdrop pick, so a replacement photo makes new keys.
    int customBackdropGeneration = 0;
    // Absent: no mask session yet ("auto").
    std::optional<QSet<int>> selectedInstances;
    EditorBottomTab activeTab = EditorBottomTab::clean;
    ShopWatermarkConfig watermark;
};

namespace EditorRenderKeys {

// Truncated toward zero after the factor, in double precision.
QString integerText(double value, double factor = 1);
QString hueSignature(const DloRecipe &recipe);
QString selectionSignature(const std::optional<QSet<int>> &selected);

QString baseExportKey(const EditorKeyInputs &in);
QString cutoutSubjectFingerprint(const EditorKeyInputs &in);
QString backdropLayerFingerprint(const EditorKeyInputs &in);
QString renderKey(const EditorKeyInputs &in);

} // namespace EditorRenderKeys
