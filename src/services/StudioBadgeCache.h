#pragma once

#include "services/LockedCache.h"
#include "services/TextArtRenderer.h"

#include <QString>

#include <optional>

// Ready-made layer pictures for the interactive canvas, keyed by everything that changes a
// layer's look (not its position, rotation, scale or opacity). An evicting memory store is backed
// by a small pin of the newest badges so eviction never blanks a layer that is on screen.
// The canvas asks for 3 pixels per logical unit, or 4 for layers scaled beyond 1.85.
class StudioBadgeCache
{
public:
    static constexpr qint64 kTotalCostLimit = 48 * 1024 * 1024;
    static constexpr int kCountLimit = 96;
    static constexpr int kPinLimit = 36; // the pin is emptied when a new badge finds more than this

    static StudioBadgeCache &shared();

    // Absent when the layer is not renderable or its picture would be too small to show.
    std::optional<CachedLayerBadge> badge(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                          qreal rasterScale, DloLanguage language);

    // The 25 "|"-joined look fields; the raster scale enters unclamped; a logo picture enters as
    // its byte count and a hash of all its bytes.
    static QString appearanceKey(const TextArtLayer &layer, const QSizeF &logicalCanvasSize, qreal rasterScale,
                                 DloLanguage language);
    // 4 bytes per pixel, at least 4096.
    static qint64 cost(const CachedLayerBadge &badge);

    int pinnedCount() const;
    int storedCount() const;
    qint64 storedCost() const;

private:
    using Store = LockedCache<QString, CachedLayerBadge>;
    // Least recently used first out, within both the cost and the count limit.
    Store m_cache{{kCountLimit, kTotalCostLimit}};
    Store m_visiblePin{{kPinLimit, std::numeric_limits<qint64>::max(), Store::Overflow::clearAll}};
};
