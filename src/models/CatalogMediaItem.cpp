#include "models/CatalogMediaItem.h"

namespace {
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
} // namespace

size_t qHash(const CatalogMediaItem &m, size_t seed) noexcept
{
    seed = qHashMulti(seed, m.id, m.assetName, m.title, m.isVideo);
    seed = hashOptional(m.durationText, seed);
    seed = qHashMulti(seed, m.isSelected);
    seed = hashOptional(m.customImageData, seed);
    seed = hashOptional(m.phAssetLocalIdentifier, seed);
    seed = hashOptional(m.videoFileURLString, seed);
    seed = qHashMulti(seed, m.isStudioSample);
    seed = hashOptional(m.productCodeDisplay, seed);
    seed = hashOptional(m.productCodeRaw, seed);
    seed = hashOptional(m.combinedTextSummary, seed);
    return hashOptional(m.annotationRecordID, seed);
}
