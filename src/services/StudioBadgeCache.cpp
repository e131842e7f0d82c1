#include "services/StudioBadgeCache.h"

#include <cmath>

namespace {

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
    const QSizeF size = badge.image.deviceIndependentSize();
    const qint64 w = qint64(std::ceil(size.width() * badge.rasterScale));
    const qint64 h = qint64(std::ceil(size.height() * badge.rasterScale));
    return std::max<qint64>(4 * w * h, 4096);
}

std::optional<CachedLayerBadge> StudioBadgeCache::badge(const TextArtLayer &layer, const QSizeF &logicalCanvasSize,
                                                        qreal rasterScale, DloLanguage language)
{
    const QString key = appearanceKey(layer, logicalCanvasSize, rasterScale, language);
    {
        QMutexLocker locker(&m_lock);
        const auto pinned = m_visiblePin.constFind(key);
        if (pinned != m_visiblePin.constEnd())
            return *pinned;
    }
    if (auto stored = m_cache.object(key))
        return stored;
    std::optional<CachedLayerBadge> badge =
        TextArtRenderer::rasterizeLayerBadge(layer, logicalCanvasSize, rasterScale, language);
    if (!badge)
        return std::nullopt;
    m_cache.insert(key, *badge, cost(*badge));
    QMutexLocker locker(&m_lock);
    if (m_visiblePin.size() > kPinLimit)
        m_visiblePin.clear();
    m_visiblePin.insert(key, *badge);
    return badge;
}

int StudioBadgeCache::pinnedCount() const
{
    QMutexLocker locker(&m_lock);
    return int(m_visiblePin.size());
}

int StudioBadgeCache::storedCount() const { return m_cache.count(); }
qint64 StudioBadgeCache::storedCost() const { return m_cache.totalCost(); }

std::optional<CachedLayerBadge> StudioBadgeCache::MemoryStore::object(const QString &key)
{
    QMutexLocker locker(&m_lock);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, *it);
    return (*it)->badge;
}

void StudioBadgeCache::MemoryStore::insert(const QString &key, const CachedLayerBadge &badge, qint64 cost)
{
    QMutexLocker locker(&m_lock);
    if (const auto it = m_index.constFind(key); it != m_index.constEnd()) {
        m_totalCost -= (*it)->cost;
        m_order.erase(*it);
        m_index.erase(it);
    }
    m_order.push_front(Entry{key, badge, cost});
    m_index.insert(key, m_order.begin());
    m_totalCost += cost;
    while (m_order.size() > 1 && (m_totalCost > kTotalCostLimit || int(m_order.size()) > kCountLimit)) {
        m_totalCost -= m_order.back().cost;
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
}

int StudioBadgeCache::MemoryStore::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_order.size());
}

qint64 StudioBadgeCache::MemoryStore::totalCost() const
{
    QMutexLocker locker(&m_lock);
    return m_totalCost;
}
