#pragma once

#include "models/BackdropCompositeConfig.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/ProductCodeConfig.h"
#include "models/ShopWatermarkConfig.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

using PresetStrengths = QHash<QString, double>;

// The saved snapshot of the state store: one JSON object whose keys are the field names. Fields
// marked optional may be missing from a stored document; every other key is required, and any
// value of the wrong type rejects the whole document.
struct PersistedPayload
{
    DloShootingMode shootingMode = DloShootingMode::product;
    DloAspectRatio aspectRatio = DloAspectRatio::oneToOne;
    bool silentShutter = true;
    FramingGuideType selectedGuide = FramingGuideType::cosmeticBottle;
    DloCaptureResolution captureResolution = DloCaptureResolution::mp24;
    // Written under both keys; only the V2 key is read back (the old key held a value that
    // could not be trusted).
    std::optional<bool> saveCleanOriginalCopy;
    std::optional<bool> saveCleanOriginalCopyV2;
    bool trueColorLockInProductMode = true;
    bool antiFlipTopView90Lock = true;
    bool keepBackgroundMusicPlaying = true;
    DloRecipe activeRecipe;
    std::optional<PresetStrengths> perPresetStrengths;
    QList<DloRecipe> savedRecipes;
    BackdropCompositeConfig backdropConfig;
    ShopWatermarkConfig shopWatermark;
    std::optional<ProductCodeConfig> productCodeConfig;
    DloLanguage language = DloLanguage::en;
    std::optional<bool> useSystemLanguage;
    std::optional<DloCurrencyPreference> currencyPreference;
    std::optional<bool> defaultAutoTemplateEnabled;
    std::optional<QString> selectedTemplateID;

    // Compact JSON text, UTF-8.
    QByteArray encode() const;
    // Nothing when the bytes are not such a document; `error` then says why.
    static std::optional<PersistedPayload> decode(const QByteArray &bytes, QString *error = nullptr);
};
