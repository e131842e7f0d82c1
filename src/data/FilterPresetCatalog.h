#pragma once

#include "models/DloEnums.h"
#include "models/DloFilterPreset.h"
#include "models/StudioBackdropPreset.h"

#include <QList>
#include <QString>

// The compiled-in colour presets and studio backdrops. Every list is built once
// on first use (thread-safe) and never changes, so any thread may read it. Ids
// are stored in user data and links: they never change.
namespace FilterPresetCatalog {

// The 64 presets in display order: 16 shopCrisp, 16 dloFood, 16 cafeSkin, 16 filmDigicam.
const QList<DloFilterPreset>& allPresets();

// The 16 presets of one category, in catalogue order.
QList<DloFilterPreset> presets(DloFilterCategory category);

// The preset with exactly this id (case-sensitive), else "shop_pure_flagship".
const DloFilterPreset& preset(const QString& id);

// The 12 studio backdrops in display order.
const QList<StudioBackdropPreset>& studioBackdrops();

// The backdrop with exactly this id, else "studio_marble_podium".
const StudioBackdropPreset& backdrop(const QString& id);

} // namespace FilterPresetCatalog
