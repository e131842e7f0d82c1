/*
 * Serves layer pictures from two stores under one text key and renders on a miss. A lookup tries
 * the pin first, then the evicting store, and otherwise calls TextArtRenderer and puts the result
 * into both, so a picture evicted from the larger store can still be found in the pin. The key has
 * to cover whatever changes the rendered pixels, or an edit would bring back the old picture.
 */
#include "services/StudioBadgeCache.h"

#include <cmath>

namespace {

// A fixed number of decimals keeps tiny floating-point differences out of the key: 0.12341 and
// 0.12344 both enter as 0.1234.
QString fixed(double value, int decimals) { return QString::asprintf("%.*f", decimals, value); }
QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }
long long roundAway(double value) { return std::llround(value); }

} // namespace

StudioBadgeCache &StudioBadgeCache::shared()
{
    static StudioBadgeCache cache;
    return cache;
}

QString StudioBadgeCache::appearanceKey(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                        qreal rasterScale, DloLanguage language)
{
    QString logo = QStringLiteral("0_0");
    if (layer.customLogoPNGData) {
        const QByteArray &data = *layer.customLogoPNGData;
        // Every PNG starts with the same 16 bytes (signature and IHDR header), so the whole
        // picture is hashed: two logos of one byte size must not share a badge.
        logo = QString::number(data.size()) + u'_' + QString::number(qHash(data));
    }
    // Values enter as they are drawn, so an unset strikethrough colour and one equal to the text
    // colour share a picture. The canvas size goes in at half-unit steps and the scale in tenths:
    // 360 x 480 at 3 gives "720x960@30".
    const QStringList parts{
        Dlo::rawValue(layer.kind),
        layer.isUppercase ? layer.text.toUpper() : layer.text,
        Dlo::rawValue(layer.fontChoice),
        fixed(layer.fontSizeRatio, 4),
        layer.textColorHex,
        layer.strokeColorHex,
        fixed(layer.strokeWidth, 2),
        Dlo::rawValue(layer.backgroundStyle),
        layer.backgroundColorHex,
        fixed(layer.backgroundOpacity, 2),
        fixed(layer.shadowRadius, 1),
        fixed(layer.shadowOpacity, 2),
        layer.shadowColorHex,
        fixed(layer.kerning, 2),
        Dlo::rawValue(layer.alignment),
        flag(layer.isBold),
        flag(layer.isItalic),
        flag(layer.isUnderline),
        flag(layer.isStrikethrough),
        layer.strikethroughColorHex.value_or(layer.textColorHex),
        Dlo::rawValue(layer.skuBadgeStyle),
        fixed(layer.logoBaseWidthRatio, 3),
        logo,
        QString::number(roundAway(logicalCanvasSize.width() * 2)) + u'x'
            + QString::number(roundAway(logicalCanvasSize.height() * 2)) + u'@'
            + QString::number(roundAway(rasterScale * 10)),
        Dlo::rawValue(language),
    };
    return parts.join(u'|');
}

qint64 StudioBadgeCache::cost(const CachedLayerBadge &badge)
{
    // Logical size times raster scale gives back the pixel size: 100 x 40 units at 3 cost 4 x 300
    // x 120 = 144000 bytes.
    const QSizeF size = badge.image.deviceIndependentSize();
    const qint64 w = qint64(std::ceil(size.width() * badge.rasterScale));
    const qint64 h = qint64(std::ceil(size.height() * badge.rasterScale));
    return std::max<qint64>(4 * w * h, 4096);
}

std::optional<CachedLayerBadge> StudioBadgeCache::badge(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                                        qreal rasterScale, DloLanguage language)
{
    const QString key = appearanceKey(layer, logicalCanvasSize, rasterScale, language);
    if (auto pinned = m_visiblePin.object(key))
        return pinned;
    if (auto stored = m_cache.object(key))
        return stored;
    std::optional<CachedLayerBadge> badge =
        TextArtRenderer::rasterizeLayerBadge(layer, logicalCanvasSize, rasterScale, language);
    // A failed rendering is not stored, so the same layer is tried again on the next call.
    if (!badge)
        return std::nullopt;
    m_cache.insert(key, *badge, cost(*badge));
    m_visiblePin.insert(key, *badge);
    return badge;
}

int StudioBadgeCache::pinnedCount() const
{
    return int(m_visiblePin.count());
}

int StudioBadgeCache::storedCount() const { return int(m_cache.count()); }
qint64 StudioBadgeCache::storedCost() const { return m_cache.totalCost(); }
