#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// One photo or video of the batch catalogue, identified by id. Held in memory only.
struct CatalogMediaItem
{
    QString id;        // unique within the catalogue; made by whoever adds the item
    QString assetName; // application image of a built-in sample; empty when the item has its own picture
    QString title;
    bool isVideo = false;
    std::optional<QString> durationText;
    bool isSelected = false;
    std::optional<QByteArray> customImageData; // encoded image bytes
    std::optional<QString> phAssetLocalIdentifier;
    std::optional<QString> videoFileURLString; // file path of the movie
    bool isStudioSample = false;
    std::optional<QString> productCodeDisplay;
    std::optional<QString> productCodeRaw;
    std::optional<QString> combinedTextSummary;
    std::optional<QString> annotationRecordID;

    friend bool operator==(const CatalogMediaItem &, const CatalogMediaItem &) = default;
};

size_t qHash(const CatalogMediaItem &item, size_t seed = 0) noexcept;

template <>
struct std::hash<CatalogMediaItem>
{
    size_t operator()(const CatalogMediaItem &v) const noexcept { return qHash(v); }
};
