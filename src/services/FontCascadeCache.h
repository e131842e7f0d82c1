#pragma once

#include "services/LockedCache.h"
#include "services/ResolvedTextArtFont.h"

#include <QString>

#include <optional>

// Process-wide memo of resolved text-art fonts. The lock guards only the table; resolution runs
// outside it, so two threads missing the same key both resolve and the later store wins.
class FontCascadeCache
{
public:
    static constexpr int kMaxEntries = 256;

    static FontCascadeCache &shared();

    // "<choice>_<quarter points>_<bold 1|0>_<italic 1|0>_<language tag>", e.g. modernBold_288_1_0_vi.
    static QString cacheKey(TextArtFontChoice choice, qreal effectiveSize, bool isBold, bool isItalic,
                            DloLanguage language);

    std::optional<ResolvedTextArtFont> lookup(const QString &key) const;
    // Empties the whole table first when it already holds more than kMaxEntries entries.
    void set(const QString &key, const ResolvedTextArtFont &value);
    int count() const;
    bool contains(const QString &key) const;

private:
    mutable LockedCache<QString, ResolvedTextArtFont> m_cache{
        {kMaxEntries, std::numeric_limits<qint64>::max(), LockedCache<QString, ResolvedTextArtFont>::Overflow::clearAll}};
};
